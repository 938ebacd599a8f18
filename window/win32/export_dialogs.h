#pragma once
// The native window's export: the system's save dialog with the format chosen by its file type
// and the zone in a box of its own, a folder dialog for the text files, the progress window with
// its count and Cancel, and the summary with Open and Show in folder.

#include <windows.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include "viewer/interface_language.h"
#include "viewer/message_export.h"

namespace varnok::win32 {

/// Asks the user what to export and where (IFileSaveDialog; IFileOpenDialog picking a folder for
/// the text files); nothing when the user cancels.
std::optional<ExportRequest> AskForExport(HWND owner, InterfaceLanguage language);

/// Asks the user for an address book (IFileOpenDialog, for vCard files and Google's contacts
/// CSV); nothing when the user cancels.
std::optional<std::string> AskForAddressBook(HWND owner, InterfaceLanguage language);

/// The ids of the progress window's controls.
enum ExportProgressId : int {
    kExportProgressText = 300,
    kExportProgressBar,
};

/// A small window owned by the main one while an export runs: "12 of 600 messages", a progress
/// bar and Cancel (IDCANCEL), which calls `cancel`.
class ExportProgressWindow {
  public:
    ExportProgressWindow(HWND owner, InterfaceLanguage language, std::function<void()> cancel);
    ~ExportProgressWindow();
    ExportProgressWindow(const ExportProgressWindow&) = delete;
    ExportProgressWindow& operator=(const ExportProgressWindow&) = delete;

    HWND Handle() const { return window_; }
    void Show(const ExportProgress& progress);

  private:
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    InterfaceLanguage language_;
    std::function<void()> cancel_;
    HWND window_ = nullptr;
    HWND text_ = nullptr;
    HWND bar_ = nullptr;
};

/// What the user picked in the export's summary.
enum class SummaryChoice { Close, Open, ShowInFolder };

/// Shows `text` (and `details`, the reasons of the files left out) in the summary box, with Open
/// and Show in folder when `offerFile` (TaskDialogIndirect).
SummaryChoice ShowExportSummary(HWND owner, InterfaceLanguage language, const std::wstring& text,
                                const std::wstring& details, bool offerFile);

/// The summary's text: "602 messages written to messages.html; 4 duplicates left out", or that
/// the export was cancelled.
std::wstring SummaryText(const ExportSummary& summary, InterfaceLanguage language);
/// The reasons of the files left out, one a line after their count; empty when none was.
std::wstring SummaryDetails(const ExportSummary& summary, InterfaceLanguage language);

}  // namespace varnok::win32
