// The list's views in the Qt window, driven by real mouse and key events: the switch and its
// keys, the table of messages with its headers, rows and sorts, and a conversation's thread; the
// menu bar's File and View menus, and the exports of the table's rows and of a conversation.

#include <QFile>
#include <QHeaderView>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QTabBar>
#include <QTableView>
#include <QTest>

#include "tests/window/window_fixture.h"
#include "viewer/list_view.h"
#include "window/qt/path_text.h"

using namespace varnok::testing;

namespace {

// Milliseconds since 1970 in UTC. Adding hours gives the times the tests expect on screen:
// kFirstDay + 9 * kHour reads 09:00:00 01.1.2008, and + 24 * kHour reads 00:00:00 02.1.2008.
constexpr std::uint64_t kFirstDay = 1199145600000;  // 2008-01-01 00:00:00
constexpr std::uint64_t kHour = 3'600'000;

/// A message from `party` (to it, when `sent`).
Bytes Message(const std::u16string& text, const std::u16string& party, std::uint64_t timeMs,
              bool sent = false) {
    BackupSpec spec = ExchangedWith(party, sent);
    spec.text = Ucs2(text);
    spec.timeStampMs = timeMs;
    return spec.Build();
}

// Reads the cells from the model rather than from the painted view, so rows scrolled out of sight
// count too. The defaults suit a one-column list; an empty model gives an empty list.
QStringList ModelColumn(const QAbstractItemModel& model, int column = 0,
                        int role = Qt::DisplayRole) {
    QStringList cells;
    for (int row = 0; row < model.rowCount(); ++row)
        cells << model.index(row, column).data(role).toString();
    return cells;
}

}  // namespace

// Each test acts through mouse and key events on the fixture's window, then checks what the
// controls, their models and the session hold. The helpers below share form_ and dir_ with the
// fixture.
class ViewsTest : public QObject, public WindowFixture {
    Q_OBJECT

  private slots:
    // Qt Test runs init and cleanup around each test function, and again around each row of a test
    // that has a _data function.
    void init() { SetUp(); }
    void cleanup() { TearDown(); }

    void switchAndKeysShowEachViewAndTheNextStartKeepsIt_data();
    void switchAndKeysShowEachViewAndTheNextStartKeepsIt();
    void namesAndHeadersInRussian();
    void viewMenuFromTheSwitchShowsTheChosenView();
    void tableShowsEachMessageAndAHeaderClickSorts();
    void tableRowClickedSelectsItsFile();
    void threadOfAConversationAndAMessageChosenInIt();
    void searchNarrowsTheConversationsAndMarksTheThread();
    void menuBarHasTheFileAndViewMenusInRussian();
    void tableSelectsManyAndExportTakesThem();
    void exportFromTheFileMenuTakesTheChosenConversation();
    void addressBookFromTheFileMenuNamesTheSenderUntilStopped();

  private:
    QTabBar* Switch() const { return Control<QTabBar>(*form_, "tabView"); }
    QTableView* Table() const { return Control<QTableView>(*form_, "tblMessages"); }
    QListView* Conversations() const { return Control<QListView>(*form_, "lstConversations"); }
    QListView* Thread() const { return Control<QListView>(*form_, "lstThread"); }

