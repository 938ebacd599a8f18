// The window in Russian and in English: its texts, and the failures it reports.

#include <QAccessible>
#include <QComboBox>
#include <QLocale>
#include <QMenu>
#include <QTabBar>
#include <QTableView>
#include <QTest>

#include "tests/window/window_fixture.h"
#include "viewer/viewer_window.h"
#include "window/qt/handler_errors.h"
#include "window/qt/interface_language.h"

using namespace varnok::testing;

namespace {

/// What the window shows in one language.
struct Texts {
    QStringList labels;  // lbl1, lbl2, lbl3, lbl4, lbl5 before a message is shown, lbl6
    QStringList menu;    // N1, N2
    QStringList orders;  // the items of cboOrder
    QString searchPlaceholder;
    QStringList accessibleNames;  // tv1, lst2, edtSearch, btn3, mmo1, cboOrder
    QString matchCount;           // of one file matching out of two
    QString cannotOpen;           // the action of a path that does not exist
    QString cannotShow;           // the action of a file that cannot be shown
    QString timeStampOutOfRange;  // the reason a time stamp cannot be read
    // The list's views: the switch's choices and name, the names of the table and the
    // conversations, the table's headers.
    QStringList views;
};

const Texts kRussian = {
    {"Папка:", "Тип:", "От:", "Кому:", "Прочитано, не заблокировано", "Дата и время:"},
    {"Сохранить как текст...", "Открыть папку с файлом..."},
    {"Как найдены", "По имени", "По дате"},
    "Поиск",
    {"Папки", "Найденные файлы", "Поиск", "Поменять высоты папок и списка", "Текст сообщения",
     "Порядок"},
    "1 из 2",
    "Не удалось открыть",
    "Не удалось показать",
    "время за пределами допустимого",
    {"Файлы", "Сообщения", "Беседы", "Вид", "Сообщения", "Беседы", "Дата", "Контакт", "Папка",
     "Тип", "Текст"},
};

const Texts kEnglish = {
    {"Folder:", "Type:", "From:", "To:", "Read, not locked", "Date and time:"},
    {"Save as text...", "Open the file's folder..."},
    {"As found", "By name", "By date"},
    "Search",
    {"Folders", "Found files", "Search", "Swap the heights of the folders and the list",
     "Message text", "Order"},
    "1 of 2",
    "Cannot open",
    "Cannot show",
    "time stamp out of range",
    {"Files", "Messages", "Conversations", "View", "Messages", "Conversations", "Date", "Contact",
     "Folder", "Kind", "Text"},
};

}  // namespace

Q_DECLARE_METATYPE(Texts)
Q_DECLARE_METATYPE(varnok::Failure)

class LanguageTest : public QObject, public WindowFixture {
    Q_OBJECT

  private slots:
    void init() { SetUp(); }
    void cleanup() {
        TearDown();
        varnok::SetInterfaceLanguage(QLocale(QLocale::Russian));
    }

    void russianForRussianUsersOnly_data();
    void russianForRussianUsersOnly();
    void windowInEachLanguage_data();
    void windowInEachLanguage();
    void shownStatusFollowsTheLanguage();
    void failureTexts_data();
    void failureTexts();
};

void LanguageTest::russianForRussianUsersOnly_data() {
    QTest::addColumn<QString>("locale");
    QTest::addColumn<bool>("russian");
    QTest::newRow("Russia") << "ru_RU" << true;
    QTest::newRow("Russian elsewhere") << "ru_UA" << true;
    QTest::newRow("Ukrainian") << "uk_UA" << false;
    QTest::newRow("English") << "en_US" << false;
    QTest::newRow("German") << "de_DE" << false;
    QTest::newRow("C") << "C" << false;
}

void LanguageTest::russianForRussianUsersOnly() {
    QFETCH(QString, locale);
    QFETCH(bool, russian);
    QCOMPARE(varnok::AsksForRussian(QLocale(locale)), russian);
}

void LanguageTest::windowInEachLanguage_data() {
    QTest::addColumn<QLocale>("language");
    QTest::addColumn<Texts>("texts");
    QTest::newRow("Russian") << QLocale(QLocale::Russian) << kRussian;
    QTest::newRow("English") << QLocale(QLocale::English, QLocale::UnitedStates) << kEnglish;
    QTest::newRow("German: English") << QLocale(QLocale::German) << kEnglish;
}

