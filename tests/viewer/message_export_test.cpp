// The exports from the window through the session, against the stand-in window: each format
// writes what varnok-cli writes of the same files, of the selected rows or of every listed one;
// a cancel leaves no file behind; the refusals are varnok-cli's; a file is replaced only when the
// user agreed to.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <future>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "format/backup_reader.h"
#include "platform/native_path.h"
#include "search/find_backup_files.h"
#include "support/backup_builder.h"
#include "support/files.h"
#include "support/platform.h"
#include "support/sorted_finder.h"
#include "support/temp_dir.h"
#include "tests/cli/run_cli.h"
#include "tests/viewer/fake_window.h"
#include "viewer/message_export.h"
#include "viewer/viewer_session.h"

namespace {

namespace fs = std::filesystem;
using namespace varnok;
using namespace varnok::testing;

// Every file in `folder` and beneath it, by its path beneath, with its bytes.
std::vector<std::pair<std::string, std::string>> FilesIn(const fs::path& folder) {
    std::vector<std::pair<std::string, std::string>> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        // Folders are passed over, so an empty one makes no difference between two trees.
        if (entry.is_regular_file())
            files.emplace_back(fs::relative(entry.path(), folder).generic_string(),
                               ReadFile(entry.path()));
    }
    // Directory iteration has no set order; sorting lets two trees be compared with ==.
    std::sort(files.begin(), files.end());
    return files;
}

// Gives each test four backup files beneath "in" and an empty "out" beside it. The files are
// listed as a, b, c and d, rows 0 to 3. Since a and c hold one message, the tests can tell formats
// that leave out duplicates from those that keep them.
class ExportTest : public ::testing::Test {
  protected:
    ExportTest() {
        window_.session = &session_;
        session_.SetFinder(SortedFinder);
        BackupSpec first;
        dir_.Write("in/a.sms", first.Build());
        BackupSpec second;
        // One minute after the first message, and the fourth is two minutes after it. By time the
        // order is a and c, then b, then d, which differs from the order of the list.
        second.timeStampMs += 60000;
        second.text = Ucs2(u"second");
        dir_.Write("in/sub/b.sms", second.Build());
        dir_.Write("in/sub/c.sms", first.Build());  // a copy of a.sms, kept in another backup
        BackupSpec fourth;
        fourth.folder = Ucs2(u"Sent");
        fourth.timeStampMs += 120000;
        fourth.text = Ucs2(u"fourth");
        dir_.Write("in/sub/deeper/d.sms", fourth.Build());
        // Kept outside "in", so exported files never turn up in the folder searched, and a test
        // can check all that an export left.
        fs::create_directories(dir_.Path() / "out");
    }
    ~ExportTest() override {
        std::error_code ignored;
        // Leaves the chosen folder before the members, and with them the temporary folder, are
        // destroyed. The error is ignored because a destructor must not throw.
        fs::current_path(startFolder_, ignored);
    }

    std::string Path(const std::string& relative) const {
        return SystemSpelling(Utf8FromPath(dir_.Path() / relative));
    }
    // A failed ASSERT here ends this helper only, and the calling test goes on. The count holds
    // for the fixture's own four files, so a test that adds input has to choose the folder itself.
    void ChooseInputFolder() {
        window_.UserChooses(Path("in"));
        ASSERT_TRUE(window_.RunUntilIdle());
        ASSERT_EQ(window_.list.size(), 4u);
    }
    /// Presses Ctrl+E, answers the save dialog with `request` and waits for the summary.
    ExportSummary ExportThroughTheWindow(const ExportRequest& request) {
        // The request is copied into the answer, so the dialog does not depend on the caller's
        // object.
        window_.exportDialog = [request] { return request; };
        // Clears what an earlier export left, since a test may export twice. With an old summary
        // still there, the wait below would end at once and return it.
        window_.exportDialogs = 0;
        window_.exportSummaries.clear();
        window_.exportProgress.clear();
        // Sets the focus anew, so that the key works from the list whatever the test did before.
        window_.focused = Control::FoundList;
        window_.UserPressesKey(Key::E, {.control = true});
        EXPECT_EQ(window_.exportDialogs, 1);
        // EXPECT and not ASSERT, which cannot be used in a function that returns a value. The
        // check for an empty vector on the next line therefore has to cover a wait that failed.
        EXPECT_TRUE(window_.tasks.RunUntil([this] { return !window_.exportSummaries.empty(); }));
        return window_.exportSummaries.empty() ? ExportSummary{} : window_.exportSummaries.back();
    }

