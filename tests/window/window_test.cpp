// The viewer's window, driven through its controls on Qt's offscreen platform.

#include <sys/stat.h>

#include <QAccessible>
#include <QComboBox>
#include <QFileSystemWatcher>
#include <QMenu>
#include <QMimeData>
#include <QProxyStyle>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyleOptionViewItem>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QToolButton>
#include <future>
#include <iostream>
#include <map>
#include <sstream>
#include <utility>

#include <QMessageBox>
#include <QProgressDialog>
#include <atomic>
#include "platform/errors.h"
#include "search/find_backup_files.h"
#include "support/interaction_cases.h"
#include "support/sorted_finder.h"
#include "tests/window/window_fixture.h"
#include "viewer/remembered_state.h"
#include "viewer/text_part.h"
#include "viewer/window_layout.h"
#include "window/qt/found_files_model.h"
#include "window/qt/path_text.h"

using namespace varnok::testing;

namespace {

constexpr char16_t kInbox[] = u"\u0412\u0445\u043E\u0434\u044F\u0449\u0438\u0435";  // "Входящие"

// What the window is expected to show for a message, one string per field. List() puts them in the
// order ShownFields reads the controls: edt1 to edt5, then lbl5 (status), then mmo1 (text). Tests
// compare the two lists by position, so a field added or moved here has to be added or moved there
// too.
struct Fields {
    QString folder, kind, sender, recipient, dateTime, status, text;
    QStringList List() const { return {folder, kind, sender, recipient, dateTime, status, text}; }
};

// Seven empty strings, one for each entry of ShownFields. A list without entries would not compare
// equal to it, so the count must follow the number of fields read there.
const QStringList kEmptyFields(7);

// A Russian SMS, read and not locked.
Bytes RussianSms() {
    // The builder's defaults are this message. RussianSmsFields spells out how they are shown, so
    // a change to the defaults in BackupSpec changes what that function has to return.
    return BackupSpec{}.Build();
}

// The five line edits show their value after a leading space, while the status label and the text
// do not, so the space belongs in the expected strings. A test that varies the default message
// changes single members of the returned copy, as clickShowsMessage does with status and text.
Fields RussianSmsFields() {
    return {QStringLiteral(" Входящие"),
            QStringLiteral(" sms"),
            QStringLiteral(" +79001234567"),
            QStringLiteral(" +79007654321"),
            QStringLiteral(" 00:00:00 01.1.2008"),
            QStringLiteral("Прочитано, не заблокировано"),
            QStringLiteral("Привет!")};
}

// How MixedMms() is shown. Its time stamp of 1234567890000 ms is 13 February 2009, 23:31:30 in
// UTC; the day has two digits and the month no leading zero. The two parts, "Часть " and "packed",
// run together into one text, and the read flag of 0 gives "Не прочитано".
Fields MixedMmsFields() {
    return {QStringLiteral(" Исходящие"),          QStringLiteral(" mms"),
            QStringLiteral(" +79001112233"),       QStringLiteral(" +79007654321"),
            QStringLiteral(" 23:31:30 13.2.2009"), QStringLiteral("Не прочитано, не заблокировано"),
            QStringLiteral("Часть packed")};
}

// A long SMS whose lines end in CR LF: its text length also sets the locked flag.
Bytes LongSms() {
    // The first line takes 8 code units, 6 letters and CR LF. Blocks of 10 follow until there are
    // at least 140: after 13 blocks the text has 138, so a 14th is added and it ends at 148.
    BackupSpec spec;
    std::u16string text = u"\u0421\u0442\u0440\u043E\u043A\u0430\r\n";  // "Строка\r\n"
    while (text.size() < 140)
        text += u"0123456789";
    spec.text = Ucs2(text);
    return spec.Build();
}

// The text of LongSms() as the window shows it, with CR LF turned into a single line feed. It
// starts at 7 characters instead of 8, and with the bound of 139 this loop also adds 14 blocks,
// giving 147 against 148. Both loops must add the same number of blocks, so change the two bounds
// together.
QString LongSmsText() {
    QString text = QStringLiteral("Строка\n");
    while (text.size() < 139)
        text += QStringLiteral("0123456789");
    return text;
}

// A path from Qt as the state file's functions take it.
std::string StatePath(const QString& path) {
    // File names are bytes on this platform and need not be valid UTF-8. QFile::encodeName gives
    // the bytes Qt itself would hand to the system, so the state functions and the window mean the
    // same file.
    return QFile::encodeName(path).toStdString();
}

// Takes what is written to standard error while it lives.
class CapturedStandardError {
  public:
    // Handing std::cerr the string stream's buffer returns the buffer it had, which the destructor
    // puts back. It takes what goes through std::cerr; output written straight to the file
    // descriptor passes by it. Make it before the window whose messages are wanted, since reading
    // the state can already write some.
    CapturedStandardError() : previous_(std::cerr.rdbuf(text_.rdbuf())) {}
    ~CapturedStandardError() { std::cerr.rdbuf(previous_); }
    // A copy would put the old buffer back a second time, and would do so while the first object
    // still counts on capturing.
    CapturedStandardError(const CapturedStandardError&) = delete;
    CapturedStandardError& operator=(const CapturedStandardError&) = delete;

    // Everything written since construction; reading does not empty it.
    QString Text() const { return QString::fromStdString(text_.str()); }

  private:
    // Declared before previous_, because members are initialised in this order and the constructor
    // takes this stream's buffer while it initialises previous_.
    std::ostringstream text_;
    std::streambuf* previous_;
};

}  // namespace

// Qt Test runs the private slots in order and calls init() and cleanup() around each test
// function, and around each row of its _data slot. So each row has its own folder, state file and
// window, and nothing carries over but what is set for the whole process. QObject has to stay the
// first base for moc, and the .moc file is included at the end because the class is defined in a
// source file.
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
    void longMessageShowsOnePartAtATime();
    void foldersThatAreNotSearched();
    void anotherFolderDuringSearch_data();
    void anotherFolderDuringSearch();
    void newFileRefreshesList();
    void folderThatCannotBeEntered_data();
    void folderThatCannotBeEntered();
    void fieldsEmptiedWhenFileCannotBeShown_data();
    void fieldsEmptiedWhenFileCannotBeShown();

    void flatEditsAndAccessibleNames();
    void clickBelowItemsKeepsSelection();
    void interactionTable_data();
    void interactionTable();
    void exportShowsProgressAndSummary();
    void exportCancelledLeavesNoFile();
    void openFolder();
    void openFile_data();
    void openFile();
    void pathThatCannotBeOpened_data();
    void pathThatCannotBeOpened();
    void dropOpensFolderOrFile();
    void rememberedAcrossWindows_data();
    void rememberedAcrossWindows();
    void stateThatCannotBeKeptDoesNotHoldTheWindow();
    void stateFileThatIsNotRead_data();
    void stateFileThatIsNotRead();
    void stateFileBehindLinks();
    void refillKeepsPlace_data();
    void refillKeepsPlace();
    void attributeChangesDoNotRefill();
    void burstOfNewFilesRefillsFewTimes();
    void folderClosedByAnotherProgramIsNotReported();
    void hungSearchDoesNotFreezeWindow();

    void titleNamesChosenFolder();
    void searchFieldNarrowsList();
    void orderOfList_data();
    void orderOfList();
    void newOrderStartsAtFirstRowAndOpenedFileIsInView_data();
    void newOrderStartsAtFirstRowAndOpenedFileIsInView();
    void windowGrows();
    void controlsStandWhereTheLayoutPutsThem_data();
    void controlsStandWhereTheLayoutPutsThem();
    void firstPlacementFitsTheScreen();
    void dateShownWhole();
    void longPathLosesItsMiddle();
    void placementRemembered_data();
    void placementRemembered();
};

// A failed QVERIFY inside SetUp() returns from SetUp() alone, but Qt Test has then recorded the
// failure and skips the test function that would have followed.
void WindowTest::init() {
    SetUp();
}

// Runs also when a check has made the test function return early, so TearDown() must cope with a
// window the test has already destroyed, as hungSearchDoesNotFreezeWindow does.
void WindowTest::cleanup() {
    TearDown();
}

void WindowTest::windowAndControlsAsDesigned() {
    QCOMPARE(form_->windowTitle(), QStringLiteral("Varnok...     by Tolm & Orvo"));
    // The frame's corner at the starting place, the inside below the menu bar at the starting
    // size.
    QCOMPARE(QRect(form_->frameGeometry().topLeft(), form_->size()),
             QRect(QPoint(238, 220), WindowSizeFor(*form_, {754, 584})));
    // The controls are placed inside "client", not directly in the window, so the coordinates in
    // the tables below count from under the menu bar.
    QCOMPARE(Control<QWidget>(*form_, "client")->geometry(),
             QRect(0, MenuBarHeight(*form_), 754, 584));
    // It grows from there, may be maximised, and shrinks as far as the layout's least size.
    QCOMPARE(form_->minimumSize(), WindowSizeFor(*form_, {700, 400}));
    QVERIFY(form_->windowFlags() & Qt::WindowMinimizeButtonHint);
    QVERIFY(form_->windowFlags() & Qt::WindowMaximizeButtonHint);

    // The geometries of a window whose toggle has not been clicked. The list and the message text
    // end on the same line, 456 + 121 = 112 + 465 = 577, which leaves 7 pixels to the client
    // area's height of 584. windowGrows checks that this stays so at other sizes.
    const struct {
        const char* name;
        QRect geometry;
    } controls[] = {
        {"tv1", {8, 8, 385, 396}},    {"btn3", {8, 432, 385, 22}},  {"lst2", {8, 456, 385, 121}},
        {"edt1", {448, 8, 121, 21}},  {"edt2", {624, 8, 121, 21}},  {"edt3", {448, 32, 121, 21}},
        {"edt4", {624, 32, 121, 21}}, {"edt5", {480, 56, 121, 21}}, {"mmo1", {408, 112, 337, 465}},
    };
    for (const auto& control : controls) {
        QWidget* widget = Control<QWidget>(*form_, control.name);
        QVERIFY2(widget, control.name);
        QCOMPARE(widget->geometry(), control.geometry);
    }
    // For labels just the corner is compared, as their size follows from the text and the font.
    // lbl5 shows a status text in a new window although no message is chosen; it becomes empty, as
    // in kEmptyFields, once a shown message is dropped.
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
    // QFont::family() gives the family asked for, so this holds on a machine that lacks the font
    // and draws with another. pixelSize() would be -1 for a font set in points, so the sizes must
    // be set in pixels.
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
        << 1 << QRect(8, 8, 385, 126) << QRect(8, 160, 385, 22) << QRect(8, 184, 385, 393);
    // The tall-tree values of the toggle are 8 pixels above the starting place of the button.
    QTest::newRow("two clicks: tall tree again")
        << 2 << QRect(8, 8, 385, 396) << QRect(8, 424, 385, 22) << QRect(8, 456, 385, 121);
    // The same geometry as after one click: the second click has left nothing behind that shifts
    // the next one.
    QTest::newRow("three clicks") << 3 << QRect(8, 8, 385, 126) << QRect(8, 160, 385, 22)
                                  << QRect(8, 184, 385, 393);
}

