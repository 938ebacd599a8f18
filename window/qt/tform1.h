#pragma once
// The viewer's window: the folder tree, the found backup files and the message they hold.

#include <QPersistentModelIndex>
#include <QPoint>
#include <QWidget>
#include <array>
#include <functional>
#include <optional>
#include <string>

#include "viewer/interaction.h"
#include "viewer/viewer_session.h"
#include "viewer/viewer_window.h"
#include "window/qt/found_files_model.h"
#include "window/qt/message_views_models.h"

class QFileSystemModel;
class QFileSystemWatcher;
class QLabel;
class QLineEdit;
class QListView;
class QMenu;
class QMenuBar;
class QAbstractItemView;
class QAction;
class QComboBox;
class QKeyEvent;
class QPlainTextEdit;
class QProgressDialog;
class QPushButton;
class QTabBar;
class QTableView;
class QToolButton;
class QTreeView;

/// Shows the viewer's session (varnok::ViewerSession), which does the work, and hands the user's
/// actions on to it.
class TForm1 : public QWidget, private varnok::ViewerWindow {
    Q_OBJECT

  public:
    /// Reads the state kept from the last run (see RememberedStateFile) and takes over its
    /// layout toggle, and its placement when the screens hold the whole of it.
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    /// Opens `path` as the user would: a folder is chosen in the tree (expanded down to it and
    /// searched); a file chooses its folder and is selected and shown once the search lists it.
    /// A path that does not exist or cannot be entered is reported; then it returns false.
    bool Open(const std::string& path);
    /// Opens `path` when it is given and can be opened, otherwise the folder chosen when the
    /// window was last closed, if it can still be entered.
    void OpenAtStart(const std::optional<std::string>& path);

    /// The session the window shows; tests and benchmarks reach its seams through it.
    varnok::ViewerSession& Session() { return session_; }

    /// Asks the user what to export and where: the save dialog (a folder dialog for the text
    /// files) and, for the Android restore file, the zone; nothing when the user cancels.
    using ExportDialog = std::function<std::optional<varnok::ExportRequest>(QWidget* parent)>;
    /// Replaces the export's dialogs (a seam for tests, which answer them without a dialog).
    void SetExportDialog(ExportDialog dialog) { exportDialog_ = std::move(dialog); }
    /// Asks the user for an address book (a .vcf or .csv file); nothing when the user cancels.
    using AddressBookDialog = std::function<std::optional<std::string>(QWidget* parent)>;
    /// Replaces the address book's open dialog (a seam for tests).
    void SetAddressBookDialog(AddressBookDialog dialog) { addressBookDialog_ = std::move(dialog); }

  signals:
    /// The chosen folder was looked at after the system reported a change in it; `refilled`
    /// tells whether an entry had come, gone or been renamed, so that it was searched again.
    void ChosenFolderChecked(bool refilled);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    void FormCreate();
    /// Puts every text in the interface's language.
    void Retranslate();
    /// `state` in the interface's language.
    static QString StatusText(varnok::MessageState state);
    void tv1Change();
    void lst2Click();
    void btn3Click();
    void edtSearchChange(const QString& text);
    void cboOrderChange(int index);
    void lst2ContextPopup(QPoint globalPosition, bool fromKeyboard);
    void N1Click();
    void N2Click();
    void btnMoreTextClick();
    /// "Export…": the dialogs, then the export with its progress dialog and its summary.
    void N3Click();
    /// "Address book…": the open dialog, then the book it names is set.
    void mnuAddressBookClick();
    /// Offers the File menu's commands as the session allows them now.
    void mnuFileShow();
    void ExportProgressed(const varnok::ExportProgress& progress);
    void ExportFinished(const varnok::ExportSummary& summary);
    void tabViewChange(int index);
    void tabViewContextPopup(QPoint position);
    void tblMessagesClick();
    /// Tells the session the table's selected rows.
    void ReportTableSelection();
    void tblMessagesHeaderClick(int section);
    void lstConversationsClick();
    void lstThreadClick();
    /// The row the user chose in `view`, unless the window is showing the session's choice there.
    std::optional<std::size_t> ChosenRow(const QAbstractItemView* view) const;
    /// Shows the list's selected file as chosen in the table and the thread too.
    void SyncViewSelections();
    /// The widget that shows the list in the session's view.
    QWidget* ListWidget() const;

    /// Wraps a handler so that its failures are reported by the window's one error report.
    template <typename... Args>
    auto Handler(void (TForm1::*handler)(Args...));