void LanguageTest::windowInEachLanguage() {
    QFETCH(QLocale, language);
    QFETCH(Texts, texts);
    Write("1.sms", BackupSpec{}.Build());
    BackupSpec outOfRange;
    outOfRange.timeStampMs = 0x8000000000000000u;
    Write("2.sms", outOfRange.Build());
    ChooseAndWait(dir_->path(), {Path("1.sms"), Path("2.sms")});

    // Switched while the window is open, both ways.
    varnok::SetInterfaceLanguage(QLocale(QLocale::English));
    varnok::SetInterfaceLanguage(language);
    QTRY_COMPARE(Control<QLabel>(*form_, "lbl1")->text(), texts.labels[0]);
    QStringList labels;
    for (const char* name : {"lbl1", "lbl2", "lbl3", "lbl4", "lbl5", "lbl6"})
        labels << Control<QLabel>(*form_, name)->text();
    QCOMPARE(labels, texts.labels);
    QCOMPARE(Control<QAction>(*form_, "N1")->text(), texts.menu[0]);
    QCOMPARE(Control<QAction>(*form_, "N2")->text(), texts.menu[1]);
    auto* order = Control<QComboBox>(*form_, "cboOrder");
    QStringList orders;
    for (int item = 0; item < order->count(); ++item)
        orders << order->itemText(item);
    QCOMPARE(orders, texts.orders);
    auto* search = Control<QLineEdit>(*form_, "edtSearch");
    QCOMPARE(search->placeholderText(), texts.searchPlaceholder);
    QStringList names;
    for (const char* name : {"tv1", "lst2", "edtSearch", "btn3", "mmo1"}) {
        names << QAccessible::queryAccessibleInterface(Control<QWidget>(*form_, name))
                     ->text(QAccessible::Name);
    }
    // On Linux a screen reader names a combo box by its current item; elsewhere by this.
    names << order->accessibleName();
    QCOMPARE(names, texts.accessibleNames);
    auto* viewSwitch = Control<QTabBar>(*form_, "tabView");
    auto* table = Control<QTableView>(*form_, "tblMessages");
    QStringList views;
    for (int choice = 0; choice < viewSwitch->count(); ++choice)
        views << viewSwitch->tabText(choice);
    views << viewSwitch->accessibleName() << table->accessibleName()
          << Control<QWidget>(*form_, "lstConversations")->accessibleName();
    for (int column = 0; column < table->model()->columnCount(); ++column)
        views << table->model()->headerData(column, Qt::Horizontal).toString();
    QCOMPARE(views, texts.views);
    // A proper name, in every language.
    QCOMPARE(form_->windowTitle(),
             dir_->path() + QStringLiteral(" — Varnok...     by Tolm & Orvo"));

    search->setText(QStringLiteral("привет"));
    QTRY_VERIFY(!QApplication::overrideCursor());
    QTRY_COMPARE(Control<QLabel>(*form_, "lblMatches")->text(), texts.matchCount);
    search->clear();
    QTRY_COMPARE(ListedPaths(*form_).size(), 2);

    // The failures: the action and the core's reason in the language, the path and the
    // system's reason as they are, in a box titled with the program's name.
    const QString missing = Path("missing.sms");
    const auto box =
        AnswerErrorBox([&] { QVERIFY(!form_->Open(QFile::encodeName(missing).toStdString())); });
    QVERIFY(box);
    QCOMPARE(box->title, QStringLiteral("Varnok"));
    QVERIFY(box->critical);
    QCOMPARE(box->text, texts.cannotOpen + " \"" + missing + "\": No such file or directory");
    ReportedErrors reported;
    ClickItem(Path("2.sms"));
    QCOMPARE(reported.texts, QStringList{texts.cannotShow + " \"" + Path("2.sms") + "\": " +
                                         texts.timeStampOutOfRange + ": 8000000000000000"});
}

