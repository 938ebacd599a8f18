#pragma once
// The viewer's native Windows window: the folder tree, the found backup files and the message
// they hold, as the Qt window shows them elsewhere, over the same session.

#include <windows.h>

#include <commctrl.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "viewer/interaction.h"
#include "viewer/interface_language.h"
#include "viewer/interface_texts.h"
#include "viewer/screen_fit.h"
#include "viewer/viewer_session.h"
#include "viewer/viewer_window.h"
#include "viewer/window_layout.h"
#include "window/win32/export_dialogs.h"
#include "window/win32/file_reveal.h"
#include "window/win32/folder_tree.h"
#include "window/win32/folder_watch.h"
#include "window/win32/interface_texts.h"

namespace varnok::win32 {

/// The window's controls, as GetDlgItem finds them, named as the Qt window (TForm1) names its
/// own, so that the two can be read side by side.
enum ControlId : int {
    kTv1 = 100,         // the folder tree
    kBtn3,              // the layout toggle
    kEdtSearch,         // the search field
    kLblMatches,        // the count of matches, at the search field's end
    kCboOrder,          // the list's order
    kLst2,              // the found files
    kLbl1,              // the folder's label
    kEdt1,              // the folder
    kLbl2,              // the kind's label
    kEdt2,              // the kind
    kLbl3,              // the sender's label
    kEdt3,              // the sender
    kLbl4,              // the recipient's label
    kEdt4,              // the recipient
    kLbl6,              // the date's label
    kEdt5,              // the date and time
    kLbl5,              // the message's status
    kMmo1,              // the message text
    kBtnMoreText,       // the next part of the message text
    kTabView,           // the switch of the list's views
    kLstMessages,       // the table of messages, in the list's place in its view
    kLstConversations,  // the conversations, in the list's place in theirs
    kLstThread,         // the chosen conversation's thread, in the message text's place
};

/// The colour behind the search field's matches in the thread of a conversation.
inline constexpr COLORREF kMatchColour = RGB(255, 221, 85);

/// The ControlId of `control`.
int ControlIdOf(Control control);

/// The commands of the list's menu (pm1), named as the Qt window names its items.
enum MenuCommand : int {
    kN1 = 200,  // save as text
    kN2,        // show the file in its folder
    kN3,        // export
};

/// The commands of the window's File menu beside Export… (which is the list menu's kN3).
enum FileCommand : int {
    kFileAddressBook = 400,  // "Address book…": the open dialog, then the book is set
    kFileNoAddressBook,      // stop using the address book
};

/// The commands of the window's View menu, one for each of the list's views in ListView's order.
enum ViewCommand : int {
    kViewFiles = 300,
    kViewMessages,
    kViewConversations,
};

/// Shows the viewer's session (varnok::ViewerSession), which does the work, and hands the user's
/// actions on to it. What the session asks of it is reached through ViewerWindow.
class MainWindow : public ViewerWindow {
  public:
    /// The work area of each screen, the one the window is on first.
    using WorkAreaSource = std::function<std::vector<PixelRect>(HWND window)>;

    /// Creates the window, not shown yet, where PlacementOnScreens puts it: where it stood when
    /// the state was last kept, or at its starting place and size, each where the screens hold
    /// it; with the layout toggle kept then. The state is read from and kept in `stateFile` (with
    /// nullopt nothing is read or kept). The window speaks `language`. `workAreas` stands in for
    /// the screens' (a seam for tests).
    MainWindow(HINSTANCE instance, std::optional<std::string> stateFile,
               InterfaceLanguage language = SystemInterfaceLanguage(),
               WorkAreaSource workAreas = {});
    /// Stops the session's work and the tree's, and drops the tasks still waiting for their turn.
    ~MainWindow() override;
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    HWND Handle() const { return window_; }
    /// Shows the window as `command` (nCmdShow) asks, maximised when it was when last closed.
    void Show(int command);
    /// The session the window shows; tests reach its seams through it.
    ViewerSession& Session() { return *session_; }

