// The viewer's window, driven through its controls on Qt's offscreen platform.

#include <QFileSystemWatcher>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QToolButton>

#include "tests/window/window_fixture.h"

using namespace varnok::testing;

namespace {

constexpr char16_t kInbox[] = u"\u0412\u0445\u043E\u0434\u044F\u0449\u0438\u0435";  // "Входящие"

struct Fields {
    QString folder, kind, sender, recipient, dateTime, status, text;
    QStringList List() const { return {folder, kind, sender, recipient, dateTime, status, text}; }
};

const QStringList kEmptyFields(7);

// A Russian SMS, read and not locked.
Bytes RussianSms() {
    return BackupSpec{}.Build();
}

Fields RussianSmsFields() {
    return {QStringLiteral(" Входящие"),
            QStringLiteral(" sms"),
            QStringLiteral(" +79001234567"),
            QStringLiteral(" +79007654321"),
            QStringLiteral(" 00:00:00 01.1.2008"),
            QStringLiteral("Прочитано, не заблокировано"),
            QStringLiteral("Привет!")};
}

Fields MixedMmsFields() {
    return {QStringLiteral(" Исходящие"),          QStringLiteral(" mms"),
            QStringLiteral(" +79001112233"),       QStringLiteral(" +79007654321"),
            QStringLiteral(" 23:31:30 13.2.2009"), QStringLiteral("Не прочитано, не заблокировано"),
            QStringLiteral("Часть packed")};
}

// A long SMS whose lines end in CR LF: its text length also sets the locked flag.
Bytes LongSms() {
    BackupSpec spec;
    std::u16string text = u"\u0421\u0442\u0440\u043E\u043A\u0430\r\n";  // "Строка\r\n"
    while (text.size() < 140)
        text += u"0123456789";
    spec.text = Ucs2(text);
    return spec.Build();
}

QString LongSmsText() {
    QString text = QStringLiteral("Строка\n");
    while (text.size() < 139)
        text += QStringLiteral("0123456789");
    return text;
}

}  // namespace

class WindowTest : public QObject, public WindowFixture {
    Q_OBJECT

  private slots:
    void init();
    void cleanup();

    void windowAndControlsAsDesigned();
    void layoutToggle_data();
    void layoutToggle();
    void listShowsBackupFilesOfChosenFolder();
    void clickShowsMessage();
    void keyboardShowsMessage();
    void foldersThatAreNotSearched();
    void anotherFolderDuringSearch_data();
    void anotherFolderDuringSearch();
    void newFileRefreshesList();
    void folderThatCannotBeEntered_data();
    void folderThatCannotBeEntered();
    void fieldsEmptiedWhenFileCannotBeShown_data();
    void fieldsEmptiedWhenFileCannotBeShown();
};

void WindowTest::init() {
    SetUp();
}

void WindowTest::cleanup() {
    TearDown();
}

void WindowTest::windowAndControlsAsDesigned() {
    QCOMPARE(form_->windowTitle(), QStringLiteral("Varnok...     by Tolm & Orvo"));
    QCOMPARE(form_->geometry(), QRect(238, 220, 754, 584));
    QCOMPARE(form_->minimumSize(), form_->maximumSize());
    QVERIFY(form_->windowFlags() & Qt::WindowMinimizeButtonHint);
    QVERIFY(!(form_->windowFlags() & Qt::WindowMaximizeButtonHint));

    const struct {
        const char* name;
        QRect geometry;
    } controls[] = {
        {"tv1", {8, 8, 385, 420}},    {"btn3", {8, 432, 385, 22}},  {"lst2", {8, 456, 385, 121}},
        {"edt1", {448, 8, 121, 21}},  {"edt2", {624, 8, 121, 21}},  {"edt3", {448, 32, 121, 21}},
        {"edt4", {624, 32, 121, 21}}, {"edt5", {480, 56, 121, 21}}, {"mmo1", {408, 112, 337, 465}},
    };
    for (const auto& control : controls) {
        QWidget* widget = Control<QWidget>(*form_, control.name);
        QVERIFY2(widget, control.name);
        QCOMPARE(widget->geometry(), control.geometry);
    }
    const struct {
        const char* name;
        QPoint position;
        QString text;
    } labels[] = {
        {"lbl1", {400, 12}, QStringLiteral("Папка:")},
        {"lbl2", {584, 12}, QStringLiteral("Тип:")},
        {"lbl3", {400, 36}, QStringLiteral("От:")},
        {"lbl4", {584, 36}, QStringLiteral("Кому:")},
        {"lbl5", {400, 84}, QStringLiteral("Прочитано, не заблокировано")},
        {"lbl6", {397, 60}, QStringLiteral("Дата и время:")},
    };
    for (const auto& label : labels) {
        QLabel* widget = Control<QLabel>(*form_, label.name);
        QVERIFY2(widget, label.name);
        QCOMPARE(widget->pos(), label.position);
        QCOMPARE(widget->text(), label.text);
    }
    QCOMPARE(form_->font().family(), QStringLiteral("Times New Roman"));
    QCOMPARE(form_->font().pixelSize(), 13);
    QCOMPARE(Control<QWidget>(*form_, "mmo1")->font().pixelSize(), 16);
    for (const char* edit : {"edt1", "edt2", "edt3", "edt4", "edt5"}) {
        QVERIFY(Control<QLineEdit>(*form_, edit)->isReadOnly());
    }
    QVERIFY(Control<QPlainTextEdit>(*form_, "mmo1")->isReadOnly());
}