void LanguageTest::shownStatusFollowsTheLanguage() {
    // Each read and locked state: the Russian words are the phone's own, as the core has them.
    const struct {
        std::uint8_t readFlag;
        std::size_t textBytes;  // 256 or more sets the byte the locked flag is read from
        QString russian;
        QString english;
    } states[] = {
        {1, 4, "Прочитано, не заблокировано", "Read, not locked"},
        {0, 4, "Не прочитано, не заблокировано", "Not read, not locked"},
        {1, 256, "Прочитано, заблокировано", "Read, locked"},
        {0, 256, "Не прочитано, заблокировано", "Not read, locked"},
    };
    auto* status = Control<QLabel>(*form_, "lbl5");
    for (std::size_t i = 0; i < std::size(states); ++i) {
        BackupSpec spec;
        spec.readFlag = states[i].readFlag;
        spec.text = Ucs2(std::u16string(states[i].textBytes / 2, u'a'));
        Write(QString::number(i) + ".sms", spec.Build());
    }
    QStringList all;
    for (std::size_t i = 0; i < std::size(states); ++i)
        all << Path(QString::number(i) + ".sms");
    ChooseAndWait(dir_->path(), all);
    for (std::size_t i = 0; i < std::size(states); ++i) {
        varnok::SetInterfaceLanguage(QLocale(QLocale::Russian));
        ClickItem(Path(QString::number(i) + ".sms"));
        QTRY_COMPARE(status->text(), states[i].russian);
        const QString shown = Control<QLineEdit>(*form_, "edt5")->text();

        // Switched while the message is shown; the message's own fields stay.
        varnok::SetInterfaceLanguage(QLocale(QLocale::English));
        QTRY_COMPARE(status->text(), states[i].english);
        QCOMPARE(Control<QLineEdit>(*form_, "edt5")->text(), shown);
    }

    // Emptied fields leave the label empty in either language.
    ReportedErrors reported;
    Write("gone.sms", BackupSpec{}.Build());
    ChooseAndWait(dir_->path(), all + QStringList{Path("gone.sms")});
    QVERIFY(QFile::remove(Path("gone.sms")));
    ClickItem(Path("gone.sms"));
    QCOMPARE(status->text(), QString());
    varnok::SetInterfaceLanguage(QLocale(QLocale::Russian));
    QTRY_COMPARE(Control<QLabel>(*form_, "lbl1")->text(), QStringLiteral("Папка:"));
    QCOMPARE(status->text(), QString());
}

void LanguageTest::failureTexts_data() {
    QTest::addColumn<bool>("russian");
    QTest::addColumn<varnok::Failure>("failure");
    QTest::addColumn<QString>("text");
    const varnok::Failure missing{"cannot open", "/a/1.sms", "No such file or directory"};
    QTest::newRow("system's reason, Russian")
        << true << missing << "Не удалось открыть \"/a/1.sms\": No such file or directory";
    QTest::newRow("system's reason, English")
        << false << missing << "Cannot open \"/a/1.sms\": No such file or directory";
    const varnok::Failure pipe{"cannot read", "/p", "Not a regular file"};
    QTest::newRow("core's reason, Russian")
        << true << pipe << "Не удалось прочитать \"/p\": Не обычный файл";
    QTest::newRow("core's reason, English")
        << false << pipe << "Cannot read \"/p\": Not a regular file";
    QTest::newRow("folder") << true
                            << varnok::Failure{"cannot enter", "/closed", "Permission denied"}
                            << "Не удалось войти в папку \"/closed\": Permission denied";
    QTest::newRow("export over a file")
        << true << varnok::Failure{"cannot create", "/a/1.txt", "File exists"}
        << "Не удалось создать \"/a/1.txt\": Файл уже есть";
    QTest::newRow("state file") << true
                                << varnok::Failure{"cannot read", "/s", "Larger than 64 KiB"}
                                << "Не удалось прочитать \"/s\": Больше 64 КиБ";
    QTest::newRow("no file named")
        << true << varnok::Failure{"cannot write", "", "No space left on device"}
        << "Не удалось записать: No space left on device";
    QTest::newRow("no action named")
        << true << varnok::Failure{"", "", "time stamp out of range: 1"}
        << "время за пределами допустимого: 1";
    // What the window does not know yet, in the core's words.
    QTest::newRow("unknown action and reason")
        << true << varnok::Failure{"cannot bend", "/x", "Too stiff: 3"}
        << "Cannot bend \"/x\": Too stiff: 3";
    QTest::newRow("unknown reason after a known one's words")
        << true << varnok::Failure{"cannot read", "/x", "Not a regular file at all"}
        << "Не удалось прочитать \"/x\": Not a regular file at all";
}

void LanguageTest::failureTexts() {
    QFETCH(bool, russian);
    QFETCH(varnok::Failure, failure);
    QFETCH(QString, text);
    varnok::SetInterfaceLanguage(russian ? QLocale(QLocale::Russian) : QLocale(QLocale::English));
    QCOMPARE(varnok::FailureText(failure), text);
}

QTEST_MAIN(LanguageTest)
#include "language_test.moc"
