// The list's views in the Qt window, driven by real mouse and key events: the switch and its
// keys, the table of messages with its headers, rows and sorts, and a conversation's thread.

#include <QHeaderView>
#include <QListView>
#include <QMenu>
#include <QTabBar>
#include <QTableView>
#include <QTest>

#include "tests/window/window_fixture.h"
#include "viewer/list_view.h"

using namespace varnok::testing;

namespace {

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

QStringList ModelColumn(const QAbstractItemModel& model, int column = 0,
                        int role = Qt::DisplayRole) {
    QStringList cells;
    for (int row = 0; row < model.rowCount(); ++row)
        cells << model.index(row, column).data(role).toString();
    return cells;
}

}  // namespace

class ViewsTest : public QObject, public WindowFixture {
    Q_OBJECT

  private slots:
    void init() { SetUp(); }
    void cleanup() { TearDown(); }

    void switchAndKeysShowEachViewAndTheNextStartKeepsIt_data();
    void switchAndKeysShowEachViewAndTheNextStartKeepsIt();
    void namesAndHeadersInRussian();
    void tableShowsEachMessageAndAHeaderClickSorts();
    void tableRowClickedSelectsItsFile();
    void threadOfAConversationAndAMessageChosenInIt();
    void searchNarrowsTheConversationsAndMarksTheThread();

  private:
    QTabBar* Switch() const { return Control<QTabBar>(*form_, "tabView"); }
    QTableView* Table() const { return Control<QTableView>(*form_, "tblMessages"); }
    QListView* Conversations() const { return Control<QListView>(*form_, "lstConversations"); }
    QListView* Thread() const { return Control<QListView>(*form_, "lstThread"); }

    void WriteConversations() {
        Write("a.sms", Message(u"как дела?", u"+79167778899", kFirstDay + 9 * kHour));
        Write("b.sms", Message(u"хорошо", u"89167778899", kFirstDay + 10 * kHour, true));
        Write("c.sms", Message(u"Ёлка", u"+79160000000", kFirstDay + 24 * kHour));
    }
    void ChooseWritten() {
        ChooseAndWait(dir_->path(), {Path("a.sms"), Path("b.sms"), Path("c.sms")});
    }
    /// Presses Ctrl and `key` in the list, as the user would.
    void PressControl(Qt::Key key) {
        QWidget* focused = QApplication::focusWidget();
        QTest::keyClick(focused ? focused : form_.get(), key, Qt::ControlModifier);
        QTRY_VERIFY(!QApplication::overrideCursor());
    }
    void ClickHeader(int column) {
        QHeaderView* header = Table()->horizontalHeader();
        ClickAt(header->viewport(),
                QPoint(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                       header->height() / 2));
    }
    void ClickRow(QAbstractItemView* view, int row) {
        const QModelIndex index = view->model()->index(row, 0);
        view->scrollTo(index);
        ClickAt(view->viewport(), view->visualRect(index).center());
    }
};

void ViewsTest::switchAndKeysShowEachViewAndTheNextStartKeepsIt_data() {
    QTest::addColumn<QList<int>>("keys");  // 0 for a click on the switch's "Messages"
    QTest::addColumn<QString>("shown");
    QTest::newRow("Files at the first start") << QList<int>{} << "lst2";
    QTest::newRow("a click on the switch") << QList<int>{0} << "tblMessages";
    QTest::newRow("Ctrl+2") << QList<int>{Qt::Key_2} << "tblMessages";
    QTest::newRow("Ctrl+3") << QList<int>{Qt::Key_3} << "lstConversations";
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
    const QStringList lists{"lst2", "tblMessages", "lstConversations"};
    for (const QString& list : lists) {
        QCOMPARE(Control<QWidget>(*form_, qPrintable(list))->isVisible(), list == shown);
    }
    QCOMPARE(Switch()->currentIndex(), lists.indexOf(shown));
    // The message text gives way to the thread in the conversations.
    QCOMPARE(Thread()->isVisible(), shown == "lstConversations");
    QCOMPARE(Control<QWidget>(*form_, "mmo1")->isVisible(), shown != "lstConversations");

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
    QCOMPARE((QStringList{Switch()->tabText(0), Switch()->tabText(1), Switch()->tabText(2)}),
             (QStringList{"Файлы", "Сообщения", "Беседы"}));
    QStringList headers;
    for (int column = 0; column < Table()->model()->columnCount(); ++column)
        headers << Table()->model()->headerData(column, Qt::Horizontal).toString();
    QCOMPARE(headers, (QStringList{"Дата", "Контакт", "Папка", "Тип", "Текст"}));
    QCOMPARE(Control<QMenu>(*form_, "mnuView")->title(), QStringLiteral("Вид"));
}