    /// Opens `path` as the user would: a folder is chosen in the tree (expanded down to it) and
    /// searched; a file chooses its folder and is selected once the search lists it. A path that
    /// does not exist or cannot be entered is reported; then it returns false.
    bool Open(const std::string& path);
    /// Opens `path` when it is given and can be opened, otherwise the folder chosen when the
    /// window was last closed, if it can still be entered, otherwise the user's home folder.
    void OpenAtStart(const std::optional<std::string>& path);

    /// Takes the keys the window handles itself out of the message loop before they are
    /// dispatched, by the one table of keys (kKeyBindings): Tab and Shift+Tab go round the
    /// controls, Ctrl+F focuses the search field, Esc in it empties it, ... True when `message`
    /// was handled so.
    bool PreTranslate(MSG& message);

    /// The menu the list offers now, for the caller to destroy: "save as text" (enabled while the
    /// session offers it) and "show in folder", each with its picture (which stays the window's);
    /// null while no file is selected.
    HMENU MakeListMenu() const;

    /// Replaces showing the list's menu (a modal loop) with `pick`, which gets the menu and the
    /// point on the screen it would open at, and gives the command picked, or 0 for none (a seam
    /// for tests, which cannot pick from a real menu).
    void SetMenuPicker(std::function<int(HMENU menu, POINT at)> pick) {
        pickFromMenu_ = std::move(pick);
    }

    /// Replaces the export's dialogs (the save dialog, the folder dialog) with `ask`, which gives
    /// what to export and where, or nothing for a cancel (a seam for tests, which cannot answer
    /// the system's dialogs).
    void SetExportDialog(std::function<std::optional<ExportRequest>(HWND owner)> ask) {
        askForExport_ = std::move(ask);
    }
    /// Replaces the address book's open dialog with `ask`, which gives the book's path, or nothing
    /// for a cancel (a seam for tests).
    void SetAddressBookDialog(std::function<std::optional<std::string>(HWND owner)> ask) {
        askForAddressBook_ = std::move(ask);
    }
    /// Replaces the export's summary box with `show`, which gets its text, its details and
    /// whether it offers the file, and gives what the user picked (a seam for tests).
    void SetExportSummaryDisplay(
        std::function<SummaryChoice(const std::wstring& text, const std::wstring& details,
                                    bool offerFile)>
            show) {
        showExportSummary_ = std::move(show);
    }
    /// The export's progress window while an export runs, else null.
    HWND ExportProgressHandle() const {
        return exportProgress_ ? exportProgress_->Handle() : nullptr;
    }

    /// Whether the tree has its tall layout; the layout button flips it.
    bool TallTreeLayout() const { return tallTreeLayout_; }
    /// Whether the session is busy: a search, a scan or a sort runs.
    bool Busy() const { return busy_; }

    /// Replaces how a failure is shown (a message box) with `show`, which gets its text (a seam
    /// for tests, which cannot answer a box).
    void SetFailureDisplay(std::function<void(const std::wstring& text)> show) {
        showFailure_ = std::move(show);
    }
    /// Replaces how the shell is asked to show a file in its folder (ShowInExplorer) with
    /// `reveal` (a seam for tests, which stand in for a system without a file manager).
    void SetShellReveal(ShellReveal reveal) { revealInShell_ = std::move(reveal); }
    /// Replaces how the tree lists a folder's folders (a seam for tests).
    void SetFolderLister(FolderTree::Lister lister) { folders_->SetLister(std::move(lister)); }
    /// Calls `observer` each time the chosen folder has been looked at after a change notice,
    /// with whether it was searched again.
    void SetFolderLookObserver(std::function<void(bool refilled)> observer) {
        folderLooked_ = std::move(observer);
    }

