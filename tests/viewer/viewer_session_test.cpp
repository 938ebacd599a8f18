// The viewer's session against a window that stands in for the real one: what it lists, selects,
// shows, refills and writes. The search's worker threads run; what they hand the window's thread
// runs when the test says so, and the delayed looks at the chosen folder when the test fires them.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "format/backup_reader.h"
#include "format/conversions.h"
#include "format/text_export.h"
#include "platform/native_path.h"
#include "search/find_backup_files.h"
#include "support/backup_builder.h"
#include "support/character_table.h"
#include "support/files.h"
#include "support/platform.h"
#include "support/sorted_finder.h"
#include "support/temp_dir.h"
#include "tests/viewer/fake_window.h"
#include "viewer/viewer_session.h"

namespace {

namespace fs = std::filesystem;
using varnok::MessageFields;
using varnok::ViewerSession;
using namespace varnok::testing;

// A read Russian SMS, not locked.
Bytes RussianSms() {
    // The defaults of BackupSpec make this message, and kRussianSmsFields below spells out what
    // the window shows for it. A changed default has to be followed there.
    return BackupSpec{}.Build();
}

// The folder, kind, numbers and time carry a leading space, while the state line and the text do
// not. Tests compare the whole struct, so these spaces count.
const MessageFields kRussianSmsFields{" Входящие",
                                      " sms",
                                      " +79001234567",
                                      " +79007654321",
                                      " 00:00:00 01.1.2008",
                                      "Прочитано, не заблокировано",
                                      "Привет!",
                                      varnok::MessageState{true, false}};

// An SMS whose text breaks its lines each way a phone does.
Bytes LinesSms() {
    BackupSpec spec;
    // CR LF, a lone CR and a lone LF stand one after the other, so the message has three breaks
    // and four lines. Counting the CR and LF of the first pair apart would give a fifth, empty
    // line.
    spec.text = Ucs2(u"a\r\nb\rc\nd");
    return spec.Build();
}

// An SMS with `text` from `sender`, stored at `timeMs`.
Bytes Sms(const std::u16string& text, const std::u16string& sender = u"sms:+79001234567",
          std::uint64_t timeMs = 1199145600000) {
    // The default time is midnight UTC on 1 January 2008. Tests that need a later message pass
    // 1230768000000, which is 1 January 2009.
    BackupSpec spec;
    spec.text = Ucs2(text);
    spec.sender = Ucs2(sender);
    spec.timeStampMs = timeMs;
    return spec.Build();
}

// `text` in UTF-8.
std::string Utf8Of(std::u16string_view text) {
    const Bytes units = Ucs2(text);
    // One UTF-16 unit takes at most three bytes in UTF-8, and a surrogate pair takes four for its
    // two units, so this room is enough for any text.
    std::string bytes(3 * text.size(), '\0');
    // The writer returns the end of what it wrote. Its distance from the start is the true length,
    // and the unused zero bytes after it are cut off.
    bytes.resize(static_cast<std::size_t>(
        varnok::WriteUnicodeUnitsAsUtf8(bytes.data(), units.data(), text.size()) - bytes.data()));
    return bytes;
}
/// The files of a folder the orders list each their own way: "0100.sms", found first, is older
/// than the rest and, as its number is the greatest, last by name as well as by date; 10.sms to
/// 39.sms are dated by their number, newest first by date.
struct DatedFiles {
    static constexpr std::int64_t kDay = 86400000;
    static constexpr std::int64_t kFirstDay = 1199145600000;

    // The number may be negative: Dated(-1) is 31 December 2007, older than the file numbered 0.
    // The sum stays positive for such small numbers, so the cast to unsigned keeps its value.
    static Bytes Dated(int number) {
        return Sms(u"Привет!", u"sms:+79001234567",
                   static_cast<std::uint64_t>(kFirstDay + number * kDay));
    }
    // The order is that of the plain characters, in which "0100.sms" comes before "10.sms". It is
    // the order a search through SortedFinder lists them in, not the one by number.
    static std::vector<std::string> NamesAsFound() {
        std::vector<std::string> names = {"0100.sms"};
        for (int number = 10; number < 40; ++number)
            names.push_back(std::to_string(number) + ".sms");
        return names;
    }
};

// The fixture joins a real session to a FakeWindow over a temporary folder. Tests act through the
// window's User methods or the session, run the queued tasks, then look at what the window
// recorded. The members are destroyed in reverse order, so the session goes before the window it
// refers to and before the folder it reads.
class ViewerSessionTest : public ::testing::Test {
  protected:
    ViewerSessionTest() {
        // The session gets its window when it is built, but the window can learn of its session
        // only now. The User methods of the window need this pointer.
        window_.session = &session_;
        // A folder's own listing order differs between systems, so a sorted search is what lets
        // the tests compare whole lists and name rows by number.
        session_.SetFinder(SortedFinder);
    }
    ~ViewerSessionTest() override {
        // Choosing a folder enters it; the next test starts where this one did.
        std::error_code ignored;
        // This runs before the members are destroyed, so the temporary folder is no longer the
        // current one when it is removed. The overload with an error code keeps a failure from
        // throwing out of a destructor.
        fs::current_path(startFolder_, ignored);
    }

    // The paths as the system spells them, as the session's searches and folders do.
    std::string Root() const { return SystemSpelling(varnok::Utf8FromPath(dir_.Path())); }
    // The path need not exist, so tests also use it to name files and folders that are missing on
    // purpose.
    std::string Path(const std::string& relative) const {
        return SystemSpelling(varnok::Utf8FromPath(dir_.Path() / relative));
    }
    // The path returned has the spelling the session lists, so it can be compared with
    // window_.list without further work.
    std::string Write(const std::string& relative, const Bytes& bytes) const {
        return SystemSpelling(dir_.Write(relative, bytes));
    }
    /// Chooses `folder` as the user would and runs its search to its end.
    void ChooseAndWait(const std::string& folder) {
        // Choosing only starts the search. Its results wait in the window's queue until they are
        // run, so the list is complete after RunUntilIdle and not before. The fatal assertion
        // needs a function that returns void, and so do those in the helpers below.
        window_.UserChooses(folder);
        ASSERT_TRUE(window_.RunUntilIdle());
    }
    // A path that is not listed gives -1, which the tests also use to check that a file has left
    // the list.
    int RowOf(const std::string& path) const {
        const auto at = std::find(window_.list.begin(), window_.list.end(), path);
        return at == window_.list.end() ? -1 : static_cast<int>(at - window_.list.begin());
    }
    /// Types `text` in the search field and waits until every file is read.
    void SearchAndWait(const std::string& text) {
        // The text stays set in the session, also when another folder is chosen afterwards, so a
        // test that goes on to other cases clears it with an empty search.
        session_.SetSearchText(text);
        ASSERT_TRUE(window_.RunUntilIdle());
    }
    /// Notices a change of the chosen folder, lets the gathering delay pass and waits for the
    /// look, and for what it starts to end.
    void FolderChanged() {
        // The count is taken before the notice, so the wait is for the look this notice brings and
        // not for one already recorded.
        const std::size_t looks = window_.looks.size();
        session_.ChosenFolderChanged();
        window_.FireDelayed();
        WaitForLooks(looks + 1);
    }
    /// Waits for `count` looks at the chosen folder in all, which lists it on a thread of its
    /// own, and for what the last starts to end.
    void WaitForLooks(std::size_t count) {
        // Both conditions are needed. A look that finds other names starts a refill, and the list
        // is settled only when that has ended too. In looks, true stands for a look that led to a
        // refill and false for one that changed nothing.
        ASSERT_TRUE(
            window_.tasks.RunUntil([&] { return window_.looks.size() >= count && !window_.busy; }));
    }
    /// Writes `bytes` to a new file, gives it the time of change of `relative`, and renames it
    /// over `relative`: another file of the same time, and of the same size when `bytes` is as
    /// long as what it replaces.
    void Replace(const std::string& relative, const Bytes& bytes) const {
        const std::string replacement = Write(relative + ".new", bytes);
        // The time is set before the rename, which carries it along. After it the name, the time
        // and, for equal lengths, the size are those of the old file, so a check of these three
        // alone would miss the change.
        fs::last_write_time(replacement, fs::last_write_time(Path(relative)));
        fs::rename(replacement, Path(relative));
    }

    /// Writes DatedFiles into `folder`; returns them as found.
    std::vector<std::string> WriteDatedFiles(const std::string& folder) const {
        std::vector<std::string> found;
        for (const std::string& name : DatedFiles::NamesAsFound()) {
            // "0100.sms" is given day 0 by hand, as its name would read as 100 and make it the
            // newest. For the others std::stoi stops at the dot: "15.sms" gives 15.
            const int number = name == "0100.sms" ? 0 : std::stoi(name);
            found.push_back(Write(folder + "/" + name, DatedFiles::Dated(number)));
        }
        return found;
    }