    /// The folder chosen in the tree, as the system names it.
    std::optional<std::string> TreeFolder() const;
    /// The widget of `control`, and the stop of the tab order `widget` is, if it is one.
    QWidget* WidgetOf(varnok::Control control) const;
    std::optional<varnok::Control> ControlOf(const QObject* widget) const;
    /// Does `action` of the table of keys, pressed while `focused` had the focus; false when the
    /// key is left to the control.
    bool DoKeyAction(varnok::KeyAction action, std::optional<varnok::Control> focused);
    /// Does what the table of keys says of `key`, pressed while `focused` had the focus; false
    /// when the key is left to the control.
    bool KeyPressed(const QKeyEvent& key, std::optional<varnok::Control> focused);
    /// Places the menu bar, and the controls below it for the size left and the layout toggle.
    void LayOut();
    /// The menu bar's height, which the window has beyond the layout's client area (as the native
    /// window's frame counts its menu bar).
    int MenuBarHeight() const;
    /// Offers the next part of the message text while characters follow the part shown.
    void ShowMoreTextNote();
    /// Shows the last count of ShowMatchCount in the search field, or hides it.
    void ShowMatchCountText();
    /// Where the window stands, as it is when not maximised.
    varnok::WindowPlacement Placement() const;
    /// Puts the window where varnok::PlacementOnScreens says for the kept `placement`, if any: the
    /// kept one or the starting one where the screens hold the whole of it, otherwise centred on
    /// the screen the window opens on and shrunk to it.
    void Restore(const std::optional<varnok::WindowPlacement>& placement);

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
    void ShowMessageFields(const varnok::MessageFields& fields) override;
    void SetBusy(bool busy) override;
    void ShowMatchCount(const std::optional<varnok::MatchCount>& count) override;
    void ReportError(const varnok::Failure& failure) override;
    void ShowView(varnok::ListView view) override;
    void MessageRowsReset() override;
    void ConversationsReset() override;
    void ThreadReset() override;

    /// The menu bar, with the File and View menus, and below it the area the shared layout
    /// (varnok::LayOutWindow) places every other control in.
    QMenuBar* mnuMain;
    QWidget* client_;
    QMenu* mnuFile;
    QAction* actExport;
    QAction* actAddressBook;
    QAction* actNoAddressBook;
    AddressBookDialog addressBookDialog_;
    QTreeView* tv1;
    QToolButton* btn3;
    QListView* lst2;
    QLabel* lbl1;
    QLabel* lbl2;
    QLabel* lbl3;
    QLabel* lbl4;
    QLabel* lbl5;
    QLabel* lbl6;
    QLineEdit* edt1;
    QLineEdit* edt2;
    QLineEdit* edt3;
    QLineEdit* edt4;
    QLineEdit* edt5;
    QPlainTextEdit* mmo1;
    /// Below the message text while more of it follows: shows the next part.
    QPushButton* btnMoreText;
    QLineEdit* edtSearch;
    QLabel* lblMatches;
    QComboBox* cboOrder;
    QMenu* pm1;
    /// The switch of the list's views, and the View menu with the same choice (also the switch's
    /// own menu).
    QTabBar* tabView;
    QMenu* mnuView;
    std::array<QAction*, 3> viewActions_{};
    /// The views' lists, in lst2's place, and a conversation's thread, in mmo1's.
    QTableView* tblMessages;
    QListView* lstConversations;
    QListView* lstThread;
    /// While the window shows the session's choice in a view, the view's own signals are not
    /// handed back.
    bool syncingViews_ = false;
    QAction* N1;
    QAction* N2;
    QAction* N3;
    /// While an export runs: its count and its Cancel.
    QProgressDialog* exportProgress_ = nullptr;
    ExportDialog exportDialog_;
    /// The widget of each stop of the tab order (varnok::kTabOrder).
    std::array<std::pair<varnok::Control, QWidget*>, varnok::kTabOrder.size()> tabStops_{};

    /// Whether the tree has its tall layout; btn3 flips it.
    bool TallTreeLayout = true;
    /// Whether btn3 has flipped the layout: its tall layout puts btn3 8 pixels higher than the
    /// layout the window starts with.
    bool LayoutToggled = false;
    /// Whether lbl5 shows a shown message's status rather than its starting text, and that
    /// message's state (nothing when the fields were emptied).
    bool statusShown_ = false;
    std::optional<varnok::MessageState> shownState_;
    /// How many characters of the message text follow the part shown.
    std::size_t moreCharacters_ = 0;
    /// How far the search field narrows the list, while it holds text.
    std::optional<varnok::MatchCount> matchCount_;

    QFileSystemModel* folders_;
    QFileSystemWatcher* folderWatcher_;
    /// A folder opened by path: kept in view while the tree lists the folders around it, until
    /// the user clicks, scrolls or chooses in the tree.
    QPersistentModelIndex openedFolder_;

    /// Last but the list's model, as it calls on the window until it has gone.
    varnok::ViewerSession session_;
    /// Shows the session's list; goes before it.
    varnok::FoundFilesModel foundFiles_{session_.Listed()};
    varnok::MessagesModel messages_{session_.Views()};
    varnok::ConversationsModel conversations_{session_.Views()};
    varnok::ThreadModel thread_{session_.Views()};
};