    // Three messages in two conversations. a.sms and b.sms are the two sides of one exchange, its
    // number written once with +7 and once with 8; c.sms has another number and falls on the next
    // day. The texts differ in their first letters, so sorting by text gives a different order
    // from sorting by date.
    void WriteConversations() {
        Write("a.sms", Message(u"как дела?", u"+79167778899", kFirstDay + 9 * kHour));
        Write("b.sms", Message(u"хорошо", u"89167778899", kFirstDay + 10 * kHour, true));
        Write("c.sms", Message(u"Ёлка", u"+79160000000", kFirstDay + 24 * kHour));
    }
    void ChooseWritten() {
        ChooseAndWait(dir_->path(), {Path("a.sms"), Path("b.sms"), Path("c.sms")});
    }
    /// Writes the conversations, chooses their folder, and shows them in the table with Ctrl+2
    /// from the list, waiting until the table holds their three messages.
    void ShowTheWrittenInTheTable() {
        WriteConversations();
        ChooseWritten();
        // The click comes before the key because PressControl sends the key to the widget that has
        // the focus.
        ClickItem(Path("a.sms"));
        PressControl(Qt::Key_2);
        QTRY_COMPARE(Table()->model()->rowCount(), 3);
    }
    /// Presses Ctrl and `key` in the list, as the user would.
    void PressControl(Qt::Key key) {
        // The key goes to whichever widget has the focus, so after a click in the table or a
        // conversation it goes there. With nothing focused, the window itself gets it.
        QWidget* focused = QApplication::focusWidget();
        QTest::keyClick(focused ? focused : form_.get(), key, Qt::ControlModifier);
        // The wait cursor stands for work in progress; returning only once it is gone lets callers
        // check the result of the key straight away.
        QTRY_VERIFY(!QApplication::overrideCursor());
    }
    void ClickHeader(int column) {
        QHeaderView* header = Table()->horizontalHeader();
        // The middle of the section, in the viewport's own coordinates: one that starts at 100 and
        // is 80 wide is clicked at 140. Near a section's edge a press could start a resize instead
        // of a sort.
        ClickAt(header->viewport(),
                QPoint(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                       header->height() / 2));
    }
    void ClickRow(QAbstractItemView* view, int row, Qt::KeyboardModifiers modifiers = {}) {
        const QModelIndex index = view->model()->index(row, 0);
        // visualRect is relative to the viewport, so a row out of view must be scrolled in first,
        // or the click would land outside the viewport.
        view->scrollTo(index);
        ClickAt(view->viewport(), view->visualRect(index).center(), Qt::LeftButton, modifiers);
    }
    QMenuBar* MenuBar() const { return Control<QMenuBar>(*form_, "mnuMain"); }
    /// Opens the menu bar's `index`th menu with a click on its title.
    QMenu* OpenMenu(int index) {
        // Index 0 is the File menu and 1 the View menu. The menu is returned without waiting for
        // it to appear, so callers that read its commands' state first wait for isVisible().
        QAction* title = MenuBar()->actions().at(index);
        ClickAt(MenuBar(), MenuBar()->actionGeometry(title).center());
        return title->menu();
    }
    /// Clicks the `index`th command of the open `menu`.
    void ClickCommand(QMenu* menu, int index) {
        QTest::mouseClick(menu, Qt::LeftButton, {},
                          menu->actionGeometry(menu->actions().at(index)).center());
    }
    /// Answers the export's dialog with a CSV file, and returns its path.
    QString ExportToCsv() {
        // Nothing is exported here: this only replaces the dialog the export will ask, so it must
        // be called before the key or command that starts the export. The lambda runs after this
        // function has returned, which is why it holds its own copy of the path.
        const QString target = Path("messages.csv");
        form_->SetExportDialog([target](QWidget*) {
            varnok::ExportRequest request;
            request.format = varnok::ExportFormat::Csv;
            request.target = varnok::PathFromQt(target);
            return std::optional(request);
        });
        return target;
    }
    /// Waits for the export's summary, closes it, and returns the text of the file written.
    QString ExportedText(const QString& target) {
        // Stays null until the box is found; the assignment inside the check below is repeated at
        // each retry.
        QMessageBox* summary = nullptr;
        // On failure QTRY_VERIFY leaves with a bare return, which a function returning QString
        // does not allow. The void lambda takes that return, and the function then carries on,
        // hence the null check on the summary.
        [&] {
            QTRY_VERIFY(summary = form_->findChild<QMessageBox*>(QStringLiteral("exportSummary")));
        }();
        if (summary)
            summary->done(0);
        // While a modal box is open the window behind it gets no input, so later clicks and keys
        // have to wait for the box to be gone.
        [] { QTRY_VERIFY(!QApplication::activeModalWidget()); }();
        // The window active again, as the user finds it once the summary is closed.
        form_->activateWindow();
        [this] { QVERIFY(QTest::qWaitForWindowActive(form_.get())); }();
        QFile file(target);
        // An unreadable file gives an empty string. Callers therefore look first for a text that
        // must be present, as a check for an absent one alone would pass.
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll());
    }
};