  private:
    /// `text` in the window's language.
    std::wstring Say(const InterfaceText& text) const { return Text(text, language_); }

    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT Notified(const NMHDR& header);
    /// Draws a row of the list (NM_CUSTOMDRAW).
    LRESULT DrawListRow(const NMLVCUSTOMDRAW& draw) const;
    /// Marks the chosen folder while the tree lacks the focus (NM_CUSTOMDRAW).
    LRESULT DrawTreeItem(const NMTVCUSTOMDRAW& draw) const;
    /// The own procedure of the found files' list and the table of messages, before the list
    /// view's: the presses of the mouse buttons the list must not take (ListPressSelects), and
    /// the right button's release, which asks for the list's menu.
    static LRESULT CALLBACK ListProcedure(HWND list, UINT message, WPARAM wParam, LPARAM lParam,
                                          UINT_PTR, DWORD_PTR self);
    std::optional<LRESULT> ListPointer(HWND list, UINT message, LPARAM lParam);
    /// The stop of the tab order that `control` is, or is part of.
    std::optional<Control> ControlOf(HWND control) const;
    /// The control that is the stop `control` of the tab order in the view shown: the list is the
    /// view's list, the message text the thread in the conversations' view.
    HWND StopControl(Control control) const;
    /// The list the view shown shows: the found files, the table or the conversations.
    HWND ShownList() const;
    void FocusControl(Control control);
    /// Does `action` of the table of keys, pressed while `focused` had the focus; false when the
    /// key is left to the control.
    bool DoKeyAction(KeyAction action, std::optional<Control> focused);
    void Command(int id, int code);

    void CreateControls();
    /// The switch of the views, the table of messages, the conversations, their thread and the
    /// View menu.
    void CreateViewControls();
    LRESULT ViewNotified(const NMHDR& header);
    /// Widens the table's last column, the text, to what the others leave of the list's width.
    void FitTableColumns() const;
    /// Sizes the conversations' columns to the list's width: the contact takes what the count and
    /// the date leave.
    void FitConversationColumns() const;
    /// Chooses the thread's `item` (the list box's), as the user picked it.
    void ChooseThreadItem(LRESULT item);
    /// Marks the selected file's row in the table, or its message in the thread, when the
    /// selection changed from elsewhere (Tab into the list, a file opened).
    void MarkSelectedFileInView();
    /// Marks the column the table is sorted by in its header, with the direction.
    void MarkSortColumn() const;
    /// The height of the thread's `item` at the thread's width (WM_MEASUREITEM).
    int ThreadItemHeight(const ThreadItem& item) const;
    void DrawThreadItem(const DRAWITEMSTRUCT& draw) const;
    /// Where the bubble of a message of the thread stands in a row `row` of the thread.
    RECT ThreadBubble(const ThreadItem& item, const RECT& row) const;
    void ApplyDpi(UINT dpi);
    int Scaled(int pixels) const { return MulDiv(pixels, static_cast<int>(dpi_), 96); }
    /// Places the controls where LayOutWindow puts them for the client area's size and the DPI,
    /// and draws them anew.
    void LayOut();
    /// Where LayOutWindow puts the controls now.
    WindowLayout CurrentLayout() const;
    void FitToText(HWND label) const;
    /// Sizes the list's one column to the list's width after its vertical scroll bar, so that it
    /// has no horizontal one.
    void FitListColumn() const;
    /// Flips the layout toggle.
    void btn3Click();
    /// Shows the list's menu, asked for at `screenPoint` or from the keyboard.
    void lst2ContextPopup(POINT screenPoint, bool fromKeyboard);
    /// Tells the session which rows the list has selected, and shows the focused one's message.
    void ListSelectionChanged();
    /// Tells the session the table's selected rows, and shows the focused one's message.
    void TableSelectionChanged();
    /// Offers the File menu's commands as the session allows them now.
    void OfferFileCommands() const;
    /// "Export…": the dialogs, then the export with its progress window and its summary.
    void ExportClick();
    void ExportFinished(const ExportSummary& summary);
    /// Shows `file` in Explorer, or says where its folder is when no file manager answers.
    void Reveal(const std::string& file);
    void ShowMatchCountText();
    /// Shows the count at the search field's end where `layout` puts it, or hides it.
    void PlaceMatchCount(const WindowLayout& layout);
    /// Offers the next part of the message text while characters follow the part shown.
    void ShowMoreTextNote();
    void DrawLayoutButton(const DRAWITEMSTRUCT& item) const;
    std::optional<WindowPlacement> Placement() const;