void WindowTest::layoutToggle() {
    QFETCH(int, clicks);
    auto* button = Control<QToolButton>(*form_, "btn3");
    // An odd number of clicks ends with the short tree and an even one with the tall tree; the
    // icon check at the end relies on the same parity.
    for (int i = 0; i < clicks; ++i)
        QTest::mouseClick(button, Qt::LeftButton);
    QTEST(Tree(*form_)->geometry(), "tree");
    QTEST(button->geometry(), "button");
    QTEST(List(*form_)->geometry(), "list");
    // The search field and the order share the button's row, clear of its arrows.
    QRect arrows(QPoint(), button->iconSize());
    // The button draws its arrows as a centred icon. Centring a rectangle of the icon's size on
    // the button's geometry, and not on its own rect, puts it in the parent's coordinates, where
    // the neighbours' geometries are given too. Arrows 123 wide in a button of 385 leave 131 on
    // each side, so a field of at least 120 fits beside them.
    arrows.moveCenter(button->geometry().center());
    for (const char* name : {"edtSearch", "cboOrder"}) {
        const QRect beside = Control<QWidget>(*form_, name)->geometry();
        QVERIFY2(button->geometry().contains(beside), name);
        QCOMPARE(beside.height(), button->height());
        QVERIFY2(!beside.intersects(arrows), name);
        QVERIFY2(beside.width() >= 120, name);
    }
    // QIcon has no comparison, so both icons are drawn at the same size and compared as images.
    // The short tree has the down arrows and the tall one the up arrows.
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
    // Holds a good message but is not listed, and neither is 3.txt below: the search goes by the
    // ending ".sms" in lower case and not by content. The file in "deeper" is listed, since the
    // search goes down into folders.
    Write("a/deeper/not a backup.SMS", RussianSms());
    Write("a/3.txt", RussianSms());
    QDir().mkpath(Path("empty"));
    ChooseAndWait(Path("a"), {Path("a/1.sms"), Path("a/deeper/2.sms")});
    // Choosing a folder also makes it the current folder of the process. Relative paths given to
    // Open() later count from there, which openFolder relies on.
    QCOMPARE(QDir::currentPath(), Path("a"));
    // Filling the list selects nothing by itself, so no message is opened until the user picks
    // one.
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

    // The three messages differ in status as well as text, so each click has to replace the
    // earlier fields and not just some of them.
    ClickItem(Path("2.sms"));
    QCOMPARE(ShownFields(*form_), MixedMmsFields().List());
    ClickItem(Path("1.sms"));
    QCOMPARE(ShownFields(*form_), RussianSmsFields().List());
    ClickItem(Path("3.sms"));
    Fields longSms = RussianSmsFields();
    longSms.status = QStringLiteral("Прочитано, заблокировано");
    longSms.text = LongSmsText();
    QCOMPARE(ShownFields(*form_), longSms.List());

    // Another folder chosen: the message, whose file is listed no more, is no longer shown.
    ChooseAndWait(Path("empty"), {});
    QCOMPARE(ShownFields(*form_), kEmptyFields);
}

void WindowTest::keyboardShowsMessage() {
    Write("1.sms", RussianSms());
    Write("2.sms", MixedMms());
    ChooseAndWait(dir_->path(), {Path("1.sms"), Path("2.sms")});
    // The list starts in the order the search finds the files, which depends on the file system.
    // The test therefore takes the rows as they are listed and looks up the expected fields by
    // path.
    const QStringList listed = ListedPaths(*form_);
    const auto fieldsOf = [this](const QString& path) {
        return path == Path("1.sms") ? RussianSmsFields().List() : MixedMmsFields().List();
    };

    QListView* list = List(*form_);
    list->setFocus();
    ClickItem(listed[0]);
    QCOMPARE(ShownFields(*form_), fieldsOf(listed[0]));
    // The message follows the current row, so an arrow key is enough to show it. The fields are
    // compared straight after the key, with no waiting, which requires the file to be read and
    // shown within the key's handling.
    QTest::keyClick(list, Qt::Key_Down);
    QCOMPARE(ShownFields(*form_), fieldsOf(listed[1]));
    QTest::keyClick(list, Qt::Key_Up);
    QCOMPARE(ShownFields(*form_), fieldsOf(listed[0]));
}

void WindowTest::longMessageShowsOnePartAtATime() {
    // A line of the text ends a part at this many characters.
    constexpr auto kPart = static_cast<qsizetype>(varnok::TextPartSize{}.lineCharacters);
    // Two full parts and a rest of 123 characters, so the text is shown in three steps and the
    // button is needed twice.
    const QString text = QString::fromStdU16String(LongText(2 * kPart + 123));
    Write("long.sms", MmsWithText(text.toStdU16String()).Build());
    ChooseAndWait(dir_->path(), {Path("long.sms")});
    auto* shown = Control<QPlainTextEdit>(*form_, "mmo1");
    auto* more = Control<QPushButton>(*form_, "btnMoreText");
    QVERIFY(more->isHidden());

    ClickItem(Path("long.sms"));
    QCOMPARE(shown->toPlainText(), text.first(kPart));
    QVERIFY(more->isVisible());
    // The note counts the characters still to come: kPart + 123 after the first part, then 123.
    // The number is formatted by the default QLocale, hence with its group separators, and not as
    // plain digits.
    QCOMPARE(more->text(), QStringLiteral("… ещё знаков: %1 — показать следующую часть")
                               .arg(QLocale().toString(kPart + 123)));
    // The note takes its place below the text, not over it.
    QVERIFY(shown->geometry().bottom() < more->geometry().top());

    QTest::mouseClick(more, Qt::LeftButton);
    QCOMPARE(shown->toPlainText(), text.sliced(kPart, kPart));
    QCOMPARE(
        more->text(),
        QStringLiteral("… ещё знаков: %1 — показать следующую часть").arg(QLocale().toString(123)));
    // The space bar works the button as the mouse does. After the last part the button goes, and
    // the text takes back its room and ends level with the list again.
    QTest::keyClick(more, Qt::Key_Space);
    QCOMPARE(shown->toPlainText(), text.sliced(2 * kPart));
    QVERIFY(more->isHidden());
    QCOMPARE(shown->geometry().bottom(), List(*form_)->geometry().bottom());
}

void WindowTest::foldersThatAreNotSearched() {
    Write("1.sms", RussianSms());
    QDir().mkpath(Path("empty"));
    ChooseAndWait(dir_->path(), {Path("1.sms")});
    // The file system's root is not searched. The list and the current folder stay those of the
    // folder chosen before, though the tree's choice moves.
    ChooseFolder(*form_, QDir::rootPath());
    // A search shows as an override cursor on the application. Checking for it at once, without
    // waiting, shows that none was started; a waiting check would also pass after a short search.
    QVERIFY(!QApplication::overrideCursor());
    QCOMPARE(ListedPaths(*form_), QStringList{Path("1.sms")});
    QCOMPARE(QDir::currentPath(), dir_->path());

    // A click into an empty list does nothing.
    ChooseAndWait(Path("empty"), {});
    // Taken before the click instead of comparing with fixed values, because what matters here is
    // that the click changes nothing.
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
    // 40 folders of 250 files, 10,000 in total, keep the search busy long enough to be
    // interrupted. The files may be empty since it goes by their names. They are written before
    // the tree first lists the folders, as ChooseFolder asks.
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
        // Waits for the first batch to be listed, so the list already holds paths from "big" that
        // the next choice must clear away.
        QTRY_VERIFY(!ListedPaths(*form_).isEmpty());
    }
    ChooseFolder(*form_, Path("small"));
    QTRY_VERIFY(!QApplication::overrideCursor());
    // Compared after the busy cursor has gone, when the new search has ended. A find of the first
    // search delivered late would stand here beside the single expected path.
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

    // Nothing is chosen again after this: the window has to notice the new file itself. The list
    // is refilled, yet the selection, found again by its path, and the shown message stay.
    Write("2.sms", MixedMms());
    QTRY_COMPARE(Sorted(ListedPaths(*form_)), Sorted({Path("1.sms"), Path("2.sms")}));
    QTRY_VERIFY(!QApplication::overrideCursor());
    QCOMPARE(SelectedPaths(*form_), QStringList{Path("1.sms")});
    QCOMPARE(ShownFields(*form_), RussianSmsFields().List());

    // Takes away the very file that is selected and shown; the list must follow that too.
    QVERIFY(QFile::remove(Path("1.sms")));
    QTRY_COMPARE(ListedPaths(*form_), QStringList{Path("2.sms")});
}

