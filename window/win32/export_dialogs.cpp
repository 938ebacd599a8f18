/*
 * Runs the user's side of an export with the system's dialogs and one small window. AskForExport
 * gathers format, target and zone into a request and writes nothing itself. While the export runs,
 * its owner keeps an ExportProgressWindow, feeds it counts through Show and hears of Cancel
 * through the callback. Afterwards SummaryText and SummaryDetails word the result, and
 * ShowExportSummary displays it and returns the button picked, leaving the action to the caller. A
 * dialog that cannot be made is reported just like one the user cancelled.
 */
#include "window/win32/export_dialogs.h"

#include <commctrl.h>
#include <shobjidl.h>

#include <array>
#include <memory>
#include <utility>

#include "platform/windows_system.h"
#include "window/win32/interface_texts.h"
#include "window/win32/window_class.h"

namespace varnok::win32 {

namespace {

constexpr wchar_t kProgressClassName[] = L"VarnokExportProgress";

/// The zones offered for the Android restore file after the system's, as varnok-cli's --timezone
/// takes them (the Qt window offers the same).
constexpr const wchar_t* kOfferedZones[] = {
    L"UTC",
    L"Europe/Kaliningrad",
    L"Europe/Moscow",
    L"Europe/Samara",
    L"Asia/Yekaterinburg",
    L"Asia/Omsk",
    L"Asia/Novosibirsk",
    L"Asia/Krasnoyarsk",
    L"Asia/Irkutsk",
    L"Asia/Yakutsk",
    L"Asia/Vladivostok",
    L"Asia/Magadan",
    L"Asia/Kamchatka",
    L"Europe/Kyiv",
    L"Europe/Minsk",
    L"Asia/Almaty",
};

// The ids of the save dialog's own controls.
constexpr DWORD kZoneGroup = 1;
constexpr DWORD kZoneBox = 2;

// unique_ptr calls its deleter only for a non-null pointer, so no check is needed here.
struct Releaser {
    void operator()(IUnknown* object) const { object->Release(); }
};
template <typename Interface>
using ComPointer = std::unique_ptr<Interface, Releaser>;

// The dialog's result as a UTF-8 path. Valid only after Show has succeeded; an item with no place
// in the file system, such as a virtual folder, gives nothing.
std::optional<std::string> ChosenPath(IFileDialog& dialog) {
    IShellItem* chosen = nullptr;
    if (FAILED(dialog.GetResult(&chosen)))
        return std::nullopt;
    const ComPointer<IShellItem> item(chosen);
    PWSTR path = nullptr;
    if (FAILED(item->GetDisplayName(SIGDN_FILESYSPATH, &path)))
        return std::nullopt;
    std::string utf8 = Utf8FromWide(path);
    // The shell allocated the path, and the caller must free it with CoTaskMemFree once it is
    // converted.
    CoTaskMemFree(path);
    return utf8;
}

/// The system's open dialog, or null when it cannot be made.
ComPointer<IFileOpenDialog> MakeOpenDialog() {
    IFileOpenDialog* made = nullptr;
    // Needs COM initialized on the calling thread.
    if (FAILED(CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER,
                                IID_PPV_ARGS(&made))))
        return nullptr;
    return ComPointer<IFileOpenDialog>(made);
}

std::optional<std::string> AskForFolder(HWND owner, InterfaceLanguage language) {
    const ComPointer<IFileOpenDialog> dialog = MakeOpenDialog();
    if (!dialog)
        return std::nullopt;
    FILEOPENDIALOGOPTIONS options = 0;
    // The dialog's default options are read first, so that the two flags are added to them instead
    // of replacing them.
    dialog->GetOptions(&options);
    dialog->SetOptions(options | FOS_PICKFOLDERS | FOS_FORCEFILESYSTEM);
    dialog->SetTitle(Text(texts::kTextFilesFolder, language).c_str());
    // Show blocks until the dialog closes and returns a failure code when the user cancels.
    if (FAILED(dialog->Show(owner)))
        return std::nullopt;
    return ChosenPath(*dialog);
}

}  // namespace

