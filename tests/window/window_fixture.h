#pragma once
// Drives the real window in tests and benchmarks: choosing folders, reading its controls,
// answering its error boxes.

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QApplication>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QLocale>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "support/backup_builder.h"
#include "support/platform.h"
#include "viewer/worker_threads.h"
#include "window/qt/handler_errors.h"
#include "window/qt/interface_language.h"
#include "window/qt/tform1.h"

namespace varnok::testing {

/// Writes `bytes` to `path`, creating the folders on the way.
inline bool WriteFile(const QString& path, const Bytes& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const auto size = static_cast<qint64>(bytes.size());
    return file.write(reinterpret_cast<const char*>(bytes.data()), size) == size;
}

template <typename Widget>
Widget* Control(const TForm1& form, const char* name) {
    return form.findChild<Widget*>(QString::fromLatin1(name));
}

/// The menu bar's height: the window is as much taller than the layout's client area below it.
inline int MenuBarHeight(const TForm1& form) {
    return Control<QWidget>(form, "mnuMain")->height();
}
/// The window's size for the layout's client area `client` below the menu bar.
inline QSize WindowSizeFor(const TForm1& form, QSize client) {
    return client + QSize(0, MenuBarHeight(form));
}

inline QTreeView* Tree(const TForm1& form) {
    return Control<QTreeView>(form, "tv1");
}
inline QListView* List(const TForm1& form) {
    return Control<QListView>(form, "lst2");
}

/// Selects `folder` in the tree, as a click on it would. Make fixture folders before the tree
/// lists their parent: a listing that began before a folder was made drops it from the tree for
/// a moment, and the selection moves on to a neighbour.
inline void ChooseFolder(const TForm1& form, const QString& folder) {
    QTreeView* tree = Tree(form);
    const auto* folders = qobject_cast<const QFileSystemModel*>(tree->model());
    tree->setCurrentIndex(folders->index(folder));
}

inline QString ChosenFolder(const TForm1& form) {
    QTreeView* tree = Tree(form);
    return qobject_cast<const QFileSystemModel*>(tree->model())->filePath(tree->currentIndex());
}

inline QStringList ListedPaths(const TForm1& form) {
    const QAbstractItemModel* model = List(form)->model();
    QStringList paths;
    for (int row = 0; row < model->rowCount(); ++row)
        paths << model->index(row, 0).data().toString();
    return paths;
}

inline QStringList SelectedPaths(const TForm1& form) {
    QStringList paths;
    for (const QModelIndex& index : List(form)->selectionModel()->selectedIndexes())
        paths << index.data().toString();
    return paths;
}

inline QStringList Sorted(QStringList paths) {
    paths.sort();
    return paths;
}

inline int ListedRow(const TForm1& form, const QString& path) {
    return static_cast<int>(ListedPaths(form).indexOf(path));
}

/// The message fields as the window shows them: edt1 to edt5, lbl5 and mmo1.
inline QStringList ShownFields(const TForm1& form) {
    QStringList fields;
    for (const char* edit : {"edt1", "edt2", "edt3", "edt4", "edt5"}) {
        fields << Control<QLineEdit>(form, edit)->text();
    }
    fields << Control<QLabel>(form, "lbl5")->text()
           << Control<QPlainTextEdit>(form, "mmo1")->toPlainText();
    return fields;
}

/// Types `text` into `widget` key by key, as QTest::keyClicks does for Latin-1 alone.
inline void Type(QWidget* widget, const QString& text) {
    for (const QChar character : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(character), {});
}

/// What an error box said, and whether it looked like one.
struct ErrorBox {
    QString title;
    QString text;
    bool critical = false;
    bool onlyOk = false;
};

/// Answers each message box with OK as soon as it is shown, as a user would.
class MessageBoxAnswerer : public QObject {
  public:
    std::optional<ErrorBox> seen;

    MessageBoxAnswerer() { qApp->installEventFilter(this); }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* box = qobject_cast<QMessageBox*>(watched);
        if (!box || event->type() != QEvent::Show)
            return false;
        seen = ErrorBox{box->windowTitle(), box->text(), box->icon() == QMessageBox::Critical,
                        box->buttons().size() == 1 && box->button(QMessageBox::Ok) != nullptr};
        // Answered once the box's own event loop runs, which is what waits for the answer.
        QMetaObject::invokeMethod(
            box,
            [box] {
                if (QAbstractButton* ok = box->button(QMessageBox::Ok)) {
                    ok->click();
                } else {
                    box->reject();
                }
            },
            Qt::QueuedConnection);
        return false;
    }
};