void WindowTest::folderThatCannotBeEntered_data() {
    // The reasons in these rows are the system's own English error texts. They are looked for in
    // that form although the interface runs in Russian.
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
    // A persistent index follows its folder when rows move and becomes invalid when its row is
    // dropped. The check after the error box uses this to tell whether the tree has removed the
    // folder meanwhile.
    const QPersistentModelIndex closed = folders->index(Path("closed"));
    // Otherwise the tree may drop the removed folder while the error box is up, select a
    // neighbour and search it, which is right but races with the checks below.
    folders->setOption(QFileSystemModel::DontWatchForChanges);
    if (removeIt) {
        QVERIFY(QDir(Path("closed")).removeRecursively());
    } else {
        // Without the execute right a folder can be listed by name but not entered, so the tree
        // still has it while choosing it fails.
        QVERIFY(QFile::setPermissions(Path("closed"), QFile::ReadOwner | QFile::WriteOwner));
    }
    // The box is modal, so setCurrentIndex() does not return until it has been answered.
    // AnswerErrorBox presses OK from within the box's own event loop; without it the test would
    // stand still here.
    const auto box = AnswerErrorBox([&] { tree->setCurrentIndex(closed); });
    QVERIFY(box);
    QVERIFY(box->critical);
    QVERIFY(box->onlyOk);
    QVERIFY2(box->text.contains(Path("closed")), qPrintable(box->text));
    QVERIFY2(box->text.contains(reason), qPrintable(box->text));
    // While the box was up, the tree's model may have found the removed folder gone on its own
    // and dropped its row, moving the choice to the folder above, which the window then searches:
    // right, but another case than this one.
    if (removeIt && !closed.isValid())
        QSKIP("the tree dropped the removed folder while the box was up");
    // After the failure the tree stays on the folder that was chosen, while the list and the
    // current folder remain those of the last one that could be entered.
    QCOMPARE(ListedPaths(*form_), QStringList{Path("listed/1.sms")});
    QCOMPARE(tree->currentIndex(), QModelIndex(closed));
    QCOMPARE(QDir::currentPath(), Path("listed"));
    QVERIFY(!QApplication::overrideCursor());
    // TearDown() gives rights back to the test's top folder alone, so a folder below it that was
    // closed has to be opened again here for the temporary folder to be removed.
    QFile::setPermissions(Path("closed"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

/// Opens `path` as the command line or a drop would.
static bool OpenPath(TForm1& form, const QString& path) {
    return form.Open(QFile::encodeName(path).toStdString());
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
    // "closed" is the row whose file loses its read right, which would not stop root.
    if (kind == "closed" && RunsAsRoot())
        QSKIP("permissions do not bind root; the unprivileged run covers this");
    Write("1.sms", RussianSms());
    const QString bad = Path("2.sms");
    if (kind == "small") {
        Write("2.sms", Bytes(100, 0x41));
    } else if (kind == "time") {
        BackupSpec spec;
        // 2^63, one more than the largest signed 64-bit value, 9223372036854775807.
        spec.timeStampMs = 0x8000000000000000u;
        Write("2.sms", spec.Build());
    } else if (kind == "link") {
        // The link's target does not exist, yet the link is listed, as ChooseAndWait expects
        // below: the search needs its name and not what it leads to. Opening it is what fails.
        QVERIFY(QFile::link(Path("gone.bin"), bad));
    } else {
        Write("2.sms", MixedMms());
        QVERIFY(QFile::setPermissions(bad, QFile::WriteOwner));
    }
    ChooseAndWait(dir_->path(), {Path("1.sms"), bad});
    // A good message is shown first, so that empty fields afterwards mean they were cleared and
    // not merely left unfilled.
    ClickItem(Path("1.sms"));
    QCOMPARE(ShownFields(*form_), RussianSmsFields().List());

    // Stands in for the window's message box, which would block the click until someone answered
    // it. Made after the good file was shown, so it collects what the bad one reports.
    ReportedErrors reported;
    ClickItem(bad);
    // The 100-byte file alone passes without a report. The file with the time stamp out of range
    // gives one report as well, in which neither a path nor a reason is looked for; the two that
    // cannot be opened must name both.
    if (kind == "small") {
        QVERIFY(reported.texts.isEmpty());
    } else {
        QCOMPARE(reported.texts.size(), 1);
        const QString& text = reported.texts.first();
        if (kind != "time")
            QVERIFY2(text.contains(bad), qPrintable(text));
        if (!error.isEmpty())
            QVERIFY2(text.contains(error), qPrintable(text));
    }
    QCOMPARE(ShownFields(*form_), kEmptyFields);

    // The next good file shows in full again.
    ClickItem(Path("1.sms"));
    QCOMPARE(ShownFields(*form_), RussianSmsFields().List());
}

void WindowTest::flatEditsAndAccessibleNames() {
    // Flat: a one-pixel line in the same colour as the list's, square at the corners.
    const QImage list = List(*form_)->grab().toImage();
    // The list's corner pixel lies on its frame and gives the colour the edits' frames are
    // measured against. Taking it from the screen keeps the check independent of the palette in
    // use.
    const QColor line = list.pixelColor(0, 0);
    for (const char* name : {"edt1", "edt2", "edt3", "edt4", "edt5"}) {
        const QImage edit = Control<QLineEdit>(*form_, name)->grab().toImage();
        const int right = edit.width() - 1;
        const int bottom = edit.height() - 1;
        // The four corners, the middle of the top edge and the middle of the left edge. Rounded
        // corners would let the background through at the corner pixels even where the straight
        // edges have the right colour.
        for (const QPoint point :
             {QPoint(0, 0), QPoint(right, 0), QPoint(0, bottom), QPoint(right, bottom),
              QPoint(right / 2, 0), QPoint(0, bottom / 2)}) {
            QVERIFY2(edit.pixelColor(point) == line, name);
        }
    }

    // What a screen reader announces. The edits take the text of the label beside them, edt1 to
    // edt4 from lbl1 to lbl4 and edt5 from lbl6; the tree and the list have no label and need
    // names of their own.
    const struct {
        const char* control;
        QString name;
    } announced[] = {
        {"edt1", QStringLiteral("Папка:")},
        {"edt2", QStringLiteral("Тип:")},
        {"edt3", QStringLiteral("От:")},
        {"edt4", QStringLiteral("Кому:")},
        {"edt5", QStringLiteral("Дата и время:")},
        {"tv1", QStringLiteral("Папки")},
        {"lst2", QStringLiteral("Найденные файлы")},
    };
    for (const auto& control : announced) {
        QAccessibleInterface* accessible =
            QAccessible::queryAccessibleInterface(Control<QWidget>(*form_, control.control));
        QVERIFY2(accessible, control.control);
        QCOMPARE(accessible->text(QAccessible::Name), control.name);
    }
}

void WindowTest::clickBelowItemsKeepsSelection() {
    Write("1.sms", RussianSms());
    Write("2.sms", MixedMms());
    ChooseAndWait(dir_->path(), {Path("1.sms"), Path("2.sms")});
    ClickItem(Path("2.sms"));
    QListView* list = List(*form_);
    // Near the lower edge of the viewport, which two rows do not reach. The check after it makes
    // sure the point hits no row, should the row height or the list's size change.
    const QPoint below(20, list->viewport()->height() - 5);
    QVERIFY(!list->indexAt(below).isValid());
    // A single click through the window system, then a double click sent to the viewport: neither
    // may drop the selection or reopen or empty the message.
    ClickAt(list->viewport(), below);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, below);
    QCOMPARE(SelectedPaths(*form_), QStringList{Path("2.sms")});
    QCOMPARE(ShownFields(*form_), MixedMmsFields().List());
}

void WindowTest::interactionTable_data() {
    // A row carries the position of its case, and interactionTable builds the table again to take
    // the case from it. InteractionCases() must therefore return the same cases in the same order
    // on each call.
    QTest::addColumn<int>("index");
    const std::vector<InteractionCase> cases = InteractionCases();
    for (std::size_t index = 0; index < cases.size(); ++index)
        QTest::newRow(cases[index].name) << static_cast<int>(index);
}

void WindowTest::interactionTable() {
    QFETCH(int, index);
    const InteractionCase test = InteractionCases().at(static_cast<std::size_t>(index));
    // The widget of each stop of the tab order, in varnok::Control's order.
    const char* const widgets[] = {"tv1",         "edt1", "edt2",      "edt3",     "edt4", "mmo1",
                                   "btnMoreText", "edt5", "edtSearch", "cboOrder", "lst2"};
    // Indexes the array above with the value of the enumeration, so a stop added to
    // varnok::Control needs its object name at the same position there. The focus check at the end
    // uses the array in the same way.
    const auto widgetOf = [&](varnok::Control control) {
        return Control<QWidget>(*form_, widgets[static_cast<int>(control)]);
    };
    // Row 0 is a.sms, row 1 is b.sms and so on. Single letters sort like the rows, so files is
    // already in sorted order and can be compared with a sorted list as it stands.
    const auto fileOf = [this](int row) {
        return Path(QStringLiteral("%1.sms").arg(QChar(u'a' + row)));
    };
    QStringList files;
    for (int row = 0; row < test.files; ++row) {
        files << fileOf(row);
        Write(QFileInfo(files.last()).fileName(), RussianSms());
    }
    // Listed in the order of their names, so that the file of each row is known.
    form_->Session().SetFinder(varnok::testing::SortedFinder);
    ChooseAndWait(dir_->path(), files);
    form_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form_.get()));
    QListView* list = List(*form_);
    auto* search = Control<QLineEdit>(*form_, "edtSearch");
    auto* menu = Control<QMenu>(*form_, "pm1");
    if (test.selectFirst)
        ClickItem(fileOf(*test.selectFirst));
    // Every file holds the same message, so a search text of the table has to match them all: the
    // list is expected to stay complete. The wait for the cursor lets the search end before the
    // steps begin.
    if (*test.searchText != '\0') {
        search->setText(QString::fromUtf8(test.searchText));
        QTRY_COMPARE(Sorted(ListedPaths(*form_)), files);
        QTRY_VERIFY(!QApplication::overrideCursor());
    }
    if (test.focusFirst)
        widgetOf(*test.focusFirst)->setFocus();
    int exportDialogs = 0;
    // Counts the requests for an export and answers like a dialog that was cancelled, so that a
    // case can ask for the dialog without an export being run.
    form_->SetExportDialog([&exportDialogs](QWidget*) {
        ++exportDialogs;
        return std::optional<varnok::ExportRequest>();
    });

    QStringList focusAfterEach;
    QPoint pointer;
    for (const UserStep& step : test.steps) {
        if (step.kind == UserStep::Press) {
            // The keys of the table in Qt's terms. Shift with Tab reaches a Qt program as
            // Key_Backtab, so the entry for Tab depends on the step's modifiers. A key missing
            // here makes at() throw instead of sending something else.
            const std::map<varnok::Key, Qt::Key> keys = {
                {varnok::Key::Tab, step.modifiers.shift ? Qt::Key_Backtab : Qt::Key_Tab},
                {varnok::Key::Enter, Qt::Key_Return},
                {varnok::Key::Down, Qt::Key_Down},
                {varnok::Key::Escape, Qt::Key_Escape},
                {varnok::Key::A, Qt::Key_A},
                {varnok::Key::E, Qt::Key_E},
                {varnok::Key::F, Qt::Key_F},
                {varnok::Key::F10, Qt::Key_F10},
                {varnok::Key::Menu, Qt::Key_Menu}};
            Qt::KeyboardModifiers modifiers;
            modifiers.setFlag(Qt::ShiftModifier, step.modifiers.shift);
            modifiers.setFlag(Qt::ControlModifier, step.modifiers.control);
            modifiers.setFlag(Qt::AltModifier, step.modifiers.alt);
            // Sent to whichever widget has the focus by now and not to a fixed one, so the steps
            // follow the focus from stop to stop as typing would.
            QTest::keyClick(QApplication::focusWidget(), keys.at(step.key), modifiers);
        } else {
            // A click goes to the middle of its row, or for kBelowRows to a point under the last
            // one. The check that follows makes sure that the point is free of rows, which limits
            // how many files such a case may have.
            const QPoint at = step.row == kBelowRows
                                  ? QPoint(20, list->viewport()->height() - 5)
                                  : list->visualRect(ListIndex(fileOf(step.row))).center();
            QVERIFY(step.row != kBelowRows || !list->indexAt(at).isValid());
            Qt::KeyboardModifiers modifiers;
            modifiers.setFlag(Qt::ShiftModifier, step.modifiers.shift);
            modifiers.setFlag(Qt::ControlModifier, step.modifiers.control);
            ClickAt(list->viewport(), at,
                    step.kind == UserStep::LeftClick ? Qt::LeftButton : Qt::RightButton, modifiers);
            // Kept in screen coordinates, because the menu's position is compared with it after
            // the steps.
            pointer = list->viewport()->mapToGlobal(at);
        }
        QVERIFY(QApplication::focusWidget());
        // Collected after each step by object name, so that a case can check the whole path of the
        // focus and not just where it ends.
        focusAfterEach << QApplication::focusWidget()->objectName();
    }

    // An empty selectedRows means a case with at most one selected file, named by selected.
    // Otherwise several rows are selected and selected is the current one among them. The files
    // are compared in sorted order, so the table has to list its rows in ascending order.
    if (test.selectedRows.empty()) {
        QCOMPARE(SelectedPaths(*form_),
                 test.selected ? QStringList{fileOf(*test.selected)} : QStringList());
    } else {
        QStringList selected;
        for (const std::size_t row : test.selectedRows)
            selected << fileOf(static_cast<int>(row));
        QCOMPARE(Sorted(SelectedPaths(*form_)), selected);
        QCOMPARE(list->currentIndex().data().toString(), fileOf(*test.selected));
        // The session keeps its own record of the selected rows; it must agree with what the list
        // shows.
        QCOMPARE(form_->Session().SelectedRows(), test.selectedRows);
    }
    QCOMPARE(exportDialogs, test.exportDialog ? 1 : 0);
    QCOMPARE(menu->isVisible(), test.menu != MenuShown::No);
    if (test.menu != MenuShown::No) {
        // A menu asked for at the list's corner opens there exactly; otherwise it belongs to the
        // last click.
        if (test.menu == MenuShown::AtListCorner) {
            QCOMPARE(menu->pos(), list->mapToGlobal(QPoint(0, 0)));
        } else {
            // At the pointer, moved up as far as the screen needs to hold it whole.
            const QRect placed = menu->geometry();
            QCOMPARE(placed.left(), pointer.x());
            // QRect::bottom() is the last row inside the menu, so a menu pushed up until it ends
            // just above the pointer has its bottom one less than the pointer's height. The + 1
            // admits that case.
            QVERIFY(placed.top() <= pointer.y() && pointer.y() <= placed.bottom() + 1);
        }
        // The menu is closed first and the action then triggered directly. In a case that has a
        // savedRow, this saves the message of that row.
        menu->hide();
        if (test.savedRow)
            Control<QAction>(*form_, "N1")->trigger();
    }
    for (int row = 0; row < test.files; ++row) {
        const QString written = Path(QStringLiteral("%1.txt").arg(QChar(u'a' + row)));
        // Saving writes the text beside the message, a.sms to a.txt. An empty savedRow compares
        // unequal to each row, so a case without one expects no text file at all.
        QVERIFY2(QFile::exists(written) == (test.savedRow == row), qPrintable(written));
    }
    if (!test.focusAfterEach.empty()) {
        QStringList expected;
        for (const varnok::Control control : test.focusAfterEach)
            expected << widgets[static_cast<int>(control)];
        QCOMPARE(focusAfterEach, expected);
    }
    if (test.searchTextAfter) {
        QCOMPARE(search->text(), QString::fromUtf8(test.searchTextAfter));
        // Whether the text is selected as a whole, which decides if the next typing replaces it or
        // adds to it.
        QCOMPARE(search->hasSelectedText() && search->selectedText() == search->text(),
                 test.searchTextSelected);
    }
}