void ViewsTest::switchAndKeysShowEachViewAndTheNextStartKeepsIt_data() {
    QTest::addColumn<QList<int>>("keys");  // 0 for a click on the switch's "Messages"
    QTest::addColumn<QString>("shown");
    QTest::newRow("Files at the first start") << QList<int>{} << "lst2";
    QTest::newRow("a click on the switch") << QList<int>{0} << "tblMessages";
    QTest::newRow("Ctrl+2") << QList<int>{Qt::Key_2} << "tblMessages";
    QTest::newRow("Ctrl+3") << QList<int>{Qt::Key_3} << "lstConversations";
    // Files is also the view of the first start, so the way back to it is shown by leaving it
    // first.
    QTest::newRow("Ctrl+1 after Ctrl+3") << QList<int>{Qt::Key_3, Qt::Key_1} << "lst2";
}

void ViewsTest::switchAndKeysShowEachViewAndTheNextStartKeepsIt() {
    QFETCH(QList<int>, keys);
    QFETCH(QString, shown);
    WriteConversations();
    ChooseWritten();
    ClickItem(Path("a.sms"));
    for (const int key : keys) {
        if (key == 0) {
            ClickAt(Switch(), Switch()->tabRect(1).center());
        } else {
            PressControl(static_cast<Qt::Key>(key));
        }
    }
    // In the order of the switch's tabs, so a name's position is also the expected tab:
    // lstConversations is at 2.
    const QStringList lists{"lst2", "tblMessages", "lstConversations"};
    for (const QString& list : lists) {
        QCOMPARE(Control<QWidget>(*form_, qPrintable(list))->isVisible(), list == shown);
    }
    QCOMPARE(Switch()->currentIndex(), lists.indexOf(shown));
    // The message text gives way to the thread in the conversations.
    QCOMPARE(Thread()->isVisible(), shown == "lstConversations");
    QCOMPARE(Control<QWidget>(*form_, "mmo1")->isVisible(), shown != "lstConversations");

    // The first window is closed before the second is built, so the second can only take its view
    // from what the first left stored. The checks after this look in next, not in form_.
    form_->close();
    TForm1 next;
    next.show();
    QVERIFY(QTest::qWaitForWindowExposed(&next));
    QCOMPARE(Control<QTabBar>(next, "tabView")->currentIndex(), lists.indexOf(shown));
    QVERIFY(Control<QWidget>(next, qPrintable(shown))->isVisible());
}

void ViewsTest::namesAndHeadersInRussian() {
    QCOMPARE(Switch()->accessibleName(), QStringLiteral("Вид"));
    QCOMPARE(Table()->accessibleName(), QStringLiteral("Сообщения"));
    QCOMPARE(Conversations()->accessibleName(), QStringLiteral("Беседы"));
    // The outer parentheses keep the commas of the braced lists from splitting the macro's
    // arguments.
    QCOMPARE((QStringList{Switch()->tabText(0), Switch()->tabText(1), Switch()->tabText(2)}),
             (QStringList{"Файлы", "Сообщения", "Беседы"}));
    QStringList headers;
    for (int column = 0; column < Table()->model()->columnCount(); ++column)
        headers << Table()->model()->headerData(column, Qt::Horizontal).toString();
    QCOMPARE(headers, (QStringList{"Дата", "Контакт", "Папка", "Тип", "Текст"}));
    QCOMPARE(Control<QMenu>(*form_, "mnuView")->title(), QStringLiteral("Вид"));
}

void ViewsTest::viewMenuFromTheSwitchShowsTheChosenView() {
    WriteConversations();
    ChooseWritten();
    auto* menu = Control<QMenu>(*form_, "mnuView");
    // A right click on the tab already current, so that the view changes through the menu's
    // command and not through the click itself.
    ClickAt(Switch(), Switch()->tabRect(0).center(), Qt::RightButton);
    QTRY_VERIFY(menu->isVisible());
    const QList<QAction*> choices = menu->actions();
    QCOMPARE(choices.size(), 3);
    QVERIFY(choices[0]->isChecked());
    // In a menu, the text after the tab character is shown as the command's shortcut.
    QCOMPARE(choices[2]->text(), QStringLiteral("Беседы\tCtrl+3"));
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(choices[2]).center());
    QTRY_VERIFY(Conversations()->isVisible());
    QCOMPARE(Switch()->currentIndex(), 2);
    QVERIFY(choices[2]->isChecked());
}