std::optional<std::string> AskForAddressBook(HWND owner, InterfaceLanguage language) {
    const ComPointer<IFileOpenDialog> dialog = MakeOpenDialog();
    if (!dialog)
        return std::nullopt;
    // Kept in a variable because the filter entry holds only a pointer to the text.
    const std::wstring name = Text(texts::kAddressBookFilter, language);
    const COMDLG_FILTERSPEC types[] = {{name.c_str(), L"*.vcf;*.csv"}};
    dialog->SetFileTypes(1, types);
    dialog->SetTitle(Text(texts::kAddressBook, language).c_str());
    if (FAILED(dialog->Show(owner)))
        return std::nullopt;
    return ChosenPath(*dialog);
}

// Shows the save dialog, then turns its state into a request. The file type list doubles as the
// choice of format, and a second dialog follows when that choice is text files. Cancelling either
// dialog abandons the whole request.
std::optional<ExportRequest> AskForExport(HWND owner, InterfaceLanguage language) {
    IFileSaveDialog* made = nullptr;
    if (FAILED(CoCreateInstance(CLSID_FileSaveDialog, nullptr, CLSCTX_INPROC_SERVER,
                                IID_PPV_ARGS(&made))))
        return std::nullopt;
    const ComPointer<IFileSaveDialog> dialog(made);
    // In the order of ExportFormat.
    const std::array<std::wstring, 5> names = {
        Text(texts::kAndroidRestoreFilter, language),
        Text(texts::kConversationPageFilter, language), Text(texts::kCsvFilter, language),
        Text(texts::kJsonFilter, language), Text(texts::kTextFilesFilter, language)};
    // These entries point into `names`, which has to outlive their use. Both arrays must keep the
    // same order, as the position alone decides the format.
    const std::array<COMDLG_FILTERSPEC, 5> types = {{{names[0].c_str(), L"*.xml"},
                                                     {names[1].c_str(), L"*.html"},
                                                     {names[2].c_str(), L"*.csv"},
                                                     {names[3].c_str(), L"*.json"},
                                                     {names[4].c_str(), L"*.txt"}}};
    dialog->SetFileTypes(static_cast<UINT>(types.size()), types.data());
    // File type indexes start at one, so this picks the Android restore file, which matches the
    // xml extension set next.
    dialog->SetFileTypeIndex(1);
    dialog->SetDefaultExtension(L"xml");
    dialog->SetTitle(Text(texts::kExport, language).c_str());
    IFileDialogCustomize* customizing = nullptr;
    ComPointer<IFileDialogCustomize> customize;
    // The zone box is an extra: without this interface the dialog still works and the request
    // keeps its default zone.
    if (SUCCEEDED(dialog->QueryInterface(IID_PPV_ARGS(&customizing)))) {
        customize.reset(customizing);
        customize->StartVisualGroup(kZoneGroup, Text(texts::kZoneQuestion, language).c_str());
        customize->AddComboBox(kZoneBox);
        customize->AddControlItem(kZoneBox, 0, Text(texts::kSystemZone, language).c_str());
        // Item 0 is the system's zone, so the offered ones are shifted by one: item 3 is
        // kOfferedZones[2], Europe/Moscow.
        for (DWORD zone = 0; zone < std::size(kOfferedZones); ++zone)
            customize->AddControlItem(kZoneBox, zone + 1, kOfferedZones[zone]);
        customize->SetSelectedControlItem(kZoneBox, 0);
        customize->EndVisualGroup();
    }
    if (FAILED(dialog->Show(owner)))
        return std::nullopt;
    // Stays at the first type if the dialog does not report one.
    UINT type = 1;
    dialog->GetFileTypeIndex(&type);
    ExportRequest request;
    // Turns the index from one into a format from zero: type 3, CSV, becomes 2. An index outside
    // the list falls back to the first format.
    request.format = static_cast<ExportFormat>(type >= 1 && type <= types.size() ? type - 1 : 0);
    const std::optional<std::string> file = ChosenPath(*dialog);
    if (!file)
        return std::nullopt;
    // Text files go to a folder, so the file name from the save dialog is dropped and
    // replaceExisting and the zone stay at their defaults.
    if (request.format == ExportFormat::TextFiles) {
        const std::optional<std::string> folder = AskForFolder(owner, language);
        if (!folder)
            return std::nullopt;
        request.target = *folder;
        return request;
    }
    request.target = *file;
    // The dialog asked before it let an existing file be chosen.
    request.replaceExisting =
        GetFileAttributesW(WideFromUtf8(*file).c_str()) != INVALID_FILE_ATTRIBUTES;
    DWORD zone = 0;
    // The box is shown for each format but counts only for the restore file. Item 0 leaves
    // request.zone unset by this function; item 3 gives kOfferedZones[2].
    if (request.format == ExportFormat::AndroidRestore && customize &&
        SUCCEEDED(customize->GetSelectedControlItem(kZoneBox, &zone)) && zone > 0 &&
        zone <= std::size(kOfferedZones)) {
        request.zone = Utf8FromWide(kOfferedZones[zone - 1]);
    }
    return request;
}