    // This is the first member, so it is read before the session exists and can enter another
    // folder.
    const fs::path startFolder_ = fs::current_path();
    TempDir dir_;
    FakeWindow window_;
    // With no state file this session starts with nothing remembered. The language matters to the
    // search, which also matches dates as an English reader writes them.
    ViewerSession session_{window_, std::nullopt, varnok::InterfaceLanguage::English};
};

TEST_F(ViewerSessionTest, ChosenFolderIsEnteredWatchedAndSearched) {
    const std::string first = Write("a/1.sms", RussianSms());
    const std::string deeper = Write("a/deeper/2.sms", RussianSms());
    // The bytes are those of a valid message, so it is the name alone that keeps this file out of
    // the list.
    Write("a/3.txt", RussianSms());
    ChooseAndWait(Path("a"));
    EXPECT_EQ(window_.list, (std::vector{first, deeper}));
    EXPECT_EQ(window_.watched, Path("a"));
    EXPECT_EQ(fs::current_path(), dir_.Path() / "a");
    // Choosing a folder lists its files but selects none, and no fields are shown until the user
    // picks a row.
    EXPECT_FALSE(window_.selectedRow);
    EXPECT_FALSE(window_.fields);

    window_.UserSelects(RowOf(deeper));
    EXPECT_EQ(window_.fields, kRussianSmsFields);
    EXPECT_TRUE(window_.errors.empty());
}

TEST_F(ViewerSessionTest, LineBreaksOfTheTextShowAsNewlines) {
    const std::string lines = Write("1.sms", LinesSms());
    ChooseAndWait(Root());
    window_.UserSelects(RowOf(lines));
    ASSERT_TRUE(window_.fields);
    // The pair CR LF becomes one newline and not two, and the lone CR and the lone LF become one
    // each.
    EXPECT_EQ(window_.fields->text, "a\nb\nc\nd");
}

TEST_F(ViewerSessionTest, FoldersThatAreNotSearched) {
    const std::string listed = Write("1.sms", RussianSms());
    ChooseAndWait(Root());
    // A choice without a folder and a choice of an empty name are treated alike: neither is
    // searched, and neither is an error.
    std::vector<std::optional<std::string>> notSearched = {std::nullopt, ""};
#ifndef _WIN32
    notSearched.push_back("/");  // stands in for a drive root
#endif
    for (const std::optional<std::string>& folder : notSearched) {
        SCOPED_TRACE(folder.value_or("none"));
        window_.UserChooses(folder);
        EXPECT_FALSE(window_.busy);
        // The one reset is that of the first choice. The list and the current folder stay as they
        // were, while the watch on the earlier folder ends.
        EXPECT_EQ(window_.listResets, 1);
        EXPECT_EQ(window_.list, std::vector{listed});
        EXPECT_EQ(window_.watched, std::nullopt);
        EXPECT_EQ(fs::current_path(), dir_.Path());
    }
}

TEST_F(ViewerSessionTest, FolderThatCannotBeEnteredIsReportedAndTheListStays) {
    const std::string listed = Write("listed/1.sms", RussianSms());
    ChooseAndWait(Path("listed"));
    window_.UserChooses(Path("gone"));
    ASSERT_EQ(window_.errors.size(), 1u);
    // The message names the action, the path and the system's reason. The reason differs between
    // platforms and so comes from a constant.
    EXPECT_EQ(window_.errors[0], "cannot enter \"" + Path("gone") + "\": " + kNoSuchFile);
    EXPECT_EQ(window_.list, std::vector{listed});
    // The old list stays on show, but its folder is no longer watched. The choice that failed also
    // leaves the current folder where it was.
    EXPECT_EQ(window_.watched, std::nullopt);
    EXPECT_FALSE(window_.busy);
    EXPECT_EQ(fs::current_path(), dir_.Path() / "listed");
}

TEST_F(ViewerSessionTest, RefillKeepsTheSelectedFileAndTheTopRow) {
    for (int i = 10; i < 30; ++i)
        Write(std::to_string(i) + ".sms", RussianSms());
    ChooseAndWait(Root());
    // Setting the row stands in for the user's scrolling. The selected row 8 lies below it, so the
    // selection and the scroll position are checked apart from each other.
    window_.topRow = 5;  // scrolled down
    const std::string top = window_.list[5];
    const std::string chosen = window_.list[8];
    window_.UserSelects(8);
    const int fieldsShown = window_.fieldsShown;

    // Sorts first, so that every row moves down by one.
    Write("00.sms", RussianSms());
    FolderChanged();
    EXPECT_EQ(window_.looks, std::vector{true});
    EXPECT_EQ(window_.listResets, 2);
    ASSERT_EQ(window_.list.size(), 21u);
    EXPECT_EQ(window_.SelectedPaths(), std::vector{chosen});
    // The top row is found again by its path. The new file pushes it from 5 to 6, and a refill
    // that kept the number instead would show the list shifted by one file.
    EXPECT_EQ(window_.topRow, RowOf(top));
    EXPECT_EQ(RowOf(top), 6);
    // The file shown, unchanged, is not read again.
    EXPECT_EQ(window_.fieldsShown, fieldsShown);
    EXPECT_EQ(window_.fields, kRussianSmsFields);
}

TEST_F(ViewerSessionTest, ChangesThatLeaveTheNamesAsTheyWereDoNotRefill) {
    const struct {
        const char* name;
        // Each change gets the session as well, because the last one alters how it lists and not
        // the files themselves.
        void (*change)(const fs::path& folder, ViewerSession& session);
    } cases[] = {
        {"time of change",
         [](const fs::path& folder, ViewerSession&) {
             fs::last_write_time(folder / "1.sms",
                                 fs::last_write_time(folder / "1.sms") - std::chrono::hours(24));
         }},
        {"permissions",
         [](const fs::path& folder, ViewerSession&) {
             fs::permissions(folder / "2.sms", fs::perms::owner_read);
         }},
        {"the folder can no longer be listed",
         [](const fs::path&, ViewerSession& session) {
             // As a folder closed to the user by another program, which permissions do not make
             // for root.
             session.SetLister([](const std::string&) {
                 // The result has no names but a reason, which means that the listing failed and
                 // not that the folder is empty. The rows must stay. This lister remains in the
                 // session, so the case has to be the last one.
                 return varnok::FolderNames{std::nullopt, false, "Permission denied"};
             });
         }},
    };
    for (const auto& change : cases) {
        SCOPED_TRACE(change.name);
        // The name of the case is also the name of its folder, so no case sees the files or
        // permissions another one left.
        Write(std::string(change.name) + "/1.sms", RussianSms());
        const std::string second = Write(std::string(change.name) + "/2.sms", RussianSms());
        ChooseAndWait(Path(change.name));
        window_.UserSelects(RowOf(second));
        const int resets = window_.listResets;
        const std::vector<std::string> listed = window_.list;
        // Looks recorded in the rounds before are dropped, so the comparison below sees the one
        // look of this round.
        window_.looks.clear();

        change.change(dir_.Path() / change.name, session_);
        FolderChanged();
        EXPECT_EQ(window_.looks, std::vector{false});
        EXPECT_EQ(window_.listResets, resets);
        EXPECT_EQ(window_.list, listed);
        EXPECT_EQ(window_.SelectedPaths(), std::vector{second});
        EXPECT_FALSE(window_.busy);
    }
}

TEST_F(ViewerSessionTest, ABurstOfChangeNoticesGivesOneLook) {
    Write("0.sms", RussianSms());
    ChooseAndWait(Root());
    for (int i = 1; i <= 5; ++i) {
        Write(std::to_string(i) + ".sms", RussianSms());
        session_.ChosenFolderChanged();
    }
    // This keeps the loop below from passing over an empty list without a check.
    ASSERT_FALSE(window_.delayed.empty());
    // A look after each notice, the first's the longest wait.
    for (std::size_t task = 0; task < window_.delayed.size(); ++task) {
        // The expected delays are 200, 1000, 200, 200 and so on. The task at index 1 carries the
        // longest wait, which later notices do not put off.
        EXPECT_EQ(window_.delayed[task].delay,
                  task == 1 ? std::chrono::milliseconds(1000) : std::chrono::milliseconds(200));
    }
    // A notice alone lists nothing; the folder is looked at once a delay has run out.
    EXPECT_TRUE(window_.looks.empty());
    window_.FireDelayed();
    WaitForLooks(1);
    // The delayed tasks of the five notices are fired together, yet one look is recorded. It finds
    // the five new files at once, so the list is reset once for the choice of the folder and once
    // here.
    EXPECT_EQ(window_.looks, std::vector{true});
    EXPECT_EQ(window_.listResets, 2);
    EXPECT_EQ(window_.list.size(), 6u);
}

TEST_F(ViewerSessionTest, NoticesThatKeepComingStillRefillWithinTheLongestWait) {
    Write("0.sms", RussianSms());
    ChooseAndWait(Root());
    // A steady copy: a file every 150 ms, each one noticed.
    std::vector<std::string> written;
    // From a clock at 0, the loop writes seven files and stops at 1050 ms, just past the longest
    // wait of 1000 ms.
    for (int i = 1; window_.now < std::chrono::milliseconds(1000); ++i) {
        written.push_back(Write(std::to_string(i) + ".sms", RussianSms()));
        session_.ChosenFolderChanged();
        // The step of 150 ms is shorter than the 200 ms of quiet a look waits for, so the next
        // notice comes before that delay has run out. Only the longest wait can bring a look while
        // the copying goes on.
        window_.Advance(std::chrono::milliseconds(150));
    }
    // The look the first notice planned has come due: its listing runs.
    ASSERT_TRUE(window_.tasks.RunUntil([&] { return !window_.looks.empty() && !window_.busy; },
                                       std::chrono::seconds(10)));
    EXPECT_EQ(window_.looks, std::vector{true});
    // The listing runs after the last file is written, so the refill holds the first file and
    // those the loop added.
    EXPECT_EQ(window_.list.size(), 1 + written.size());
}

TEST_F(ViewerSessionTest, ALookAtAFolderThatDoesNotAnswerHoldsNothingUp) {
    const std::string first = Write("1.sms", RussianSms());
    ChooseAndWait(Root());
    // Stands in for a listing that does not return, such as one on a hung network folder.
    std::promise<void> release;
    // A shared future can be copied into the lister, which the session calls on another thread.
    // The flag is held by a shared pointer for the same reason: the lister keeps it alive for as
    // long as it needs it.
    std::shared_future<void> released = release.get_future().share();
    auto listed = std::make_shared<std::atomic<bool>>(false);
    session_.SetLister([released, listed](const std::string& folder) {
        // The wait has a limit, so a test that fails before the release does not hang for good.
        released.wait_for(std::chrono::seconds(10));
        *listed = true;
        return varnok::ListFolder(folder);
    });
    const std::string added = Write("2.sms", RussianSms());
    session_.ChosenFolderChanged();
    window_.FireDelayed();
    // If the listing ran on the window's own thread, FireDelayed would not return until the lister
    // had given up waiting, and the flag would be set by now.
    EXPECT_FALSE(*listed);
    // The window goes on answering its user meanwhile.
    window_.UserSelects(RowOf(first));
    EXPECT_EQ(window_.fields, kRussianSmsFields);
    // The file could be selected and shown while the look was still under way, and no result of
    // the look has reached the window yet.
    EXPECT_TRUE(window_.looks.empty());

    release.set_value();
    WaitForLooks(1);
    EXPECT_EQ(window_.looks, std::vector{true});
    EXPECT_EQ(window_.list, (std::vector{first, added}));
    // The refill that follows the late look keeps the selection made while it was waiting.
    EXPECT_EQ(window_.SelectedPaths(), std::vector{first});
}

TEST_F(ViewerSessionTest, AChosenFolderRemovedIsReportedAndItsListEmptied) {
    const std::string file = Write("chosen/1.sms", RussianSms());
    ChooseAndWait(Path("chosen"));
    window_.UserSelects(RowOf(file));
    // A search is active when the folder goes, so the match count has to be brought up to date
    // together with the list. Without a search there would be no count to check.
    session_.SetSearchText("привет");
    ASSERT_TRUE(window_.RunUntilIdle());
    ASSERT_EQ(window_.list, std::vector{file});
    // The session entered it, and Windows keeps a process's current folder from being removed.
    fs::current_path(dir_.Path());
    fs::remove_all(Path("chosen"));
    FolderChanged();
    ASSERT_EQ(window_.failures.size(), 1u);
    EXPECT_EQ(window_.failures[0].action, "cannot read");
    EXPECT_EQ(window_.failures[0].path, Path("chosen"));
    // Both reasons are accepted, since the wording depends on which step of the listing fails and
    // on the platform.
    EXPECT_TRUE(window_.failures[0].reason == kNoSuchFile ||
                window_.failures[0].reason == kNoSuchFolder)
        << window_.failures[0].reason;
    EXPECT_EQ(window_.list, std::vector<std::string>{});
    ASSERT_TRUE(window_.fields);
    EXPECT_EQ(window_.fields->text, "");
    EXPECT_EQ(window_.fields->state, std::nullopt);
    // The count says none of no files and is complete. It is not left out, because the search text
    // is still set.
    EXPECT_EQ(window_.matchCount, (varnok::MatchCount{0, 0, true}));
    EXPECT_EQ(window_.watched, std::nullopt);
    EXPECT_FALSE(session_.SaveAsTextOffered());
    EXPECT_FALSE(window_.busy);
}

TEST_F(ViewerSessionTest, ALookPlannedBeforeAnotherFolderIsChosenIsNotTaken) {
    Write("a/1.sms", RussianSms());
    const std::string other = Write("b/2.sms", RussianSms());
    ChooseAndWait(Path("a"));
    // The new file makes sure that a look at "a" would have something to report, so its absence
    // below is not for want of a change.
    Write("a/new.sms", RussianSms());
    session_.ChosenFolderChanged();
    ChooseAndWait(Path("b"));
    window_.FireDelayed();
    // The delayed task still fires, but it queues nothing, because the folder it was planned for
    // is no longer the chosen one. Folder "b" is not looked at in its place.
    EXPECT_EQ(window_.tasks.RunPending(), 0);
    EXPECT_TRUE(window_.looks.empty());
    EXPECT_EQ(window_.list, std::vector{other});
}

TEST_F(ViewerSessionTest, AnotherFolderChosenDuringASearch) {
    // The second search begins at two different moments: when the results of the first are already
    // queued, and when its finder is still blocked and has found nothing.
    for (const bool stillWalking : {false, true}) {
        SCOPED_TRACE(stillWalking ? "the first search still walks"
                                  : "the first search's finds wait to be listed");
        const std::string only = Write("small/only.sms", RussianSms());
        const std::string big = Path("big");
        fs::create_directories(big);
        // A promise can be fulfilled once, so each round makes its own and sets a new finder that
        // waits for it.
        std::promise<void> release;
        std::shared_future<void> released = release.get_future().share();
        // The finder runs on a worker thread, so it holds copies of what it needs and no
        // references to variables of this loop.
        session_.SetFinder([=](const std::string& folder, std::vector<std::string>& found,
                               varnok::SearchProgress* progress) {
            if (folder == big) {
                if (stillWalking)
                    released.wait();
                // No file of this name is on the disk. It could reach the list only from this
                // finder, which makes a stale result easy to tell.
                found.push_back(big + "/ghost.sms");
                return;
            }
            SortedFinder(folder, found, progress);
        });
        if (!stillWalking)
            release.set_value();

        window_.UserChooses(big);
        // Its names, listed before it is searched.
        ASSERT_TRUE(window_.tasks.WaitForQueued(1));
        // The folder's names arrive first as a task of their own. With that task run, the ones
        // waited for next are those of the search.
        ASSERT_TRUE(window_.tasks.RunNext());
        // The big folder's batch and its end, handed to the window's thread and not yet run.
        if (!stillWalking) {
            ASSERT_TRUE(window_.tasks.WaitForQueued(2));
        }
        // Choosing the small folder has to work while the finder of the big one may still be
        // blocked, so a session that waited for the earlier search to end would stop here.
        ChooseAndWait(Path("small"));
        EXPECT_EQ(window_.list, std::vector{only});
        EXPECT_EQ(window_.folderInView, Path("small"));

        if (stillWalking) {
            release.set_value();
            // The finder that was held up ends only now and still hands over its batch and its
            // end. Both have to be run to show that they change nothing.
            ASSERT_TRUE(window_.tasks.WaitForQueued(2));
        }
        window_.tasks.RunPending();
        EXPECT_EQ(window_.list, std::vector{only});
        EXPECT_FALSE(window_.busy);
    }
}

TEST_F(ViewerSessionTest, OpeningAFileSelectsItOnceListed) {
    for (const bool folderChosenBefore : {false, true}) {
        SCOPED_TRACE(folderChosenBefore ? "in the folder already chosen" : "in another folder");
        Write("a/1.sms", RussianSms());
        const std::string opened = Write("a/deeper/2.sms", LinesSms());
        Write("other/3.sms", RussianSms());
        // In the second round the folder chosen is the one the opened file lies in, not its
        // parent, so the file is listed before it is opened.
        ChooseAndWait(folderChosenBefore ? Path("a/deeper") : Path("other"));
        const int resets = window_.listResets;

        ASSERT_TRUE(session_.Open(opened));
        ASSERT_TRUE(window_.RunUntilIdle());
        EXPECT_EQ(window_.folderInView, Path("a/deeper"));
        // When the folder is already listed, the file is selected in the list as it stands. In the
        // other round one reset comes from the change of folder.
        EXPECT_EQ(window_.listResets, resets + (folderChosenBefore ? 0 : 1));
        EXPECT_EQ(window_.SelectedPaths(), std::vector{opened});
        ASSERT_TRUE(window_.fields);
        // The opened file holds another message than its neighbours, so the text proves that it is
        // the right one that is shown.
        EXPECT_EQ(window_.fields->text, "a\nb\nc\nd");
        EXPECT_TRUE(window_.errors.empty());
    }
}

TEST_F(ViewerSessionTest, OpenedPathsNameTheirFolders) {
    Write("a/b/c/1.sms", RussianSms());
    const struct {
        std::string path;
        std::string folder;
    } cases[] = {
        {Path("a/b/c"), Path("a/b/c")},
        {Path("a/b/c/1.sms"), Path("a/b/c")},
        {Path("a") + "/", Path("a")},         // a trailing separator
        {Path("a/b/../b/c"), Path("a/b/c")},  // a step back
        {"c", Path("a/b/c")},                 // relative to the current folder, a/b
#ifdef _WIN32
        {"\\\\?\\" + Path("a/b/c/1.sms"), Path("a/b/c")},  // the long form
#endif
    };
    for (const auto& opened : cases) {
        SCOPED_TRACE(opened.path);
        // Opening a folder also enters it. Each round begins with "a/b" so that the relative path
        // "c" has a known start, whatever folder the round before ended in.
        ASSERT_TRUE(session_.Open(Path("a/b")));
        // The second path is opened while the search for the first may still be running, and the
        // last one opened is the one that has to stay.
        ASSERT_TRUE(session_.Open(opened.path));
        ASSERT_TRUE(window_.RunUntilIdle());
        EXPECT_EQ(window_.folderInView, opened.folder);
        EXPECT_EQ(fs::current_path(), varnok::PathFromUtf8(opened.folder));
    }
    EXPECT_TRUE(window_.errors.empty());
}

TEST_F(ViewerSessionTest, PathThatCannotBeOpenedIsReported) {
    ChooseAndWait(Root());
    const struct {
        // The two paths fail at different steps: the first lacks its last part, the second the
        // folder that part should be in. Some systems give these different reasons.
        const char* missing;
        const std::string& reason;
    } cases[] = {{"missing", kNoSuchFile}, {"gone/1.sms", kNoSuchFolder}};
    for (const auto& [missing, reason] : cases) {
        SCOPED_TRACE(missing);
        window_.errors.clear();
        EXPECT_FALSE(session_.Open(Path(missing)));
        ASSERT_EQ(window_.errors.size(), 1u);
        EXPECT_EQ(window_.errors[0], "cannot open \"" + Path(missing) + "\": " + reason);
        // The folder in view is still the one chosen before, since a path that cannot be opened is
        // turned down before anything changes.
        EXPECT_EQ(window_.folderInView, Root());
    }
}

TEST_F(ViewerSessionTest, AFailedReadEmptiesTheFieldsAndIsReported) {
    const struct {
        const char* name;
        bool reported;
    } cases[] = {{"100 bytes, passed over", false},
                 {"time stamp out of range", true},
                 {"dangling link", true}};
    const std::string good = Write("1.sms", RussianSms());
    // The name ends in .sms, so the file is listed, but a file this small is not shown as a
    // message and is not an error either.
    Write("small.sms", Bytes(100, 0x41));
    BackupSpec outOfRange;
    // This is one more than the greatest signed 64-bit number, so the time cannot be held as one
    // and the reader refuses the file.
    outOfRange.timeStampMs = 0x8000000000000000u;
    Write("time.sms", outOfRange.Build());
#ifndef _WIN32
    // Windows lets only privileged users make symbolic links (and wine none).
    fs::create_symlink(dir_.Path() / "gone.bin", dir_.Path() / "link.sms");
#endif
    ChooseAndWait(Root());
    // The paths stand in the same order as the cases above, and one index is used for both, so a
    // new case needs an entry in each.
    const std::string bad[] = {Path("small.sms"), Path("time.sms"), Path("link.sms")};

    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
#ifdef _WIN32
        if (bad[i] == Path("link.sms"))
            continue;
#endif
        // The good file is shown first, so the fields are known to be filled and the check below
        // sees them emptied, not merely empty from the start.
        window_.UserSelects(RowOf(good));
        ASSERT_EQ(window_.fields, kRussianSmsFields);
        window_.errors.clear();
        window_.UserSelects(RowOf(bad[i]));
        EXPECT_EQ(window_.fields, MessageFields{});
        EXPECT_FALSE(session_.SaveAsTextOffered());
        if (!cases[i].reported) {
            EXPECT_TRUE(window_.errors.empty());
            // The file that is passed over has been checked in full here: empty fields, no export
            // on offer, and no message.
            continue;
        }
        ASSERT_EQ(window_.errors.size(), 1u);
        // The reader's own failure names the file too.
        if (bad[i] == Path("time.sms")) {
            EXPECT_EQ(window_.failures.back(),
                      (varnok::Failure{"cannot show", bad[i],
                                       "time stamp out of range: 8000000000000000"}));
        }
        if (bad[i] == Path("link.sms")) {
            // The exact wording of this failure is left open. It has to name the link and the
            // reason, as for a missing file, although the link itself is in the folder.
            EXPECT_NE(window_.errors[0].find(bad[i]), std::string::npos) << window_.errors[0];
            EXPECT_NE(window_.errors[0].find(kNoSuchFile), std::string::npos) << window_.errors[0];
        }
    }
}