void ViewsTest::tableShowsEachMessageAndAHeaderClickSorts() {
    ShowTheWrittenInTheTable();
    // Unsorted, the rows are in the list's order, which is the order found.
    QCOMPARE(Sorted(ModelColumn(*Table()->model(), 4)), Sorted({"как дела?", "хорошо", "Ёлка"}));

    // The first click on a header sorts upwards: 9:00 and 10:00 on the first day, then midnight of
    // the second, that is a, b, c.
    ClickHeader(0);
    QCOMPARE(ModelColumn(*Table()->model(), 0),
             (QStringList{"09:00:00 01.1.2008", "10:00:00 01.1.2008", "00:00:00 02.1.2008"}));
    // The table keeps each number as its message has it, although the first two belong to one
    // conversation.
    QCOMPARE(ModelColumn(*Table()->model(), 1),
             (QStringList{"+79167778899", "89167778899", "+79160000000"}));
    QCOMPARE(ModelColumn(*Table()->model(), 2), (QStringList{"Входящие", "Исходящие", "Входящие"}));
    QCOMPARE(ModelColumn(*Table()->model(), 3), (QStringList{"sms", "sms", "sms"}));

    QHeaderView* header = Table()->horizontalHeader();
    ClickHeader(4);
    QCOMPARE(ModelColumn(*Table()->model(), 4), (QStringList{"Ёлка", "как дела?", "хорошо"}));
    QVERIFY(header->isSortIndicatorShown());
    QCOMPARE(header->sortIndicatorSection(), 4);
    // A second click on the same header turns the order round; the first click on a new column
    // starts upwards again.
    ClickHeader(4);
    QCOMPARE(ModelColumn(*Table()->model(), 4), (QStringList{"хорошо", "как дела?", "Ёлка"}));
    QCOMPARE(header->sortIndicatorOrder(), Qt::DescendingOrder);
}

void ViewsTest::tableRowClickedSelectsItsFile() {
    ShowTheWrittenInTheTable();
    // Sorted by date, the last row, 2, is c.sms whatever order the files were found in.
    ClickHeader(0);
    ClickRow(Table(), 2);
    QCOMPARE(SelectedPaths(*form_), QStringList{Path("c.sms")});
    QCOMPARE(ShownFields(*form_).last(), QStringLiteral("Ёлка"));
    QVERIFY(form_->Session().SaveAsTextOffered());
    // The file stays selected in the table as it is sorted the other way.
    ClickHeader(0);
    // Turning the sort round moves c.sms from row 2 to row 0, and the selection has to move with
    // it instead of staying on the row number.
    QCOMPARE(Table()->selectionModel()->selectedRows().size(), 1);
    QCOMPARE(Table()->selectionModel()->selectedRows().first().row(), 0);
}

void ViewsTest::threadOfAConversationAndAMessageChosenInIt() {
    WriteConversations();
    ChooseWritten();
    ClickItem(Path("a.sms"));
    PressControl(Qt::Key_3);
    // Two rows for three messages: the +7 and 8 spellings are counted as one number.
    QTRY_COMPARE(Conversations()->model()->rowCount(), 2);
    // The conversation with the latest message comes first. Each line has a number, the count of
    // messages and the latest time; for the pair, the number and time are those of b.sms, the
    // later one.
    QCOMPARE(ModelColumn(*Conversations()->model()),
             (QStringList{"+79160000000 (1) \u00b7 00:00:00 02.1.2008",
                          "89167778899 (2) \u00b7 10:00:00 01.1.2008"}));
    ClickRow(Conversations(), 1);
    // Row 0 is the day's heading, and the messages follow from row 1, oldest first. Hence a.sms is
    // row 1 and b.sms row 2 in the checks below.
    QCOMPARE(ModelColumn(*Thread()->model()),
             (QStringList{"1.1.2008",
                          "как дела?\nВходящие \u00b7 sms \u00b7 09:00 \u00b7 Прочитано, не "
                          "заблокировано",
                          "хорошо\nИсходящие \u00b7 sms \u00b7 10:00 \u00b7 Прочитано, не "
                          "заблокировано"}));
    QCOMPARE(Thread()->model()->index(1, 0).data(varnok::ThreadModel::kSentRole).toBool(), false);
    QCOMPARE(Thread()->model()->index(2, 0).data(varnok::ThreadModel::kSentRole).toBool(), true);
    // A sent message is drawn on the right, a received one on the left.
    QVERIFY(Thread()->visualRect(Thread()->model()->index(2, 0)).isValid());

    // Choosing a message in the thread selects its file in the list as well, so saving and
    // revealing act on b.sms.
    ClickRow(Thread(), 2);
    QCOMPARE(SelectedPaths(*form_), QStringList{Path("b.sms")});
    QVERIFY(form_->Session().SaveAsTextOffered());
    QCOMPARE(form_->Session().FileToReveal(), Path("b.sms").toStdString());
    QCOMPARE(Thread()->selectionModel()->selectedIndexes().size(), 1);
    // A day heading is no message.
    ClickRow(Thread(), 0);
    QCOMPARE(SelectedPaths(*form_), QStringList{Path("b.sms")});
}