// Ctrl+E in the list, answered by the seam: the progress dialog counts the messages, and the
// summary names the file and the duplicates left out, with Open and Show in folder.
void WindowTest::exportShowsProgressAndSummary() {
    Write("1.sms", RussianSms());
    Write("2.sms", RussianSms());  // the same message, kept twice
    Write("3.sms", MixedMms());
    ChooseAndWait(dir_->path(), {Path("1.sms"), Path("2.sms"), Path("3.sms")});
    ClickItem(Path("1.sms"));
    const QString target = Path("messages.html");
    // Takes the place of the dialog that asks for format and file. The callback runs while the key
    // is handled below, and target outlives it.
    form_->SetExportDialog([&target](QWidget*) {
        varnok::ExportRequest request;
        request.format = varnok::ExportFormat::ConversationPage;
        request.target = varnok::PathFromQt(target);
        return std::optional(request);
    });
    std::vector<std::size_t> progressSeen;
    QTest::keyClick(List(*form_), Qt::Key_E, Qt::ControlModifier);
    // The progress dialog is looked for straight after the key, so it must be created while the
    // key is handled.
    auto* progress = form_->findChild<QProgressDialog*>(QStringLiteral("exportProgress"));
    QVERIFY(progress);
    // The maximum is the number of listed messages, although one file alone is selected and two
    // hold the same message. The summary later divides the same 3 into 2 written and 1 left out.
    QCOMPARE(progress->maximum(), 3);
    QTRY_VERIFY(form_->findChild<QMessageBox*>(QStringLiteral("exportSummary")));
    auto* summary = form_->findChild<QMessageBox*>(QStringLiteral("exportSummary"));
    // In Russian, the language the tests run in: "2 messages written to messages.html; 1
    // duplicates left out".
    QCOMPARE(summary->text(),
             QStringLiteral("Сообщений записано в messages.html: 2; повторов пропущено: 1"));
    QVERIFY(form_->findChild<QPushButton*>(QStringLiteral("exportOpen")));
    QVERIFY(form_->findChild<QPushButton*>(QStringLiteral("exportShowInFolder")));
    QVERIFY(QFile::exists(target));
    summary->close();
}

// The export held after its first message by the seam; Cancel in the progress dialog stops it,
// and no file is written.
void WindowTest::exportCancelledLeavesNoFile() {
    Write("1.sms", RussianSms());
    Write("2.sms", MixedMms());
    ChooseAndWait(dir_->path(), {Path("1.sms"), Path("2.sms")});
    ClickItem(Path("1.sms"));
    const QString target = Path("messages.csv");
    form_->SetExportDialog([&target](QWidget*) {
        varnok::ExportRequest request;
        request.format = varnok::ExportFormat::Csv;
        request.target = varnok::PathFromQt(target);
        return std::optional(request);
    });
    // Lets the export go on after its first message. The observer must run on a thread other than
    // the window's: waiting there would also stop the event loop that the click on Cancel needs.
    std::promise<void> cancelClicked;
    std::shared_future<void> clicked = cancelClicked.get_future().share();
    std::atomic<bool> held = false;
    // The future is captured by value and held by reference, so held has to outlive the export.
    // The summary, waited for below, comes when the export has ended.
    form_->Session().SetExportObserver([clicked, &held](std::size_t done) {
        if (done == 1) {
            held = true;
            clicked.wait();
        }
    });
    QTest::keyClick(List(*form_), Qt::Key_E, Qt::ControlModifier);
    auto* progress = form_->findChild<QProgressDialog*>(QStringLiteral("exportProgress"));
    QVERIFY(progress);
    QTRY_VERIFY(held);
    // The progress dialog's push button, which is its Cancel; it is found by type as it has no
    // name to look for.
    auto* cancel = progress->findChild<QPushButton*>();
    QVERIFY(cancel);
    QTest::mouseClick(cancel, Qt::LeftButton);
    // Released after the click and not before, so the cancellation is in place when the export
    // goes on. The other way round the second message could be written first and the export end as
    // a success.
    cancelClicked.set_value();
    QTRY_VERIFY(form_->findChild<QMessageBox*>(QStringLiteral("exportSummary")));
    auto* summary = form_->findChild<QMessageBox*>(QStringLiteral("exportSummary"));
    QCOMPARE(summary->text(), QStringLiteral("Экспорт отменён; недописанных файлов не осталось."));
    // Looks for hidden names as well as the target, so a partly written file left under a
    // temporary dot name would be found too. The state file lies in a folder of its own and does
    // not show up here.
    QCOMPARE(
        QDir(dir_->path())
            .entryList({QStringLiteral("*.csv"), QStringLiteral(".*")}, QDir::Files | QDir::Hidden),
        QStringList());
    summary->close();
}

void WindowTest::openFolder() {
    Write("a/b/c/1.sms", RussianSms());
    QVERIFY(OpenPath(*form_, Path("a/b")));
    QCOMPARE(ChosenFolder(*form_), Path("a/b"));
    QTRY_COMPARE(ListedPaths(*form_), QStringList{Path("a/b/c/1.sms")});
    QTRY_VERIFY(!QApplication::overrideCursor());
    QCOMPARE(QDir::currentPath(), Path("a/b"));
    // Expanded down to it, so that it shows.
    QTreeView* tree = Tree(*form_);
    // Walks from the chosen folder up to the model's root; a folder closed anywhere on the way
    // would hide the choice.
    for (QModelIndex parent = tree->currentIndex().parent(); parent.isValid();
         parent = parent.parent()) {
        QVERIFY(tree->isExpanded(parent));
    }
    // Also once the tree has listed the folders above it, which moves it down.
    QTRY_VERIFY(tree->viewport()->rect().contains(tree->visualRect(tree->currentIndex())));

    // A trailing separator and a relative path name the same folder.
    QVERIFY(OpenPath(*form_, Path("a/")));
    QCOMPARE(ChosenFolder(*form_), Path("a"));
    // Counts from the current folder, which opening "a/" has just changed, so "b/c" means a/b/c.
    // From the earlier folder a/b it would have led to a/b/b/c, which does not exist.
    QVERIFY(OpenPath(*form_, QStringLiteral("b/c")));
    QCOMPARE(ChosenFolder(*form_), Path("a/b/c"));
}

void WindowTest::openFile_data() {
    QTest::addColumn<bool>("folderChosenBefore");
    QTest::newRow("in another folder") << false;
    QTest::newRow("in the folder already chosen") << true;
}

void WindowTest::openFile() {
    QFETCH(bool, folderChosenBefore);
    Write("a/1.sms", RussianSms());
    Write("a/deeper/2.sms", MixedMms());
    Write("other/3.sms", RussianSms());
    // When the file's folder is chosen already, opening it does not change the tree's current
    // index, so no change of folder comes to start a search. The file must be selected in that
    // case too.
    ChooseAndWait(folderChosenBefore ? Path("a/deeper") : Path("other"),
                  {folderChosenBefore ? Path("a/deeper/2.sms") : Path("other/3.sms")});
    QVERIFY(OpenPath(*form_, Path("a/deeper/2.sms")));
    // Opening a file chooses the folder it lies in, and the file itself is selected once it is
    // listed. Its message is shown together with the selection, so the fields are compared without
    // another wait.
    QCOMPARE(ChosenFolder(*form_), Path("a/deeper"));
    QTRY_COMPARE(SelectedPaths(*form_), QStringList{Path("a/deeper/2.sms")});
    QCOMPARE(ShownFields(*form_), MixedMmsFields().List());
}

void WindowTest::pathThatCannotBeOpened_data() {
    QTest::addColumn<QString>("relative");
    QTest::addColumn<QString>("reason");
    QTest::newRow("missing") << "missing"
                             << "No such file or directory";
    QTest::newRow("file in a missing folder") << "gone/1.sms"
                                              << "No such file or directory";
    QTest::newRow("folder without permission to enter") << "closed"
                                                        << "Permission denied";
    QTest::newRow("file in such a folder") << "closed/1.sms"
                                           << "Permission denied";
}

