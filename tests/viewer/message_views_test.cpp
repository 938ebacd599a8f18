// The list's views of the messages (viewer/message_views.h) through the session, in the stand-in
// window: the switch and its keys, the table and its sorts, the conversations, their threads, the
// search field in them, and the selection they share with the list of files.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "format/backup_reader.h"
#include "platform/native_path.h"
#include "search/find_backup_files.h"
#include "support/backup_builder.h"
#include "support/environment.h"
#include "support/platform.h"
#include "support/sorted_finder.h"
#include "support/temp_dir.h"
#include "tests/viewer/fake_window.h"
#include "viewer/message_views.h"
#include "viewer/viewer_session.h"

namespace {

namespace fs = std::filesystem;
using namespace varnok;
using namespace varnok::testing;

// The expected dates below read these milliseconds as UTC: kFirstDay + 2 * kHour is shown as
// 02:00:00 01.1.2008.
constexpr std::uint64_t kFirstDay = 1199145600000;  // 2008-01-01 00:00:00
constexpr std::uint64_t kHour = 3'600'000;
constexpr std::uint64_t kDay = 24 * kHour;

const std::u16string kInbox = u"Входящие";
const std::u16string kSent = u"Исходящие";

/// A message of a test's folder: its file's name and what it holds.
struct Message {
    // Only points at the name, so a name built at run time must outlive the message.
    const char* name;
    std::u16string text;
    std::u16string party;  // the sender of a received message, the recipient of a sent one
    std::u16string folder = kInbox;
    std::uint64_t timeMs = kFirstDay;
    bool read = true;
    // The tables below expect 1 to be shown as sms and 3 as mms.
    std::uint8_t kind = 1;
};

// The folder alone decides the direction: any folder other than kInbox makes a sent message, with
// the party as its recipient. The name plays no part here, as it is the caller who writes the
// file.
Bytes BackupOf(const Message& message) {
    BackupSpec spec = ExchangedWith(message.party, message.folder != kInbox);
    spec.text = Ucs2(message.text);
    spec.folder = Ucs2(message.folder);
    spec.timeStampMs = message.timeMs;
    spec.readFlag = message.read ? 1 : 0;
    spec.kind = message.kind;
    return spec.Build();
}

class MessageViewsTest : public ::testing::Test {
  protected:
    MessageViewsTest() { Attach(); }
    ~MessageViewsTest() override {
        // Choosing a folder enters it; the next test starts where this one did.
        std::error_code ignored;
        // This body runs before the members are destroyed, so the working directory has left the
        // temporary folder by the time dir_ goes. The overload with an error code reports a failed
        // change without throwing, which a destructor must not do.
        fs::current_path(startFolder_, ignored);
    }

    // Needed again for every session put in the place of session_: the window still points to the
    // old one, and the finder and the number of threads are set on the session itself. The sorted
    // finder gives the rows an order the tests can count on.
    void Attach() {
        window_.session = session_.get();
        session_->SetFinder(SortedFinder);
        session_->SetScanThreads(1);
    }
    std::string Path(const std::string& relative) const {
        return SystemSpelling(Utf8FromPath(dir_.Path() / relative));
    }
    /// Writes `messages` and chooses their folder, and waits until it is searched and read.
    void ChooseFolderOf(const std::vector<Message>& messages) {
        for (const Message& message : messages)
            dir_.Write(message.name, BackupOf(message));
        // The files are written first, because choosing the folder is what starts the search for
        // them.
        window_.UserChooses(Path(""));
        ASSERT_TRUE(window_.RunUntilIdle());
    }
    // A failed ASSERT_TRUE returns from this function alone, so the test records the failure and
    // carries on with its own checks.
    void Wait() { ASSERT_TRUE(window_.RunUntilIdle()); }
    // Looked up through session_ at each call, as some tests replace the session and a kept
    // reference would then point to a destroyed one.
    MessageViews& Views() { return session_->Views(); }

    /// The cells of `column`, row by row.
    std::vector<std::string> Column(MessageColumn column) {
        std::vector<std::string> cells;
        for (std::size_t row = 0; row < Views().MessageRowCount(); ++row)
            cells.push_back(Views().MessageCell(row, column));
        return cells;
    }
    std::vector<ConversationRow> Conversations() {
        std::vector<ConversationRow> rows;
        for (std::size_t index = 0; index < Views().ConversationCount(); ++index)
            rows.push_back(Views().ConversationAt(index));
        return rows;
    }