void WindowTest::layoutToggle_data() {
    QTest::addColumn<int>("clicks");
    QTest::addColumn<QRect>("tree");
    QTest::addColumn<QRect>("button");
    QTest::addColumn<QRect>("list");
    QTest::newRow("one click: short tree, tall list")
        << 1 << QRect(8, 8, 385, 150) << QRect(8, 160, 385, 22) << QRect(8, 184, 385, 393);
    // The tall-tree values of the toggle are 8 pixels above the starting place of the button.
    QTest::newRow("two clicks: tall tree again")
        << 2 << QRect(8, 8, 385, 420) << QRect(8, 424, 385, 22) << QRect(8, 456, 385, 121);
    QTest::newRow("three clicks") << 3 << QRect(8, 8, 385, 150) << QRect(8, 160, 385, 22)
                                  << QRect(8, 184, 385, 393);
}

void WindowTest::layoutToggle() {
    QFETCH(int, clicks);
    auto* button = Control<QToolButton>(*form_, "btn3");
    for (int i = 0; i < clicks; ++i)
        QTest::mouseClick(button, Qt::LeftButton);
    QTEST(Tree(*form_)->geometry(), "tree");
    QTEST(button->geometry(), "button");
    QTEST(List(*form_)->geometry(), "list");
    const QImage shown = button->icon().pixmap(123, 18).toImage();
    const QImage expected = QIcon(clicks % 2 ? QStringLiteral(":/pictures/down_arrows.xpm")
                                             : QStringLiteral(":/pictures/up_arrows.xpm"))
                                .pixmap(123, 18)
                                .toImage();
    QCOMPARE(shown, expected);
}

void WindowTest::listShowsBackupFilesOfChosenFolder() {
    Write("a/1.sms", RussianSms());
    Write("a/deeper/2.sms", MixedMms());
    Write("a/deeper/not a backup.SMS", RussianSms());
    Write("a/3.txt", RussianSms());
    QDir().mkpath(Path("empty"));
    ChooseAndWait(Path("a"), {Path("a/1.sms"), Path("a/deeper/2.sms")});
    QCOMPARE(QDir::currentPath(), Path("a"));
    QVERIFY(List(*form_)->selectionModel()->selectedIndexes().isEmpty());

    ChooseAndWait(Path("empty"), {});
    QCOMPARE(QDir::currentPath(), Path("empty"));
}

void WindowTest::clickShowsMessage() {
    Write("1.sms", RussianSms());
    Write("2.sms", MixedMms());
    Write("3.sms", LongSms());
    QDir().mkpath(Path("empty"));
    ChooseAndWait(dir_->path(), {Path("1.sms"), Path("2.sms"), Path("3.sms")});

    ClickItem(Path("2.sms"));
    QCOMPARE(ShownFields(*form_), MixedMmsFields().List());
    ClickItem(Path("1.sms"));
    QCOMPARE(ShownFields(*form_), RussianSmsFields().List());
    ClickItem(Path("3.sms"));
    Fields longSms = RussianSmsFields();
    longSms.status = QStringLiteral("Прочитано, заблокировано");
    longSms.text = LongSmsText();
    QCOMPARE(ShownFields(*form_), longSms.List());

    // Choosing another folder keeps the message shown.
    ChooseAndWait(Path("empty"), {});
    QCOMPARE(ShownFields(*form_), longSms.List());
}