void ViewsTest::searchNarrowsTheConversationsAndMarksTheThread() {
    WriteConversations();
    ChooseWritten();
    ClickItem(Path("a.sms"));
    PressControl(Qt::Key_3);
    // Typed in lower case and with е, this must still find "Ёлка", which is only in the
    // conversation of c.sms.
    Type(Control<QLineEdit>(*form_, "edtSearch"), QStringLiteral("елк"));
    QTRY_VERIFY(!QApplication::overrideCursor());
    QTRY_COMPARE(Conversations()->model()->rowCount(), 1);
    ClickRow(Conversations(), 0);
    // The day's heading and the one message, which is therefore at row 1.
    QCOMPARE(Thread()->model()->rowCount(), 2);
    const QString rich =
        Thread()->model()->index(1, 0).data(varnok::ThreadModel::kRichTextRole).toString();
    // The mark covers the three letters found, spelled as in the message, and leaves the last one
    // outside.
    QVERIFY2(rich.contains(QStringLiteral("<span style=\"background-color:#ffe066\">Ёлк</span>а")),
             qPrintable(rich));
}

void ViewsTest::menuBarHasTheFileAndViewMenusInRussian() {
    QCOMPARE(MenuBar()->accessibleName(), QStringLiteral("Строка меню"));
    QStringList titles;
    for (const QAction* title : MenuBar()->actions())
        titles << title->text();
    QCOMPARE(titles, (QStringList{"Файл", "Вид"}));
    QMenu* file = OpenMenu(0);
    QTRY_VERIFY(file->isVisible());
    QStringList commands;
    for (const QAction* command : file->actions())
        commands << command->text();
    QCOMPARE(commands, (QStringList{"Экспорт…\tCtrl+E", "Адресная книга…",
                                    "Не использовать адресную книгу"}));
    // Nothing listed to export, no address book to stop using.
    QVERIFY(!file->actions()[0]->isEnabled());
    QVERIFY(file->actions()[1]->isEnabled());
    QVERIFY(!file->actions()[2]->isEnabled());
    // An open popup menu takes the mouse input, so it is hidden before the test goes on to the
    // window.
    file->hide();

    WriteConversations();
    ChooseWritten();
    QMenu* view = OpenMenu(1);
    QTRY_VERIFY(view->isVisible());
    // The menu bar and the switch's right click share one menu object, so the check mark cannot
    // differ between them.
    QCOMPARE(view, Control<QMenu>(*form_, "mnuView"));
    QVERIFY(view->actions()[0]->isChecked());
    ClickCommand(view, 1);
    QTRY_VERIFY(Table()->isVisible());
    QCOMPARE(Switch()->currentIndex(), 1);
    QVERIFY(view->actions()[1]->isChecked());
    QVERIFY(!view->actions()[0]->isChecked());
}