ExportProgressWindow::ExportProgressWindow(HWND owner, InterfaceLanguage language,
                                           std::function<void()> cancel)
    : language_(language), cancel_(std::move(cancel)) {
    const HINSTANCE instance =
        reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(owner, GWLP_HINSTANCE));
    // Without its class the window is not made, and the export goes on without a progress bar.
    RegisterWindowClass(instance, Procedure, kProgressClassName);
    // Centres the window over its owner: with the owner from 100 to 1100 across, left is (1200 -
    // 360) / 2 = 420, which leaves 320 on either side.
    RECT ownerPlace{};
    GetWindowRect(owner, &ownerPlace);
    constexpr int kWidth = 360;
    constexpr int kHeight = 140;
    // Passing `this` lets Procedure find the object from WM_NCCREATE on. The window is shown at
    // once, before its controls are made.
    window_ = CreateWindowExW(
        WS_EX_DLGMODALFRAME, kProgressClassName, Text(texts::kExport, language).c_str(),
        WS_POPUP | WS_CAPTION | WS_VISIBLE, (ownerPlace.left + ownerPlace.right - kWidth) / 2,
        (ownerPlace.top + ownerPlace.bottom - kHeight) / 2, kWidth, kHeight, owner, nullptr,
        instance, this);
    // Null when the owner has no font set; the controls then keep the system's.
    const HFONT font = reinterpret_cast<HFONT>(SendMessageW(owner, WM_GETFONT, 0, 0));
    // `place` is not a true rectangle: its right and bottom hold the width and height, so {12, 10,
    // 320, 20} is 320 wide and 20 high.
    const auto control = [&](const wchar_t* className, const wchar_t* text, DWORD style, int id,
                             RECT place) {
        const HWND made =
            CreateWindowExW(0, className, text, WS_CHILD | WS_VISIBLE | style, place.left,
                            place.top, place.right, place.bottom, window_,
                            reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance, nullptr);
        if (font)
            SendMessageW(made, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        return made;
    };
    text_ = control(L"STATIC", L"", SS_LEFT, kExportProgressText, {12, 10, 320, 20});
    bar_ = control(PROGRESS_CLASSW, L"", 0, kExportProgressBar, {12, 36, 320, 18});
    // The handle is not kept: Procedure knows the button by IDCANCEL, and it is destroyed with its
    // parent.
    control(L"BUTTON", Text(texts::kCancel, language).c_str(), WS_TABSTOP | BS_PUSHBUTTON, IDCANCEL,
            {242, 66, 90, 26});
}

ExportProgressWindow::~ExportProgressWindow() {
    if (window_) {
        // Cleared first, so that messages sent during DestroyWindow find no object and go to the
        // default handling.
        SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
        DestroyWindow(window_);
    }
}

void ExportProgressWindow::Show(const ExportProgress& progress) {
    SetWindowTextW(text_, Text(texts::kExportProgress, language_,
                               {std::to_wstring(progress.done), std::to_wstring(progress.total)})
                              .c_str());
    // The bar's range is of 16 bits on old systems: it counts in thousandths.
    const std::size_t total = progress.total > 0 ? progress.total : 1;
    SendMessageW(bar_, PBM_SETRANGE32, 0, 1000);
    // 12 of 600 gives 12 * 1000 / 600 = 20 thousandths. A total of zero was replaced by one above
    // to avoid dividing by zero.
    SendMessageW(bar_, PBM_SETPOS, static_cast<WPARAM>(progress.done * 1000 / total), 0);
}