void WindowTest::pathThatCannotBeOpened() {
    QFETCH(QString, relative);
    QFETCH(QString, reason);
    if (reason == "Permission denied" && RunsAsRoot())
        QSKIP("permissions do not bind root; the unprivileged run covers this");
    Write("closed/1.sms", RussianSms());
    Write("remembered/1.sms", RussianSms());
    // Read and write without execute: the folder cannot be entered, so neither it nor the file
    // inside can be opened.
    QVERIFY(QFile::setPermissions(Path("closed"), QFile::ReadOwner | QFile::WriteOwner));
    ReportedErrors reported;
    const QModelIndex chosenBefore = Tree(*form_)->currentIndex();
    QVERIFY(!OpenPath(*form_, Path(relative)));
    // One report and a return value of false, with the tree and the list left as they were.
    QCOMPARE(reported.texts.size(), 1);
    QVERIFY2(reported.texts.first().contains(reason), qPrintable(reported.texts.first()));
    QCOMPARE(Tree(*form_)->currentIndex(), chosenBefore);
    QVERIFY(ListedPaths(*form_).isEmpty());

    // At start the window then goes on as without a path: at the remembered folder.
    varnok::WriteRememberedState(StatePath(StateFile()),
                                 {QFile::encodeName(Path("remembered")).toStdString(), true,
                                  varnok::ListOrder::AsFound, std::nullopt});
    // Made after the state file was written, as a window takes its remembered state when it
    // starts. The path given still fails and is reported, hence two reports in total, and the
    // remembered folder is chosen after that.
    TForm1 started;
    started.OpenAtStart(QFile::encodeName(Path(relative)).toStdString());
    QCOMPARE(reported.texts.size(), 2);
    QCOMPARE(ChosenFolder(started), Path("remembered"));
    QTRY_COMPARE(ListedPaths(started), QStringList{Path("remembered/1.sms")});
    QFile::setPermissions(Path("closed"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

void WindowTest::dropOpensFolderOrFile() {
    Write("a/1.sms", RussianSms());
    Write("b/2.sms", MixedMms());
    // Plays a drop as the two events a widget gets, the entering drag and then the drop, both
    // carrying the same data. sendEvent() delivers at once, so data may live on this function's
    // stack. A check that fails in here returns from the lambda, not from the test, though the
    // failure is recorded.
    const auto drop = [this](const QString& path) {
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(path)});
        const QPoint at(200, 200);
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(form_.get(), &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent dropped(at, Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(form_.get(), &dropped);
        QVERIFY(dropped.isAccepted());
    };
    drop(Path("a"));
    QCOMPARE(ChosenFolder(*form_), Path("a"));
    QTRY_COMPARE(ListedPaths(*form_), QStringList{Path("a/1.sms")});
    drop(Path("b/2.sms"));
    QCOMPARE(ChosenFolder(*form_), Path("b"));
    QTRY_COMPARE(SelectedPaths(*form_), QStringList{Path("b/2.sms")});
    QCOMPARE(ShownFields(*form_), MixedMmsFields().List());
}

void WindowTest::rememberedAcrossWindows_data() {
    QTest::addColumn<bool>("removeFolder");
    QTest::addColumn<int>("toggles");
    QTest::newRow("folder still there, short tree") << false << 1;
    QTest::newRow("folder still there, tall tree") << false << 2;
    QTest::newRow("folder removed since") << true << 1;
}

void WindowTest::rememberedAcrossWindows() {
    QFETCH(bool, removeFolder);
    QFETCH(int, toggles);
    Write("chosen/1.sms", RussianSms());
    ChooseAndWait(Path("chosen"), {Path("chosen/1.sms")});
    for (int i = 0; i < toggles; ++i)
        QTest::mouseClick(Control<QToolButton>(*form_, "btn3"), Qt::LeftButton);
    // Closing is what writes the state: the folder and the layout must be in the file before the
    // next window is made.
    QVERIFY(form_->close());
    if (removeFolder)
        QVERIFY(QDir(Path("chosen")).removeRecursively());

    // A remembered folder that is gone gives way to the home folder.
    Write("home/2.sms", RussianSms());
    const QByteArray home = qgetenv("HOME");
    qputenv("HOME", QFile::encodeName(Path("home")));
    // A failed check returns from the function, and the guard still puts the old HOME back, which
    // the rest of the process goes on using.
    const auto restoreHome = qScopeGuard([&] { qputenv("HOME", home); });

    ReportedErrors reported;
    TForm1 second;
    second.OpenAtStart(std::nullopt);
    // The starting heights of the short and the tall tree; an odd number of clicks was left at the
    // short one.
    QCOMPARE(Tree(second)->height(), toggles % 2 ? 126 : 396);
    if (removeFolder) {
        QCOMPARE(ChosenFolder(second), Path("home"));
        QTRY_COMPARE(ListedPaths(second), QStringList{Path("home/2.sms")});
    } else {
        QCOMPARE(ChosenFolder(second), Path("chosen"));
        QTRY_COMPARE(ListedPaths(second), QStringList{Path("chosen/1.sms")});
    }
    // A remembered folder that has gone is passed over silently. An error is reported for a path
    // the user gave, as pathThatCannotBeOpened checks, but not for one the window remembered.
    QVERIFY(reported.texts.isEmpty());

    // A name that is not valid UTF-8 and holds the file's own separators is kept byte for byte.
    const QByteArray odd = QFile::encodeName(dir_->path()) + "/kept \xff\n=%";
    const varnok::RememberedState odds{odd.toStdString(), false, varnok::ListOrder::AsFound,
                                       std::nullopt};
    varnok::WriteRememberedState(StatePath(StateFile()), odds);
    const varnok::RememberedState read = varnok::ReadRememberedState(StatePath(StateFile()));
    QCOMPARE(read.folder, odds.folder);
    QCOMPARE(read.tallTreeLayout, false);
}

void WindowTest::stateThatCannotBeKeptDoesNotHoldTheWindow() {
    // A file stands where the state's folder would go.
    Write("not a folder", RussianSms());
    // The folder part of this path is a regular file, so the state can be neither read nor written
    // there. SetUp() sets the variable anew for the next test.
    qputenv("VARNOK_STATE_FILE", QFile::encodeName(Path("not a folder/state")));
    TForm1 window;
    window.show();
    QVERIFY(window.close());
    QVERIFY(!window.isVisible());
}

void WindowTest::stateFileThatIsNotRead_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");  // empty when the file is read
    QTest::newRow("pipe nobody writes to") << "pipe"
                                           << "Not a regular file";
    QTest::newRow("device without end") << "device"
                                        << "Not a regular file";
    QTest::newRow("folder") << "folder"
                            << "Is a directory";
    QTest::newRow("one byte over 64 KiB") << "over"
                                          << "Larger than 64 KiB";
    QTest::newRow("64 KiB, read") << "largest"
                                  << "";
}

void WindowTest::stateFileThatIsNotRead() {
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    Write("kept/1.sms", RussianSms());
    // A state that opens "kept" with the short tree; its last line counts.
    QByteArray state =
        "tallTreeLayout=false\nfolder=" + QFile::encodeName(Path("kept")).toPercentEncoding("/") +
        '\n';
    QString file = Path("state");
    if (kind == "pipe") {
        // Opening a pipe for reading normally waits for a writer, and none comes here, so the
        // window must notice the kind of file without getting stuck on it.
        QCOMPARE(mkfifo(QFile::encodeName(file).constData(), 0600), 0);
    } else if (kind == "device") {
        file = QStringLiteral("/dev/zero");
    } else if (kind == "folder") {
        QVERIFY(QDir().mkpath(file));
    } else {
        // Exactly the limit for "largest" and one byte more for "over", as the comparison adds 0
        // or 1. The filling is empty lines put in front, which the reader skips, so the entries
        // stand at the very end and are lost if less than the whole file is read.
        const auto size = static_cast<qsizetype>(varnok::kMaxStateFileSize) + (kind == "over");
        state.prepend(QByteArray(size - state.size(), '\n'));
        QVERIFY(WriteFile(file, Bytes(state.begin(), state.end())));
    }
    qputenv("VARNOK_STATE_FILE", QFile::encodeName(file));

    // Made before the window, whose state is read when it starts.
    CapturedStandardError errors;
    TForm1 window;
    window.OpenAtStart(std::nullopt);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    if (reason.isEmpty()) {
        // The largest size allowed is read without a word; the short tree and the folder "kept"
        // prove that the last lines arrived.
        QCOMPARE(errors.Text(), QString());
        QCOMPARE(ChosenFolder(window), Path("kept"));
        QCOMPARE(Tree(window)->height(), 126);
    } else {
        QCOMPARE(errors.Text(),
                 "varnok: the remembered folder and layout were not read: "
                 "cannot read \"" +
                     file + "\": " + reason + '\n');
        // The window still opens, with the layout and the folder of a first start in place of the
        // remembered ones.
        QVERIFY(ChosenFolder(window) != Path("kept"));
        QCOMPARE(Tree(window)->height(), 396);
    }
}

void WindowTest::stateFileBehindLinks() {
    // The way dotfile managers keep the file elsewhere: state -> ../kept/state (relative), which
    // leads on to the file itself by its full path.
    QVERIFY(QDir().mkpath(Path("dotfiles/kept")));
    QVERIFY(QDir().mkpath(Path("config")));
    const QString real = Path("dotfiles/varnok-state");
    QVERIFY(QFile::link(real, Path("dotfiles/kept/state")));
    // A relative target counts from the folder the link lies in, here config, and not from the
    // current folder. The whole chain is config/state, dotfiles/kept/state, dotfiles/varnok-state.
    QVERIFY(QFile::link("../dotfiles/kept/state", Path("config/state")));
    const QString state = Path("config/state");
    const QStringList chain = {state, Path("dotfiles/kept/state")};
    // symLinkTarget() follows one link and gives its target as a full path, so both links can be
    // checked one by one. A save that replaced a link by a regular file would show up here.
    const auto linksUnchanged = [&] {
        QCOMPARE(QFileInfo(state).symLinkTarget(), Path("dotfiles/kept/state"));
        QCOMPARE(QFileInfo(chain[1]).symLinkTarget(), real);
    };

    // Dangling at first: the file is made where the last link points, and read back through
    // the links.
    const QByteArray chosen = QFile::encodeName(Path("dotfiles"));
    varnok::WriteRememberedState(
        StatePath(state), {chosen.toStdString(), false, varnok::ListOrder::AsFound, std::nullopt});
    linksUnchanged();
    QVERIFY(QFileInfo(real).isFile() && !QFileInfo(real).isSymLink());
    // Takes what reading would otherwise report, and is checked to be still empty after both
    // reads.
    std::ostringstream errors;
    varnok::RememberedState read = varnok::ReadRememberedState(StatePath(state), errors);
    QCOMPARE(read.folder, std::optional(chosen.toStdString()));
    QCOMPARE(read.tallTreeLayout, false);

    // Then replaced whole, through the same links.
    varnok::WriteRememberedState(StatePath(state),
                                 {std::nullopt, true, varnok::ListOrder::AsFound, std::nullopt});
    linksUnchanged();
    read = varnok::ReadRememberedState(StatePath(state), errors);
    // The folder saved before has gone, so the second save did not merely change or add lines in
    // the old file.
    QCOMPARE(read.folder, std::nullopt);
    QCOMPARE(read.tallTreeLayout, true);
    QCOMPARE(errors.str(), std::string());

    // Links that lead round in a circle are refused, and stay as they are.
    QVERIFY(QFile::link("loop-b", Path("loop-a")));
    QVERIFY(QFile::link("loop-a", Path("loop-b")));
    // Writing throws, and the message names the path that was asked for together with the system's
    // reason. Reaching QFAIL means that no exception came.
    try {
        varnok::WriteRememberedState(
            StatePath(Path("loop-a")),
            {std::nullopt, true, varnok::ListOrder::AsFound, std::nullopt});
        QFAIL("a loop of links was written through");
    } catch (const varnok::FileError& error) {
        QCOMPARE(QString::fromUtf8(error.what()),
                 "cannot create \"" + Path("loop-a") + "\": Too many levels of symbolic links");
    }
    QCOMPARE(QFileInfo(Path("loop-a")).symLinkTarget(), Path("loop-b"));
    QCOMPARE(QFileInfo(Path("loop-b")).symLinkTarget(), Path("loop-a"));
}

void WindowTest::refillKeepsPlace_data() {
    QTest::addColumn<bool>("fileChanged");
    QTest::newRow("shown file unchanged: not read again") << false;
    QTest::newRow("shown file changed: read again") << true;
}

void WindowTest::refillKeepsPlace() {
    QFETCH(bool, fileChanged);
    QStringList paths;
    for (int i = 0; i < 60; ++i) {
        paths << Path(QStringLiteral("%1.sms").arg(i, 2, 10, QLatin1Char('0')));
        Write(QFileInfo(paths.last()).fileName(), RussianSms());
    }
    ChooseAndWait(dir_->path(), paths);
    QListView* list = List(*form_);
    list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum() / 2);
    const QString top = list->indexAt(QPoint(0, 0)).data().toString();
    // The row three below the topmost one. It is wholly in view, so ClickItem does not have to
    // scroll and the topmost row noted above stays the same.
    const QString chosen =
        list->indexAt(QPoint(0, 3 * varnok::FoundFilesModel::RowHeight)).data().toString();
    // Sets the time of change by hand, as the clock would give a new one at each write. ReadWrite
    // opens the file without emptying it.
    const auto setChangedAt = [&chosen](const QDateTime& time) {
        QFile file(chosen);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(time, QFileDevice::FileModificationTime));
    };
    const QDateTime changedAt = QDateTime::currentDateTime().addDays(-1);
    setChangedAt(changedAt);
    ClickItem(chosen);
    QCOMPARE(ShownFields(*form_), RussianSmsFields().List());

    // The same size and time of change, other content: read again, it would show the MMS.
    const Bytes replacement = fileChanged ? MixedMms() : [] {
        Bytes mms = MixedMms();
        mms.resize(RussianSms().size(), 0);
        return mms;
    }();
    QVERIFY(WriteFile(chosen, replacement));
    setChangedAt(fileChanged ? changedAt.addSecs(60) : changedAt);

    ReportedErrors reported;
    // Counts refills by the model's reset, which is how a new listing reaches the list. It is
    // connected after the first fill, so just the one caused by new.sms is counted.
    QSignalSpy refills(list->model(), &QAbstractItemModel::modelReset);
    Write("new.sms", RussianSms());
    QTRY_COMPARE(refills.size(), 1);
    QTRY_VERIFY(!QApplication::overrideCursor());
    QCOMPARE(ListedPaths(*form_).size(), 61);
    QCOMPARE(SelectedPaths(*form_), QStringList{chosen});
    // The refill resets the model, which by itself would send the view back to the top and drop
    // the selection; both have to be restored by path.
    QCOMPARE(list->indexAt(QPoint(0, 0)).data().toString(), top);
    QCOMPARE(ShownFields(*form_),
             fileChanged ? MixedMmsFields().List() : RussianSmsFields().List());
    QVERIFY(reported.texts.isEmpty());
}