TEST_F(ViewerSessionTest, TheShownFileSelectedAgainIsReadAgainOnlyWhenItChanged) {
    for (const bool changed : {false, true}) {
        SCOPED_TRACE(changed ? "changed: read again" : "unchanged: not read again");
        const std::string file = Write(changed ? "changed/1.sms" : "same/1.sms", RussianSms());
        ChooseAndWait(varnok::Utf8FromPath(fs::path(file).parent_path()));
        const fs::file_time_type changedAt = fs::last_write_time(file) - std::chrono::hours(24);
        // The time is set before the file is selected, so it is the one the session remembers for
        // the message shown.
        fs::last_write_time(file, changedAt);
        window_.UserSelects(0);
        ASSERT_EQ(window_.fields, kRussianSmsFields);
        const int fieldsShown = window_.fieldsShown;

        // Other content of the same size: read again, the fields would show its text.
        BackupSpec other;
        other.text = Ucs2(u"\u041F\u043E\u043A\u0430!");  // "Пока!", as long as "Привет!" less 2
        // "Пока!" is two letters shorter than "Привет!", so the file is padded to the same size.
        // With equal sizes, the time is left as the sign of the change.
        other.minimumSize = RussianSms().size();
        ASSERT_EQ(other.Build().size(), RussianSms().size());
        Write(fs::path(file).lexically_relative(dir_.Path()).string(), other.Build());
        // Writing gives the file a new time, so it is set afterwards: to the old value when the
        // change is to go unseen, or a minute later.
        fs::last_write_time(file, changed ? changedAt + std::chrono::minutes(1) : changedAt);

        window_.UserSelects(0);
        ASSERT_TRUE(window_.fields);
        // In the unchanged round the old text is expected although the file now holds another.
        // That is how the test can tell that the file was not read a second time.
        EXPECT_EQ(window_.fields->text, changed ? "Пока!" : "Привет!");
        EXPECT_EQ(window_.fieldsShown, fieldsShown + (changed ? 1 : 0));
    }
}