void ViewsTest::tableShowsEachMessageAndAHeaderClickSorts() {
    WriteConversations();
    ChooseWritten();
    ClickItem(Path("a.sms"));
    PressControl(Qt::Key_2);
    QTRY_COMPARE(Table()->model()->rowCount(), 3);
    // Unsorted, the rows are in the list's order, which is the order found.
    QCOMPARE(Sorted(ModelColumn(*Table()->model(), 4)), Sorted({"как дела?", "хорошо", "Ёлка"}));

    ClickHeader(0);
    QCOMPARE(ModelColumn(*Table()->model(), 0),
             (QStringList{"09:00:00 01.1.2008", "10:00:00 01.1.2008", "00:00:00 02.1.2008"}));
    QCOMPARE(ModelColumn(*Table()->model(), 1),
             (QStringList{"+79167778899", "89167778899", "+79160000000"}));
    QCOMPARE(ModelColumn(*Table()->model(), 2), (QStringList{"Входящие", "Исходящие", "Входящие"}));
    QCOMPARE(ModelColumn(*Table()->model(), 3), (QStringList{"sms", "sms", "sms"}));

    QHeaderView* header = Table()->horizontalHeader();
    ClickHeader(4);
    QCOMPARE(ModelColumn(*Table()->model(), 4), (QStringList{"Ёлка", "как дела?", "хорошо"}));
    QVERIFY(header->isSortIndicatorShown());
    QCOMPARE(header->sortIndicatorSection(), 4);
    ClickHeader(4);
    QCOMPARE(ModelColumn(*Table()->model(), 4), (QStringList{"хорошо", "как дела?", "Ёлка"}));
    QCOMPARE(header->sortIndicatorOrder(), Qt::DescendingOrder);
}

void ViewsTest::tableRowClickedSelectsItsFile() {
    WriteConversations();
    ChooseWritten();
    ClickItem(Path("a.sms"));
    PressControl(Qt::Key_2);
    QTRY_COMPARE(Table()->model()->rowCount(), 3);
    ClickHeader(0);
    ClickRow(Table(), 2);
    QCOMPARE(SelectedPaths(*form_), QStringList{Path("c.sms")});
    QCOMPARE(ShownFields(*form_).last(), QStringLiteral("Ёлка"));
    QVERIFY(form_->Session().SaveAsTextOffered());
    // The file stays selected in the table as it is sorted the other way.
    ClickHeader(0);
    QCOMPARE(Table()->selectionModel()->selectedRows().size(), 1);
    QCOMPARE(Table()->selectionModel()->selectedRows().first().row(), 0);
}

void ViewsTest::threadOfAConversationAndAMessageChosenInIt() {
    WriteConversations();
    ChooseWritten();
    ClickItem(Path("a.sms"));
    PressControl(Qt::Key_3);
    QTRY_COMPARE(Conversations()->model()->rowCount(), 2);
    QCOMPARE(ModelColumn(*Conversations()->model()),
             (QStringList{"+79160000000 (1) \u00b7 00:00:00 02.1.2008",
                          "89167778899 (2) \u00b7 10:00:00 01.1.2008"}));
    ClickRow(Conversations(), 1);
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
    Type(Control<QLineEdit>(*form_, "edtSearch"), QStringLiteral("елк"));
    QTRY_VERIFY(!QApplication::overrideCursor());
    QTRY_COMPARE(Conversations()->model()->rowCount(), 1);
    ClickRow(Conversations(), 0);
    QCOMPARE(Thread()->model()->rowCount(), 2);
    const QString rich =
        Thread()->model()->index(1, 0).data(varnok::ThreadModel::kRichTextRole).toString();
    QVERIFY2(rich.contains(QStringLiteral("<span style=\"background-color:#ffe066\">Ёлк</span>а")),
             qPrintable(rich));
}

QTEST_MAIN(ViewsTest)
#include "views_test.moc"