void WindowTest::keyboardShowsMessage() {
    Write("1.sms", RussianSms());
    Write("2.sms", MixedMms());
    ChooseAndWait(dir_->path(), {Path("1.sms"), Path("2.sms")});
    const QStringList listed = ListedPaths(*form_);
    const auto fieldsOf = [this](const QString& path) {
        return path == Path("1.sms") ? RussianSmsFields().List() : MixedMmsFields().List();
    };

    QListView* list = List(*form_);
    list->setFocus();
    ClickItem(listed[0]);
    QCOMPARE(ShownFields(*form_), fieldsOf(listed[0]));
    QTest::keyClick(list, Qt::Key_Down);
    QCOMPARE(ShownFields(*form_), fieldsOf(listed[1]));
    QTest::keyClick(list, Qt::Key_Up);
    QCOMPARE(ShownFields(*form_), fieldsOf(listed[0]));
}

void WindowTest::foldersThatAreNotSearched() {
    Write("1.sms", RussianSms());
    QDir().mkpath(Path("empty"));
    ChooseAndWait(dir_->path(), {Path("1.sms")});
    ChooseFolder(*form_, QDir::rootPath());
    QVERIFY(!QApplication::overrideCursor());
    QCOMPARE(ListedPaths(*form_), QStringList{Path("1.sms")});
    QCOMPARE(QDir::currentPath(), dir_->path());

    // A click into an empty list does nothing.
    ChooseAndWait(Path("empty"), {});
    const QStringList before = ShownFields(*form_);
    QTest::mouseClick(List(*form_)->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    QCOMPARE(ShownFields(*form_), before);
}

void WindowTest::anotherFolderDuringSearch_data() {
    QTest::addColumn<bool>("findsWaiting");
    QTest::newRow("the first search's finds wait to be listed") << true;
    QTest::newRow("the first search's first finds are listed") << false;
}

void WindowTest::anotherFolderDuringSearch() {
    QFETCH(bool, findsWaiting);
    const Bytes empty;
    for (int folder = 0; folder < 40; ++folder) {
        for (int file = 0; file < 250; ++file) {
            Write(QStringLiteral("big/%1/%2.sms").arg(folder).arg(file), empty);
        }
    }
    Write("small/only.sms", RussianSms());

    ChooseFolder(*form_, Path("big"));
    if (findsWaiting) {
        // Blocks the window's thread while the search goes on, so that its finds queue up
        // unseen; however far it got, they must not reach the list once "small" is chosen.
        QThread::msleep(200);
    } else {
        QTRY_VERIFY(!ListedPaths(*form_).isEmpty());
    }
    ChooseFolder(*form_, Path("small"));
    QTRY_VERIFY(!QApplication::overrideCursor());
    QCOMPARE(ListedPaths(*form_), QStringList{Path("small/only.sms")});
    QCOMPARE(ChosenFolder(*form_), Path("small"));

    // And the other way round: the big folder's search runs to its end.
    ChooseFolder(*form_, Path("big"));
    QTRY_VERIFY(!QApplication::overrideCursor());
    QCOMPARE(ListedPaths(*form_).size(), 40 * 250);
}

void WindowTest::newFileRefreshesList() {
    Write("1.sms", RussianSms());
    ChooseAndWait(dir_->path(), {Path("1.sms")});
    ClickItem(Path("1.sms"));
    QCOMPARE(ShownFields(*form_), RussianSmsFields().List());

    Write("2.sms", MixedMms());
    QTRY_COMPARE(Sorted(ListedPaths(*form_)), Sorted({Path("1.sms"), Path("2.sms")}));
    QTRY_VERIFY(!QApplication::overrideCursor());
    QVERIFY(List(*form_)->selectionModel()->selectedIndexes().isEmpty());
    QCOMPARE(ShownFields(*form_), RussianSmsFields().List());

    QVERIFY(QFile::remove(Path("1.sms")));
    QTRY_COMPARE(ListedPaths(*form_), QStringList{Path("2.sms")});
}

void WindowTest::folderThatCannotBeEntered_data() {
    QTest::addColumn<bool>("removeIt");
    QTest::addColumn<QString>("reason");
    QTest::newRow("removed after the tree listed it") << true << "No such file or directory";
    QTest::newRow("no permission to enter") << false << "Permission denied";
}

void WindowTest::folderThatCannotBeEntered() {
    QFETCH(bool, removeIt);
    QFETCH(QString, reason);
    if (!removeIt && RunsAsRoot())
        QSKIP("permissions do not bind root; the unprivileged run covers this");
    Write("listed/1.sms", RussianSms());
    QDir().mkpath(Path("closed"));
    ChooseAndWait(Path("listed"), {Path("listed/1.sms")});

    QTreeView* tree = Tree(*form_);
    auto* folders = qobject_cast<QFileSystemModel*>(tree->model());
    const QPersistentModelIndex closed = folders->index(Path("closed"));
    // Otherwise the tree may drop the removed folder while the error box is up, select a
    // neighbour and search it, which is right but races with the checks below.
    folders->setOption(QFileSystemModel::DontWatchForChanges);
    if (removeIt) {
        QVERIFY(QDir(Path("closed")).removeRecursively());
    } else {
        QVERIFY(QFile::setPermissions(Path("closed"), QFile::ReadOwner | QFile::WriteOwner));
    }
    const auto box = AnswerErrorBox([&] { tree->setCurrentIndex(closed); });
    QVERIFY(box);
    QVERIFY(box->critical);
    QVERIFY(box->onlyOk);
    QVERIFY2(box->text.contains(Path("closed")), qPrintable(box->text));
    QVERIFY2(box->text.contains(reason), qPrintable(box->text));
    QCOMPARE(ListedPaths(*form_), QStringList{Path("listed/1.sms")});
    QCOMPARE(tree->currentIndex(), QModelIndex(closed));
    QCOMPARE(QDir::currentPath(), Path("listed"));
    QVERIFY(!QApplication::overrideCursor());
    QFile::setPermissions(Path("closed"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

void WindowTest::fieldsEmptiedWhenFileCannotBeShown_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("error");  // empty: passed over without a message
    QTest::newRow("100 bytes") << "small" << QString();
    QTest::newRow("time stamp out of range") << "time" << QString();
    QTest::newRow("cannot be opened: dangling link") << "link"
                                                     << "No such file or directory";
    QTest::newRow("cannot be opened: no permission") << "closed"
                                                     << "Permission denied";
}

void WindowTest::fieldsEmptiedWhenFileCannotBeShown() {
    QFETCH(QString, kind);
    QFETCH(QString, error);
    if (kind == "closed" && RunsAsRoot())
        QSKIP("permissions do not bind root; the unprivileged run covers this");
    Write("1.sms", RussianSms());
    const QString bad = Path("2.sms");
    if (kind == "small") {
        Write("2.sms", Bytes(100, 0x41));
    } else if (kind == "time") {
        BackupSpec spec;
        spec.timeStampMs = 0x8000000000000000u;
        Write("2.sms", spec.Build());
    } else if (kind == "link") {
        QVERIFY(QFile::link(Path("gone.bin"), bad));
    } else {
        Write("2.sms", MixedMms());
        QVERIFY(QFile::setPermissions(bad, QFile::WriteOwner));
    }
    ChooseAndWait(dir_->path(), {Path("1.sms"), bad});
    ClickItem(Path("1.sms"));
    QCOMPARE(ShownFields(*form_), RussianSmsFields().List());

    const auto box = AnswerErrorBox([&] { ClickItem(bad); });
    if (kind == "small") {
        QVERIFY(!box);
    } else {
        QVERIFY(box);
        QVERIFY(box->critical);
        if (kind != "time")
            QVERIFY2(box->text.contains(bad), qPrintable(box->text));
        if (!error.isEmpty())
            QVERIFY2(box->text.contains(error), qPrintable(box->text));
    }
    QCOMPARE(ShownFields(*form_), kEmptyFields);

    // The next good file shows in full again.
    ClickItem(Path("1.sms"));
    QCOMPARE(ShownFields(*form_), RussianSmsFields().List());
}

QTEST_MAIN(WindowTest)
#include "window_test.moc"