TEST_F(ViewerSessionTest, SaveAsTextWritesAndShowsWhatTheFileHoldsNow) {
    const std::string file = Write("1.sms", Sms(u"Чай"));
    ChooseAndWait(Root());
    window_.UserSelects(RowOf(file));
    ASSERT_EQ(window_.fields->text, "Чай");
    // Both texts have three letters, so the file now on disk has the name, size and time of the
    // one shown but other content.
    Replace("1.sms", Sms(u"Сок"));

    session_.SaveAsText();
    varnok::BackupReader reader;
    varnok::MessageView view;
    // A separate reader gives the expected export from what is on the disk now, not from what the
    // session may have kept.
    ASSERT_TRUE(reader.ShowBackupRecord(file, view));
    EXPECT_EQ(ReadFile(Path("1.txt")), varnok::ComposeTextExport(view));
    ASSERT_TRUE(window_.fields);
    // Saving also brings the window up to date, so the text on show and the exported one are of
    // the same file.
    EXPECT_EQ(window_.fields->text, "Сок");
    EXPECT_TRUE(window_.errors.empty());
}

TEST_F(ViewerSessionTest, SaveAsTextIsOfferedForTheShownFileAndWritesItsExport) {
    const std::string shown = Write("1.sms", RussianSms());
    const std::string small = Write("small.sms", Bytes(100, 0x41));
    ChooseAndWait(Root());
    EXPECT_FALSE(session_.SaveAsTextOffered());  // nothing selected

    window_.UserSelects(RowOf(shown));
    EXPECT_TRUE(session_.SaveAsTextOffered());
    session_.SaveAsText();
    varnok::BackupReader reader;
    varnok::MessageView view;
    ASSERT_TRUE(reader.ShowBackupRecord(shown, view));
    const std::string written = ReadFile(Path("1.txt"));
    EXPECT_EQ(written, varnok::ComposeTextExport(view));
    // The file is compared as raw bytes above. These two checks fix its outer form apart from
    // ComposeTextExport: a leading space and a CR LF at the end.
    EXPECT_EQ(written.substr(0, 1), " ");
    EXPECT_EQ(written.substr(written.size() - 2), "\r\n");

    window_.UserSelects(RowOf(small));
    EXPECT_FALSE(session_.SaveAsTextOffered());
    // The call is made although saving is not on offer. It has to do nothing: no file appears and
    // no error is shown.
    session_.SaveAsText();
    EXPECT_FALSE(fs::exists(dir_.Path() / "small.txt"));
    EXPECT_TRUE(window_.errors.empty());
}

TEST_F(ViewerSessionTest, ShowsEveryStoredCharacterAndSavesTheExportAsItWas) {
    const std::vector<StoredCharacters> table = CharacterTable();
    for (std::size_t row = 0; row < table.size(); ++row)
        Write(std::to_string(10 + row) + ".sms", SmsHolding(table[row]).Build());
    ChooseAndWait(Root());
    // The names start at 10, so up to 90 rows have two digits each and sort in the order of the
    // table. That lets a row of the list stand for the same row of the table.
    ASSERT_EQ(window_.list.size(), table.size());
    for (std::size_t row = 0; row < table.size(); ++row) {
        const StoredCharacters& characters = table[row];
        SCOPED_TRACE(characters.name);
        window_.UserSelects(static_cast<int>(row));
        ASSERT_TRUE(window_.fields);
        // The characters are stored as the folder's name too, since each field is converted on its
        // own. The sender does not hold them and has to stay as it is.
        EXPECT_EQ(window_.fields->folder, " " + characters.shown);
        EXPECT_EQ(window_.fields->text, characters.shown);
        EXPECT_EQ(window_.fields->sender, " +79001234567");

        session_.SaveAsText();
        const std::string written = ReadFile(Path(std::to_string(10 + row) + ".txt"));
        // The 3 stands for the leading space and the CR LF that ends the line. What is shown and
        // what is exported are separate columns of the table, as the two may differ for the same
        // stored characters.
        EXPECT_EQ(written.substr(0, characters.exported.size() + 3),
                  " " + characters.exported + "\r\n");
        // The message text comes last, after an empty line, and holds the same exported characters
        // as the folder line at the top.
        EXPECT_TRUE(written.ends_with("\r\n\r\n" + characters.exported + "\r\n")) << written;
    }
    EXPECT_TRUE(window_.errors.empty());
}