    const fs::path startFolder_ = fs::current_path();
    TempDir dir_;
    FakeWindow window_;
    // Declared last, so it is built after the window it takes and destroyed before it.
    ViewerSession session_{window_, std::nullopt, InterfaceLanguage::English};
};

// One format for one choice of files. `written` and `duplicatesLeftOut` add up to the files taken:
// 3 + 1 or 4 + 0 for every listed one, 1 + 1 or 2 + 0 for the two selected.
struct DocumentCase {
    const char* name;
    ExportFormat format;
    const char* cliFormat;
    bool selection;  // rows 0 and 2 (a.sms and c.sms, one message twice), else every listed one
    std::size_t written;
    std::size_t duplicatesLeftOut;
};

// ExportTest is a plain fixture that the TEST_F tests share, so the parameter comes from a second
// base.
class DocumentExportTest : public ExportTest, public ::testing::WithParamInterface<DocumentCase> {};

// No expected text is written down here: the command line tool is run on the same paths, and its
// output is what the exported document must equal.
TEST_P(DocumentExportTest, WritesWhatVarnokCliShowsOfTheSameFiles) {
    const DocumentCase& test = GetParam();
    ChooseInputFolder();
    std::vector<std::string> paths;
    if (test.selection) {
        // The plain click selects row 0 and the Ctrl click adds row 2 without row 1. The same rows
        // give the paths for the tool.
        window_.UserPresses(MouseButton::Left, 0);
        window_.UserClicks(2, {.control = true});
        paths = {window_.list[0], window_.list[2]};
    } else {
        paths = window_.list;
    }
    // The extension names no format, so the format can only come from the request.
    const std::string target = Path("out/messages.document");
    ExportRequest request{.format = test.format, .target = target};
    // Both sides get the same zone, here and in the arguments below, so that the documents do not
    // differ by it.
    if (test.format == ExportFormat::AndroidRestore)
        request.zone = "UTC";

    const ExportSummary summary = ExportThroughTheWindow(request);

    // GoogleTest evaluates the text after << only when the check fails, which is just when there
    // is a failure to read.
    EXPECT_FALSE(summary.failure) << summary.failure->Text();
    EXPECT_TRUE(summary.refusals.empty());
    EXPECT_FALSE(summary.cancelled);
    EXPECT_EQ(summary.written, test.written);
    EXPECT_EQ(summary.duplicatesLeftOut, test.duplicatesLeftOut);
    std::vector<std::string> arguments = {"show", "--quiet", "--format", test.cliFormat};
    if (test.format == ExportFormat::AndroidRestore)
        arguments.insert(arguments.end(), {"--timezone", "UTC"});
    arguments.insert(arguments.end(), paths.begin(), paths.end());
    const CliRun shown = RunCli(arguments);
    ASSERT_EQ(shown.status, 0) << shown.err;
    EXPECT_EQ(ReadFile(target), shown.out);
    ASSERT_FALSE(window_.exportProgress.empty());
    // Progress runs from 0 to the number of files taken, not of messages written: an Android
    // restore of all four ends at 4 of 4 although 3 are written.
    EXPECT_EQ(window_.exportProgress.front(), (ExportProgress{0, paths.size()}));
    EXPECT_EQ(window_.exportProgress.back(), (ExportProgress{paths.size(), paths.size()}));
}

