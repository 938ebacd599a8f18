#pragma once
// The viewer's window: the folder tree, the found backup files and the message they hold.

#include <QWidget>
#include <optional>
#include <string>

#include "reader/backup_reader.h"
#include "reader/message_view.h"

class QFileSystemModel;
class QFileSystemWatcher;
class QLabel;
class QLineEdit;
class QListView;
class QMenu;
class QAction;
class QPlainTextEdit;
class QToolButton;
class QTreeView;

namespace varnok {
class FolderSearch;
class FoundFilesModel;
}  // namespace varnok

class TForm1 : public QWidget {
    Q_OBJECT

  public:
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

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
    varnok::FoundFilesModel* foundFiles_;
    varnok::FolderSearch* search_;
    bool busyCursor_ = false;

    varnok::BackupReader reader_;
    /// What the message fields show; it outlives a read, as a later read may keep some fields.
    varnok::MessageView view_;
    /// The backup file whose message the fields show, if they show one.
    std::optional<std::string> shownPath_;
};