TEST_F(ViewerSessionTest, ALongTextShowsOnePartAtATimeAndSavesWhole) {
    // A line of the text ends a part at this many characters.
    constexpr std::size_t kPart = varnok::TextPartSize{}.lineCharacters;
    // Two full parts and 123 characters make three parts, of which the last is short. The counts
    // of what remains are then kPart + 123, 123 and 0.
    const std::u16string text = LongText(2 * kPart + 123);
    const std::string mms = Write("long.sms", MmsWithText(text).Build());
    ChooseAndWait(Root());
    window_.UserSelects(RowOf(mms));
    const auto shownPart = [&](std::size_t part) {
        // The cut is made in UTF-16 units, and the checks below take each unit as one character.
        // For the last part substr stops at the end of the text and gives the 123 left.
        return Utf8Of(text.substr(part * kPart, kPart));
    };
    ASSERT_TRUE(window_.fields);
    EXPECT_EQ(window_.fields->text, shownPart(0));
    EXPECT_EQ(window_.fields->moreCharacters, kPart + 123);

    session_.ShowNextTextPart();
    EXPECT_EQ(window_.fields->text, shownPart(1));
    EXPECT_EQ(window_.fields->moreCharacters, 123u);
    session_.ShowNextTextPart();
    EXPECT_EQ(window_.fields->text, shownPart(2));
    EXPECT_EQ(window_.fields->moreCharacters, 0u);
    // The last part stays.
    session_.ShowNextTextPart();
    // Asking for a further part neither empties the field nor goes back to the first one.
    EXPECT_EQ(window_.fields->text, shownPart(2));

    // The export holds every character, in the one byte each that it writes them in.
    session_.SaveAsText();
    varnok::BackupReader reader;
    varnok::MessageView view;
    ASSERT_TRUE(reader.ShowBackupRecord(mms, view));
    const std::string written = ReadFile(Path("long.txt"));
    EXPECT_EQ(written, varnok::ComposeTextExport(view));
    // One byte for each character would make the two equal, so the greater size comes from the
    // header lines before the text. An export of the part on show would be much shorter.
    EXPECT_GT(written.size(), text.size());
    // Another message starts at its beginning.
    const std::string other = Write("other.sms", MmsWithText(text).Build());
    ChooseAndWait(Root());
    window_.UserSelects(RowOf(other));
    // The session was at the third part of the message before. The place reached belongs to that
    // message and does not carry over to another one.
    EXPECT_EQ(window_.fields->text, shownPart(0));
    EXPECT_TRUE(window_.errors.empty());
}

TEST_F(ViewerSessionTest, ShowInFolderRevealsOnlyAnExistingRegularFile) {
    const std::string file = Write("sub/1.sms", RussianSms());
    ChooseAndWait(Root());
    EXPECT_EQ(session_.FileToReveal(), std::nullopt);  // nothing selected
    window_.UserSelects(RowOf(file));
    EXPECT_EQ(session_.FileToReveal(), file);
    fs::remove(file);
    // The folder was not looked at again and the row is still selected, so the answer comes from
    // the disk at the time of the call and not from the list.
    EXPECT_EQ(session_.FileToReveal(), std::nullopt);
    fs::create_directory(file);
    // Something of the right name exists again, but it is a folder. That the path exists is not
    // enough.
    EXPECT_EQ(session_.FileToReveal(), std::nullopt);
}

TEST_F(ViewerSessionTest, KeptStateOpensTheFolderAtTheNextStart) {
    // Nothing here makes the folder "settings", so keeping the state has to create it.
    const std::string state = Path("settings/state");
    const std::string listed = Write("chosen/1.sms", RussianSms());
    for (const bool removedSince : {false, true}) {
        SCOPED_TRACE(removedSince ? "folder removed since" : "folder still there");
        {
            // The first session and its window are gone before the next session is built, so what
            // the next one knows can have come only from the state file.
            FakeWindow first;
            ViewerSession kept(first, state, varnok::InterfaceLanguage::English);
            first.session = &kept;
            first.UserChooses(Path("chosen"));
            ASSERT_TRUE(first.RunUntilIdle());
            // The first value is the tall tree layout, the second the window's placement, here
            // none. The layout is kept as false, unlike the true that a missing state gives, so
            // the check below shows that it was read back.
            kept.KeepState(false, std::nullopt);
        }
        if (removedSince) {
            // Left, as by the program that ended: Windows keeps a process's current folder from
            // being removed.
            fs::current_path(dir_.Path());
            fs::remove_all(dir_.Path() / "chosen");
        }

        FakeWindow next;
        std::ostringstream errors;
        ViewerSession started(next, state, varnok::InterfaceLanguage::English, errors);
        next.session = &started;
        // The state is read when the session is built, and the folder is remembered even when it
        // no longer exists. Whether it can be opened is found out by OpenAtStart.
        EXPECT_EQ(started.Remembered().folder, Path("chosen"));
        EXPECT_FALSE(started.Remembered().tallTreeLayout);
        started.OpenAtStart(std::nullopt, std::nullopt);
        ASSERT_TRUE(next.RunUntilIdle());
        // With neither a path nor a home folder given, nothing is left to open once the remembered
        // folder is gone. That is not reported, neither in the window nor on the error stream.
        EXPECT_EQ(next.folderInView, removedSince ? std::nullopt : std::optional(Path("chosen")));
        EXPECT_EQ(next.list, removedSince ? std::vector<std::string>{} : std::vector{listed});
        EXPECT_TRUE(next.errors.empty());
        EXPECT_EQ(errors.str(), "");
    }
}

TEST_F(ViewerSessionTest, APathThatCannotBeOpenedAtStartLeavesTheRememberedFolder) {
    const std::string state = Path("state");
    varnok::WriteRememberedState(state, {Path("remembered"), true, {}, {}});
    const std::string listed = Write("remembered/1.sms", RussianSms());
    FakeWindow window;
    ViewerSession started(window, state, varnok::InterfaceLanguage::English);
    window.session = &started;
    // The path asked for comes first. Its failure is reported, and the start then goes on as if no
    // path had been given, which leaves one error and the remembered folder in view.
    started.OpenAtStart(Path("missing"), std::nullopt);
    ASSERT_TRUE(window.RunUntilIdle());
    EXPECT_EQ(window.errors.size(), 1u);
    EXPECT_EQ(window.folderInView, Path("remembered"));
    EXPECT_EQ(window.list, std::vector{listed});
}

TEST_F(ViewerSessionTest, StateThatCannotBeKeptIsReportedToTheErrorStream) {
    // An ordinary file stands where the state's folder would have to be, so the folder can neither
    // be found nor made.
    Write("not a folder", RussianSms());
    FakeWindow window;
    std::ostringstream errors;
    const ViewerSession session(window, Path("not a folder/state"),
                                varnok::InterfaceLanguage::English, errors);
    session.KeepState(true, std::nullopt);
    // Searching backwards from position 0 finds the text only at the very start. The reason that
    // follows it is the system's and is left open.
    EXPECT_EQ(errors.str().rfind("varnok: the chosen folder and layout were not kept: ", 0), 0u)
        << errors.str();
    EXPECT_TRUE(window.errors.empty());
}

TEST_F(ViewerSessionTest, SearchFieldNarrowsTheListInItsOrder) {
    // Several threads read the files; the list still grows in its order.
    session_.SetScanThreads(3);
    std::vector<std::string> all;
    std::vector<std::string> withTea;
    for (int i = 10; i < 40; ++i) {
        // The numbers 12, 15 and so on up to 39 give ten files of the thirty, spread over the
        // list, so threads that finish out of turn would show as a wrong order.
        const bool tea = i % 3 == 0;
        all.push_back(Write(std::to_string(i) + ".sms", Sms(tea ? u"Чай в пять?" : u"Привет!")));
        if (tea)
            withTea.push_back(all.back());
    }
    // This file differs from the others in text, sender and date, so each of the searches below
    // for one of these finds it alone.
    const std::string late = Write("late.sms", Sms(u"Позже", u"sms:+79161112233", 1230768000000));
    all.push_back(late);
    ChooseAndWait(Root());
    ASSERT_EQ(window_.list, all);
    EXPECT_EQ(window_.matchCount, std::nullopt);

    // The forms typed differ from those stored: capitals match small letters, and "8 916 111"
    // finds +79161112233, so the spaces are passed over and the leading 8 is taken for +7.
    const struct {
        const char* typed;
        std::vector<std::string> listed;
    } searches[] = {
        {"ЧАЙ", withTea},        {"8 916 111", {late}},  // the contact
        {"2009-01", {late}},                             // the date
        {"1/1/2009", {late}},  // as an English reader writes it, in the English window
        {"Jan 2009", {late}},    {"LATE", {late}},  // the file's name
        {"nothing like it", {}},
    };
    for (const auto& search : searches) {
        SCOPED_TRACE(search.typed);
        SearchAndWait(search.typed);
        EXPECT_EQ(window_.list, search.listed);
        // The second number is that of the files searched, 31 in each case, also when none of them
        // matches.
        EXPECT_EQ(window_.matchCount, (varnok::MatchCount{search.listed.size(), all.size(), true}));
    }

    // White space alone is no search: the whole list again, as it was.
    SearchAndWait("  ");
    EXPECT_EQ(window_.list, all);
    // With no search there is no count at all, which the window can tell apart from a search that
    // found nothing.
    EXPECT_EQ(window_.matchCount, std::nullopt);
    EXPECT_TRUE(window_.errors.empty());
}