/// Runs `action` and answers every modal box it raises with OK. Returns the last box's
/// content, or nothing when no box came up.
inline std::optional<ErrorBox> AnswerErrorBox(const std::function<void()>& action) {
    MessageBoxAnswerer answerer;
    action();
    return answerer.seen;
}

/// Takes the errors the window reports, in place of its message box, while it lives.
class ReportedErrors {
  public:
    ReportedErrors()
        : previous_(SetErrorReporter([this](QWidget*, const QString& text) { texts << text; })) {}
    ~ReportedErrors() { SetErrorReporter(std::move(previous_)); }
    ReportedErrors(const ReportedErrors&) = delete;
    ReportedErrors& operator=(const ReportedErrors&) = delete;

    QStringList texts;

  private:
    ErrorReporter previous_;
};

// An unread MMS with a text part and a packed part, from another phone folder.
inline Bytes MixedMms() {
    BackupSpec spec;
    spec.folder = Ucs2(u"\u0418\u0441\u0445\u043E\u0434\u044F\u0449\u0438\u0435");  // "Исходящие"
    spec.kind = 3;
    spec.timeStampMs = 1234567890000;
    spec.readFlag = 0;
    spec.text = {};
    spec.parts = {MmsPart::Text(u"\u0427\u0430\u0441\u0442\u044C "), MmsPart::Packed("packed")};
    return spec.Build();
}

/// A fresh window over a fresh temporary folder for each test function.
class WindowFixture {
  protected:
    void SetUp() {
        dir_ = std::make_unique<QTemporaryDir>();
        QVERIFY(dir_->isValid());
        // Each window keeps its state in a file of its own test, never in the user's.
        stateDir_ = std::make_unique<QTemporaryDir>();
        QVERIFY(stateDir_->isValid());
        qputenv("VARNOK_STATE_FILE", QFile::encodeName(StateFile()));
        // The window as its Russian users see it, whatever the machine's language.
        SetInterfaceLanguage(QLocale(QLocale::Russian));
        form_ = std::make_unique<TForm1>();
        form_->show();
        QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
    }

    void TearDown() {
        form_.reset();
        // The worker threads of its session stop at their next file; none may still read while
        // the folder goes, nor run on into the next test.
        QVERIFY(WaitForWorkerThreads(std::chrono::minutes(1)));
        // Give back what a test took away, so the folder can be removed.
        QFile::setPermissions(dir_->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        dir_.reset();
        stateDir_.reset();
    }

    QString StateFile() const { return stateDir_->filePath(QStringLiteral("state")); }

    QString Path(const QString& relative) const { return dir_->filePath(relative); }

    void Write(const QString& relative, const Bytes& bytes) {
        QVERIFY(WriteFile(Path(relative), bytes));
    }

    /// Chooses `folder` and waits until its search has ended with exactly `expected` listed, in
    /// any order.
    void ChooseAndWait(const QString& folder, const QStringList& expected) {
        ChooseFolder(*form_, folder);
        QTRY_COMPARE(Sorted(ListedPaths(*form_)), Sorted(expected));
        QTRY_VERIFY(!QApplication::overrideCursor());
        QCOMPARE(Sorted(ListedPaths(*form_)), Sorted(expected));
    }

    QModelIndex ListIndex(const QString& path) const {
        return List(*form_)->model()->index(ListedRow(*form_, path), 0);
    }

    /// Clicks `widget` at `position` through the window system, which also turns a right click
    /// into a menu request, as a real click does.
    void ClickAt(QWidget* widget, QPoint position, Qt::MouseButton button = Qt::LeftButton,
                 Qt::KeyboardModifiers modifiers = {}) {
        QTest::mouseClick(form_->windowHandle(), button, modifiers,
                          widget->mapTo(form_.get(), position));
    }

    void ClickItem(const QString& path, Qt::MouseButton button = Qt::LeftButton) {
        QListView* list = List(*form_);
        const QModelIndex index = ListIndex(path);
        QVERIFY2(index.isValid(), qPrintable(path));
        list->scrollTo(index);
        ClickAt(list->viewport(), list->visualRect(index).center(), button);
    }

    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<QTemporaryDir> stateDir_;
    std::unique_ptr<TForm1> form_;
};

}  // namespace varnok::testing