void ViewsTest::tableSelectsManyAndExportTakesThem() {
    ShowTheWrittenInTheTable();
    ClickHeader(0);
    ClickRow(Table(), 0);
    // By date the rows are a, b, c. Ctrl adds row 2 to row 0 and leaves b.sms between them
    // unselected, so its absence from the file shows that the selection is exported and not the
    // whole table.
    ClickRow(Table(), 2, Qt::ControlModifier);
    QCOMPARE(Table()->selectionModel()->selectedRows().size(), 2);
    // The row clicked last shows.
    QCOMPARE(ShownFields(*form_).last(), QStringLiteral("Ёлка"));
    const QString target = ExportToCsv();
    PressControl(Qt::Key_E);
    const QString written = ExportedText(target);
    QVERIFY2(written.contains(QStringLiteral("как дела?")), qPrintable(written));
    QVERIFY2(written.contains(QStringLiteral("Ёлка")), qPrintable(written));
    QVERIFY2(!written.contains(QStringLiteral("хорошо")), qPrintable(written));

    // Shift takes the rows between; Ctrl+A every row.
    ClickRow(Table(), 0);
    // The plain click before this replaces the old selection and sets the row from which Shift
    // extends: rows 0 and 1, a.sms and b.sms.
    ClickRow(Table(), 1, Qt::ShiftModifier);
    QCOMPARE(Table()->selectionModel()->selectedRows().size(), 2);
    QStringList exported;
    for (const std::string& path : form_->Session().ExportPaths())
        exported << QString::fromStdString(path);
    // Sorted, because only which files are taken matters here, not their order.
    QCOMPARE(Sorted(exported), (QStringList{Path("a.sms"), Path("b.sms")}));
    PressControl(Qt::Key_A);
    QCOMPARE(Table()->selectionModel()->selectedRows().size(), 3);
    QCOMPARE(form_->Session().ExportPaths().size(), 3u);
}

void ViewsTest::exportFromTheFileMenuTakesTheChosenConversation() {
    WriteConversations();
    ChooseWritten();
    ClickItem(Path("a.sms"));
    PressControl(Qt::Key_3);
    QTRY_COMPARE(Conversations()->model()->rowCount(), 2);
    // Row 1 is the older conversation, a.sms and b.sms; c.sms belongs to the other one and must
    // not be in the file.
    ClickRow(Conversations(), 1);
    const QString target = ExportToCsv();
    QMenu* file = OpenMenu(0);
    QTRY_VERIFY(file->isVisible());
    QVERIFY(file->actions()[0]->isEnabled());
    ClickCommand(file, 0);
    const QString written = ExportedText(target);
    QVERIFY2(written.contains(QStringLiteral("как дела?")), qPrintable(written));
    QVERIFY2(written.contains(QStringLiteral("хорошо")), qPrintable(written));
    QVERIFY2(!written.contains(QStringLiteral("Ёлка")), qPrintable(written));
}

void ViewsTest::addressBookFromTheFileMenuNamesTheSenderUntilStopped() {
    WriteConversations();
    const QString book = Path("contacts.vcf");
    QFile card(book);
    QVERIFY(card.open(QIODevice::WriteOnly));
    // A contact card in UTF-8 whose number is written with spaces and hyphens, while a.sms has
    // +79167778899. The name can only appear if the two are matched by their digits.
    card.write(
        "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:\xd0\x98\xd0\xb2\xd0\xb0\xd0\xbd\r\n"
        "TEL:+7 916 777-88-99\r\nEND:VCARD\r\n");
    // Closing writes out what is still buffered, so the whole card is on disk before the window
    // reads it.
    card.close();
    form_->SetAddressBookDialog(
        [book](QWidget*) { return std::optional(varnok::PathFromQt(book)); });
    ChooseWritten();
    // The message is shown before the address book is chosen, so its fields have to change in
    // place: the name appears with the book and goes again when the book is dropped, with no
    // further click on the message.
    ClickItem(Path("a.sms"));
    ClickCommand(OpenMenu(0), 1);
    QTRY_COMPARE(form_->Session().AddressBookPath(), std::optional(book.toStdString()));
    QVERIFY2(ShownFields(*form_).join('|').contains(QStringLiteral("Иван")),
             qPrintable(ShownFields(*form_).join('|')));

    QMenu* file = OpenMenu(0);
    QTRY_VERIFY(file->isVisible());
    // Disabled while no book is in use, as the menu bar test checks, and enabled now that one is.
    QVERIFY(file->actions()[2]->isEnabled());
    ClickCommand(file, 2);
    QTRY_VERIFY(!form_->Session().AddressBookPath());
    QVERIFY(!ShownFields(*form_).join('|').contains(QStringLiteral("Иван")));
}

QTEST_MAIN(ViewsTest)
#include "views_test.moc"