TEST_F(ViewerSessionTest, TypingAgainStopsTheEarlierSearch) {
    for (int i = 0; i < 50; ++i)
        Write(std::to_string(i) + ".sms", Sms(u"Привет!"));
    const std::string other = Write("other.sms", Sms(u"Пока!"));
    ChooseAndWait(Root());

    session_.SetSearchText("привет");
    // What the first search read waits for the window's thread when the second begins.
    ASSERT_TRUE(window_.tasks.WaitForQueued(1));
    const int resets = window_.listResets;
    SearchAndWait("пока");
    // Whatever the first search still had under way is run as well, and the list must stay at the
    // one file that the second one found.
    window_.tasks.RunPending();
    EXPECT_EQ(window_.list, std::vector{other});
    // The second search resets the list once. A late result of the first would raise the count, or
    // add some of its fifty files.
    EXPECT_EQ(window_.listResets, resets + 1);
    EXPECT_EQ(window_.matchCount, (varnok::MatchCount{1, 51, true}));
}

TEST_F(ViewerSessionTest, LaterSearchesMatchFromMemoryWhileTheFilesStayAsTheyWere) {
    // The observer is called on the search's worker threads, so the counter is atomic, and the
    // shared pointer keeps it alive for as long as the session holds the observer.
    auto reads = std::make_shared<std::atomic<int>>(0);
    session_.SetScanReadObserver([reads](const std::string&) { ++*reads; });
    const std::string tea = Write("1.sms", Sms(u"Чай"));
    const std::string juice = Write("2.sms", Sms(u"Сок"));
    ChooseAndWait(Root());
    SearchAndWait("чай");
    EXPECT_EQ(window_.list, std::vector{tea});
    SearchAndWait("сок");
    EXPECT_EQ(window_.list, std::vector{juice});
    // Two files were searched twice and read once each. The second search worked from the text
    // kept by the first.
    EXPECT_EQ(*reads, 2);
}

TEST_F(ViewerSessionTest, AFileWrittenOverIsMatchedByWhatItHoldsNow) {
    for (const bool replaced : {false, true}) {
        SCOPED_TRACE(replaced ? "replaced by a file of the same size and time"
                              : "written over in place, a minute later");
        const std::string relative = std::string(replaced ? "replaced" : "in place") + "/1.sms";
        const std::string file = Write(relative, Sms(u"Чай"));
        ChooseAndWait(Path(replaced ? "replaced" : "in place"));
        SearchAndWait("чай");
        ASSERT_EQ(window_.list, std::vector{file});

        if (replaced) {
            // The new file has the size and the time of the old one, so the text kept in memory
            // may be used again only if the session also looks at which file it is.
            Replace(relative, Sms(u"Сок"));
        } else {
            const fs::file_time_type changed = fs::last_write_time(file);
            Write(relative, Sms(u"Сок"));
            // Writing in place keeps the same file, and the time is the sign here. It is set a
            // full minute ahead so that the test does not depend on how finely the file system
            // stores times.
            fs::last_write_time(file, changed + std::chrono::minutes(1));
        }
        // The equal size is checked first, so neither round can pass just because the length
        // changed.
        ASSERT_EQ(fs::file_size(file), Sms(u"Чай").size());
        SearchAndWait("сок");
        EXPECT_EQ(window_.list, std::vector{file});
        // Both directions are searched: the new text has to be found, and the old one must no
        // longer match.
        SearchAndWait("чай");
        EXPECT_EQ(window_.list, std::vector<std::string>{});
        // The search text outlasts the choice of another folder, so it is cleared before the next
        // round lists its own.
        SearchAndWait("");
    }
}

TEST_F(ViewerSessionTest, ChangeNoticesKeepWhatWasReadAndTheRows) {
    auto reads = std::make_shared<std::atomic<int>>(0);
    session_.SetScanReadObserver([reads](const std::string&) { ++*reads; });
    std::vector<std::string> withTea;
    for (int i = 10; i < 30; ++i) {
        const bool tea = i % 2 == 0;
        const std::string file = Write(std::to_string(i) + ".sms", Sms(tea ? u"Чай" : u"Сок"));
        if (tea)
            withTea.push_back(file);
    }
    ChooseAndWait(Root());
    SearchAndWait("чай");
    ASSERT_EQ(window_.list, withTea);
    window_.UserSelects(3);
    // This counts the resets that left the list with no rows. A refill that emptied the list and
    // filled it again would raise it, even if the rows at the end were right.
    const int resetsToEmpty = window_.resetsToEmpty;
    ASSERT_EQ(*reads, 20);

    // A file's attributes change: nothing is read again.
    fs::permissions(Path("10.sms"), fs::perms::owner_read | fs::perms::owner_write);
    FolderChanged();
    EXPECT_EQ(window_.looks, std::vector{false});
    EXPECT_EQ(window_.list, withTea);
    // The search is not run over the files again. The count is still the 20 of the first search,
    // one for each file.
    EXPECT_EQ(*reads, 20);

    // A file comes: it alone is read, and the rows stay listed meanwhile.
    withTea.push_back(Write("new.sms", Sms(u"Чай")));
    session_.ChosenFolderChanged();
    window_.FireDelayed();
    // The queue is run just until the look is recorded and not until the refill has ended, so the
    // state between the two can be seen.
    ASSERT_TRUE(window_.tasks.RunUntil([&] { return window_.looks.size() == 2; }));
    // The new file has not been listed yet, but the ten earlier rows are still there.
    EXPECT_EQ(window_.list, std::vector(withTea.begin(), withTea.end() - 1));
    ASSERT_TRUE(window_.RunUntilIdle());
    EXPECT_EQ(window_.looks, (std::vector{false, true}));
    EXPECT_EQ(window_.list, withTea);
    // Row 3 was "16.sms", and the new file sorts after it, so the selection keeps both its file
    // and its row.
    EXPECT_EQ(window_.SelectedPaths(), std::vector{withTea[3]});
    EXPECT_EQ(window_.resetsToEmpty, resetsToEmpty);
    // One more reading than before, for the new file. The twenty others were matched from memory.
    EXPECT_EQ(*reads, 21);
}

TEST_F(ViewerSessionTest, SearchTypedWhileTheFolderIsSearchedMatchesWhatItFinds) {
    const std::string tea = Write("a/1.sms", Sms(u"Чай"));
    Write("a/2.sms", Sms(u"Кофе"));
    window_.UserChooses(Path("a"));
    // The text is set before the folder's search has run to its end, so files found from now on
    // have to be matched as they come.
    session_.SetSearchText("чай");
    ASSERT_TRUE(window_.RunUntilIdle());
    EXPECT_EQ(window_.list, std::vector{tea});
    EXPECT_EQ(window_.matchCount, (varnok::MatchCount{1, 2, true}));

    // Another folder is searched for the same text.
    const std::string moreTea = Write("b/3.sms", Sms(u"Ещё чай?"));
    ChooseAndWait(Path("b"));
    // The text was not typed again. It stays in the session, and the new folder's list is narrowed
    // by it from the start.
    EXPECT_EQ(window_.list, std::vector{moreTea});
}

TEST_F(ViewerSessionTest, TheSelectedFileStaysSelectedWhileItIsListed) {
    const std::string chosen = Write("5.sms", Sms(u"Чай"));
    for (int i = 0; i < 5; ++i)
        Write(std::to_string(i) + ".sms", Sms(u"Кофе"));
    Write("6.sms", Sms(u"Чай"));
    ChooseAndWait(Root());
    // The file is at row 5 now and at row 0 once "чай" narrows the list. A selection kept by its
    // number would move to another file or off the list.
    window_.UserSelects(RowOf(chosen));
    const int fieldsShown = window_.fieldsShown;

    SearchAndWait("чай");
    EXPECT_EQ(window_.SelectedPaths(), std::vector{chosen});
    session_.SetOrder(varnok::ListOrder::ByName);
    ASSERT_TRUE(window_.RunUntilIdle());
    EXPECT_EQ(window_.SelectedPaths(), std::vector{chosen});
    SearchAndWait("");
    EXPECT_EQ(window_.SelectedPaths(), std::vector{chosen});
    // The file shown, unchanged, is not read again.
    EXPECT_EQ(window_.fieldsShown, fieldsShown);

    SearchAndWait("кофе");
    // The selected file does not match this text, so the selection is dropped and does not pass to
    // another row.
    EXPECT_EQ(window_.SelectedPaths(), std::vector<std::string>{});
}