// Finds the object through the window's user data and turns both Cancel and closing into a call of
// cancel_.
LRESULT CALLBACK ExportProgressWindow::Procedure(HWND window, UINT message, WPARAM wParam,
                                                 LPARAM lParam) {
    // Stores the pointer given to CreateWindowExW. Messages that arrive before this one find null
    // and get the default handling.
    if (message == WM_NCCREATE) {
        const auto* creating = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(window, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(creating->lpCreateParams));
    }
    auto* self = reinterpret_cast<ExportProgressWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self && ((message == WM_COMMAND && LOWORD(wParam) == IDCANCEL) || message == WM_CLOSE)) {
        if (self->cancel_)
            self->cancel_();
        // WM_CLOSE stops here, so the window stays up until the object is destroyed; the user can
        // only ask for the export to end.
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// Modal: returns once the user has picked. Closing the box, Esc and a failure to show it all count
// as Close.
SummaryChoice ShowExportSummary(HWND owner, InterfaceLanguage language, const std::wstring& text,
                                const std::wstring& details, bool offerFile) {
    // The ids stay clear of the system's own, such as IDCANCEL and IDCLOSE, which come back
    // through the same `picked`.
    constexpr int kOpenButton = 100;
    constexpr int kShowInFolderButton = 101;
    const std::wstring open = Text(texts::kOpen, language);
    const std::wstring reveal = Text(texts::kShowInFolder, language);
    const std::wstring title = Text(texts::kExport, language);
    // Each entry points into the strings above, which must live until the dialog returns.
    const TASKDIALOG_BUTTON buttons[] = {{kOpenButton, open.c_str()},
                                         {kShowInFolderButton, reveal.c_str()}};
    TASKDIALOGCONFIG config{};
    config.cbSize = sizeof config;
    config.hwndParent = owner;
    // Lets Esc and the title bar's close button dismiss the box.
    config.dwFlags = TDF_ALLOW_DIALOG_CANCELLATION;
    config.dwCommonButtons = TDCBF_CLOSE_BUTTON;
    config.pszWindowTitle = title.c_str();
    config.pszContent = text.c_str();
    // Left null when there are no details, so the box has no part to expand.
    if (!details.empty())
        config.pszExpandedInformation = details.c_str();
    if (offerFile) {
        config.cButtons = static_cast<UINT>(std::size(buttons));
        config.pButtons = buttons;
    }
    int picked = 0;
    if (FAILED(TaskDialogIndirect(&config, &picked, nullptr, nullptr)))
        return SummaryChoice::Close;
    if (picked == kOpenButton)
        return SummaryChoice::Open;
    if (picked == kShowInFolderButton)
        return SummaryChoice::ShowInFolder;
    return SummaryChoice::Close;
}

std::wstring SummaryText(const ExportSummary& summary, InterfaceLanguage language) {
    if (summary.cancelled)
        return Text(texts::kExportCancelled, language);
    const std::wstring target = WideFromUtf8(summary.target);
    // Only the last part of the target is shown: C:\out\messages.html becomes messages.html. A
    // target with no separator is shown whole.
    const std::size_t nameAt = target.find_last_of(L"\\/");
    std::wstring text = Text(texts::kExportSummary, language,
                             {std::to_wstring(summary.written),
                              nameAt == std::wstring::npos ? target : target.substr(nameAt + 1)});
    // Added only when there is something to count, so the text never speaks of zero duplicates.
    if (summary.duplicatesLeftOut > 0)
        text +=
            Text(texts::kDuplicatesLeftOut, language, {std::to_wstring(summary.duplicatesLeftOut)});
    return text;
}

std::wstring SummaryDetails(const ExportSummary& summary, InterfaceLanguage language) {
    if (summary.refusals.empty())
        return {};
    // The count comes first and each reason starts a new line, so two refusals add two lines below
    // it.
    std::wstring details =
        Text(texts::kFilesLeftOut, language, {std::to_wstring(summary.refusals.size())});
    for (const std::string& refusal : summary.refusals)
        details += L"\n" + WideFromUtf8(refusal);
    return details;
}

}  // namespace varnok::win32