    // The order of these members matters. The start folder is noted before any test can change it,
    // stateFile_ is a path within dir_, and session_ is built from window_ and stateFile_, so it
    // comes last and is destroyed first.
    const fs::path startFolder_ = fs::current_path();
    TempDir dir_;
    FakeWindow window_;
    std::string stateFile_ = Utf8FromPath(dir_.Path() / "state");
    std::unique_ptr<ViewerSession> session_ =
        std::make_unique<ViewerSession>(window_, stateFile_, InterfaceLanguage::English);
};

// ---- The switch, its keys and what is remembered.

struct ViewCase {
    // Becomes part of the test's name, so it must be unique in its table and hold only letters,
    // digits or underscores.
    const char* name;
    /// Ctrl and a digit, pressed in turn; 0 calls SetView(Messages) as the window's switch does.
    std::vector<int> steps;
    ListView shown;
};

class ViewSwitchTest : public MessageViewsTest, public ::testing::WithParamInterface<ViewCase> {};

TEST_P(ViewSwitchTest, KeysAndTheSwitchShowTheViewAndTheNextStartRemembersIt) {
    const ViewCase& test = GetParam();
    ChooseFolderOf({{"a.sms", u"Привет", u"+79161234567"}});
    EXPECT_EQ(session_->View(), ListView::Files);
    window_.focused = Control::FoundList;
    for (const int step : test.steps) {
        if (step == 0) {
            session_->SetView(ListView::Messages);
        } else {
            // Any step other than 0, 1 and 2 is taken as Digit3.
            const Key digit = step == 1 ? Key::Digit1 : step == 2 ? Key::Digit2 : Key::Digit3;
            window_.UserPressesKey(digit, {.control = true});
        }
        Wait();
    }
    EXPECT_EQ(session_->View(), test.shown);
    // The window may never have been told of a view when the files were shown from the start, so
    // no value counts as Files.
    EXPECT_EQ(window_.shownView.value_or(ListView::Files), test.shown);
    // The views show what the folder holds.
    if (test.shown != ListView::Files) {
        EXPECT_EQ(Views().MessageRowCount(), 1u);
    }

    // Has to come before the next session is made: that one is built while the old one still
    // lives, and the assignment destroys the old one only afterwards.
    session_->KeepState(true, std::nullopt);
    window_.shownView.reset();
    session_ = std::make_unique<ViewerSession>(window_, stateFile_, InterfaceLanguage::English);
    // Until this call the window still points to the session that was just destroyed.
    Attach();
    EXPECT_EQ(session_->View(), test.shown);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ViewSwitchTest,
    ::testing::Values(ViewCase{"FilesAtTheFirstStart", {}, ListView::Files},
                      ViewCase{"ControlTwoShowsMessages", {2}, ListView::Messages},
                      ViewCase{"ControlThreeShowsConversations", {3}, ListView::Conversations},
                      ViewCase{"ControlOneGoesBackToFiles", {3, 1}, ListView::Files},
                      ViewCase{"TheSwitchShowsMessages", {0}, ListView::Messages},
                      ViewCase{"TheLastChoiceCounts", {2, 3, 2}, ListView::Messages}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ViewKeys, ControlAndADigitSwitchInEveryControlAndOtherwiseAreTheControls) {
    for (const Control control : kTabOrder) {
        EXPECT_EQ(ActionOfKey(Key::Digit1, {.control = true}, control), KeyAction::ShowFilesView);
        EXPECT_EQ(ActionOfKey(Key::Digit2, {.control = true}, control),
                  KeyAction::ShowMessagesView);
        EXPECT_EQ(ActionOfKey(Key::Digit3, {.control = true}, control),
                  KeyAction::ShowConversationsView);
        // Without Ctrl the digit is no command, which leaves it to the control that has the focus;
        // with Shift added to Ctrl it is no command either.
        EXPECT_EQ(ActionOfKey(Key::Digit2, {}, control), KeyAction::None);
        EXPECT_EQ(ActionOfKey(Key::Digit2, {.shift = true, .control = true}, control),
                  KeyAction::None);
    }
    EXPECT_EQ(ViewOfKeyAction(KeyAction::ShowConversationsView), ListView::Conversations);
    EXPECT_EQ(ViewOfKeyAction(KeyAction::FocusList), std::nullopt);
}

// ---- The table and its sorts.

/// Dated in the order of the names' last letters c, a, b; contacts, folders, kinds and texts each
/// sorted another way.
const std::vector<Message> kTableMessages{
    {"1a.sms", u"банан\nи ещё", u"+79160000002", kSent, kFirstDay + 2 * kHour, true, 1},
    {"2b.sms", u"Арбуз", u"+79160000003", kInbox, kFirstDay + 3 * kHour, true, 3},
    {"3c.sms", u"вишня", u"+79160000001", kInbox, kFirstDay + 1 * kHour, true, 1},
};

struct SortCase {
    const char* name;
    // Made one after another on the same table, so a repeated column reverses the sort the click
    // before it left.
    std::vector<MessageColumn> clicks;
    std::vector<std::string> texts;  // of the rows, in their order
};

class MessageSortTest : public MessageViewsTest, public ::testing::WithParamInterface<SortCase> {};

TEST_P(MessageSortTest, AHeaderClickSortsByItsColumnAndASecondReverses) {
    const SortCase& test = GetParam();
    ChooseFolderOf(kTableMessages);
    session_->SetView(ListView::Messages);
    Wait();
    for (const MessageColumn column : test.clicks) {
        const int resets = window_.messageRowsResets;
        Views().SortMessagesBy(column);
        // Checked without waiting: this few rows are sorted within the call itself, and each click
        // resets the table exactly once.
        EXPECT_EQ(window_.messageRowsResets, resets + 1);
    }
    EXPECT_EQ(Column(MessageColumn::Text), test.texts);
    if (!test.clicks.empty()) {
        EXPECT_EQ(Views().SortOfMessages().column, test.clicks.back());
    }
}

// The text cells show only the first line, so 1a.sms appears as банан. Reversing turns the
// direction but not the order of equal rows. By folder, Арбуз and вишня share Входящие and stand
// in the list's order; reversed, банан comes first and the two still follow as Арбуз, вишня, where
// a plain mirror image would swap them.
INSTANTIATE_TEST_SUITE_P(
    Table, MessageSortTest,
    ::testing::Values(
        SortCase{"UnsortedInTheListsOrder", {}, {"банан", "Арбуз", "вишня"}},
        SortCase{"ByDate", {MessageColumn::Date}, {"вишня", "банан", "Арбуз"}},
        SortCase{"ByDateReversed",
                 {MessageColumn::Date, MessageColumn::Date},
                 {"Арбуз", "банан", "вишня"}},
        SortCase{"ByContact", {MessageColumn::Contact}, {"вишня", "банан", "Арбуз"}},
        SortCase{"ByContactReversed",
                 {MessageColumn::Contact, MessageColumn::Contact},
                 {"Арбуз", "банан", "вишня"}},
        SortCase{"ByFolderStable", {MessageColumn::Folder}, {"Арбуз", "вишня", "банан"}},
        SortCase{"ByFolderReversedStable",
                 {MessageColumn::Folder, MessageColumn::Folder},
                 {"банан", "Арбуз", "вишня"}},
        SortCase{"ByKindStable", {MessageColumn::Kind}, {"Арбуз", "банан", "вишня"}},
        SortCase{"ByTextWithoutRegardToCase", {MessageColumn::Text}, {"Арбуз", "банан", "вишня"}},
        SortCase{"ByTextReversed",
                 {MessageColumn::Text, MessageColumn::Text},
                 {"вишня", "банан", "Арбуз"}},
        SortCase{"AnotherColumnSortsForward",
                 {MessageColumn::Text, MessageColumn::Text, MessageColumn::Date},
                 {"вишня", "банан", "Арбуз"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MessageViewsTest, ManyRowsAreSortedOnAThreadOfTheirOwnAndTheNewestSortWins) {
    ChooseFolderOf(kTableMessages);
    session_->SetView(ListView::Messages);
    Wait();
    // With a limit of zero even these three rows go to the sorting thread.
    Views().SetMostRowsSortedAtOnce(0);
    const std::vector<std::string> unsorted{"банан", "Арбуз", "вишня"};

    // The table shows its rows as they were until the sort is done; a second click on the
    // column being sorted by sorts the other way.
    int resets = window_.messageRowsResets;
    Views().SortMessagesBy(MessageColumn::Text);
    Views().SortMessagesBy(MessageColumn::Text);
    EXPECT_EQ(Column(MessageColumn::Text), unsorted);
    // The sort told of is the one the rows are shown in, not the one asked for, so it stays at its
    // default until the thread is done.
    EXPECT_EQ(Views().SortOfMessages(), MessageSort{});
    EXPECT_TRUE(window_.busy);
    Wait();
    EXPECT_EQ(Column(MessageColumn::Text), (std::vector<std::string>{"вишня", "банан", "Арбуз"}));
    EXPECT_EQ(Views().SortOfMessages(), (MessageSort{MessageColumn::Text, true}));
    // Two clicks make one reset: the result of the first sort is never shown.
    EXPECT_EQ(window_.messageRowsResets, resets + 1);

    // A newer click wins over the sort before it.
    resets = window_.messageRowsResets;
    Views().SortMessagesBy(MessageColumn::Contact);
    Views().SortMessagesBy(MessageColumn::Date);
    Wait();
    // Contact and date both put these rows in this order, and so did the reversed text before
    // them, so it is the sort and the count of resets below that tell which click won.
    EXPECT_EQ(Column(MessageColumn::Text), (std::vector<std::string>{"вишня", "банан", "Арбуз"}));
    EXPECT_EQ(Views().SortOfMessages(), (MessageSort{MessageColumn::Date, false}));
    EXPECT_EQ(window_.messageRowsResets, resets + 1);

    // Rows changed while a sort runs are sorted as it asked.
    Views().SortMessagesBy(MessageColumn::Folder);
    // Matches Арбуз and банан but not вишня, and comes before the sort by folder has been waited
    // for. In the list's order банан would stand first; Арбуз leads because Входящие sorts before
    // Исходящие.
    session_->SetSearchText("а");
    Wait();
    EXPECT_EQ(Column(MessageColumn::Text), (std::vector<std::string>{"Арбуз", "банан"}));
    EXPECT_EQ(Views().SortOfMessages(), (MessageSort{MessageColumn::Folder, false}));
}

TEST_F(MessageViewsTest, TheTableShowsEachColumnAndTheOtherPartyOfSentAndReceived) {
    ChooseFolderOf(kTableMessages);
    // Knows one number only. For the others it returns nothing, and the cell falls back to the
    // number itself.
    Views().SetContactNames([](std::string_view contact) -> std::optional<std::string> {
        if (contact == "+79160000003")
            return "Оля";
        return std::nullopt;
    });
    session_->SetView(ListView::Messages);
    Wait();
    EXPECT_EQ(Column(MessageColumn::Date),
              (std::vector<std::string>{"02:00:00 01.1.2008", "03:00:00 01.1.2008",
                                        "01:00:00 01.1.2008"}));
    // The first row is a sent message and shows its recipient; the other two were received and
    // show their senders.
    EXPECT_EQ(Column(MessageColumn::Contact),
              (std::vector<std::string>{"+79160000002", "Оля", "+79160000001"}));
    EXPECT_EQ(Column(MessageColumn::Folder),
              (std::vector<std::string>{"Исходящие", "Входящие", "Входящие"}));
    EXPECT_EQ(Column(MessageColumn::Kind), (std::vector<std::string>{"sms", "mms", "sms"}));
    EXPECT_EQ(Column(MessageColumn::Text), (std::vector<std::string>{"банан", "Арбуз", "вишня"}));
}

TEST_F(MessageViewsTest, AFileWithoutAMessageGoesLastInEverySort) {
    // A file of 100 bytes or less is passed over: it holds no message.
    dir_.Write("0.sms", Bytes(50, 0));
    ChooseFolderOf(kTableMessages);
    session_->SetView(ListView::Messages);
    Wait();
    // The empty file still has its row, and its name puts it first as long as the table is
    // unsorted.
    ASSERT_EQ(Views().MessageRowCount(), 4u);
    EXPECT_EQ(Views().MessageCell(0, MessageColumn::Text), "");
    for (const MessageColumn column : kMessageColumns) {
        // The second click on a column reverses it. The empty row must stay at the bottom both
        // times, so it cannot simply take part in the reversal; row 2 having a date shows that it
        // is the only empty one.
        for (int direction = 0; direction < 2; ++direction) {
            Views().SortMessagesBy(column);
            EXPECT_EQ(Views().MessageCell(3, MessageColumn::Date), "");
            EXPECT_NE(Views().MessageCell(2, MessageColumn::Date), "");
        }
    }
}

TEST_F(MessageViewsTest, ChoosingATableRowSelectsItsFileInEveryViewAndTheSortKeepsIt) {
    ChooseFolderOf(kTableMessages);
    session_->SetView(ListView::Messages);
    Wait();
    Views().SortMessagesBy(MessageColumn::Date);
    // By date the oldest row comes first, and that is 3c.sms, dated 01:00.
    Views().SelectMessageRow(0);
    EXPECT_EQ(session_->SelectedPath(), Path("3c.sms"));
    EXPECT_TRUE(session_->SaveAsTextOffered());
    EXPECT_EQ(session_->FileToReveal(), Path("3c.sms"));
    EXPECT_EQ(Views().SelectedMessageRow(), 0u);
    Views().SortMessagesBy(MessageColumn::Date);
    // The selection follows the file and not the row number: reversed, the oldest message moves
    // from row 0 to row 2.
    EXPECT_EQ(Views().SelectedMessageRow(), 2u);
}

TEST_F(MessageViewsTest, TheSearchFieldAndTheOrderMakeTheTablesRows) {
    ChooseFolderOf(kTableMessages);
    session_->SetView(ListView::Messages);
    session_->SetOrder(ListOrder::ByDate);
    Wait();
    // The list's order by date puts the newest first, 03:00, 02:00, 01:00, the opposite of a first
    // click on the Date column.
    EXPECT_EQ(Column(MessageColumn::Text), (std::vector<std::string>{"Арбуз", "банан", "вишня"}));
    session_->SetSearchText("ВИШ");
    Wait();
    EXPECT_EQ(Column(MessageColumn::Text), (std::vector<std::string>{"вишня"}));
}

TEST_F(MessageViewsTest, FilesAloneReadsNothingMore) {
    int reads = 0;
    // Set before the folder is chosen, so that no read can go uncounted.
    session_->SetScanReadObserver([&](const std::string&) { ++reads; });
    ChooseFolderOf(kTableMessages);
    EXPECT_EQ(reads, 0);
    EXPECT_EQ(Views().MessageRowCount(), 0u);
    // The views read through the search field's cache: what one read, the other takes.
    session_->SetSearchText("а");
    Wait();
    EXPECT_EQ(reads, 3);
    session_->SetView(ListView::Conversations);
    Wait();
    EXPECT_EQ(reads, 3);
    // The search is still on and leaves out вишня, so only the two other contacts have a
    // conversation.
    EXPECT_EQ(Views().ConversationCount(), 2u);
}

TEST_F(MessageViewsTest, EveryFileIsReadOnceWhateverTheOrderAndTheView) {
    std::map<std::string, int> reads;
    session_->SetScanReadObserver([&](const std::string& path) { ++reads[path]; });
    // The view and the order are set before there is a folder, so the table, the order by date and
    // later the search all want the same three messages, and each file may still be read only
    // once.
    session_->SetView(ListView::Messages);
    session_->SetOrder(ListOrder::ByDate);
    ChooseFolderOf(kTableMessages);
    session_->SetSearchText("а");
    Wait();
    EXPECT_EQ(Column(MessageColumn::Text), (std::vector<std::string>{"Арбуз", "банан"}));
    EXPECT_EQ(reads, (std::map<std::string, int>{
                         {Path("1a.sms"), 1}, {Path("2b.sms"), 1}, {Path("3c.sms"), 1}}));
}

// ---- The conversations.

struct GroupingCase {
    const char* name;
    std::vector<std::u16string> parties;  // one message from each, a day apart, oldest first
    // Each row gives the name shown, the number of messages and the date of the newest one.
    std::vector<ConversationRow> conversations;
};

class ConversationGroupingTest : public MessageViewsTest,
                                 public ::testing::WithParamInterface<GroupingCase> {};

TEST_P(ConversationGroupingTest, OnePerPersonHoweverTheNumberWasWrittenNewestFirst) {
    const GroupingCase& test = GetParam();
    std::vector<Message> messages;
    std::vector<std::string> names;
    // The messages hold pointers into these strings. Without the reserve a growing vector would
    // move the strings, and the pointers taken earlier would dangle.
    names.reserve(test.parties.size());
    for (std::size_t at = 0; at < test.parties.size(); ++at) {
        names.push_back(std::to_string(at) + ".sms");
        messages.push_back(
            {names.back().c_str(), u"текст", test.parties[at], kInbox, kFirstDay + at * kDay});
    }
    // Made at once, and on a thread of their own as for many rows.
    for (const std::size_t atOnce : {MessageViews::kMostRowsSortedAtOnce, std::size_t{0}}) {
        SCOPED_TRACE(atOnce);
        Views().SetMostRowsSortedAtOnce(atOnce);
        // The second round writes the same files and chooses the same folder again, to have the
        // conversations made anew under the other limit.
        ChooseFolderOf(messages);
        session_->SetView(ListView::Conversations);
        Wait();
        EXPECT_EQ(Conversations(), test.conversations);
    }
}

// A conversation goes by the spelling of its newest message. Of the three ways to write one number
// the last, from 3 January, is shown; Tele2 and TELE2 become TELE2 with two messages, dated 2
// January, below Beeline from the day after.
INSTANTIATE_TEST_SUITE_P(
    Table, ConversationGroupingTest,
    ::testing::Values(GroupingCase{"OneNumberWrittenThreeWays",
                                   {u"+79167778899", u"89167778899", u"+7 916 777-88-99"},
                                   {{"+7 916 777-88-99", 3, "00:00:00 03.1.2008"}}},
                      GroupingCase{"TwoPeopleTheNewestFirst",
                                   {u"+79167778899", u"+79160000000", u"89167778899"},
                                   {{"89167778899", 2, "00:00:00 03.1.2008"},
                                    {"+79160000000", 1, "00:00:00 02.1.2008"}}},
                      GroupingCase{"NamesWithoutRegardToCase",
                                   {u"Tele2", u"TELE2", u"Beeline"},
                                   {{"Beeline", 1, "00:00:00 03.1.2008"},
                                    {"TELE2", 2, "00:00:00 02.1.2008"}}}),
    [](const auto& info) { return std::string(info.param.name); });

// One person is one conversation on every system: numbers written without a country code are
// read as numbers of the country the backup's numbers carry most often, not the locale's.
TEST_F(MessageViewsTest, TheConversationsAreTheSameInEveryLocale) {
    for (const char* locale : {"C", "en_US.UTF-8", "en_GB.UTF-8", "de_DE.UTF-8", "ru_RU.UTF-8"}) {
        SCOPED_TRACE(locale);
        // Set before the session is made, so the whole life of the session falls under this
        // locale. The variable belongs to one round of the loop.
        const ScopedEnvironmentVariable localeVariable("LC_ALL", locale);
        session_.reset();
        // Made without a state file, so no round starts from what the one before it left.
        session_ =
            std::make_unique<ViewerSession>(window_, std::nullopt, InterfaceLanguage::English);
        Attach();
        // Two of the three numbers carry +7, so 89031234567 is read as a Russian number and joins
        // +79031234567, even under a locale of another country.
        ChooseFolderOf({{"1.sms", u"один", u"+79031234567", kInbox, kFirstDay},
                        {"2.sms", u"два", u"89031234567", kInbox, kFirstDay + kDay},
                        {"3.sms", u"три", u"+79160000000", kInbox, kFirstDay + 2 * kDay}});
        session_->SetView(ListView::Conversations);
        Wait();
        EXPECT_EQ(Conversations(),
                  (std::vector<ConversationRow>{{"+79160000000", 1, "00:00:00 03.1.2008"},
                                                {"89031234567", 2, "00:00:00 02.1.2008"}}));
    }
}

/// What a thread item is, in short: "day 1.1.2008", or "< 09:00 text" (received) and
/// "> 09:00 text" (sent), with " [note]" where the folder and kind are noted and " unread".
std::vector<std::string> Described(const std::vector<ThreadItem>& thread) {
    std::vector<std::string> described;
    for (const ThreadItem& item : thread) {
        // A heading has only its date, so none of a message's fields are read for it.
        if (item.kind == ThreadItem::Kind::Day) {
            described.push_back("day " + item.when);
            continue;
        }
        described.push_back(std::string(item.sent ? "> " : "< ") + item.when + " " + item.text +
                            (item.note.empty() ? "" : " [" + item.note + "]") +
                            (item.state.read ? "" : " unread"));
    }
    return described;
}

struct ThreadCase {
    const char* name;
    std::vector<Message> messages;
    std::vector<std::string> thread;
};

class ThreadTest : public MessageViewsTest, public ::testing::WithParamInterface<ThreadCase> {};

TEST_P(ThreadTest, DayHeadingsSidesTimesReadMarksAndChanges) {
    const ThreadCase& test = GetParam();
    ChooseFolderOf(test.messages);
    session_->SetView(ListView::Conversations);
    Wait();
    ASSERT_EQ(Views().ConversationCount(), 1u);
    const int resets = window_.threadResets;
    Views().ChooseConversation(0);
    // Choosing a conversation fills its thread within the call: the reset is counted and the
    // thread read with no wait between.
    EXPECT_EQ(window_.threadResets, resets + 1);
    EXPECT_EQ(Views().ChosenConversation(), 0u);
    EXPECT_EQ(Described(Views().Thread()), test.thread);
}

// In the first case the later message has the earlier file name, so the thread must go by time and
// not by the list's order. In the second a note returns only when the folder or the kind changes:
// три turns to mms and gets one, четыре is mms too and gets none, though it opens a new day. 3
// January has no message and so no heading, and a \r\n in the text comes out as \n.
INSTANTIATE_TEST_SUITE_P(
    Table, ThreadTest,
    ::testing::Values(
        ThreadCase{"OneDayBothSidesInTimeOrder",
                   {{"1.sms", u"как дела?", u"+79167778899", kInbox, kFirstDay + 9 * kHour},
                    {"0.sms", u"хорошо", u"89167778899", kSent, kFirstDay + 10 * kHour}},
                   {"day 1.1.2008", "< 09:00 как дела? [Входящие · sms]",
                    "> 10:00 хорошо [Исходящие · sms]"}},
        ThreadCase{
            "AHeadingForEachDayAndNotesOnlyWhereTheyChange",
            {{"0.sms", u"один", u"+79167778899", kInbox, kFirstDay + 9 * kHour},
             {"1.sms", u"два", u"+79167778899", kInbox, kFirstDay + 23 * kHour, false},
             {"2.sms", u"три", u"+79167778899", kInbox, kFirstDay + kDay, true, 3},
             {"3.sms", u"четыре\r\nстроки", u"+79167778899", kInbox,
              kFirstDay + 3 * kDay + 5 * kHour, true, 3}},
            {"day 1.1.2008", "< 09:00 один [Входящие · sms]", "< 23:00 два unread", "day 2.1.2008",
             "< 00:00 три [Входящие · mms]", "day 4.1.2008", "< 05:00 четыре\nстроки"}}),
    [](const auto& info) { return std::string(info.param.name); });

struct HighlightCase {
    const char* name;
    const char* search;
    // How many conversations the search leaves, out of three contacts.
    std::size_t conversations;
    /// The texts of the first conversation's thread, with each match in [brackets].
    std::vector<std::string> marked;
};

class ThreadSearchTest : public MessageViewsTest,
                         public ::testing::WithParamInterface<HighlightCase> {};

TEST_P(ThreadSearchTest, TheSearchFieldNarrowsTheConversationsAndMarksItsMatches) {
    const HighlightCase& test = GetParam();
    ChooseFolderOf({
        {"0.sms", u"Ёлка и ёлки", u"+79161111111", kInbox, kFirstDay},
        {"1.sms", u"ничего", u"+79161111111", kSent, kFirstDay + kHour},
        {"2.sms", u"ЁЛКА", u"+79162222222", kInbox, kFirstDay + 2 * kHour},
        {"3.sms", u"\u212A elka", u"+79163333333", kInbox, kFirstDay + 3 * kHour},
    });
    session_->SetView(ListView::Conversations);
    session_->SetSearchText(test.search);
    Wait();
    ASSERT_EQ(Views().ConversationCount(), test.conversations);
    // The newest conversation comes first, so the last row is the one that has been quiet the
    // longest. With nothing typed that is +79161111111, whose newest message is from 01:00.
    Views().ChooseConversation(Views().ConversationCount() - 1);
    std::vector<std::string> marked;
    for (const ThreadItem& item : Views().Thread()) {
        if (item.kind == ThreadItem::Kind::Day)
            continue;
        std::string text = item.text;
        // Goes from the last match to the first, and puts in the closing bracket before the
        // opening one, so that no insertion shifts an offset still to be used. The offsets count
        // bytes of the UTF-8 text, and the end lies just past the match.
        for (auto match = item.matches.rbegin(); match != item.matches.rend(); ++match) {
            text.insert(match->end, "]");
            text.insert(match->begin, "[");
        }
        marked.push_back(text);
    }
    EXPECT_EQ(marked, test.marked);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ThreadSearchTest,
    ::testing::Values(
        HighlightCase{
            "NothingTypedNarrowsNothingAndMarksNothing", "", 3, {"Ёлка и ёлки", "ничего"}},
        HighlightCase{"EveryMatchWithoutRegardToCaseAndYo", "елк", 2, {"[Ёлк]а и [ёлк]и"}},
        HighlightCase{
            "ACharacterThatFoldsShorterKeepsTheRangesInTheText", "k el", 1, {"[\u212A el]ka"}},
        HighlightCase{"AContactFoundMarksNoText", "+79161111111", 1, {"Ёлка и ёлки", "ничего"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MessageViewsTest, ChoosingAThreadMessageSelectsItsFileForSaveAndReveal) {
    // One number written in two ways, so both messages fall into a single conversation.
    ChooseFolderOf({{"0.sms", u"первое", u"+79161111111", kInbox, kFirstDay},
                    {"1.sms", u"второе", u"89161111111", kSent, kFirstDay + kHour}});
    session_->SetView(ListView::Conversations);
    Wait();
    Views().ChooseConversation(0);
    const std::vector<ThreadItem>& thread = Views().Thread();
    // A heading for the one day and then two messages, which makes index 2 the sent one, 1.sms.
    ASSERT_EQ(thread.size(), 3u);
    Views().ChooseThreadMessage(2);
    EXPECT_EQ(session_->SelectedPath(), Path("1.sms"));
    ASSERT_TRUE(window_.fields);
    EXPECT_EQ(window_.fields->text, "второе");
    EXPECT_EQ(Views().ChosenThreadItem(), 2u);
    EXPECT_EQ(session_->FileToReveal(), Path("1.sms"));
    ASSERT_TRUE(session_->SaveAsTextOffered());
    session_->SaveAsText();
    // The text file is saved beside the message, under the same name with another extension.
    EXPECT_TRUE(fs::exists(dir_.Path() / "1.txt"));
    // A day heading is no message: the selection stays.
    Views().ChooseThreadMessage(0);
    EXPECT_EQ(session_->SelectedPath(), Path("1.sms"));
}

TEST_F(MessageViewsTest, AnotherFolderEmptiesTheViewsAndFillsThemWithItsOwn) {
    ChooseFolderOf(kTableMessages);
    session_->SetView(ListView::Conversations);
    Wait();
    Views().ChooseConversation(0);
    ASSERT_FALSE(Views().Thread().empty());
    // Made only after the first folder has been read, so its message cannot be among those shown
    // before.
    const fs::path other = dir_.Path() / "other";
    fs::create_directory(other);
    dir_.Write("other/x.sms", BackupOf({"x.sms", u"другое", u"+79165555555"}));
    // Chosen directly, because ChooseFolderOf writes to and chooses the temporary folder itself.
    window_.UserChooses(SystemSpelling(Utf8FromPath(other)));
    Wait();
    EXPECT_EQ(Conversations(),
              (std::vector<ConversationRow>{{"+79165555555", 1, "00:00:00 01.1.2008"}}));
    // The conversation chosen before belonged to the old folder, so neither its thread nor the
    // choice may carry over, even though the new folder also has a conversation at index 0.
    EXPECT_TRUE(Views().Thread().empty());
    EXPECT_EQ(Views().ChosenConversation(), std::nullopt);
}

}  // namespace