TEST_F(ViewerSessionTest, OrdersByNameAndByDate) {
    const std::string newest = Write("b/10.sms", Sms(u"c", u"sms:+7", 1230768000000));
    const std::string oldest = Write("b/9.sms", Sms(u"a", u"sms:+7", 1199145600000));
    const std::string middle = Write("a.sms", Sms(u"b", u"sms:+7", 1214870400000));
    // These 100 bytes are no message and have no date. The file is still listed, last by date.
    const std::string undated = Write("b/small.sms", Bytes(100, 0x41));
    ChooseAndWait(Root());
    const std::vector asFound = window_.list;

    // By date the newest comes first. By name, 9 stands before 10, as the digits are compared as a
    // number, and the files in the subfolder "b" stand before "a.sms" in the folder itself.
    const struct {
        varnok::ListOrder order;
        std::vector<std::string> listed;
    } orders[] = {
        {varnok::ListOrder::ByDate, {newest, middle, oldest, undated}},
        {varnok::ListOrder::ByName, {oldest, newest, undated, middle}},
        {varnok::ListOrder::AsFound, asFound},
    };
    for (const auto& order : orders) {
        session_.SetOrder(order.order);
        ASSERT_TRUE(window_.RunUntilIdle());
        EXPECT_EQ(window_.list, order.listed);
        EXPECT_EQ(session_.Order(), order.order);
    }

    // A sort that another choice stopped is not heard of.
    session_.SetOrder(varnok::ListOrder::ByName);
    // The second choice comes before the sort for the first has been taken over, and it needs the
    // order the files were found in, which the session therefore still has to know.
    session_.SetOrder(varnok::ListOrder::AsFound);
    ASSERT_TRUE(window_.tasks.WaitForQueued(1));
    window_.tasks.RunPending();
    EXPECT_EQ(window_.list, asFound);
    EXPECT_FALSE(window_.busy);

    // A search keeps the order.
    session_.SetOrder(varnok::ListOrder::ByDate);
    SearchAndWait("+7");
    // The search keeps the order by date and leaves out the file that is no message, since it has
    // no number to match.
    EXPECT_EQ(window_.list, (std::vector{newest, middle, oldest}));
}

TEST_F(ViewerSessionTest, ANewOrderAndANewFolderStartAtTheFirstRowARefillKeepsThePlace) {
    using varnok::ListOrder;
    const std::vector<std::string> found = WriteDatedFiles("dated");
    // An empty folder to go to in between, so that choosing "dated" is a change of folder in each
    // round.
    fs::create_directories(Path("other"));
    const struct {
        ListOrder order;
        const char* name;
        std::string first;
    } orders[] = {
        {ListOrder::AsFound, "as found", found.front()},
        {ListOrder::ByName, "by name", Path("dated/10.sms")},
        {ListOrder::ByDate, "by date", Path("dated/39.sms")},
    };
    for (std::size_t i = 0; i < std::size(orders); ++i) {
        SCOPED_TRACE(orders[i].name);
        // The order chosen, as when it is remembered, before the folder is.
        ChooseAndWait(Path("other"));
        session_.SetOrder(orders[i].order);
        ChooseAndWait(Path("dated"));
        // The folder grows by one file in each round, from 31 to 33, so the size is a lower limit.
        // The added files come first in none of the three orders, so the expected first rows hold.
        ASSERT_GE(window_.list.size(), found.size());
        EXPECT_EQ(window_.list.front(), orders[i].first);
        EXPECT_EQ(window_.topRow, 0);

        // A file comes, older than the others and after them by name: the list keeps its place.
        window_.topRow = 12;
        const std::string top = window_.list[12];
        // In each order the new file is placed below row 12: last as found and by date, and
        // between 39 and 100 by name. The row at the top must therefore be the same file as
        // before.
        Write("dated/" + std::to_string(50 + i) + ".sms", DatedFiles::Dated(-1));
        FolderChanged();
        EXPECT_EQ(window_.looks.back(), true);
        EXPECT_EQ(window_.list.at(static_cast<std::size_t>(window_.topRow)), top);

        // Another order, chosen while the list is scrolled down.
        const auto& next = orders[(i + 1) % std::size(orders)];
        // The order after the last one is the first again, so each order is both left and entered
        // once. Unlike a refill, this choice goes back to the top.
        session_.SetOrder(next.order);
        ASSERT_TRUE(window_.RunUntilIdle());
        EXPECT_EQ(window_.list.front(), next.first) << next.name;
        EXPECT_EQ(window_.topRow, 0) << next.name;
    }
}