    // What the session asks of the window.
    void RunOnWindowThread(std::function<void()> task, std::chrono::milliseconds delay) override;
    void ListReset() override;
    void RowsAppended(std::size_t count) override;
    void SelectListRow(int row) override;
    void ScrollListRowToTop(int row) override;
    std::optional<int> ListTopRow() const override;
    std::optional<int> SelectedListRow() const override;
    void ChooseFolderInView(const std::string& folder) override;
    void WatchFolder(const std::optional<std::string>& folder) override;
    void ChosenFolderLookedAt(bool refilled) override;
    void ShowTitle(const std::string& title) override;
    void ShowMessageFields(const MessageFields& fields) override;
    void SetBusy(bool busy) override;
    void ShowMatchCount(const std::optional<MatchCount>& count) override;
    void ReportError(const Failure& failure) override;
    /// Shows the controls of `view` and hides the others', and marks it in the switch and the
    /// menu.
    void ShowView(ListView view) override;
    void MessageRowsReset() override;
    void ConversationsReset() override;
    void ThreadReset() override;

    const HINSTANCE instance_;
    const InterfaceLanguage language_;
    HWND window_ = nullptr;
    // The controls, by their ControlId's names.
    HWND tv1_ = nullptr;         // the folder tree
    HWND btn3_ = nullptr;        // the layout toggle
    HWND edtSearch_ = nullptr;   // the search field
    HWND lblMatches_ = nullptr;  // the count of matches
    HWND cboOrder_ = nullptr;    // the list's order
    HWND lst2_ = nullptr;        // the found files
    HWND lbl5_ = nullptr;        // the message's status
    HWND mmo1_ = nullptr;        // the message text
    /// Below the message text while more of it follows: shows the next part.
    HWND btnMoreText_ = nullptr;
    HWND tabView_ = nullptr;           // the switch of the views
    HWND lstMessages_ = nullptr;       // the table of messages
    HWND lstConversations_ = nullptr;  // the conversations
    HWND lstThread_ = nullptr;         // the chosen conversation's thread
    /// The File and View menus, in the window's menu bar.
    HMENU fileMenu_ = nullptr;
    HMENU viewMenu_ = nullptr;

    UINT dpi_ = 96;
    HFONT formFont_ = nullptr;
    HFONT textFont_ = nullptr;
    HFONT arrowFont_ = nullptr;
    /// The pictures of the list's menu, at the window's DPI; the menus made borrow them.
    HBITMAP saveTextPicture_ = nullptr;
    HBITMAP revealFilePicture_ = nullptr;

    bool tallTreeLayout_ = true;
    /// The layout has been toggled once: the button then sits a little higher in the tall one,
    /// as it always has.
    bool layoutToggled_ = false;
    bool busy_ = false;
    /// The list is being refilled for the session: its selection changes are not the user's.
    bool refillingList_ = false;
    /// The same for the views' table, conversations and thread.
    bool refillingViews_ = false;
    /// The width the thread's items were measured for.
    int threadWidth_ = 0;
    /// The tree's selection is being changed without choosing a folder.
    bool quietTree_ = false;
    bool startMaximised_ = false;
    /// The least inner size the window can be given, in pixels at 96 DPI: the layout's least
    /// size, or the size the window was shrunk to for a smaller screen.
    SIZE leastSize_{};
    /// The control that had the focus when the window was last deactivated.
    HWND lastFocus_ = nullptr;
    std::optional<MatchCount> matchCountShown_;
    /// How many characters of the message text follow the part shown.
    std::size_t moreCharacters_ = 0;

    /// The tasks waiting for their delay, by the timer that runs each.
    std::map<UINT_PTR, std::function<void()>> delayedTasks_;
    UINT_PTR nextTimer_ = 1;

    std::function<void(const std::wstring&)> showFailure_;
    std::function<void(bool)> folderLooked_;
    std::function<int(HMENU, POINT)> pickFromMenu_;
    std::function<std::optional<ExportRequest>(HWND)> askForExport_;
    std::function<std::optional<std::string>(HWND)> askForAddressBook_;
    std::function<SummaryChoice(const std::wstring&, const std::wstring&, bool)> showExportSummary_;
    std::unique_ptr<ExportProgressWindow> exportProgress_;
    ShellReveal revealInShell_ = ShowInExplorer;

    std::unique_ptr<FolderTree> folders_;
    std::unique_ptr<FolderWatch> watch_;
    /// Made before the window, so that whatever the controls report finds it; gone first.
    std::unique_ptr<ViewerSession> session_;
};

}  // namespace varnok::win32