// The restore and the conversation page leave out the copy of a.sms, while CSV and JSON keep a row
// for each file.
INSTANTIATE_TEST_SUITE_P(
    Table, DocumentExportTest,
    ::testing::Values(DocumentCase{"AndroidRestoreOfEveryListed", ExportFormat::AndroidRestore,
                                   "xml", false, 3, 1},
                      DocumentCase{"AndroidRestoreOfTheSelected", ExportFormat::AndroidRestore,
                                   "xml", true, 1, 1},
                      DocumentCase{"ConversationPageOfEveryListed", ExportFormat::ConversationPage,
                                   "html", false, 3, 1},
                      DocumentCase{"ConversationPageOfTheSelected", ExportFormat::ConversationPage,
                                   "html", true, 1, 1},
                      DocumentCase{"CsvOfEveryListed", ExportFormat::Csv, "csv", false, 4, 0},
                      DocumentCase{"CsvOfTheSelected", ExportFormat::Csv, "csv", true, 2, 0},
                      DocumentCase{"JsonOfEveryListed", ExportFormat::Json, "json", false, 4, 0},
                      DocumentCase{"JsonOfTheSelected", ExportFormat::Json, "json", true, 2, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// What "Export…" takes in the Messages and Conversations views. The input's a, b and c are
// received from one number, d sent to another, the newest: it is the first conversation.
struct ViewExportCase {
    const char* name;
    ListView view;
    std::vector<std::size_t> tableRows;       // selected in the table of messages
    std::optional<std::size_t> conversation;  // chosen among the conversations
    std::vector<std::string> exported;        // beneath "in", in the order exported
};

class ViewExportTest : public ExportTest, public ::testing::WithParamInterface<ViewExportCase> {};

// Compares the CSV with the tool's output for the files the case names, given in the order the
// case expects, so that the choice of files and their order are both tested.
TEST_P(ViewExportTest, ExportTakesTheViewsSelectionOrChosenConversationOrEveryListed) {
    const ViewExportCase& test = GetParam();
    ChooseInputFolder();
    // Ctrl+2 brings up the messages and Ctrl+3 the conversations.
    window_.UserPressesKey(test.view == ListView::Messages ? Key::Digit2 : Key::Digit3,
                           {.control = true});
    // The views fill through posted tasks, so their rows must be there before a test can select
    // any.
    ASSERT_TRUE(window_.RunUntilIdle());
    ASSERT_EQ(session_.Views().MessageRowCount(), 4u);
    ASSERT_EQ(session_.Views().ConversationCount(), 2u);
    // No selection is made at all when the case names no rows, so the view stays as it opened.
    if (!test.tableRows.empty())
        window_.UserSelectsMessageRows(test.tableRows);
    if (test.conversation)
        window_.UserChoosesConversation(*test.conversation);
    std::vector<std::string> paths;
    for (const std::string& file : test.exported)
        paths.push_back(Path("in/" + file));
    const std::string target = Path("out/messages.csv");

    const ExportSummary summary =
        ExportThroughTheWindow({.format = ExportFormat::Csv, .target = target});

    EXPECT_FALSE(summary.failure);
    EXPECT_EQ(summary.written, paths.size());
    std::vector<std::string> arguments = {"show", "--quiet", "--format", "csv"};
    arguments.insert(arguments.end(), paths.begin(), paths.end());
    const CliRun shown = RunCli(arguments);
    ASSERT_EQ(shown.status, 0) << shown.err;
    EXPECT_EQ(ReadFile(target), shown.out);
}

// Rows 3 and 1 are exported as b and d, by their place in the list and not as selected. One
// selected row does not narrow the export, which takes all four. Conversation 0 is d alone;
// conversation 1 gives a, c, b because a and c have the same time and b is a minute later.
INSTANTIATE_TEST_SUITE_P(
    Table, ViewExportTest,
    ::testing::Values(
        ViewExportCase{"MessagesSelectedRowsInTheListsOrder",
                       ListView::Messages,
                       {3, 1},
                       std::nullopt,
                       {"sub/b.sms", "sub/deeper/d.sms"}},
        ViewExportCase{"MessagesOneRowTakesEveryListed",
                       ListView::Messages,
                       {1},
                       std::nullopt,
                       {"a.sms", "sub/b.sms", "sub/c.sms", "sub/deeper/d.sms"}},
        ViewExportCase{
            "ConversationChosenNewest", ListView::Conversations, {}, 0, {"sub/deeper/d.sms"}},
        ViewExportCase{"ConversationChosenOldestFirst",
                       ListView::Conversations,
                       {},
                       1,
                       {"a.sms", "sub/c.sms", "sub/b.sms"}},
        ViewExportCase{"ConversationsNoneChosenTakesEveryListed",
                       ListView::Conversations,
                       {},
                       std::nullopt,
                       {"a.sms", "sub/b.sms", "sub/c.sms", "sub/deeper/d.sms"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Exports the same input from the window and from the tool into two folders, then compares
// relative paths and contents, so the subfolders must match too.
TEST_F(ExportTest, TextFilesMirrorTheFoldersAsVarnokCliExportsThem) {
    ChooseInputFolder();
    const ExportSummary summary =
        ExportThroughTheWindow({.format = ExportFormat::TextFiles, .target = Path("out/window")});
    EXPECT_FALSE(summary.failure);
    EXPECT_TRUE(summary.refusals.empty());
    EXPECT_EQ(summary.written, 4u);
    const CliRun exported =
        RunCli({"export", "--quiet", "--output-dir", Path("out/cli"), Path("in")});
    ASSERT_EQ(exported.status, 0) << exported.err;
    EXPECT_EQ(FilesIn(dir_.Path() / "out/window"), FilesIn(dir_.Path() / "out/cli"));
    // Two empty folders would be equal as well; the count makes sure that something was exported.
    EXPECT_EQ(FilesIn(dir_.Path() / "out/window").size(), 4u);
}

TEST_F(ExportTest, TextFilesOfTheSelectedRowsOnly) {
    ChooseInputFolder();
    window_.UserPresses(MouseButton::Left, 1);
    // Shift extends the selection from row 1 to row 3, which takes b, c and d and leaves out a.
    window_.UserClicks(3, {.shift = true});
    const ExportSummary summary =
        ExportThroughTheWindow({.format = ExportFormat::TextFiles, .target = Path("out/window")});
    EXPECT_EQ(summary.written, 3u);
    EXPECT_EQ(FilesIn(dir_.Path() / "out/window").size(), 3u);
}

// Two refusals are expected: z.sms, which is not a message, and a.sms, whose text file is already
// there. The tool's notes are brought into the window's form and then compared line by line.
TEST_F(ExportTest, RefusesWhatVarnokCliRefusesWithTheSameReason) {
    BackupSpec notAMessage;
    notAMessage.kind = 2;
    dir_.Write("in/z.sms", notAMessage.Build());
    // The same old file lies in both target folders, so that both exports meet it.
    dir_.Write("out/window/a.txt", std::vector<std::uint8_t>{'o', 'l', 'd'});
    dir_.Write("out/cli/a.txt", std::vector<std::uint8_t>{'o', 'l', 'd'});
    // Not through ChooseInputFolder, which requires four files; with z.sms there are five.
    window_.UserChooses(Path("in"));
    ASSERT_TRUE(window_.RunUntilIdle());
    const ExportSummary summary =
        ExportThroughTheWindow({.format = ExportFormat::TextFiles, .target = Path("out/window")});
    // Run without --quiet, since the notes on its error output are what is compared.
    const CliRun exported = RunCli({"export", "--output-dir", Path("out/cli"), Path("in")});
    std::vector<std::string> cliNotes;
    std::istringstream lines(exported.err);
    for (std::string line; std::getline(lines, line);) {
        // The window has no --overwrite: the dialog's own question replaces a document.
        const std::string hint = "; --overwrite replaces it";
        if (line.ends_with(hint))
            line.resize(line.size() - hint.size());
        const std::string cliFolder = Path("out/cli");
        // The two exports write to different folders, so the tool's folder is replaced by the
        // window's before comparing.
        if (const std::size_t at = line.find(cliFolder); at != std::string::npos)
            line.replace(at, cliFolder.size(), Path("out/window"));
        cliNotes.push_back(line);
    }
    std::vector<std::string> windowNotes;
    // The tool puts its name before each note; the window's refusals come without it.
    for (const std::string& refusal : summary.refusals)
        windowNotes.push_back("varnok-cli: " + refusal);
    // Checked first, so that two empty lists cannot pass for agreement.
    ASSERT_EQ(windowNotes.size(), 2u);
    EXPECT_EQ(windowNotes, cliNotes);
    EXPECT_EQ(ReadFile(dir_.Path() / "out/window/a.txt"), "old");
}

// Exports twice to one target. The first request does not allow replacing, so it fails, writes
// nothing and keeps the old content; the second differs only in replaceExisting and goes through.
TEST_F(ExportTest, ExistingDocumentIsReplacedOnlyWhenTheUserAgreed) {
    ChooseInputFolder();
    const std::string target = Path("out/messages.csv");
    dir_.Write("out/messages.csv", std::vector<std::uint8_t>{'o', 'l', 'd'});
    const ExportSummary kept =
        ExportThroughTheWindow({.format = ExportFormat::Csv, .target = target});
    // Has to be an ASSERT, because the next line reads the failure.
    ASSERT_TRUE(kept.failure);
    EXPECT_EQ(kept.failure->reason, "File exists");
    EXPECT_EQ(kept.written, 0u);
    EXPECT_EQ(ReadFile(target), "old");

    const ExportSummary replaced = ExportThroughTheWindow(
        {.format = ExportFormat::Csv, .target = target, .replaceExisting = true});
    EXPECT_FALSE(replaced.failure);
    EXPECT_EQ(replaced.written, 4u);
    EXPECT_NE(ReadFile(target), "old");
}

TEST_F(ExportTest, ZoneThatCannotBeUsedIsRefusedAsVarnokCliRefusesIt) {
    ChooseInputFolder();
    const ExportSummary summary = ExportThroughTheWindow({.format = ExportFormat::AndroidRestore,
                                                          .target = Path("out/m.xml"),
                                                          .zone = "Nowhere/City"});
    ASSERT_TRUE(summary.failure);
    const CliRun shown =
        RunCli({"show", "--format", "xml", "--timezone", "Nowhere/City", Path("in")});
    EXPECT_NE(shown.status, 0);
    // The tool may add words of its own around the reason, so the window's reason only has to
    // appear in its output.
    EXPECT_NE(shown.err.find(summary.failure->reason), std::string::npos) << shown.err;
    // The refusal must leave no file behind, not even an empty one.
    EXPECT_FALSE(fs::exists(dir_.Path() / "out/m.xml"));
}

// Two promises fix the order: the export reports its first message and waits, the test cancels,
// and only then may the export go on. Without the wait the export could finish all four messages
// before the cancel reached it.
TEST_F(ExportTest, CancelFromTheWindowEndsWithACancelledSummaryAndNoFile) {
    ChooseInputFolder();
    // The export waits after its first message until the window has cancelled it.
    std::promise<void> held;
    std::promise<void> cancelled;
    // A shared_future can be copied into the observer, which a plain future cannot.
    const std::shared_future<void> cancelledNow = cancelled.get_future().share();
    session_.SetExportObserver([&held, cancelledNow](std::size_t done) {
        // Acts on the first message only: a promise that is set a second time throws.
        if (done == 1) {
            held.set_value();
            cancelledNow.wait();
        }
    });
    // Does not use ExportThroughTheWindow, which waits for a summary; none can come while the
    // export is held.
    window_.exportDialog = [this] {
        return ExportRequest{.format = ExportFormat::Json, .target = Path("out/m.json")};
    };
    window_.focused = Control::FoundList;
    window_.UserPressesKey(Key::E, {.control = true});
    EXPECT_FALSE(session_.ExportOffered());  // one export at a time
    held.get_future().wait();
    // The cancel must come before the release on the next line, or the export could start another
    // message in between.
    session_.CancelExport();
    cancelled.set_value();
    ASSERT_TRUE(window_.tasks.RunUntil([this] { return !window_.exportSummaries.empty(); }));
    EXPECT_TRUE(window_.exportSummaries.front().cancelled);
    // The first message done, and no more.
    EXPECT_EQ(window_.exportProgress.back(), (ExportProgress{1, 4}));
    // Neither the document nor any unfinished file may remain in the folder.
    EXPECT_TRUE(FilesIn(dir_.Path() / "out").empty());
    // A new export is offered again once the summary of the cancelled one has arrived.
    EXPECT_TRUE(session_.ExportOffered());
}

struct CancelCase {
    const char* name;
    ExportFormat format;
};
// Tests RunExport itself; the window is used only to list the files.
class CancelTest : public ExportTest, public ::testing::WithParamInterface<CancelCase> {};

// Each format is cancelled at the same point. A document is one file for all messages, so nothing
// of it may stay; text files are one for each message, so the one already finished does.
TEST_P(CancelTest, CancelAfterTheFirstMessageLeavesNoDocumentAndNoPartOfAFile) {
    ChooseInputFolder();
    const ExportSources sources{window_.list, Path("in")};
    // For text files the target is a folder, for the other formats a single document.
    const std::string target =
        Path(GetParam().format == ExportFormat::TextFiles ? "out/texts" : "out/messages.document");
    std::atomic<bool> cancelled = false;
    // The callback sets the flag itself after the first message, so the cancel comes at a known
    // point without the promises of the test above.
    const ExportSummary summary =
        RunExport(sources, {.format = GetParam().format, .target = target}, cancelled,
                  [&cancelled](std::size_t) { cancelled = true; });
    EXPECT_TRUE(summary.cancelled);
    if (GetParam().format == ExportFormat::TextFiles) {
        // The one file written before the cancel, whole, and nothing else.
        const auto files = FilesIn(dir_.Path() / "out/texts");
        // Ends the test unless there is exactly one file, since the next line reads files[0]. It
        // is a.txt because a.sms is first in the list.
        ASSERT_EQ(files.size(), 1u);
        EXPECT_EQ(files[0].first, "a.txt");
    } else {
        EXPECT_TRUE(FilesIn(dir_.Path() / "out").empty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, CancelTest,
    ::testing::Values(CancelCase{"AndroidRestore", ExportFormat::AndroidRestore},
                      CancelCase{"ConversationPage", ExportFormat::ConversationPage},
                      CancelCase{"Csv", ExportFormat::Csv}, CancelCase{"Json", ExportFormat::Json},
                      CancelCase{"TextFiles", ExportFormat::TextFiles}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