TEST_F(ViewerSessionTest, AnOpenedFileIsSelectedAndScrolledIntoViewInEveryOrder) {
    using varnok::ListOrder;
    WriteDatedFiles("dated");
    fs::create_directories(Path("other"));
    // Its row depends on the order: 6 as found, 5 by name and 24 by date. Selecting the file too
    // early, by its row before the sort, would pick another one.
    const std::string opened = Path("dated/15.sms");
    const struct {
        ListOrder order;
        const char* name;
        bool atStart;  // opened from the command line, or from the file manager later
    } cases[] = {
        {ListOrder::AsFound, "as found", false},
        {ListOrder::ByName, "by name", false},
        {ListOrder::ByDate, "by date", false},
        {ListOrder::ByName, "by name, at start", true},
        {ListOrder::ByDate, "by date, at start", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ChooseAndWait(Path("other"));
        session_.SetOrder(c.order);
        if (c.atStart) {
            // The same file is opened by the way a program start takes. The order is set
            // beforehand, as it would be when remembered.
            session_.OpenAtStart(opened, std::nullopt);
        } else {
            ASSERT_TRUE(session_.Open(opened));
        }
        ASSERT_TRUE(window_.RunUntilIdle());
        EXPECT_EQ(window_.SelectedPaths(), std::vector{opened});
        // The selection alone is not enough, since a selected row can lie outside the visible
        // part. The list has to be scrolled to it once its final place is known.
        EXPECT_TRUE(window_.RowInView(RowOf(opened)))
            << "row " << RowOf(opened) << ", top row " << window_.topRow;
        ASSERT_TRUE(window_.fields);
        EXPECT_EQ(window_.fields->text, "Привет!");
        EXPECT_TRUE(window_.errors.empty());
    }
}

TEST_F(ViewerSessionTest, AShownMessageWhoseFileLeavesTheListIsShownNoMore) {
    const struct {
        const char* name;
        // The changes use the fixture's helpers, so they hold its pointer, and a std::function is
        // needed where a plain function pointer would do for code without a capture.
        std::function<void()> change;
        bool staysListed;
    } cases[] = {
        {"a search that keeps it", [this] { SearchAndWait("кофе"); }, true},
        {"a change of order",
         [this] {
             session_.SetOrder(varnok::ListOrder::ByName);
             ASSERT_TRUE(window_.RunUntilIdle());
         },
         true},
        {"a search that narrows it away", [this] { SearchAndWait("чай"); }, false},
        {"another folder chosen", [this] { ChooseAndWait(Path("other")); }, false},
        {"its file removed",
         [this] {
             fs::remove(Path("chosen/2.sms"));
             FolderChanged();
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Write("chosen/1.sms", Sms(u"Чай"));
        const std::string coffee = Write("chosen/2.sms", Sms(u"Кофе"));
        // This message has the same text as the selected one but another path, so a session that
        // matched by content would wrongly keep it shown.
        Write("other/3.sms", Sms(u"Кофе"));
        // The order and the search text outlast a change of folder. Both are put back before the
        // folder is chosen, so each case starts from the same full list.
        session_.SetOrder(varnok::ListOrder::AsFound);
        SearchAndWait("");
        ChooseAndWait(Path("chosen"));
        window_.UserSelects(RowOf(coffee));
        ASSERT_TRUE(window_.fields);
        ASSERT_EQ(window_.fields->text, "Кофе");
        const int fieldsShown = window_.fieldsShown;

        c.change();
        if (c.staysListed) {
            EXPECT_EQ(window_.SelectedPaths(), std::vector{coffee});
            EXPECT_EQ(window_.fields->text, "Кофе");
            // As long as the file stays listed, making the list anew does not read the message
            // again.
            EXPECT_EQ(window_.fieldsShown, fieldsShown);
        } else {
            EXPECT_EQ(RowOf(coffee), -1);
            // The fields are emptied as a whole, not just the text, and with them goes the offer
            // to save, since there is no file left that it would apply to.
            EXPECT_EQ(window_.fields, MessageFields{});
            EXPECT_FALSE(session_.SaveAsTextOffered());
        }
        EXPECT_TRUE(window_.errors.empty());
    }
}

TEST_F(ViewerSessionTest, AFileThatCannotBeReadIsReportedOnceInEveryOrder) {
    using varnok::ListOrder;
    WriteDatedFiles("dated");
    BackupSpec outOfRange;
    outOfRange.timeStampMs = 0x8000000000000000u;
    // This takes the place of the dated file of the same name written just before, so the list has
    // one bad file among the good ones.
    const std::string bad = Write("dated/11.sms", outOfRange.Build());
    fs::create_directories(Path("other"));
    const struct {
        ListOrder order;
        const char* name;
    } orders[] = {{ListOrder::AsFound, "as found"},
                  {ListOrder::ByName, "by name"},
                  {ListOrder::ByDate, "by date"}};
    for (std::size_t i = 0; i < std::size(orders); ++i) {
        SCOPED_TRACE(orders[i].name);
        ChooseAndWait(Path("other"));
        session_.SetOrder(orders[i].order);
        window_.failures.clear();
        // The file is opened before the list is sorted, so the session may meet it again when the
        // order is settled. The one failure expected below shows that such a second meeting is not
        // reported.
        ASSERT_TRUE(session_.Open(bad));
        ASSERT_TRUE(window_.RunUntilIdle());
        EXPECT_EQ(window_.SelectedPaths(), std::vector{bad});
        EXPECT_EQ(window_.failures,
                  (std::vector<varnok::Failure>{
                      {"cannot show", bad, "time stamp out of range: 8000000000000000"}}));
        EXPECT_EQ(window_.fields, MessageFields{});

        // The list made anew in another order selects it again, unchanged: no other report.
        session_.SetOrder(orders[(i + 1) % std::size(orders)].order);
        ASSERT_TRUE(window_.RunUntilIdle());
        EXPECT_EQ(window_.SelectedPaths(), std::vector{bad});
        EXPECT_EQ(window_.failures.size(), 1u);

        // The user picks it again after another file: it is reported again.
        window_.UserSelects(RowOf(Path("dated/10.sms")));
        window_.UserSelects(RowOf(bad));
        EXPECT_EQ(window_.failures.size(), 2u);
    }
}

TEST_F(ViewerSessionTest, OrderAndPlacementAreKeptForTheNextStart) {
    const std::string state = Path("settings/state");
    const std::string older = Write("chosen/1.sms", Sms(u"a", u"sms:+7", 1199145600000));
    const std::string newer = Write("chosen/2.sms", Sms(u"b", u"sms:+7", 1230768000000));
    const varnok::WindowPlacement placement{100, 50, 1000, 700, true};
    {
        FakeWindow first;
        ViewerSession kept(first, state, varnok::InterfaceLanguage::English);
        first.session = &kept;
        // The order is chosen before there is any folder, and it has to hold for the one chosen
        // next.
        kept.SetOrder(varnok::ListOrder::ByDate);
        first.UserChooses(Path("chosen"));
        ASSERT_TRUE(first.RunUntilIdle());
        kept.KeepState(true, placement);
    }
    FakeWindow next;
    ViewerSession started(next, state, varnok::InterfaceLanguage::English);
    next.session = &started;
    EXPECT_EQ(started.Remembered().placement, placement);
    // The order is in force as soon as the session is built, before OpenAtStart lists anything, so
    // the first list is already made in it.
    EXPECT_EQ(started.Order(), varnok::ListOrder::ByDate);
    started.OpenAtStart(std::nullopt, std::nullopt);
    ASSERT_TRUE(next.RunUntilIdle());
    // The search finds "1.sms" first, so this list, newest first, shows that the remembered order
    // was used and not just stored.
    EXPECT_EQ(next.list, (std::vector{newer, older}));
}

TEST_F(ViewerSessionTest, AnAddressBookNamesTheOtherPartyAndIsKeptForTheNextStart) {
    const std::string state = Path("settings/state");
    Write("chosen/1.sms", RussianSms());
    // The first card writes the number with spaces and a dash, which must not keep it from
    // matching +79001234567. The second has the message's other number but no name, so that number
    // stays as it is.
    const std::string vcards =
        "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Иван Петров\r\nTEL:+7 900 123-45-67\r\nEND:VCARD\r\n"
        "BEGIN:VCARD\r\nVERSION:3.0\r\nTEL:+79007654321\r\nEND:VCARD\r\n";
    const std::string book = Write("contacts.vcf", Bytes(vcards.begin(), vcards.end()));
    MessageFields named = kRussianSmsFields;
    // The name goes before the number and does not replace it. The other fields are unchanged,
    // which the comparison of the whole struct checks.
    named.sender = " Иван Петров (+79001234567)";
    {
        FakeWindow first;
        std::ostringstream errors;
        ViewerSession kept(first, state, varnok::InterfaceLanguage::English, errors);
        first.session = &kept;
        first.UserChooses(Path("chosen"));
        ASSERT_TRUE(first.RunUntilIdle());
        first.UserSelects(0);
        EXPECT_EQ(first.fields, kRussianSmsFields);
        // The message is already on show and is not selected again, so setting the book has to
        // renew its fields by itself.
        kept.SetAddressBook(book);
        EXPECT_EQ(first.fields, named);  // the shown message at once
        EXPECT_EQ(
            errors.str(),
            "varnok: \"" + book + "\": card 2 (line 6) passed over: it has numbers but no name\n");
        kept.KeepState(true, std::nullopt);
    }
    FakeWindow next;
    ViewerSession started(next, state, varnok::InterfaceLanguage::English);
    next.session = &started;
    // The path is kept, and the names are used again without the book being set a second time.
    EXPECT_EQ(started.AddressBookPath(), book);
    started.OpenAtStart(std::nullopt, std::nullopt);
    ASSERT_TRUE(next.RunUntilIdle());
    next.UserSelects(0);
    EXPECT_EQ(next.fields, named);

    // One that cannot be read is reported, and the one before stays; none takes the names away.
    started.SetAddressBook(Path("missing.vcf"));
    ASSERT_EQ(next.errors.size(), 1u);
    EXPECT_EQ(
        next.errors[0].rfind("cannot read the address book \"" + Path("missing.vcf") + "\": ", 0),
        0u)
        << next.errors[0];
    // The new book is read before the old one is given up, so a failure leaves both the path and
    // the names in use.
    EXPECT_EQ(started.AddressBookPath(), book);
    EXPECT_EQ(next.fields, named);
    started.SetAddressBook(std::nullopt);
    EXPECT_EQ(started.AddressBookPath(), std::nullopt);
    // Taking the book away brings the bare number back in the message on show, again without a new
    // selection.
    EXPECT_EQ(next.fields, kRussianSmsFields);
}

TEST_F(ViewerSessionTest, AnAddressBookNamesTheContactInTheTableAndTheConversations) {
    Write("chosen/1.sms", RussianSms());
    // The number is written with the leading 8 used inside the country, while the message holds it
    // with +7. The two must count as the same number.
    const std::string vcards =
        "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Иван Петров\r\nTEL:8 900 123-45-67\r\nEND:VCARD\r\n";
    const std::string book = Write("contacts.vcf", Bytes(vcards.begin(), vcards.end()));
    window_.UserChooses(Path("chosen"));
    // The view is changed while the folder's search may still be running, so the table is filled
    // from what that search finds.
    session_.SetView(varnok::ListView::Messages);
    ASSERT_TRUE(window_.RunUntilIdle());
    ASSERT_EQ(session_.Views().MessageRowCount(), 1u);
    // The table shows the bare number, without the leading space that the fields of a message
    // have.
    EXPECT_EQ(session_.Views().MessageCell(0, varnok::MessageColumn::Contact), "+79001234567");

    ASSERT_TRUE(session_.SetAddressBook(book));
    // The table is made anew with the names as a task of its own, so its cells are read once the
    // queue has been run.
    ASSERT_TRUE(window_.RunUntilIdle());
    EXPECT_EQ(session_.Views().MessageCell(0, varnok::MessageColumn::Contact), "Иван Петров");
    session_.SetView(varnok::ListView::Conversations);
    ASSERT_TRUE(window_.RunUntilIdle());
    ASSERT_EQ(session_.Views().ConversationCount(), 1u);
    // The conversation is built after the book was set and takes the name from it, without the
    // number that the message's own field keeps.
    EXPECT_EQ(session_.Views().ConversationAt(0).contact, "Иван Петров");
}

TEST_F(ViewerSessionTest, AnAddressBookOpenedAsAFileNamesTheContactsOfTheFolderShown) {
    const std::string state = Path("state");
    varnok::WriteRememberedState(state, {Path("remembered"), true, {}, {}});
    Write("remembered/1.sms", RussianSms());
    const std::string vcards =
        "BEGIN:VCARD\r\nFN:Иван Петров\r\nTEL:+7 900 123-45-67\r\nEND:VCARD\r\n";
    // The ending is in capitals here. It has to be recognised as that of an address book all the
    // same, or the path would be opened as a message's file.
    const std::string book = Write("Contacts.VCF", Bytes(vcards.begin(), vcards.end()));
    FakeWindow window;
    ViewerSession started(window, state, varnok::InterfaceLanguage::English);
    window.session = &started;
    // As on the command line: the address book is set, and the remembered folder opens.
    started.OpenAtStart(book, std::nullopt);
    ASSERT_TRUE(window.RunUntilIdle());
    EXPECT_EQ(started.AddressBookPath(), book);
    EXPECT_EQ(window.folderInView, Path("remembered"));
    window.UserSelects(0);
    ASSERT_TRUE(window.fields);
    EXPECT_EQ(window.fields->sender, " Иван Петров (+79001234567)");
    // As dropped on the window: one that cannot be read is reported, and the folder stays.
    EXPECT_FALSE(started.Open(Path("missing.csv")));
    EXPECT_EQ(window.errors.size(), 1u);
    EXPECT_EQ(started.AddressBookPath(), book);
    EXPECT_EQ(window.folderInView, Path("remembered"));
}

TEST_F(ViewerSessionTest, WithNothingRememberedTheHomeFolderOpens) {
    const std::string home = Path("home");
    const std::string listed = Write("home/1.sms", RussianSms());
    const struct {
        const char* name;
        std::optional<std::string> remembered;
    } cases[] = {{"first start", std::nullopt}, {"remembered folder gone", Path("gone")}};
    // Both cases have to end the same way, whether the state names no folder or one that has gone.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string state = Path(std::string(c.name) + "/state");
        varnok::WriteRememberedState(state, {c.remembered, true, {}, {}});
        FakeWindow window;
        ViewerSession started(window, state, varnok::InterfaceLanguage::English);
        window.session = &started;
        // The home folder is the last choice, taken after a path and a remembered folder. Going on
        // from a remembered folder that is gone is silent, so the window must have no errors.
        started.OpenAtStart(std::nullopt, home);
        ASSERT_TRUE(window.RunUntilIdle());
        EXPECT_EQ(window.folderInView, home);
        EXPECT_EQ(window.list, std::vector{listed});
        EXPECT_TRUE(window.errors.empty());
    }
}

}  // namespace