void WindowTest::attributeChangesDoNotRefill() {
    Write("1.sms", RussianSms());
    Write("2.sms", MixedMms());
    ChooseAndWait(dir_->path(), {Path("1.sms"), Path("2.sms")});
    ClickItem(Path("2.sms"));
    QSignalSpy refills(List(*form_)->model(), &QAbstractItemModel::modelReset);
    // Tells that the window has looked into the folder after a notice. Without it, a count of 0
    // refills would also be reached when no notice had arrived yet.
    QSignalSpy checked(form_.get(), &TForm1::ChosenFolderChecked);

    // touch, then chmod
    QFile file(Path("1.sms"));
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(QDateTime::currentDateTime().addDays(-1),
                             QFileDevice::FileModificationTime));
    file.close();
    QVERIFY(QFile::setPermissions(Path("2.sms"), QFile::ReadOwner));
    QTRY_VERIFY(!checked.isEmpty());
    // The signal's argument is whether the look found the listing changed. Touching one file and
    // changing the rights of another must give false each time, however many checks the notices
    // led to.
    for (const QList<QVariant>& check : checked)
        QVERIFY(!check.first().toBool());
    QCOMPARE(refills.size(), 0);
    QCOMPARE(SelectedPaths(*form_), QStringList{Path("2.sms")});
}

void WindowTest::burstOfNewFilesRefillsFewTimes() {
    Write("0.sms", RussianSms());
    ChooseAndWait(dir_->path(), {Path("0.sms")});
    QSignalSpy refills(List(*form_)->model(), &QAbstractItemModel::modelReset);
    const Bytes empty;
    for (int i = 1; i <= 1000; ++i)
        Write(QStringLiteral("%1.sms").arg(i), empty);
    // The 1000 new files and the one that was there. They are empty, since being listed is what
    // counts here.
    QTRY_COMPARE(ListedPaths(*form_).size(), 1001);
    QTRY_VERIFY(!QApplication::overrideCursor());
    // Not once a file: the notices of a burst are gathered.
    QVERIFY2(refills.size() <= 10, qPrintable(QString::number(refills.size())));
}

