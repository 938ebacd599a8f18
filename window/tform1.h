#pragma once
// The viewer's window: the folder tree, the found backup files and the message they hold.

#include <QPersistentModelIndex>
#include <QWidget>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "format/backup_reader.h"
#include "format/message_view.h"
#include "window/remembered_state.h"

class QFileSystemModel;
class QFileSystemWatcher;
class QLabel;
class QLineEdit;
class QListView;
class QMenu;
class QAction;
class QPlainTextEdit;
class QToolButton;
class QTimer;
class QTreeView;

namespace varnok {
class FolderSearch;
class FoundFilesModel;
}  // namespace varnok

class TForm1 : public QWidget {
    Q_OBJECT

  public:
    /// Reads the state kept from the last run (see RememberedStateFile) and takes over its
    /// layout toggle.
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    /// Opens `path` as the user would: a folder is chosen in the tree (expanded down to it and
    /// searched); a file chooses its folder and is selected and shown once the search lists it.
    /// A path that does not exist or cannot be entered is reported; then it returns false.
    bool Open(const std::string& path);
    /// Opens `path` when it is given and can be opened, otherwise the folder chosen when the
    /// window was last closed, if it can still be entered.
    void OpenAtStart(const std::optional<std::string>& path);

  signals:
    /// The chosen folder was looked at after the system reported a change in it; `refilled`
    /// tells whether an entry had come, gone or been renamed, so that it was searched again.
    void ChosenFolderChecked(bool refilled);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    void FormCreate();
    void tv1Change();
    void lst2Click();
    void btn3Click();
    void lst2ContextPopup(QPoint globalPosition, bool fromKeyboard);
    void N1Click();
    void N2Click();

    /// Wraps a handler so that its failures are reported by the window's one error report.
    template <typename... Args>
    auto Handler(void (TForm1::*handler)(Args...));

    /// Where the list stood before it was refilled, or the file to select once it is listed.
    struct ListPlace {
        std::optional<std::string> selected;
        std::optional<std::string> top;
        std::optional<int> topRow;  // the row of `top`, once it is listed
    };
    /// The names in a folder, or nothing when it cannot be listed.
    using Listing = std::optional<std::vector<std::filesystem::path::string_type>>;
    /// A file's size and time of change, to tell whether it changed since it was shown.
    using FileStamp = std::optional<std::pair<std::uintmax_t, std::filesystem::file_time_type>>;

    void OpenPath(const std::string& path);
    /// Lists the backup files beneath `folder`, whose names are `names`.
    void Search(const std::string& folder, Listing names);
    void RefreshChosenFolder();
    void ListFound(std::vector<std::string>& paths);
    /// Selects and scrolls to the rows `placeToRestore_` asks for among rows `first` onwards.
    void RestorePlace(int first);
    void KeepState() const;
    static Listing ListingOf(const std::string& folder);
    static FileStamp StampOf(const std::string& path);

    std::optional<std::string> SelectedFolder() const;
    std::optional<std::string> SelectedPath() const;
    void SearchStarted();
    void SearchFinished();
    void ShowMessageView();
    void EmptyMessageView();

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
    QMenu* pm1;
    QAction* N1;
    QAction* N2;

    /// Whether the tree has its tall layout; btn3 flips it.
    bool TallTreeLayout = true;

    QFileSystemModel* folders_;
    QFileSystemWatcher* folderWatcher_;
    /// Gathers a burst of change notices into one look at the folder.
    QTimer* refreshTimer_;
    /// The folder the list shows the search of, and its names when that search began.
    std::optional<std::string> listedFolder_;
    Listing listedFolderNames_;
    std::optional<ListPlace> placeToRestore_;
    /// A folder opened by path: kept in view while the tree lists the folders around it, until
    /// the user clicks, scrolls or chooses in the tree.
    QPersistentModelIndex openedFolder_;
    varnok::FoundFilesModel* foundFiles_;
    varnok::FolderSearch* search_;
    bool busyCursor_ = false;

    varnok::BackupReader reader_;
    /// What the message fields show; it outlives a read, as a later read may keep some fields.
    varnok::MessageView view_;
    /// The backup file whose message the fields show, if they show one.
    std::optional<std::string> shownPath_;
    FileStamp shownStamp_;

    const QString stateFile_;
    varnok::RememberedState remembered_;
};