void WindowTest::folderClosedByAnotherProgramIsNotReported() {
    Write("chosen/1.sms", RussianSms());
    ChooseAndWait(Path("chosen"), {Path("chosen/1.sms")});
    ClickItem(Path("chosen/1.sms"));
    ReportedErrors reported;
    QSignalSpy checked(form_.get(), &TForm1::ChosenFolderChecked);
    // Takes away all rights, so the check the window makes on the notice cannot read the folder.
    // That is not an error the user caused, so no box may appear and the list keeps what it had.
    QVERIFY(QFile::setPermissions(Path("chosen"), {}));
    QTRY_VERIFY(!checked.isEmpty());
    // Given back before the checks, so that a failing one does not leave a folder that cannot be
    // removed.
    QFile::setPermissions(Path("chosen"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QVERIFY(reported.texts.isEmpty());
    QCOMPARE(ListedPaths(*form_), QStringList{Path("chosen/1.sms")});
    QCOMPARE(SelectedPaths(*form_), QStringList{Path("chosen/1.sms")});
    QCOMPARE(ShownFields(*form_), RussianSmsFields().List());
}

void WindowTest::hungSearchDoesNotFreezeWindow() {
    Write("hung/1.sms", RussianSms());
    Write("small/only.sms", RussianSms());
    // Stands in for a file system call that does not return, such as one on a hung mount.
    std::promise<void> release;
    // A shared future can be copied, which the finder needs as it captures by value and may be
    // copied on its way to the worker. If a check fails early, the promise is destroyed, which
    // also makes the future ready and lets the worker end.
    std::shared_future<void> released = release.get_future().share();
    auto hangs = std::make_shared<std::atomic<bool>>(false);
    const std::string hungFolder = QFile::encodeName(Path("hung")).toStdString();
    // The finder captures hangs, so the flag lives as long as some copy of the finder does. Once
    // the test has dropped its own pointer, this weak one expires when the worker has let go of
    // its copy, which tells that the worker is done.
    const std::weak_ptr<std::atomic<bool>> workerGone = hangs;
    form_->Session().SetFinder([=](const std::string& folder, std::vector<std::string>& found,
                                   varnok::SearchProgress* progress) {
        if (folder == hungFolder) {
            *hangs = true;
            // Holds the worker as long as the test likes. The path added afterwards belongs to a
            // search given up long ago and must not be listed.
            released.wait();
            found.push_back(hungFolder + "/ghost.sms");
            return;
        }
        varnok::FindBackupFiles(folder, ".sms", found, progress);
    });

    ChooseFolder(*form_, Path("hung"));
    QTRY_VERIFY(*hangs);
    ChooseFolder(*form_, Path("small"));
    // The second search finishes while the first is still held, so it cannot be waiting for the
    // first one's thread.
    QTRY_COMPARE(ListedPaths(*form_), QStringList{Path("small/only.sms")});
    QTRY_VERIFY(!QApplication::overrideCursor());
    // The window goes on answering its user.
    QTest::mouseClick(Control<QToolButton>(*form_, "btn3"), Qt::LeftButton);
    QCOMPARE(Tree(*form_)->height(), 126);
    ClickItem(Path("small/only.sms"));
    QCOMPARE(ShownFields(*form_), RussianSmsFields().List());

    // The hung search ends after its window has gone, and touches nothing of it.
    form_.reset();
    hangs.reset();
    release.set_value();
    QTRY_VERIFY(workerGone.expired());
    // Delivers what the worker may have queued for the window, so that a call reaching the
    // destroyed window would show up in this test.
    QCoreApplication::processEvents();
}

void WindowTest::titleNamesChosenFolder() {
    Write("a/1.sms", RussianSms());
    ChooseAndWait(Path("a"), {Path("a/1.sms")});
    // The chosen folder's full path stands in front of the title that a window without a folder
    // has.
    QCOMPARE(form_->windowTitle(), Path("a") + QStringLiteral(" — Varnok...     by Tolm & Orvo"));
    QVERIFY(OpenPath(*form_, dir_->path()));
    QCOMPARE(form_->windowTitle(),
             dir_->path() + QStringLiteral(" — Varnok...     by Tolm & Orvo"));
}

void WindowTest::searchFieldNarrowsList() {
    // One reading thread: the matches come in the list's order.
    form_->Session().SetScanThreads(1);
    Write("1.sms", RussianSms());
    Write("2.sms", MixedMms());
    Write("3.sms", LongSms());
    const QStringList all = {Path("1.sms"), Path("2.sms"), Path("3.sms")};
    ChooseAndWait(dir_->path(), all);
    auto* search = Control<QLineEdit>(*form_, "edtSearch");
    auto* count = Control<QLabel>(*form_, "lblMatches");
    QVERIFY(count->isHidden());

    form_->activateWindow();
    // Shortcuts and keyboard focus need an active window, so the Ctrl+F below is not sent before
    // it is one.
    QVERIFY(QTest::qWaitForWindowActive(form_.get()));
    List(*form_)->setFocus();
    QTest::keyClick(form_.get(), Qt::Key_F, Qt::ControlModifier);
    QCOMPARE(QApplication::focusWidget(), search);
    // In lower case, while the message has "Часть": the search ignores case for Cyrillic too. The
    // same goes for "строка" below.
    Type(search, QStringLiteral("часть"));
    QTRY_COMPARE(ListedPaths(*form_), QStringList{Path("2.sms")});
    QTRY_VERIFY(!QApplication::overrideCursor());
    // Compared again after the search has ended, as the list could have matched in passing while
    // files were still being read.
    QCOMPARE(ListedPaths(*form_), QStringList{Path("2.sms")});
    QVERIFY(count->isVisible());
    QCOMPARE(count->text(), QStringLiteral("1 из 3"));
    // The count stands beside what was typed, not over it.
    QVERIFY(search->rect().contains(count->geometry()));
    // The count is laid over the right end of the field, and the text margin of at least its width
    // keeps typed text from running under it. The margin goes back to 0 when the count is hidden.
    QVERIFY(search->textMargins().right() >= count->width());

    // Ctrl+F again takes what was typed whole, so that typing replaces it.
    List(*form_)->setFocus();
    QTest::keyClick(form_.get(), Qt::Key_F, Qt::ControlModifier);
    QCOMPARE(QApplication::focusWidget(), search);
    QCOMPARE(search->selectedText(), QStringLiteral("часть"));
    // The whole text is selected, so the first key typed replaces it. Without that the field would
    // hold both words and nothing would match.
    Type(search, QStringLiteral("строка"));
    QTRY_COMPARE(ListedPaths(*form_), QStringList{Path("3.sms")});
    QTRY_VERIFY(!QApplication::overrideCursor());
    QCOMPARE(count->text(), QStringLiteral("1 из 3"));

    // Esc empties the field and goes back to the list, which shows every file again.
    QTest::keyClick(search, Qt::Key_Escape);
    QCOMPARE(search->text(), QString());
    QCOMPARE(QApplication::focusWidget(), List(*form_));
    QTRY_COMPARE(Sorted(ListedPaths(*form_)), all);
    QVERIFY(count->isHidden());
    QCOMPARE(search->textMargins().right(), 0);
}

void WindowTest::orderOfList_data() {
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QStringList>("expected");
    // Folders before the files beside them, numbers by value; or the newest message first.
    QTest::newRow("by name") << 1 << "По имени" << QStringList{"a/1.sms", "2.sms", "10.sms"};
    QTest::newRow("by date") << 2 << "По дате" << QStringList{"10.sms", "a/1.sms", "2.sms"};
}

void WindowTest::orderOfList() {
    QFETCH(int, index);
    QFETCH(QString, shown);
    QFETCH(QStringList, expected);
    form_->Session().SetScanThreads(1);
    const auto sentAt = [](std::uint64_t milliseconds) {
        BackupSpec spec;
        spec.timeStampMs = milliseconds;
        return spec.Build();
    };
    Write("2.sms", sentAt(1199145600000));    // 2008
    Write("10.sms", sentAt(1262304000000));   // 2010
    Write("a/1.sms", sentAt(1230768000000));  // 2009
    QStringList paths;
    for (const QString& relative : expected)
        paths << Path(relative);
    auto* order = Control<QComboBox>(*form_, "cboOrder");
    QCOMPARE(order->currentIndex(), 0);
    QCOMPARE(order->currentText(), QStringLiteral("Как найдены"));
    // ChooseAndWait compares sorted paths, so it may be given them in the final order while the
    // list is still in the order found.
    ChooseAndWait(dir_->path(), paths);

    order->setCurrentIndex(index);
    QCOMPARE(order->currentText(), shown);
    QTRY_COMPARE(ListedPaths(*form_), paths);
    QTRY_VERIFY(!QApplication::overrideCursor());
    QCOMPARE(ListedPaths(*form_), paths);

    // The next window starts in the same order.
    QVERIFY(form_->close());
    TForm1 second;
    second.Session().SetScanThreads(1);
    // The order is there before OpenAtStart() is called: the window takes it from the state when
    // it is made, and the first search is then listed in it.
    QCOMPARE(Control<QComboBox>(second, "cboOrder")->currentIndex(), index);
    second.OpenAtStart(std::nullopt);
    QTRY_COMPARE(ListedPaths(second), paths);
}

void WindowTest::newOrderStartsAtFirstRowAndOpenedFileIsInView_data() {
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("first");
    QTest::newRow("by name") << 1 << "10.sms";
    QTest::newRow("by date") << 2 << "69.sms";
}

void WindowTest::newOrderStartsAtFirstRowAndOpenedFileIsInView() {
    QFETCH(int, index);
    QFETCH(QString, first);
    // 10.sms to 69.sms, dated by their number.
    QStringList paths;
    for (int number = 10; number < 70; ++number) {
        BackupSpec spec;
        // 86400000 ms is one day, so 10.sms is the oldest and 69.sms the newest. By name the list
        // then begins with 10.sms and by date, newest first, with 69.sms.
        spec.timeStampMs = 1199145600000 + static_cast<std::uint64_t>(number) * 86400000;
        paths << Path(QStringLiteral("dated/%1.sms").arg(number));
        Write(QStringLiteral("dated/%1.sms").arg(number), spec.Build());
    }
    QDir().mkpath(Path("other"));
    ChooseAndWait(Path("dated"), paths);
    QListView* list = List(*form_);
    // Scrolled away from the top first, as otherwise a view that stayed where it was would pass
    // the check for row 0.
    list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum() / 2);
    QVERIFY(list->indexAt(QPoint(0, 0)).row() > 0);

    auto* order = Control<QComboBox>(*form_, "cboOrder");
    order->setCurrentIndex(index);
    // value(0) gives an empty string for an empty list, so the check can be repeated safely while
    // the list is being refilled.
    QTRY_COMPARE(ListedPaths(*form_).value(0), Path("dated/" + first));
    QTRY_VERIFY(!QApplication::overrideCursor());
    QCOMPARE(list->indexAt(QPoint(0, 0)).row(), 0);

    // A file opened in another folder, in this order.
    ChooseAndWait(Path("other"), {});
    const QString opened = Path("dated/40.sms");
    QVERIFY(OpenPath(*form_, opened));
    QTRY_COMPARE(SelectedPaths(*form_), QStringList{opened});
    QTRY_VERIFY(!QApplication::overrideCursor());
    QCOMPARE(SelectedPaths(*form_), QStringList{opened});
    // The opened file's row must lie whole within the viewport once the search has ended, as
    // sorting the listing can move a row that was in view when it was first selected.
    const QRect shown = list->visualRect(ListIndex(opened));
    QVERIFY2(
        list->viewport()->rect().contains(shown),
        qPrintable(QStringLiteral("row %1 at %2").arg(ListedRow(*form_, opened)).arg(shown.y())));
}

// The texts the list's rows are drawn with, as the list hands them to its style.
class DrawnRows : public QProxyStyle {
  public:
    struct Row {
        QString text;
        QRect rect;
    };

    // Notes the text of each row as it is about to be drawn, after the list has shortened it, and
    // then draws as before. The cast gives null for options of other kinds, so other controls pass
    // through unnoted.
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
        if (const auto* item = qstyleoption_cast<const QStyleOptionViewItem*>(option);
            item && element == CE_ItemViewItem) {
            rows[item->index.row()] = {item->text, item->rect};
        }
        QProxyStyle::drawControl(element, option, painter, widget);
    }

    // The style's drawing functions are const, hence mutable. Keyed by row, a later drawing
    // replaces an earlier one, and rows outside the viewport are missing.
    mutable QMap<int, Row> rows;
};

void WindowTest::longPathLosesItsMiddle() {
    // More rows than the list shows, so that its vertical scroll bar takes some of its width.
    const QString folder = QStringLiteral(
        "a folder whose name alone is wider than the list/and another folder as long as it");
    QStringList paths;
    for (int file = 10; file < 22; ++file) {
        paths << Path(folder + QStringLiteral("/inbox %1.sms").arg(file));
        Write(folder + QStringLiteral("/inbox %1.sms").arg(file), RussianSms());
    }
    ChooseAndWait(dir_->path(), paths);
    QListView* list = List(*form_);
    DrawnRows drawn;
    // setStyle() does not take ownership, and drawn lives on the stack. The guard is declared
    // after it and so runs before it is destroyed, which keeps the list from being left with a
    // style that is gone.
    list->setStyle(&drawn);
    const auto cleanup = qScopeGuard([list] { list->setStyle(nullptr); });
    QVERIFY(list->verticalScrollBar()->isVisible());
    QVERIFY(!list->horizontalScrollBar()->isVisible());
    QCOMPARE(list->horizontalScrollBar()->maximum(), 0);

    const QModelIndex first = ListIndex(paths.first());
    list->scrollTo(first);
    const QString name = QStringLiteral("/inbox 10.sms");
    QString shownBefore;
    for (const int width : {form_->width(), form_->width() + 300}) {
        form_->resize(width, form_->height());
        drawn.rows.clear();
        // grab() draws the viewport at once, so the rows are recorded without waiting for a
        // repaint.
        list->viewport()->grab();
        QVERIFY(drawn.rows.contains(first.row()));
        const DrawnRows::Row row = drawn.rows[first.row()];
        // The character 0x2026 is the ellipsis. Together with the checks for the path's first four
        // characters and its file name at the end, it shows that the cut was made in between.
        QVERIFY2(row.text.contains(QChar(0x2026)), qPrintable(row.text));
        QVERIFY2(row.text.endsWith(name), qPrintable(row.text));
        QVERIFY2(row.text.startsWith(dir_->path().left(4)), qPrintable(row.text));
        // Within the row, which leaves out the scroll bar, and longer in a wider window.
        QVERIFY(row.rect.right() < list->viewport()->width());
        QVERIFY(list->fontMetrics().horizontalAdvance(row.text) < row.rect.width());
        // In the first round the earlier text is empty; in the second the window is 300 wider and
        // must show more of the path.
        QVERIFY2(row.text.size() > shownBefore.size(), qPrintable(row.text));
        shownBefore = row.text;
        // The list's own texts stay the whole path.
        QCOMPARE(first.data(Qt::ToolTipRole).toString(), paths.first());
        QCOMPARE(first.data(Qt::DisplayRole).toString(), paths.first());
    }
}

void WindowTest::windowGrows() {
    QTreeView* tree = Tree(*form_);
    QListView* list = List(*form_);
    auto* text = Control<QPlainTextEdit>(*form_, "mmo1");
    auto* button = Control<QToolButton>(*form_, "btn3");
    const QRect startTree = tree->geometry();
    const QRect startList = list->geometry();
    const QRect startText = text->geometry();
    const QStringList fields = {"lbl1", "edt1", "lbl2", "edt2", "lbl3", "edt3",
                                "lbl4", "edt4", "lbl6", "edt5", "lbl5"};
    QList<QPoint> startPlaces;
    for (const QString& field : fields)
        startPlaces << Control<QWidget>(*form_, qPrintable(field))->pos();

    form_->resize(WindowSizeFor(*form_, {1054, 784}));
    QTRY_COMPARE(form_->size(), WindowSizeFor(*form_, {1054, 784}));
    // The column and the message text widen; the tree and the list share the height gained,
    // the tree still the taller; the message text reaches as far down as the list and keeps its
    // margin to the window's right edge.
    const int widened = tree->width() - startTree.width();
    QVERIFY(widened > 0);
    QVERIFY(text->width() > startText.width());
    QCOMPARE(list->width(), tree->width());
    QVERIFY(tree->height() > startTree.height());
    QVERIFY(list->height() > startList.height());
    QVERIFY(tree->height() > list->height());
    QCOMPARE(tree->pos(), startTree.topLeft());
    // The distance from the list to the lower edge stays what it was at the start. QRect::bottom()
    // counts the last row inside, but it does so on both sides, so the comparison holds.
    QCOMPARE(784 - list->geometry().bottom(), 584 - startList.bottom());
    QCOMPARE(text->geometry().bottom(), list->geometry().bottom());
    QCOMPARE(form_->width() - text->geometry().right(), 754 - startText.right());
    // The switch of the list's views between them.
    QCOMPARE(button->y(), tree->geometry().bottom() + 24 + 5);
    // The fields keep to the top, and move right as far as the column widened.
    for (qsizetype i = 0; i < fields.size(); ++i) {
        QCOMPARE(Control<QWidget>(*form_, qPrintable(fields[i]))->pos(),
                 startPlaces[i] + QPoint(widened, 0));
    }
    QCOMPARE(text->pos(), startText.topLeft() + QPoint(widened, 0));

    // The toggle swaps the heights at any size.
    const int shared = tree->height() + list->height();
    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY(tree->height() < list->height());
    QVERIFY(tree->height() > 126);
    QCOMPARE(list->geometry().bottom(), text->geometry().bottom());
    QCOMPARE(button->y(), tree->geometry().bottom() + 24 + 3);
    // The two layouts need not share out quite the same height: at the starting size the tall tree
    // and list add up to 396 + 121 = 517, the short ones to 126 + 393 = 519.
    QVERIFY(qAbs(tree->height() + list->height() - shared) <= 2);
    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY(tree->height() > list->height());
    QCOMPARE(tree->height() + list->height(), shared);

    // Back at the starting size, every control is where the toggle puts it there.
    form_->resize(WindowSizeFor(*form_, {754, 584}));
    QTRY_COMPARE(form_->size(), WindowSizeFor(*form_, {754, 584}));
    QCOMPARE(tree->geometry(), startTree);
    // 424 and not the 432 of a new window, because the toggle has been used; the tree and the list
    // are back at their first places.
    QCOMPARE(button->geometry(), QRect(8, 424, 385, 22));
    QCOMPARE(list->geometry(), startList);
    QCOMPARE(text->geometry(), startText);
    for (qsizetype i = 0; i < fields.size(); ++i)
        QCOMPARE(Control<QWidget>(*form_, qPrintable(fields[i]))->pos(), startPlaces[i]);
    // No smaller than the least size.
    form_->resize(600, 300);
    QTRY_COMPARE(form_->size(), WindowSizeFor(*form_, {700, 400}));
}

void WindowTest::controlsStandWhereTheLayoutPutsThem_data() {
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("clicks");
    // The starting size, a larger one and the least size, each with no click, one and two. No
    // click and two clicks both have the tall tree but differ in the button's place.
    for (const QSize size : {QSize(754, 584), QSize(1054, 784), QSize(700, 400)}) {
        for (const int clicks : {0, 1, 2}) {
            QTest::addRow("%dx%d, %d clicks", size.width(), size.height(), clicks)
                << size << clicks;
        }
    }
}

void WindowTest::controlsStandWhereTheLayoutPutsThem() {
    QFETCH(QSize, size);
    QFETCH(int, clicks);
    form_->resize(WindowSizeFor(*form_, size));
    QTRY_COMPARE(form_->size(), WindowSizeFor(*form_, size));
    auto* button = Control<QToolButton>(*form_, "btn3");
    // The height of 11 is the middle of the 22-pixel button, and half its width lies on the
    // arrows, clear of the fields that share the row.
    for (int i = 0; i < clicks; ++i)
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(button->width() / 2, 11));
    // The same state as the window's, put into the layout function directly. layoutToggled tells a
    // window never clicked from one clicked twice, which tallTreeLayout alone cannot.
    varnok::LayoutInput input;
    input.client = {size.width(), size.height()};
    input.tallTreeLayout = clicks % 2 == 0;
    input.layoutToggled = clicks > 0;
    const varnok::WindowLayout layout = varnok::LayOutWindow(input);
    const std::pair<const char*, varnok::PixelRect> places[] = {
        {"tv1", layout.tv1},           {"btn3", layout.btn3}, {"edtSearch", layout.edtSearch},
        {"cboOrder", layout.cboOrder}, {"lst2", layout.lst2}, {"edt1", layout.edt1},
        {"edt2", layout.edt2},         {"edt3", layout.edt3}, {"edt4", layout.edt4},
        {"edt5", layout.edt5},         {"mmo1", layout.mmo1},
    };
    for (const auto& [name, rect] : places) {
        QCOMPARE(Control<QWidget>(*form_, name)->geometry(),
                 QRect(rect.left, rect.top, rect.width, rect.height));
    }
    // Labels have just a corner in the layout; their size comes from their text.
    const std::pair<const char*, varnok::PixelPoint> labels[] = {
        {"lbl1", layout.lbl1}, {"lbl2", layout.lbl2}, {"lbl3", layout.lbl3},
        {"lbl4", layout.lbl4}, {"lbl5", layout.lbl5}, {"lbl6", layout.lbl6},
    };
    for (const auto& [name, corner] : labels)
        QCOMPARE(Control<QWidget>(*form_, name)->pos(), QPoint(corner.left, corner.top));
    // Every control within the client area.
    for (const auto& [name, rect] : places)
        QVERIFY2(Control<QWidget>(*form_, "client")
                     ->rect()
                     .contains(Control<QWidget>(*form_, name)->geometry()),
                 name);
}

void WindowTest::firstPlacementFitsTheScreen() {
    // The tests run on a screen that holds the starting placement, and again on one lower than
    // it (tests/window/screen_*.json): there the window is centred and as high as the screen.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const std::map<std::pair<int, int>, QRect> placed = {
        {{1280, 1024}, QRect(QPoint(238, 220), WindowSizeFor(*form_, {754, 584}))},
        {{1024, 540}, QRect(135, 0, 754, 540)},
    };
    const auto expected = placed.find({screen.width(), screen.height()});
    QVERIFY2(expected != placed.end(), "a screen of tests/window/screen_*.json");
    QCOMPARE(QRect(form_->frameGeometry().topLeft(), form_->size()), expected->second);
    // It can be made smaller than that.
    form_->resize(WindowSizeFor(*form_, {700, 400}));
    QTRY_COMPARE(form_->size(), WindowSizeFor(*form_, {700, 400}));
}

void WindowTest::dateShownWhole() {
    BackupSpec late;
    // 31 December 2025, 23:59:59 in UTC: two digits in day, month and each part of the time, so
    // this is as long as the text gets for a year of four digits.
    late.timeStampMs = 1767225599000;
    Write("1.sms", late.Build());
    ChooseAndWait(dir_->path(), {Path("1.sms")});
    ClickItem(Path("1.sms"));
    auto* date = Control<QLineEdit>(*form_, "edt5");
    QCOMPARE(date->text(), QStringLiteral(" 23:59:59 31.12.2025"));
    // Within the field's one-pixel frame and the line edit's margins of 2 on each side.
    QVERIFY2(date->width() - 2 - 2 * 2 >= date->fontMetrics().horizontalAdvance(date->text()),
             qPrintable(QString::number(date->width())));
    QVERIFY(form_->rect().contains(date->geometry()));
}

void WindowTest::placementRemembered_data() {
    QTest::addColumn<bool>("maximised");
    QTest::newRow("normal") << false;
    QTest::newRow("maximised") << true;
}

void WindowTest::placementRemembered() {
    QFETCH(bool, maximised);
    const QRect placed(30, 40, 760, 590);
    form_->setGeometry(placed);
    QTRY_COMPARE(form_->geometry(), placed);
    if (maximised) {
        form_->showMaximized();
        QTRY_VERIFY(form_->isMaximized());
    }
    QVERIFY(form_->close());

    TForm1 second;
    second.show();
    QVERIFY(QTest::qWaitForWindowExposed(&second));
    QCOMPARE(second.isMaximized(), maximised);
    // normalGeometry() is the place and size the window returns to when it is no longer maximised,
    // so this holds for both rows: a maximised window must keep it too and not save the screen's
    // size.
    QCOMPARE(second.normalGeometry(), placed);
    if (!maximised)
        QCOMPARE(second.geometry(), placed);
    QVERIFY(second.close());

    // A placement the screens do not hold whole is not taken: the window's frame opens at its
    // starting place and size, which the test's screen holds.
    const QRect starting(QPoint(238, 220), WindowSizeFor(*form_, {754, 584}));
    // One placement lies off the screen, one is larger than it, and one sticks out by 20 pixels on
    // the left. Each is refused as a whole: the maximised flag kept with it does not apply either.
    for (const varnok::WindowPlacement& kept :
         {varnok::WindowPlacement{5000, 5000, 900, 700, maximised},
          varnok::WindowPlacement{0, 0, 30000, 30000, maximised},
          varnok::WindowPlacement{-20, 0, 760, 590, maximised}}) {
        varnok::WriteRememberedState(StatePath(StateFile()),
                                     {std::nullopt, true, varnok::ListOrder::AsFound, kept});
        TForm1 third;
        third.show();
        QVERIFY(QTest::qWaitForWindowExposed(&third));
        QVERIFY(!third.isMaximized());
        QCOMPARE(QRect(third.frameGeometry().topLeft(), third.size()), starting);
    }
}

QTEST_MAIN(WindowTest)
#include "window_test.moc"
