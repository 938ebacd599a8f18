/*
 * Runs the command-line program inside the test process and compares its exit status, standard
 * output and standard error with what is expected, then tests the pieces beneath it directly:
 * terminal escaping, the ordered thread pool and the list of found files. The command tests write
 * backups into a folder of their own, run a command line over them and read back the output or the
 * exported files. Where the order of files depends on the file system, the expected text is built
 * from the search itself. The pool tests force awkward interleavings with condition variables that
 * their callbacks wait on, so a broken rule there often shows as a test that hangs rather than one
 * that fails.
 */
#include "cli/cli.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <random>
#include <sstream>
#include <stdexcept>
#include <streambuf>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "cli/backup_file_list.h"
#include "cli/file_outcome.h"
#include "cli/ordered_pool.h"
#include "cli/terminal_text.h"
#include "fixtures.h"
#include "run_cli.h"
#include "search/find_backup_files.h"
#include "support/backup_builder.h"
#include "support/environment.h"
#include "support/in_folder.h"
#include "support/temp_dir.h"

#ifdef _WIN32
#include <windows.h>

#include "platform/native_path.h"
#include "platform/windows_system.h"
#endif

namespace varnok {
namespace {

namespace fs = std::filesystem;
using testing::BackupSpec;
using testing::Bytes;
using testing::CliRun;
using testing::ExportPathOf;
using testing::FoundBeneath;
using testing::InFolder;
using testing::JsonString;
using testing::kNoSuchFile;
using testing::KnownMessage;
using testing::KnownMessages;
using testing::ReadFile;
using testing::RunCli;
using testing::ShownAsText;
using testing::Spec;
using testing::SpelledBySystem;
using testing::TooSmallBackup;
using testing::Ucs2;
using testing::WithDir;

// The UTF-8 byte order mark. The expected CSV has it once, before the header, however many files
// are shown.
constexpr char kBom[] = "\xEF\xBB\xBF";

// The system's words for a file where a folder must be.
#ifdef _WIN32
const std::string kNotAFolder = WindowsErrorText(ERROR_DIRECTORY);
#else
const std::string kNotAFolder = "Not a directory";
#endif
// Stands once at the head of a CSV output, after the mark. The order of the columns here is the
// order in which the records of KnownMessage::csv must give their fields.
constexpr char kCsvHeader[] =
    "path,folder,sender,recipient,kind,time,time_ms,read,locked,status,text,part_sizes\r\n";

// GoogleTest builds a new fixture object for each test, so each test starts with a `dir_` of its
// own and may use the same file names as another test.
class Cli : public ::testing::Test {
  protected:
    std::string Dir() const { return dir_.Path().string(); }
    // Returns the path of the written file as TempDir gives it, which tests pass on to the program
    // and expect back in its messages.
    std::string Write(const std::string& name, const BackupSpec& spec) const {
        return dir_.Write(name, spec.Build());
    }
    // For contents that a BackupSpec does not describe, such as a backup cut short or one that is
    // too small.
    std::string WriteBytes(const std::string& name, const Bytes& bytes) const {
        return dir_.Write(name, bytes);
    }
    // Every message of KnownMessages() in the folder `sub`, with their paths in the same order.
    std::vector<std::string> WriteKnownMessages(const std::string& sub) const {
        std::vector<std::string> paths;
        for (const KnownMessage& message : KnownMessages()) {
            paths.push_back(Write(sub + "/" + message.fileName, message.spec));
        }
        return paths;
    }
    // Asks the search itself for the files beneath `folder`. Tests build their expected output
    // from this, because the order in which a folder's entries come is up to the file system and
    // cannot be written down as a literal.
    std::vector<std::string> Found(const std::string& folder) const {
        std::vector<std::string> found;
        FindBackupFiles(folder, ".sms", found);
        return found;
    }

    testing::TempDir dir_;
};

// Shows the same three files in each format, with the format given both as two arguments and as
// one with "=". Without options the output must equal that of "--format text".
TEST_F(Cli, ShowsKnownMessagesInEachFormat) {
    const std::vector<std::string> paths = WriteKnownMessages("in");
    const std::vector<KnownMessage> messages = KnownMessages();
    const std::string dir = Dir() + "/in";
    // In text form a line feed stands between two messages and none is added after the last. The
    // JSON and CSV records below are joined with nothing between them, so each brings its own line
    // end.
    const std::string text = ShownAsText(paths[0], messages[0].text) + "\n" +
                             ShownAsText(paths[1], messages[1].text) + "\n" +
                             ShownAsText(paths[2], messages[2].text);
    const std::string json = messages[0].json + messages[1].json + messages[2].json;
    const std::string csv =
        kBom + std::string(kCsvHeader) + messages[0].csv + messages[1].csv + messages[2].csv;
    const struct {
        std::vector<std::string> options;
        std::string expected;
    } cases[] = {
        {{}, text},
        {{"--format", "text"}, text},
        {{"--format", "json"}, WithDir(json, dir)},
        {{"--format=csv"}, WithDir(csv, dir)},
    };
    for (const auto& [options, expected] : cases) {
        // The options go before the paths here; each case gets a fresh vector so that nothing
        // carries over from the case before.
        std::vector<std::string> arguments = {"show"};
        arguments.insert(arguments.end(), options.begin(), options.end());
        arguments.insert(arguments.end(), paths.begin(), paths.end());
        SCOPED_TRACE(::testing::PrintToString(options));

        const CliRun run = RunCli(arguments);

        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out, expected);
        EXPECT_EQ(run.err, "");
    }
}

// A folder argument must give the same bytes as naming its files one at a time in the order of the
// search.
TEST_F(Cli, TakesAFolderAsEveryBackupFileBeneathItInSearchOrder) {
    Write("top/one.sms", BackupSpec{});
    WriteKnownMessages("top/nested/deeper");
    Write("top/two.sms", BackupSpec{});
    Write("top/not a backup.txt", BackupSpec{});
    const std::vector<std::string> found = Found(Dir() + "/top");
    // Two files at the top and three known messages further down make 5. The ".txt" file holds a
    // valid backup too, so leaving it out can rest only on its name. The assertion also keeps an
    // empty search from matching an empty output below.
    ASSERT_EQ(found.size(), 5u);

    std::string expected;
    // Joining separate runs gives the output of one run because JSON has no header. CSV would
    // repeat its mark and header for each file.
    for (const std::string& path : found) {
        expected += RunCli({"show", "--format", "json", path}).out;
    }

    const CliRun run = RunCli({"show", "--format", "json", Dir() + "/top"});

    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, expected);
}

// One good message, one of 100 bytes, one whose time stamp is out of range and one that does not
// exist; a copy of the good one in another folder comes last to show that nothing stops at a bad
// file.
class CliBadInput : public Cli {
  protected:
    // The names and contents here, the order in Arguments() and the lines of `expectedErr_` belong
    // together: a change to one needs the others changed too.
    void SetUp() override {
        good_ = Write(KnownMessages()[0].fileName, KnownMessages()[0].spec);
        goodAgain_ =
            Write(std::string("again/") + KnownMessages()[0].fileName, KnownMessages()[0].spec);
        small_ = WriteBytes("small.sms", TooSmallBackup());
        // The value is 2 to the power of 63, one more than the largest signed 64-bit number, and
        // the expected note prints it in hexadecimal without a prefix.
        outOfRange_ = Write("out of range.sms",
                            Spec([](BackupSpec& spec) { spec.timeStampMs = 0x8000000000000000; }));
        missing_ = Dir() + "/missing.sms";
        // One line for each of the three bad files, in the order in which Arguments() names them.
        // The two good files add nothing.
        expectedErr_ = "varnok-cli: skipped \"" + small_ + "\": 100 bytes or less\n" +
                       "varnok-cli: cannot decode \"" + outOfRange_ +
                       "\": time stamp out of range: 8000000000000000\n" +
                       "varnok-cli: cannot open \"" + missing_ + "\": " + kNoSuchFile + "\n";
    }
    // Takes the command by value because it is extended and returned. The good file comes first
    // and its copy last, with the three bad ones between them, which is the order `expectedErr_`
    // relies on.
    std::vector<std::string> Arguments(std::vector<std::string> command) const {
        command.insert(command.end(), {good_, small_, outOfRange_, missing_, goodAgain_});
        return command;
    }

    std::string good_, goodAgain_, small_, outOfRange_, missing_, expectedErr_;
};

// The same notes and the same exit status 1 are expected from each command, while standard output
// holds what the two good files give. Export writes files, so its standard output stays empty.
TEST_F(CliBadInput, ReportsEachBadFileAndGoesOn) {
    const KnownMessage good = KnownMessages()[0];
    const std::string dir = Dir();
    const struct {
        std::vector<std::string> command;
        std::string expectedOut;
    } cases[] = {
        {{"show"}, ShownAsText(good_, good.text) + "\n" + ShownAsText(goodAgain_, good.text)},
        {{"show", "--format", "json"},
         WithDir(good.json, dir) + WithDir(good.json, dir + "/again")},
        {{"show", "--format", "csv"},
         kBom + std::string(kCsvHeader) + WithDir(good.csv, dir) +
             WithDir(good.csv, dir + "/again")},
        {{"export"}, ""},
    };
    // The cases share one folder, but show writes no files and export comes once, at the end, so
    // no case depends on what another left behind.
    for (const auto& [command, expectedOut] : cases) {
        SCOPED_TRACE(::testing::PrintToString(command));

        const CliRun run = RunCli(Arguments(command));

        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, expectedOut);
        EXPECT_EQ(run.err, expectedErr_);
    }
}

// The status and the notes of this command line are checked in the test before, so the result of
// the run is dropped and only the files it leaves are looked at.
TEST_F(CliBadInput, ExportWritesOnlyWhatItDecoded) {
    RunCli(Arguments({"export"}));

    EXPECT_EQ(ReadFile(Dir() + "/russian sms.txt"), KnownMessages()[0].exportBytes);
    EXPECT_EQ(ReadFile(Dir() + "/again/russian sms.txt"), KnownMessages()[0].exportBytes);
    // One name for each way a file can drop out: skipped for its size, failed in decoding, and not
    // there to open. None of them may leave even an empty export.
    for (const char* name : {"small.txt", "out of range.txt", "missing.txt"}) {
        EXPECT_FALSE(fs::exists(Dir() + "/" + name)) << name;
    }
}

TEST_F(CliBadInput, AFileCutShortIsHandledAsFarAsItGoesAndReported) {
    // A file still being copied: the last letters of its text not yet there.
    Bytes bytes = BackupSpec{}.Build();
    // Four bytes are two UTF-16 code units off the end. The lengths stored earlier in the file
    // stay as they were, so they now point past the end, which is what the note speaks of.
    bytes.resize(bytes.size() - 4);
    const std::string cut = WriteBytes("copying.sms", bytes);
    const std::string note = "varnok-cli: cut short \"" + cut +
                             "\": the file ends before what its lengths point to; only what "
                             "there is was read (is it still being copied?)\n";
    for (const char* format : {"text", "json", "csv"}) {
        SCOPED_TRACE(format);

        const CliRun run = RunCli({"show", "--format", format, cut});

        EXPECT_EQ(run.status, 1);
        // The first five letters of the text must be shown, and the next check wants the sixth
        // missing. Together they prove that the part before the cut was decoded and that the lost
        // part was neither kept nor made up.
        EXPECT_NE(run.out.find("\u041F\u0440\u0438\u0432\u0435"), std::string::npos) << run.out;
        EXPECT_EQ(run.out.find("\u041F\u0440\u0438\u0432\u0435\u0442"), std::string::npos);
        EXPECT_EQ(run.err, note);
    }
    // Export treats a cut file as show does: it writes what could be read, gives the same note and
    // exits with 1, so a script can tell that the export is incomplete.
    const CliRun exported = RunCli({"export", cut});
    EXPECT_EQ(exported.status, 1);
    EXPECT_EQ(exported.err, note);
    EXPECT_TRUE(fs::exists(Dir() + "/copying.txt"));
}

// A file of 100 bytes or less is skipped with a note but does not count as a failure. In the test
// with several bad files the status 1 therefore comes from the other two.
TEST_F(CliBadInput, SkippedFilesAloneCountAsHandled) {
    const CliRun run = RunCli({"show", small_});

    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "varnok-cli: skipped \"" + small_ + "\": 100 bytes or less\n");
}

TEST_F(Cli, WrongUsageExitsWithTwo) {
    const std::string file = Write("a.sms", BackupSpec{});
    // The first case is an empty command line. The others cover an unknown command, an option
    // before the command, commands without a path, an unknown format, options without their value,
    // and an option that belongs to another command.
    const std::vector<std::string> cases[] = {
        {},
        {"convert", file},
        {"--verbose", "show", file},
        {"find"},
        {"show"},
        {"show", "--format", "yaml", file},
        {"show", "--format"},
        {"show", "--output-dir", Dir(), file},
        {"export"},
        {"export", file, "--output-dir"},
    };
    for (const std::vector<std::string>& arguments : cases) {
        SCOPED_TRACE(::testing::PrintToString(arguments));

        const CliRun run = RunCli(arguments);

        // Status 2 sets wrong usage apart from status 1, which is for files that could not be
        // handled. Nothing may reach standard output, where a script would take it for a result.
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err, "");
    }
    // Two of the cases come close to an export of a.sms: "convert", and export with its last
    // option left without a value. A command line refused must not have started any work.
    EXPECT_FALSE(fs::exists(Dir() + "/a.txt"));
}

// Help that was asked for goes to standard output with status 0, unlike a usage error. Only the
// start of each text is compared, so the rest of the help can change without touching this test.
TEST_F(Cli, AnswersHelpForEveryCommandAndVersion) {
    const struct {
        std::vector<std::string> arguments;
        std::string expectedStart;
    } cases[] = {
        {{"--help"}, "Finds, shows and exports"},
        {{"find", "--help"}, "List the backup files"},
        {{"show", "--help"}, "Decode backup files"},
        {{"export", "-h"}, "Write the text export"},
        {{"--version"}, "varnok-cli " VARNOK_VERSION "\n"},
    };
    for (const auto& [arguments, expectedStart] : cases) {
        SCOPED_TRACE(::testing::PrintToString(arguments));

        const CliRun run = RunCli(arguments);

        EXPECT_EQ(run.status, 0);
        EXPECT_TRUE(run.out.starts_with(expectedStart)) << run.out;
        EXPECT_EQ(run.err, "");
    }
}

// The two folders that can be searched stand around two that cannot, so a listing of the second
// folder shows that the search went on after the errors.
TEST_F(Cli, FindListsEachFolderInSearchOrderAndReportsWhatItCannotSearch) {
    Write("first/a.sms", BackupSpec{});
    Write("first/sub/b.sms", BackupSpec{});
    Write("first/c.txt", BackupSpec{});
    const std::string file = Write("d.sms", BackupSpec{});
    Write("second/e.sms", BackupSpec{});
    const std::string first = Dir() + "/first";
    // The slash at the end is deliberate. Found() gets the same spelling as the program, so the
    // expected paths follow from the argument as given.
    const std::string second = Dir() + "/second/";
    std::string expected;
    for (const std::string& folder : {first, second}) {
        for (const std::string& path : Found(folder))
            expected += path + "\n";
    }
    // Three paths: a.sms and b.sms from the first folder and e.sms from the second. Without this
    // check an empty search would agree with an empty output.
    ASSERT_EQ(std::count(expected.begin(), expected.end(), '\n'), 3);

    // Find takes folders only, so a backup file named directly is refused as "not a folder",
    // though show and export accept it.
    const CliRun run = RunCli({"find", first, Dir() + "/missing", file, second});

    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, expected);
    EXPECT_EQ(run.err, "varnok-cli: cannot search \"" + Dir() + "/missing\": " + kNoSuchFile +
                           "\nvarnok-cli: cannot search \"" + file + "\": not a folder\n");
}

// A folder argument's own name is dropped and the folders beneath it are kept:
// phone/Inbox/2008/a.sms becomes Inbox/2008/a.txt under the output folder, and phone/b.sms becomes
// b.txt. A file named directly keeps only its file name, so loose/d.sms becomes d.txt.
TEST_F(Cli, ExportIntoAnotherFolderMirrorsTheFoldersBeneathEachFolderArgument) {
    const std::vector<KnownMessage> messages = KnownMessages();
    Write("phone/Inbox/2008/a.sms", messages[0].spec);
    Write("phone/b.sms", messages[1].spec);
    Write("card/c.sms", messages[2].spec);
    const std::string single = Write("loose/d.sms", messages[0].spec);
    // Neither "out" nor "out/new" exists yet, so the program has to make both levels, and the
    // folders of the mirrored tree beneath them.
    const std::string out = Dir() + "/out/new";
    const std::string before = ReadFile(single);

    // The second folder is given with a slash at its end, which must not change where its files
    // go.
    const CliRun run =
        RunCli({"export", "--output-dir", out, Dir() + "/phone", Dir() + "/card/", single});

    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(ReadFile(out + "/Inbox/2008/a.txt"), messages[0].exportBytes);
    EXPECT_EQ(ReadFile(out + "/b.txt"), messages[1].exportBytes);
    EXPECT_EQ(ReadFile(out + "/c.txt"), messages[2].exportBytes);
    EXPECT_EQ(ReadFile(out + "/d.txt"), messages[0].exportBytes);
    // With an output folder nothing may appear beside the backups, where export writes without
    // that option.
    EXPECT_FALSE(fs::exists(Dir() + "/phone/b.txt"));
    EXPECT_FALSE(fs::exists(Dir() + "/loose/d.txt"));
    EXPECT_EQ(ReadFile(single), before);
}

// The file holds a valid backup, so the refusal rests on its name alone. An export named by
// putting ".txt" for the ending would be notes.txt, the input itself, in both cases: beside the
// file, and in the output folder, which is the same folder here.
TEST_F(Cli, ExportRefusesAFileWhoseNameDoesNotEndInSms) {
    const std::string notes = Write("notes.txt", BackupSpec{});
    const std::string before = ReadFile(notes);
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"export", notes},
          std::vector<std::string>{"export", "--output-dir", Dir(), notes}}) {
        SCOPED_TRACE(::testing::PrintToString(arguments));

        const CliRun run = RunCli(arguments);

        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err,
                  "varnok-cli: cannot export \"" + notes + "\": name does not end in \".sms\"\n");
        // The content is compared after each case, since an export that wrote over its own input
        // would destroy the only copy of the message.
        EXPECT_EQ(ReadFile(notes), before);
    }
}

// Any file of more than 100 bytes decodes to something, and ".sms" also names the files of a
// game console: an export never replaces a NAME.txt it did not write unless told to, and a file
// whose kind is neither SMS nor MMS gets no export at all.
TEST_F(Cli, ExportKeepsWhatItDidNotWrite) {
    // Makes 32 KiB of bytes that look random but are the same on each run and platform, because
    // the C++ standard fixes the sequence std::mt19937 gives for a seed. The cast keeps the low
    // eight bits of each number.
    const auto romLike = [](unsigned seed) {
        std::mt19937 random(seed);
        Bytes bytes(32 * 1024);
        for (std::uint8_t& byte : bytes)
            byte = static_cast<std::uint8_t>(random());
        return bytes;
    };
    // Random bytes that happen to hold an SMS's kind byte and a time stamp in range.
    Bytes decodesAsSms = romLike(7);
    decodesAsSms[6] = 0;
    decodesAsSms[9] = 1;
    std::fill(decodesAsSms.begin() + 10, decodesAsSms.begin() + 18, 0);
    // The same bytes but for the kind, so the refusal it gets can come only from the kind value 2.
    Bytes neitherKind = decodesAsSms;
    neitherKind[9] = 2;
    const std::string licenseText = ReadFile(std::string(VARNOK_SOURCE_DIR) + "/LICENSE");
    std::string counting;
    // The numbers 1 to 9 take two bytes each with their line feed and 10 to 60 take three: 18 +
    // 153 = 171 bytes, above the 100 bytes up to which a file is skipped without a failure.
    for (int i = 1; i <= 60; ++i)
        counting += std::to_string(i) + "\n";
    const auto bytesOf = [](const std::string& text) { return Bytes(text.begin(), text.end()); };

    // One kind of file that bears the ".sms" ending. `isBackup` says whether an export is expected
    // where nothing stands in its way.
    struct Case {
        std::string what;
        Bytes backup;
        // The note beside the user's notes, BACKUP and EXPORT standing for the two files' paths;
        // empty where any reason will do (the file may not decode at all), and where the file is
        // only tried that way.
        std::string note;
        bool isBackup = false;
    };
    std::vector<Case> cases = {
        {"ROM that decodes as an SMS", decodesAsSms,
         "cannot export \"BACKUP\": \"EXPORT\" exists; --overwrite replaces it", true},
        {"ROM of neither kind", neitherKind,
         "cannot export \"BACKUP\": not a message backup, its kind is neither SMS nor MMS"},
        {"text file", bytesOf(counting), ""},
        {"license text", bytesOf(licenseText), ""},
    };
    // Seeds 1 to 6 leave out seed 7, from which the two prepared files above are made. Their notes
    // are empty because the test does not fix which reason each gets.
    for (unsigned seed = 1; seed <= 6; ++seed)
        cases.push_back({"random ROM " + std::to_string(seed), romLike(seed), ""});
    const std::string notes = "my notes\r\nabout the game\n";

    // The two cases with a note run both beside the user's notes and alone, the other eight only
    // beside the notes, which makes 12 rounds.
    for (const Case& c : cases) {
        for (const bool userNotes : {true, false}) {
            if (c.note.empty() && !userNotes)
                continue;
            SCOPED_TRACE(c.what + (userNotes ? ", beside the user's notes" : ", alone"));
            // A folder for this round alone, so neither notes.txt nor an export from an earlier
            // round can decide whether a file already exists.
            testing::TempDir dir;
            dir.Write("notes.sms", c.backup);
            // As the search spells it.
            const std::string backup = FoundBeneath(dir.Path().string(), "notes.sms");
            // A good backup in the same folder. Its export, checked further down, shows that a
            // refused neighbour does not stop the run.
            const std::string real = dir.Write("real.sms", BackupSpec{}.Build());
            const std::string notesPath = (dir.Path() / "notes.txt").string();
            if (userNotes)
                dir.Write("notes.txt", bytesOf(notes));
            // An export of notes.sms is expected in one round: the bytes that decode as an SMS,
            // with no notes.txt in the way.
            const bool written = c.isBackup && !userNotes;

            const CliRun run = RunCli({"export", dir.Path().string()});

            EXPECT_EQ(run.status, written ? 0 : 1);
            if (written) {
                EXPECT_EQ(run.err, "");
            } else if (!c.note.empty()) {
                // Puts the paths of this round into the note. BACKUP and EXPORT are six letters
                // each, hence the 6 in both calls. The note about the kind has no EXPORT in it, so
                // that search may find nothing.
                std::string note = c.note;
                note.replace(note.find("BACKUP"), 6, backup);
                if (const std::size_t at = note.find("EXPORT"); at != std::string::npos)
                    note.replace(at, 6, ExportPathOf(backup));
                EXPECT_EQ(run.err, "varnok-cli: " + note + "\n");
            } else {  // one note, naming the file
                EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
                EXPECT_NE(run.err.find("\"" + backup + "\""), std::string::npos) << run.err;
            }
            // The file is there either because the user had it or because the export made it. In
            // the other rounds even an empty notes.txt would be wrong.
            EXPECT_EQ(fs::exists(notesPath), userNotes || written);
            if (userNotes) {
                EXPECT_EQ(ReadFile(notesPath), notes);
            }
            EXPECT_TRUE(fs::exists(ExportPathOf(real)));

            // Told to, export replaces what stands at a backup's export, and still nothing else.
            if (userNotes && !c.note.empty()) {
                // Names the one backup rather than the folder, so that real.sms, already exported,
                // has no part in the status or the notes.
                const CliRun overwriting = RunCli({"export", "--overwrite", backup});
                EXPECT_EQ(overwriting.status, c.isBackup ? 0 : 1) << overwriting.err;
                // The notes are gone exactly when the file passes for a backup. For the file of
                // neither kind --overwrite changes nothing: the status stays 1 and the notes stay
                // as they were.
                EXPECT_EQ(ReadFile(notesPath) == notes, !c.isBackup);
            }
        }
    }
}

// Each case exports fine.sms as its last file. In the first two its export goes through after the
// failure; in the third it is the one that cannot be written, because its output folder cannot be
// made.
TEST_F(Cli, ReportsAnExportThatCannotBeWrittenAndGoesOn) {
    const std::string blocked = Write("blocked.sms", BackupSpec{});
    // A folder where the export of blocked.sms would go, so the file cannot be created. The
    // expected reason is the same text on each system.
    fs::create_directory(Dir() + "/blocked.txt");
    const std::string fine = Write("fine.sms", BackupSpec{});
    // A plain file, used in the last case as if it were a folder: "regular/out" cannot be made
    // beneath it.
    const std::string regularFile = Write("regular", BackupSpec{});
    // Kept by the program's own check on every system, not left to what the system allows.
    const std::string readOnly = Write("read-only.sms", BackupSpec{});
    // The temporary stream is destroyed at the end of this statement, which writes and closes the
    // file before its permissions are taken away in the next one.
    std::ofstream(Dir() + "/read-only.txt") << "kept";
    fs::permissions(Dir() + "/read-only.txt", fs::perms::owner_read);
    const struct {
        std::vector<std::string> arguments;
        std::string expectedErr;
    } cases[] = {
        {{"export", blocked, fine},
         "varnok-cli: cannot create \"" + Dir() + "/blocked.txt\": Is a directory\n"},
        {{"export", "--overwrite", readOnly, fine},
         "varnok-cli: cannot create \"" + Dir() + "/read-only.txt\": Permission denied\n"},
        {{"export", "--output-dir", regularFile + "/out", fine},
         "varnok-cli: cannot create folder \"" + regularFile + "/out\": " + kNotAFolder + "\n"},
    };
    for (const auto& [arguments, expectedErr] : cases) {
        SCOPED_TRACE(::testing::PrintToString(arguments));

        const CliRun run = RunCli(arguments);

        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, expectedErr);
    }
    EXPECT_TRUE(fs::is_regular_file(Dir() + "/fine.txt"));
    // A program that removed the old file and made a new one would get round the read-only mode,
    // so the content is checked and not just the message.
    EXPECT_EQ(ReadFile(Dir() + "/read-only.txt"), "kept");
    // Gives write access back, since Windows does not delete a read-only file and the temporary
    // folder has to go in the end.
    fs::permissions(Dir() + "/read-only.txt", fs::perms::owner_write, fs::perm_options::add);
}

TEST_F(Cli, NamesWithNonAsciiBytesWorkLikeAnyOther) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows names are UTF-16, so no name holds bytes that are not UTF-8; "
                    "names_test covers names in other scripts";
#endif
    const KnownMessage message = KnownMessages()[1];
    const std::string cyrillic = Write("сообщение.sms", message.spec);
    // 0xFF and 0xC0 are not UTF-8: JSON, which must be UTF-8, shows each as U+FFFD.
    const std::string latin1 = Write("caf\xE9 \xFF\xC0.sms", message.spec);
    // Cuts the known record down to what follows its path, so that it can be put after the path of
    // each file written here. The JSON is cut at the folder field.
    const std::string json = message.json.substr(message.json.find(",\"folder\""));
    // The CSV is cut at the comma before the folder column, which for this message begins with the
    // letter И. What comes before it is the path of the known file.
    const std::string csv = message.csv.substr(message.csv.find(",\xD0\x98"));  // ",И"

    const CliRun jsonRun = RunCli({"show", "--format", "json", cyrillic, latin1});
    const CliRun csvRun = RunCli({"show", "--format", "csv", cyrillic, latin1});
    const CliRun exportRun = RunCli({"export", cyrillic, latin1});

    EXPECT_EQ(jsonRun.status, 0);
    // Three bytes of the second name are not valid UTF-8, \xE9 before the space and the two after
    // it, so three replacement characters (EF BF BD) are expected. The space and the ending are
    // kept.
    EXPECT_EQ(jsonRun.out, "{\"path\":\"" + cyrillic + "\"" + json + "{\"path\":\"" + Dir() +
                               "/caf\xEF\xBF\xBD \xEF\xBF\xBD\xEF\xBF\xBD.sms\"" + json);
    // CSV gives the path's bytes as they are, unlike JSON, so a program reading it can still open
    // the file by that name.
    EXPECT_EQ(csvRun.out, kBom + std::string(kCsvHeader) + cyrillic + csv + latin1 + csv);
    EXPECT_EQ(exportRun.status, 0);
    EXPECT_EQ(ReadFile(Dir() + "/сообщение.txt"), message.exportBytes);
    // The export's name keeps the bytes too: only the ending changes from ".sms" to ".txt".
    EXPECT_EQ(ReadFile(Dir() + "/caf\xE9 \xFF\xC0.txt"), message.exportBytes);
}

// Gives how a JSON record begins for a file at `path`, with no comma or brace after it, for use
// with starts_with where the rest of the record does not matter.
std::string JsonPathOf(const std::string& path) {
    return "{\"path\":" + JsonString(path);
}

// Both files called Inbox/1.sms would become out/Inbox/1.txt, and both loose.sms would become
// out/loose.txt. Writing either would lose the other message or leave the choice to chance, so all
// four are refused, while Inbox/2.sms has an export to itself and is written.
TEST_F(Cli, ExportRefusesTwoFilesWithOneExportAndWritesNeither) {
    const std::vector<KnownMessage> messages = KnownMessages();
    Write("phoneA/Inbox/1.sms", messages[0].spec);
    Write("phoneB/Inbox/1.sms", messages[1].spec);
    Write("phoneB/Inbox/2.sms", messages[2].spec);
    const std::string a = FoundBeneath(Dir() + "/phoneA", "Inbox/1.sms");
    const std::string b = FoundBeneath(Dir() + "/phoneB", "Inbox/1.sms");
    const std::string x = Write("x/loose.sms", messages[0].spec);
    const std::string y = Write("y/loose.sms", messages[1].spec);
    const std::string out = Dir() + "/out";
    const std::string before = "an export made before";
    // An export already stands where the first pair would go. It must survive, and the note must
    // speak of the two backups rather than of the file that exists.
    WriteBytes("out/Inbox/1.txt", Bytes(before.begin(), before.end()));

    const CliRun run =
        RunCli({"export", "--output-dir", out, Dir() + "/phoneA", Dir() + "/phoneB", x, y});

    // Builds the note for one of a pair. Both files get one, each naming the other, so the user
    // sees the conflict from whichever file is looked at.
    const auto refused = [](const std::string& path, const std::string& other,
                            const std::string& exportPath) {
        return "varnok-cli: cannot export \"" + path + "\": \"" + other +
               "\" would be exported to the same file \"" + exportPath + "\"\n";
    };
    EXPECT_EQ(run.status, 1);
    // Each export is the output folder as given with the path beneath joined the system's way.
    const std::string inInbox = FoundBeneath(out, "Inbox/1.txt");
    const std::string loose = FoundBeneath(out, "loose.txt");
    // The notes come in the order of the arguments: phoneA's file, phoneB's, then the two loose
    // ones. Inbox/2.sms has none.
    EXPECT_EQ(run.err, refused(a, b, inInbox) + refused(b, a, inInbox) + refused(x, y, loose) +
                           refused(y, x, loose));
    EXPECT_EQ(ReadFile(out + "/Inbox/1.txt"), before);
    EXPECT_FALSE(fs::exists(out + "/loose.txt"));
    EXPECT_EQ(ReadFile(out + "/Inbox/2.txt"), messages[2].exportBytes);
}

// The folders Inbox and INBOX differ only in letter case. Whether their exports collide depends on
// the system, so the expected result is chosen at compile time.
TEST_F(Cli, TellsExportsApartAsTheSystemTellsNamesApart) {
    const KnownMessage message = KnownMessages()[0];
    const std::string first = Write("phoneA/Inbox/1.sms", message.spec);
    Write("phoneB/INBOX/1.sms", message.spec);
    const std::string out = Dir() + "/out";

    const CliRun run =
        RunCli({"export", "--output-dir", out, Dir() + "/phoneA", Dir() + "/phoneB"});

#ifdef _WIN32
    // Windows names ignore letter case: the two exports would be one file, and one file named in
    // two cases is one file.
    EXPECT_EQ(run.status, 1);
    // One note for each of the two files, as for any other pair with one export.
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 2) << run.err;
    EXPECT_FALSE(fs::exists(PathFromUtf8(out + "/Inbox/1.txt")));
    std::string otherCase = first;
    // Spells the same existing file with the folder in capitals; five letters are replaced by
    // five. The run over both spellings must then give what a run over one gives.
    otherCase.replace(otherCase.find("Inbox"), 5, "INBOX");
    const CliRun shown = RunCli({"show", first, otherCase});
    EXPECT_EQ(shown.status, 0);
    EXPECT_EQ(shown.out, RunCli({"show", first}).out);
#else
    // Elsewhere the two names are two folders, so both exports are written and neither file is
    // refused.
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(ReadFile(out + "/Inbox/1.txt"), message.exportBytes);
    EXPECT_EQ(ReadFile(out + "/INBOX/1.txt"), message.exportBytes);
#endif
}

// Each case names one file twice in a different way: directly, through its folder, relative, with
// "." or ".." or a doubled slash in the path, or through a symbolic link. It must be shown and
// exported once.
TEST_F(Cli, HandlesAFileNamedTwiceOnce) {
    const KnownMessage message = KnownMessages()[0];
    const std::string file = Write("phone/a.sms", message.spec);
    const std::string phone = Dir() + "/phone";
    // Makes the test's folder the current one, which the relative "phone/a.sms" below needs in
    // order to name the same file as the absolute path.
    const InFolder inDir(Dir());
    std::vector<std::vector<std::string>> cases = {
        {file, file},
        {phone, file},
        {file, phone},
        {phone, phone + "/"},
        {file, "phone/a.sms"},
        {file, phone + "/./a.sms"},
        {file, phone + "//a.sms"},
        {file, phone + "/../phone/a.sms"},
    };
#ifndef _WIN32  // wine cannot make symbolic links
    // The link and the real folder lead to one file although their paths differ as text, so
    // comparing normalized strings would not be enough here.
    fs::create_directory_symlink(phone, Dir() + "/link");
    cases.push_back({file, Dir() + "/link/a.sms"});
    cases.push_back({Dir() + "/link", phone});
#endif
    for (const std::vector<std::string>& paths : cases) {
        SCOPED_TRACE(::testing::PrintToString(paths));
        std::vector<std::string> show = {"show", "--format", "json"};
        show.insert(show.end(), paths.begin(), paths.end());
        // The cases export to the same out/a.txt one after another, so from the second case on the
        // file is already there and --overwrite is needed.
        std::vector<std::string> exportBoth = {"export", "--overwrite", "--output-dir",
                                               Dir() + "/out"};
        exportBoth.insert(exportBoth.end(), paths.begin(), paths.end());

        const CliRun shown = RunCli(show);
        const CliRun exported = RunCli(exportBoth);

        EXPECT_EQ(shown.status, 0);
        // One record ends in one line feed, so a count of 1 means the file was shown once.
        EXPECT_EQ(std::count(shown.out.begin(), shown.out.end(), '\n'), 1) << shown.out;
        // As first named: a folder's file as the search spells it.
        const std::string first =
            fs::is_directory(paths[0]) ? FoundBeneath(paths[0], "a.sms") : paths[0];
        // The record carries the spelling that came first. For the case {link, phone} that is the
        // path through the link, not the real one.
        EXPECT_TRUE(shown.out.starts_with(JsonPathOf(first))) << shown.out;
        EXPECT_EQ(shown.err, "");
        EXPECT_EQ(exported.status, 0);
        EXPECT_EQ(exported.err, "");
        EXPECT_EQ(ReadFile(Dir() + "/out/a.txt"), message.exportBytes);
    }
}

// Permissions do not bind root: CTest runs this case again as an unprivileged user
// (cli_unprivileged).
TEST_F(Cli, NamesEachFolderItCannotListAndExitsWithOne) {
#ifdef _WIN32
    GTEST_SKIP() << "folder permissions are POSIX modes here; wine has none";
#else
    // Root can list a folder of mode 0, so the notes expected below would not come.
    if (testing::RunsAsRoot())
        GTEST_SKIP() << "permissions do not bind root; the unprivileged run covers this";
    const KnownMessage message = KnownMessages()[0];
    const std::string readable = Write("phone/a.sms", message.spec);
    Write("phone/locked/b.sms", message.spec);
    const std::string phone = Dir() + "/phone";
    const std::string locked = phone + "/locked";
    // Takes away each permission on the folder. If this failed there would be nothing to report,
    // so the test does not go on without it.
    ASSERT_EQ(chmod(locked.c_str(), 0), 0);
    const std::string note =
        "varnok-cli: cannot list folder \"" + locked + "\": Permission denied\n";
    // The expected JSON is taken from a run on the readable file alone: a folder with a locked
    // part must give the same records as its readable part.
    const struct {
        std::vector<std::string> arguments;
        std::string expectedOut;
    } cases[] = {
        {{"find", phone}, readable + "\n"},
        {{"show", "--format", "json", phone}, RunCli({"show", "--format", "json", readable}).out},
        {{"export", phone}, ""},
        {{"find", locked}, ""},
        {{"show", locked}, ""},
    };
    for (const auto& [arguments, expectedOut] : cases) {
        SCOPED_TRACE(::testing::PrintToString(arguments));

        const CliRun run = RunCli(arguments);

        // The status is 1 even where files were listed, shown or exported, because the result may
        // be incomplete. The single note names the locked folder whether it was given as an
        // argument or met during the search.
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, expectedOut);
        EXPECT_EQ(run.err, note);
    }
    EXPECT_EQ(ReadFile(phone + "/a.txt"), message.exportBytes);
    // Restores the mode, because a folder that cannot be listed cannot be emptied by an ordinary
    // user, and the temporary folder is to be removed.
    chmod(locked.c_str(), 0755);
#endif
}

TEST_F(Cli, FollowsNoLinkToTheSearchedFolderOrAboveItButLinksElsewhereOnce) {
#ifdef _WIN32
    GTEST_SKIP() << "wine cannot make symbolic links";
#else
    const std::string own = Write("phone/a.sms", BackupSpec{});
    Write("beside/o.sms", BackupSpec{});
    Write("elsewhere/p.sms", BackupSpec{});
    const std::string phone = Dir() + "/phone";
    // The target is relative to the folder that holds the link, so "up" leads to the test's
    // folder. Following it would reach beside/o.sms and phone itself again; "top" would lead to
    // the root of the file system, and "itself" round in a circle.
    fs::create_directory_symlink("..", phone + "/up");
    fs::create_directory_symlink("/", phone + "/top");
    fs::create_directory_symlink(phone, phone + "/itself");
    // Two links to one folder outside the search. Following both would list p.sms twice.
    fs::create_directory_symlink(Dir() + "/elsewhere", phone + "/there");
    fs::create_directory_symlink(Dir() + "/elsewhere", phone + "/there-again");

    const CliRun run = RunCli({"find", phone});

    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    // The file system decides whether a.sms or the linked folder comes first, so the path may
    // stand at either end of the two lines.
    EXPECT_TRUE(run.out.starts_with(own + "\n") || run.out.ends_with(own + "\n")) << run.out;
    // Exactly two paths: a.sms and p.sms. A third line would mean that a link upward was followed
    // or that the linked folder was searched twice.
    EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 2) << run.out;
    EXPECT_NE(run.out.find("/p.sms\n"), std::string::npos) << run.out;
#endif
}

// Relative arguments are looked up from the current folder, and the output names files by their
// absolute paths, spelled the system's way.
TEST_F(Cli, MakesEachArgumentAbsoluteBeforeReadingIt) {
    const KnownMessage message = KnownMessages()[0];
    // A name of two letters and without the ".sms" ending: show takes a file named directly
    // whatever it is called, where a search would pass it by.
    const std::string shortName = Write("ab", message.spec);
    const std::string inFolder = Write("phone/c.sms", message.spec);
#ifdef _WIN32
    // On the current folder's drive. wine would take "/no" for a Linux path, on the drive that
    // holds the Linux root, where Windows puts it on the current drive.
    const std::string fromRoot = "\\no";
#else
    const std::string fromRoot = "/no";
#endif
    // The relative arguments below depend on this being the current folder, including the output
    // folder "out", which is expected beneath Dir().
    const InFolder inDir(Dir());
    // The cases for missing files need a path beneath the root that is not there. A machine that
    // had one would give a different result, so the test stops here.
    ASSERT_FALSE(fs::exists(fromRoot));

    const CliRun shown = RunCli({"show", "--format", "json", "ab", "phone"});
    const CliRun found = RunCli({"find", "phone"});
    const CliRun exported = RunCli({"export", "--output-dir", "out", "phone/c.sms"});

    EXPECT_EQ(shown.status, 0);
    EXPECT_EQ(shown.err, "");
    // The first record ends at the first line feed, so what follows is the record of the file
    // found in "phone".
    const std::string second = shown.out.substr(shown.out.find('\n') + 1);
    EXPECT_TRUE(shown.out.starts_with(JsonPathOf(SpelledBySystem(shortName)))) << shown.out;
    EXPECT_TRUE(second.starts_with(JsonPathOf(SpelledBySystem(inFolder)))) << shown.out;
    EXPECT_EQ(found.out, SpelledBySystem(inFolder) + "\n");
    EXPECT_EQ(exported.status, 0);
    EXPECT_EQ(ReadFile(Dir() + "/out/c.txt"), message.exportBytes);

    // The note must name the absolute path even though the argument was relative. The empty
    // argument is the exception: it stays empty instead of turning into the current folder.
    const struct {
        std::string argument;
        std::string named;
        std::string reason;
    } missing[] = {
        {"no", SpelledBySystem(Dir() + "/no"), kNoSuchFile},
        {fromRoot, SpelledBySystem("/no"), kNoSuchFile},
        // Refused before the system is asked, in the C library's words on every system.
        {"", "", "No such file or directory"},
    };
    for (const auto& [argument, named, reason] : missing) {
        SCOPED_TRACE("'" + argument + "'");
        for (const char* command : {"show", "export"}) {
            const CliRun run = RunCli({command, argument});
            EXPECT_EQ(run.status, 1);
            EXPECT_EQ(run.err, "varnok-cli: cannot open \"" + named + "\": " + reason + "\n");
        }
    }
}

// Each text is tried in both modes. With Keep, line feeds, tabs and a carriage return before a
// line feed pass through; with Show they become visible symbols as well, for output that has to
// stay on one line.
TEST(TerminalText, ShowsControlCharactersAndKeepsEverythingElse) {
    // A control character below 32 becomes U+2400 plus its code: ESC, 0x1b, is shown as U+241B and
    // BEL, 7, as U+2407. DEL has its own symbol, U+2421. A lone carriage return is shown even with
    // Keep. The literal for U+009B is split in two because a hexadecimal escape would otherwise
    // take the digits of "31m" into itself.
    const struct {
        const char* text;
        const char* withBreaks;
        const char* withoutBreaks;
    } cases[] = {
        {"\x1b[2J", "\u241b[2J", "\u241b[2J"},
        {"\x1b]0;title\x07", "\u241b]0;title\u2407", "\u241b]0;title\u2407"},
        {"line\nnext\tcolumn", "line\nnext\tcolumn", "line\u240anext\u2409column"},
        {"windows\r\nline", "windows\r\nline", "windows\u240d\u240aline"},
        {"over\rwritten", "over\u240dwritten", "over\u240dwritten"},
        {"del\x7f", "del\u2421", "del\u2421"},
        {"c1 \xc2\x9b"
         "31m",
         "c1 \ufffd31m", "c1 \ufffd31m"},
        {"not utf-8 \x9b\xff", "not utf-8 \x9b\xff", "not utf-8 \x9b\xff"},
        {"Привет \u00a0\u2400", "Привет \u00a0\u2400", "Привет \u00a0\u2400"},
        // Bidirectional formatting characters, which would reorder what the line shows after
        // them, one row each; the characters beside them are kept.
        {"a\u202Ab", "a\ufffdb", "a\ufffdb"},
        {"a\u202Bb", "a\ufffdb", "a\ufffdb"},
        {"a\u202Cb", "a\ufffdb", "a\ufffdb"},
        {"a\u202Db", "a\ufffdb", "a\ufffdb"},
        {"a\u202Eb", "a\ufffdb", "a\ufffdb"},
        {"a\u2066b", "a\ufffdb", "a\ufffdb"},
        {"a\u2067b", "a\ufffdb", "a\ufffdb"},
        {"a\u2068b", "a\ufffdb", "a\ufffdb"},
        {"a\u2069b", "a\ufffdb", "a\ufffdb"},
        {"a\u200Eb", "a\ufffdb", "a\ufffdb"},
        {"a\u200Fb", "a\ufffdb", "a\ufffdb"},
        {"a\u061Cb", "a\ufffdb", "a\ufffdb"},
        {"txt.\u202Eexe.sms", "txt.\ufffdexe.sms", "txt.\ufffdexe.sms"},
        {"\u200D\u2029\u2065\u206A\u0610", "\u200D\u2029\u2065\u206A\u0610",
         "\u200D\u2029\u2065\u206A\u0610"},
    };
    // The last row holds neighbours of the replaced ranges, such as U+2065 just before U+2066 and
    // U+206A just after U+2069, so a range that is one too wide is noticed. Bytes that are not
    // UTF-8 stay as they are.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(cli::ShownOnTerminal(c.text, cli::LineBreaks::Keep), c.withBreaks);
        EXPECT_EQ(cli::ShownOnTerminal(c.text, cli::LineBreaks::Show), c.withoutBreaks);
    }
    // Tried apart from the table, whose texts are C strings and would end at the NUL. The explicit
    // length of 3 keeps it and the letter after it.
    EXPECT_EQ(cli::ShownOnTerminal(std::string("a\0b", 3), cli::LineBreaks::Keep), "a\u2400b");
}

// A message whose text holds ESC, a line feed and a tab.
BackupSpec WithControlCharactersInText() {
    return Spec(
        [](BackupSpec& spec) { spec.text = testing::Ucs2(u"\x1b[2Jcleared\nnext\tcolumn"); });
}

TEST_F(Cli, ShowsControlCharactersInATextOnATerminalAndSendsEveryByteElsewhere) {
    const std::string file = Write("controls.sms", WithControlCharactersInText());

    // The two flags are passed as cli::Terminals, so the test can act as a terminal without having
    // one. The second run leaves them out and is expected to send the bytes unchanged.
    const CliRun onTerminal = RunCli({"show", file}, {true, true});
    const CliRun redirected = RunCli({"show", file});

    // The ESC turns into its symbol while the line feed and the tab of the text stay, since a
    // message may have several lines.
    EXPECT_NE(onTerminal.out.find("\n\u241b[2Jcleared\nnext\tcolumn\n"), std::string::npos)
        << onTerminal.out;
    EXPECT_EQ(onTerminal.out.find('\x1b'), std::string::npos);
    EXPECT_NE(redirected.out.find("\n\x1b[2Jcleared\nnext\tcolumn\n"), std::string::npos);
}

TEST_F(Cli, ShowsControlCharactersInANameOnATerminalAndSendsEveryByteElsewhere) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows names cannot hold control characters";
#else
    // The name holds ESC, BEL and a line feed, each of which could disturb a terminal or a
    // listing. A line feed in a name is shown as a symbol, unlike one in a message's text, because
    // a path has to stay on one line.
    const std::string name = "named/title\x1b]0;x\x07\nsplit.sms";
    const std::string file = Write(name, WithControlCharactersInText());
    // A file that gets skipped, so that a name with a control character also goes through a note
    // on standard error.
    const std::string smallFile = WriteBytes("small\x1b[31m.sms", TooSmallBackup());
    const std::string named = Dir() + "/named";
    const std::string shownName = named + "/title\u241b]0;x\u2407\u240asplit.sms";
    const std::string note = "varnok-cli: skipped \"" + smallFile + "\": 100 bytes or less\n";
    const std::string shownNote =
        "varnok-cli: skipped \"" + Dir() + "/small\u241b[31m.sms\": 100 bytes or less\n";
    const cli::Terminals terminals{true, true};

    const CliRun onTerminal = RunCli({"show", file, smallFile}, terminals);
    const CliRun redirected = RunCli({"show", file, smallFile});
    EXPECT_EQ(onTerminal.out.find('\x1b'), std::string::npos);
    EXPECT_EQ(onTerminal.err, shownNote);
    EXPECT_NE(redirected.out.find("\n\x1b[2Jcleared\nnext\tcolumn\n"), std::string::npos);
    EXPECT_EQ(redirected.err, note);

    EXPECT_EQ(RunCli({"find", named}, terminals).out, shownName + "\n");
    EXPECT_EQ(RunCli({"find", named}).out, file + "\n");
    // With --null the path goes out with its raw bytes even to a terminal. The NUL is added as a
    // character, because the string literal "\0" would count as empty.
    EXPECT_EQ(RunCli({"find", "--null", named}, terminals).out, file + '\0');
#endif
}

TEST_F(Cli, FindNullEndsEachPathWithANul) {
#ifdef _WIN32
    // Windows names cannot hold a line end; the NUL still ends each path.
    const std::string first = Write("a b.sms", BackupSpec{});
#else
    // A line feed inside a name makes a listing by lines ambiguous: this one path would read as
    // two. With a NUL at the end of each path it stays whole.
    const std::string first = Write("a\nb.sms", BackupSpec{});
#endif
    const std::string second = Write("sub/c.sms", BackupSpec{});
    std::string expected;
    for (const std::string& path : Found(Dir()))
        expected += path + '\0';
    // The two extra bytes are the NULs, one after each path. The sizes agree only if the search
    // found these two files and nothing else.
    ASSERT_EQ(expected.size(), first.size() + second.size() + 2);

    const CliRun run = RunCli({"find", "--null", Dir()});

    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, expected);
}

// The first message keeps the defaults of BackupSpec; the second has another text and sender, so
// each filter can pick one, both or neither.
TEST_F(Cli, FindWithFiltersListsOnlyTheFilesWhoseMessageMatches) {
    Write("hello.sms", BackupSpec{});
    BackupSpec other;
    other.text = Ucs2(u"\u041F\u043E\u043A\u0430");  // "Пока"
    other.sender = Ucs2(u"sms:+79169998877");
    Write("sub/bye.sms", other);
    // The paths as the search spells them, in its order.
    std::string greeting;
    std::string farewell;
    std::string bothWithNuls;
    // The conditional expression chooses which of the two variables is assigned. Of the two files
    // only one ends in "hello.sms", so the other path goes to `farewell`.
    for (const std::string& path : Found(Dir())) {
        (path.ends_with("hello.sms") ? greeting : farewell) = path;
        bothWithNuls += path + '\0';
    }
    // Written after the paths were collected, so that it is not among the expected ones: it cannot
    // be decoded and so matches no filter.
    WriteBytes("small.sms", TooSmallBackup());
    // The text filter finds the greeting though its first letter is a capital in the message and
    // small in the filter. The contact is written with a leading 8 and spaces, while the message
    // stores "sms:+79169998877". A filter that matches nothing still gives status 0.
    const struct {
        std::vector<std::string> filters;
        std::string expectedOut;
    } cases[] = {
        {{"--text", "привет"}, greeting + "\n"},
        {{"--contact", "8 916 999 88 77"}, farewell + "\n"},
        {{"--kind", "sms", "--null"}, bothWithNuls},
        {{"--kind", "mms"}, ""},
    };
    for (const auto& [filters, expectedOut] : cases) {
        SCOPED_TRACE(::testing::PrintToString(filters));
        std::vector<std::string> arguments = {"find"};
        arguments.insert(arguments.end(), filters.begin(), filters.end());
        arguments.push_back(Dir());

        const CliRun run = RunCli(arguments);

        // The file too small to be a backup is read, and reported, only when a filter asks.
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out, expectedOut);
        EXPECT_NE(run.err.find("small.sms\": 100 bytes or less"), std::string::npos) << run.err;
    }
    // Without a filter find goes by names and does not open the files, so the small one causes no
    // note.
    EXPECT_EQ(RunCli({"find", Dir()}).err, "");
}

// Messages are compared from their start. The full text, with the hint on help, is given where the
// hint itself matters: it names the command once one was recognized, and the program alone
// otherwise.
TEST_F(Cli, UsageErrorsNameWhatWasWrong) {
    const std::string file = Write("a.sms", BackupSpec{});
    const struct {
        std::vector<std::string> arguments;
        std::string expectedErrStart;
    } cases[] = {
        {{"bogus"},
         "varnok-cli: unknown command 'bogus'; the commands are find, show, export and help\n"
         "Run 'varnok-cli --help' for more information.\n"},
        {{"bogus", file}, "varnok-cli: unknown command 'bogus'"},
        {{"show", "-x.sms"},
         "varnok-cli: unknown option '-x.sms'; a path that begins with '-' goes after '--'\n"
         "Run 'varnok-cli show --help' for more information.\n"},
        {{"show", file, "--colour"},
         "varnok-cli: unknown option '--colour'\nRun 'varnok-cli show --help' for more "
         "information.\n"},
        {{"export", "--output-dir", "", file}, "varnok-cli: --output-dir: DIR is empty"},
        // An empty filter would take every message.
        {{"show", "--contact", "", file}, "varnok-cli: --contact: TEXT is empty"},
        {{"find", "--text", "", Dir()}, "varnok-cli: --text: TEXT is empty"},
        {{"export", "--contact", "", file}, "varnok-cli: --contact: TEXT is empty"},
        // A region is read whether a filter needs it or not.
        {{"find", "--region", "RUS", Dir()}, "varnok-cli: --region: not a region: \"RUS\""},
        {{"show", "--region", "RUS", file}, "varnok-cli: --region: not a region: \"RUS\""},
    };
    for (const auto& [arguments, expectedErrStart] : cases) {
        SCOPED_TRACE(::testing::PrintToString(arguments));

        const CliRun run = RunCli(arguments);

        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_TRUE(run.err.starts_with(expectedErrStart)) << run.err;
    }
    // Two of the cases are export command lines with an empty value. Neither may have written the
    // export before the value was refused.
    EXPECT_FALSE(fs::exists(Dir() + "/a.txt"));
}

// The path is given relative to the current folder, since an absolute one would not begin with a
// dash. Without the "--" the same name is refused as an unknown option.
TEST_F(Cli, TakesPathsThatBeginWithADashAfterTwoDashes) {
    Write("-x.sms", KnownMessages()[0].spec);
    const InFolder inDir(Dir());

    const CliRun run = RunCli({"show", "--", "-x.sms"});

    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, ShownAsText(SpelledBySystem(Dir() + "/-x.sms"), KnownMessages()[0].text));
    EXPECT_EQ(run.err, "");
}

// 253402300800000 milliseconds are 2,932,897 days after 1970-01-01, which is the first moment of
// the year 10000. ISO 8601 writes a year of five digits with a sign, hence the "+", and the stored
// number stands unchanged beside it.
TEST_F(Cli, GivesATimePastTheYear9999InTheExpandedFormBesideTheStoredMilliseconds) {
    const std::string path =
        Write("far.sms", Spec([](BackupSpec& spec) { spec.timeStampMs = 253402300800000; }));

    const CliRun json = RunCli({"show", "--format", "json", path});
    const CliRun csv = RunCli({"show", "--format", "csv", path});

    EXPECT_NE(json.out.find(R"("time":"+10000-01-01T00:00:00","time_ms":253402300800000,)"),
              std::string::npos)
        << json.out;
    EXPECT_NE(csv.out.find(",+10000-01-01T00:00:00,253402300800000,"), std::string::npos)
        << csv.out;
}

// RunInOrder gives its work a reference to a state of this type. The pool tests keep nothing there
// and share their variables by capture instead.
struct NoState {};

// An outcome that renders a text, as show's records do.
using TextOutcome = cli::FileOutcome<std::string>;

// Renders the item's own number, so that the emitted texts tell which items came out and in what
// order.
TextOutcome Numbered(std::size_t i) {
    TextOutcome outcome;
    outcome.rendered = std::to_string(i);
    return outcome;
}

// An exception_ptr cannot be looked into, so it is thrown again and caught to get at its message.
// For item 2 and an exception saying "broken" the note is "2: broken". An exception not derived
// from std::exception would pass through to the caller.
TextOutcome NoteOf(std::size_t i, const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& exception) {
        TextOutcome outcome;
        outcome.note = std::to_string(i) + ": " + exception.what();
        outcome.failed = true;
        return outcome;
    }
}

// Two threads are needed: one stays in item 0 while the other does items 1 to 5. The byte bound
// must also leave room for these five results to wait, or item 0 would never be released.
TEST(OrderedPool, EmitsInListOrderWhenLaterItemsFinishFirst) {
    constexpr std::size_t kCount = 6;
    // Item 0 finishes only after every other item has.
    std::mutex mutex;
    std::condition_variable otherDone;
    std::size_t othersDone = 0;
    std::vector<std::string> emitted;

    cli::RunInOrder<NoState>(
        kCount, 2, cli::kMaxBytesHeld,
        [&](NoState&, std::size_t i, cli::ItemRoom&) {
            std::unique_lock lock(mutex);
            if (i == 0) {
                // Waiting gives up the lock, so the other thread can count its items. The
                // condition is tested again after each wake-up and holds once five items are
                // counted.
                otherDone.wait(lock, [&] { return othersDone == kCount - 1; });
            } else {
                ++othersDone;
                otherDone.notify_all();
            }
            return Numbered(i);
        },
        [&](const TextOutcome& outcome) { emitted.push_back(outcome.rendered.value_or("")); },
        NoteOf, cli::BytesHeld<std::string>);

    EXPECT_EQ(emitted, (std::vector<std::string>{"0", "1", "2", "3", "4", "5"}));
}

// A thread that saw the awaited item finished and was held up before its turn to emit, while
// the others emitted on past that item and finished the one a ring's length later, in the same
// slot: once its turn came it must emit what is awaited then, not that later item in the place
// of the one it saw. It did, and moved the pool back, which then waited for ever.
TEST(OrderedPool, AThreadHeldUpBeforeItsTurnToEmitEmitsWhatIsAwaitedWhenItsTurnComes) {
    // The ring has one slot for each item that may be ahead, so items a ring's length apart share
    // a slot. If it were 4 long, kSlow would be 3, kInSameSlot 4, sharing the slot of item 0, and
    // kLastInRing 6: with item 3 awaited, the ring holds 3 to 6.
    constexpr std::size_t kRing = cli::kMaxItemsAhead;
    constexpr std::size_t kSlow = kRing - 1;    // held until the ring is full
    constexpr std::size_t kInSameSlot = kRing;  // the item in the slot of the first one
    constexpr std::size_t kLastInRing = kSlow + kRing - 1;
    std::mutex mutex;
    std::condition_variable changed;
    bool pausedOne = false;
    bool resume = false;    // the item after kInSameSlot has begun: kInSameSlot is finished
    bool ringFull = false;  // the last item the ring holds beside kSlow has begun
    bool stopped = false;
    std::vector<std::size_t> outOfOrder;
    std::size_t expected = 0;
    // Sets a flag under the mutex and wakes the waiters. Setting it without the lock could fall
    // between a waiter's test and its sleep, and the wake-up would be lost.
    const auto tell = [&](bool& what) {
        const std::lock_guard lock(mutex);
        what = true;
        changed.notify_all();
    };
    // Three threads are what the plot needs: one is held up before its turn to emit, one sits in
    // kSlow, and the third works alone. As it takes items one by one, its beginning the item after
    // kInSameSlot means that kInSameSlot is done.
    const auto runThePool = [&] {
        cli::RunInOrder<NoState>(
            3 * kRing, 3, cli::kMaxBytesHeld,
            [&](NoState&, std::size_t i, cli::ItemRoom&) {
                if (i == kInSameSlot + 1)
                    tell(resume);
                if (i == kLastInRing)
                    tell(ringFull);
                // Keeps the awaited item unfinished until the ring is full. `stopped` releases it
                // too, so that a wrong order ends the test with a failure instead of leaving this
                // thread waiting.
                if (i == kSlow) {
                    std::unique_lock lock(mutex);
                    changed.wait(lock, [&] { return ringFull || stopped; });
                }
                return i;
            },
            [&](std::size_t i) {
                // Notes the wrong item, releases the thread in kSlow and throws, which ends the
                // run. Without the throw the pool could go on waiting for an item that has been
                // passed over.
                if (i != expected) {
                    outOfOrder.push_back(i);
                    tell(stopped);
                    throw std::runtime_error("out of order");
                }
                ++expected;
            },
            [](std::size_t i, const std::exception_ptr&) { return i; },
            [](std::size_t) { return std::size_t{1}; }, cli::StartJThread{},
            // One item a run, so that the thread held up holds no item the others wait for.
            [](std::size_t begin) { return begin + 1; },
            [&] {
                // The flag is exchanged under the lock, so exactly one thread finds it unset and
                // waits; later callers return at once.
                std::unique_lock lock(mutex);
                if (std::exchange(pausedOne, true))
                    return;
                changed.wait(lock, [&] { return resume; });
            });
    };
    EXPECT_NO_THROW(runThePool());
    EXPECT_EQ(outOfOrder, std::vector<std::size_t>{});
    // Three times round the ring, so the pool also has to work on after the thread that was held
    // up has rejoined the others.
    EXPECT_EQ(expected, 3 * kRing);
}

// A run of the pool over items of one size.
struct PoolMemoryCase {
    unsigned threads;
    std::size_t itemBytes;
    std::size_t bound;
};

// Names the case in a failure message, as the struct itself would be printed as raw bytes.
std::string Described(const PoolMemoryCase& c) {
    return std::to_string(c.threads) + " threads, items of " + std::to_string(c.itemBytes) +
           " bytes, bound " + std::to_string(c.bound);
}

// A slow reader holds the pool at its bound: the threads fill it, and take more only once what
// waits for the reader falls below the low-water mark, half the bound, rather than after each
// result; never more than the bound ahead.
TEST(OrderedPool, HoldsNoMoreThanTheBoundOfBytesAheadOfASlowEmit) {
    const PoolMemoryCase cases[] = {
        {3, 10, 100},   // ten items' worth
        {2, 10, 25},    // the bound between two items
        {3, 300, 100},  // every item larger than the bound: each still goes out
        {2, 10, 0},     // no bound to speak of: only the awaited item
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Described(c));
        constexpr std::size_t kCount = 200;
        // Finished and waiting, the items take the bound or more once this many are, and half of
        // it, the low-water mark, once `refilling` are.
        const std::size_t filling =
            std::max<std::size_t>(1, (c.bound + c.itemBytes - 1) / c.itemBytes);
        // The same for half the bound: 50 by 10 gives 5, 12 by 10 gives 2, and the last two cases
        // give 1 again.
        const std::size_t refilling =
            std::max<std::size_t>(1, (c.bound / 2 + c.itemBytes - 1) / c.itemBytes);
        std::mutex mutex;
        std::condition_variable started;
        std::size_t startedCount = 0;
        std::size_t emittedCount = 0;
        std::size_t mostAhead = 0;
        std::size_t emittedInOrder = 0;

        cli::RunInOrder<NoState>(
            kCount, c.threads, c.bound,
            [&](NoState&, std::size_t i, cli::ItemRoom&) {
                const std::lock_guard lock(mutex);
                ++startedCount;
                // Threads take runs of items, so a later item may start before an earlier one:
                // what is ahead is what started and is not out yet.
                mostAhead = std::max(mostAhead, startedCount - emittedCount);
                started.notify_all();
                return i;
            },
            [&](std::size_t i) {
                std::unique_lock lock(mutex);
                // A slow reader: each item goes out only once the workers have taken all the
                // low-water mark makes them take.
                started.wait(lock, [&] {
                    return startedCount >= std::min(kCount, emittedCount + refilling);
                });
                // Adds 1 when the item is the next in order and 0 otherwise, so a final count of
                // kCount means that no item was out of place.
                emittedInOrder += i == emittedCount;
                ++emittedCount;
            },
            [](std::size_t i, const std::exception_ptr&) { return i; },
            [&](std::size_t) { return c.itemBytes; });

        // The bound is filled; beside those that fill it, each other thread may be working on
        // one more.
        EXPECT_GE(mostAhead, filling);
        // For three threads and a fill of 10 the most allowed is 12: a thread that began its item
        // just before the bound was reached may still finish it. With two threads and a fill of 3
        // it is 4.
        EXPECT_LE(mostAhead, filling + c.threads - 1);
        EXPECT_EQ(emittedInOrder, kCount);
    }
}

TEST(OrderedPool, HoldsNoMoreThanTheBoundOfBytesInWorkAndFinishedBesideOneItem) {
    // Each item's bytes are its room while in work, and its result's after.
    const PoolMemoryCase cases[] = {
        {4, 10, 25},    // two items' room at a time, and the one awaited beside them
        {8, 10, 100},   // ten items' worth: more threads than fit only wait
        {15, 60, 64},   // a message of millions of characters on every processor: one at a time
        {3, 300, 100},  // every item larger than the bound: each still goes through
        {2, 10, 0},     // no bound to speak of: only the awaited item
    };
    for (const auto& c : cases) {
        // Work here claims its room before it begins, so the bound covers items in progress as
        // well as finished ones, unlike in the test before.
        SCOPED_TRACE(Described(c));
        constexpr std::size_t kCount = 200;
        std::mutex mutex;
        std::condition_variable emitted;
        std::size_t emittedCount = 0;
        std::size_t held = 0;  // by the items from when they have their room until emitted
        std::size_t mostHeld = 0;
        std::size_t emittedInOrder = 0;

        cli::RunInOrder<NoState>(
            kCount, c.threads, c.bound,
            [&](NoState&, std::size_t i, cli::ItemRoom& room) {
                // Comes before the lock on purpose. Take may wait until other items have given up
                // their room, and a thread that waited there with the mutex held would keep the
                // emit step from freeing any.
                room.Take(c.itemBytes);
                std::unique_lock lock(mutex);
                held += c.itemBytes;
                mostHeld = std::max(mostHeld, held);
                // Each item is finished only when it is the one awaited, so that the items
                // taken meanwhile hold their room: every thread would hold one, unbounded.
                emitted.wait(lock, [&] { return emittedCount == i; });
                return i;
            },
            [&](std::size_t i) {
                const std::lock_guard lock(mutex);
                // From here on the item no longer counts. A pool that freed its room earlier than
                // this would let `mostHeld` rise above the limit.
                held -= c.itemBytes;
                emittedInOrder += i == emittedCount;
                ++emittedCount;
                emitted.notify_all();
            },
            [](std::size_t i, const std::exception_ptr&) { return i; },
            [&](std::size_t) { return c.itemBytes; });

        // The one item beside the bound is the awaited one, which has to get room even when the
        // bound is full, or nothing could move. For items of 10 bytes and a bound of 25 the limit
        // is 35, so at most three are held.
        EXPECT_LE(mostHeld, c.bound + c.itemBytes);
        EXPECT_EQ(emittedInOrder, kCount);
    }
}

// A run stands for files that one thread must take in turn, so two items of one run may not be in
// work together, while different runs may.
TEST(OrderedPool, GivesTheItemsOfARunToOneThreadAtATime) {
    // Runs of 1 to 7 items, as the files of folders of different sizes.
    constexpr std::size_t kCount = 300;
    std::vector<std::size_t> runOf(kCount);
    std::vector<std::size_t> runEnds(kCount);
    // The sizes go 1, 2, 3 up to 7 and start again: item 0 is the first run, items 1 and 2 the
    // second, items 3 to 5 the third. The last run would reach 301 and is cut to end at 300. Each
    // item of a run stores the run's end, so the lookup holds for whichever item it is asked
    // about.
    for (std::size_t i = 0, run = 0; i < kCount; ++run) {
        const std::size_t end = std::min(kCount, i + 1 + run % 7);
        for (std::size_t j = i; j < end; ++j) {
            runOf[j] = run;
            runEnds[j] = end;
        }
        i = end;
    }
    // Items count as one byte each. The large bound never holds the 300 items back; the small one
    // is shorter than many of the runs, so a thread has to wait in the middle of a run without
    // another taking the rest.
    for (const std::size_t bound : {std::size_t{1} << 20, std::size_t{3}}) {
        SCOPED_TRACE(bound);
        std::mutex mutex;
        // Sized by the number of items, which is more than the number of runs, so a run's number
        // is a valid index.
        std::vector<int> inWork(kCount);  // by run
        int mostInOneRun = 0;
        // Filled without a lock, since the pool calls the emit step for one item at a time.
        std::vector<std::size_t> emitted;

        cli::RunInOrder<NoState>(
            kCount, 4, bound,
            [&](NoState&, std::size_t i, cli::ItemRoom&) {
                {
                    const std::lock_guard lock(mutex);
                    // The count of items of this run in work, this one included. It goes above 1
                    // if a second thread is inside the same run.
                    mostInOneRun = std::max(mostInOneRun, ++inWork[runOf[i]]);
                }
                // Gives other threads a chance to run while this item counts as being in work,
                // with the lock released, so that an overlap has a chance to show.
                std::this_thread::yield();
                const std::lock_guard lock(mutex);
                --inWork[runOf[i]];
                return i;
            },
            [&](std::size_t i) { emitted.push_back(i); },
            [](std::size_t i, const std::exception_ptr&) { return i; },
            [](std::size_t) { return std::size_t{1}; }, cli::StartJThread{},
            [&](std::size_t begin) { return runEnds[begin]; });

        EXPECT_EQ(mostInOneRun, 1);
        ASSERT_EQ(emitted.size(), kCount);
        for (std::size_t i = 0; i < kCount; ++i)
            EXPECT_EQ(emitted[i], i);
    }
}

// An exception from the work belongs to its item: the failure callback turns it into an outcome,
// which goes out in the item's place, and the items after it are still done.
TEST(OrderedPool, TurnsAWorkThatThrowsIntoAFailedItem) {
    for (const unsigned threads : {1u, 3u}) {
        SCOPED_TRACE(threads);
        std::vector<TextOutcome> emitted;

        cli::RunInOrder<NoState>(
            5, threads, cli::kMaxBytesHeld,
            [](NoState&, std::size_t i, cli::ItemRoom&) {
                if (i == 2)
                    throw std::runtime_error("broken");
                return Numbered(i);
            },
            [&](const TextOutcome& outcome) { emitted.push_back(outcome); }, NoteOf,
            cli::BytesHeld<std::string>);

        ASSERT_EQ(emitted.size(), 5u);
        for (std::size_t i = 0; i < emitted.size(); ++i) {
            // Item 2 has no rendered text and the note "2: broken"; its neighbours have their
            // number and no note.
            EXPECT_EQ(emitted[i].rendered.value_or(""), i == 2 ? "" : std::to_string(i));
            EXPECT_EQ(emitted[i].note, i == 2 ? "2: broken" : "");
            EXPECT_EQ(emitted[i].failed, i == 2);
        }
    }
}

// What the threads of one RunInOrder did, counted under a lock.
struct PoolTrace {
    std::mutex mutex;
    std::size_t started = 0;
    std::size_t working = 0;  // in `work` now
    std::vector<std::size_t> emitted;

    // Counts the item in and out in two short locked sections and yields between them, so several
    // threads can be inside at once. After a run `working` must be back at 0, or a thread is still
    // at work.
    std::size_t Work(std::size_t i) {
        {
            const std::lock_guard lock(mutex);
            ++started;
            ++working;
        }
        std::this_thread::yield();
        const std::lock_guard lock(mutex);
        --working;
        return i;
    }
    // Whether the items emitted are 0, 1, 2, ... in order.
    bool EmittedInOrder() const {
        for (std::size_t i = 0; i < emitted.size(); ++i) {
            if (emitted[i] != i)
                return false;
        }
        return true;
    }
};

TEST(OrderedPool, AnOutputStepThatThrowsEndsTheRunOnTheCallingThread) {
    // Which of the callbacks beside the work throws: the one that puts an item out, the one that
    // makes an outcome of a failed work, or the one that tells an item's size.
    enum class Thrower { Emit, Failed, BytesOf };
    // Items 0 and 199 are the first and the last of the 200, and the runs with one thread have no
    // other thread to stop.
    const struct {
        unsigned threads;
        std::size_t at;  // the item at which it throws
        Thrower thrower;
    } cases[] = {
        {1, 0, Thrower::Emit},    {1, 7, Thrower::Emit},   {3, 0, Thrower::Emit},
        {3, 7, Thrower::Emit},    {3, 199, Thrower::Emit}, {2, 7, Thrower::Failed},
        {3, 7, Thrower::BytesOf},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.threads << " threads, item " << c.at << ", thrower "
                                          << static_cast<int>(c.thrower));
        constexpr std::size_t kCount = 200;
        constexpr std::size_t kBound = 4;  // items of one byte each
        PoolTrace trace;
        const auto thrownAt = [&c](Thrower thrower, std::size_t i) {
            if (c.thrower == thrower && i == c.at)
                throw std::runtime_error("thrown at " + std::to_string(i));
        };

        try {
            cli::RunInOrder<NoState>(
                kCount, c.threads, kBound,
                [&](NoState&, std::size_t i, cli::ItemRoom&) {
                    // The failure callback is called only if the work fails, so the work has to
                    // throw first. It throws a logic_error, which the handler for runtime_error
                    // below does not catch, so the test cannot take this exception for the one it
                    // wants.
                    if (c.thrower == Thrower::Failed && i == c.at)
                        throw std::logic_error("work");
                    return trace.Work(i);
                },
                [&](std::size_t i) {
                    // Throws before the item is recorded, so the item that failed is not among
                    // those emitted.
                    thrownAt(Thrower::Emit, i);
                    const std::lock_guard lock(trace.mutex);
                    trace.emitted.push_back(i);
                },
                [&](std::size_t i, const std::exception_ptr&) {
                    thrownAt(Thrower::Failed, i);
                    return i;
                },
                [&](std::size_t i) {
                    thrownAt(Thrower::BytesOf, i);
                    return std::size_t{1};
                });
            ADD_FAILURE() << "nothing thrown";
        } catch (const std::runtime_error& error) {
            EXPECT_EQ(error.what(), "thrown at " + std::to_string(c.at));
        }

        // Every thread is done; nothing after the failure went out, and no more work was taken
        // than the bound lets run ahead.
        EXPECT_EQ(trace.working, 0u);
        EXPECT_TRUE(trace.EmittedInOrder());
        // At most the items before the failing one went out. It may be fewer, since an item's size
        // can be asked for while earlier items are still in work.
        EXPECT_LE(trace.emitted.size(), c.at);
        // The items up to the failing one, the bound of four items of a byte, and one for each
        // thread. For item 7 and three threads that is 8 + 4 + 3 = 15 of the 200.
        EXPECT_LE(trace.started, std::min(kCount, c.at + 1 + kBound + c.threads));
    }
}

TEST(OrderedPool, AThreadThatCannotStartStopsTheOthersAndThrows) {
    // The calling thread works too, so 4 threads start 3.
    for (const std::size_t failingStart : {0u, 2u}) {
        SCOPED_TRACE(failingStart);
        PoolTrace trace;
        std::size_t starts = 0;
        // Stands in for the function that starts threads, and fails at the chosen start as the
        // system does when it has no more threads to give. Numbering begins at 0, so 2 lets two
        // threads start and fails at the third.
        const auto startThread = [&](auto function) {
            if (starts++ == failingStart)
                throw std::system_error(EAGAIN, std::generic_category());
            return std::jthread(std::move(function));
        };

        try {
            cli::RunInOrder<NoState>(
                1000, 4, 4, [&](NoState&, std::size_t i, cli::ItemRoom&) { return trace.Work(i); },
                [&](std::size_t i) {
                    const std::lock_guard lock(trace.mutex);
                    trace.emitted.push_back(i);
                },
                [](std::size_t i, const std::exception_ptr&) { return i; },
                [](std::size_t) { return std::size_t{1}; }, startThread);
            ADD_FAILURE() << "nothing thrown";
        } catch (const std::system_error& error) {
            // The error code must come through unchanged, so that a caller can still tell the
            // reason, while the message gains the words that say what failed.
            EXPECT_EQ(error.code(), std::errc::resource_unavailable_try_again);
            EXPECT_TRUE(std::string(error.what()).starts_with("cannot start a thread: "))
                << error.what();
        }

        // After the failed start no further one is tried, and the exception arrives only once the
        // threads already started have left their work.
        EXPECT_EQ(starts, failingStart + 1);
        EXPECT_EQ(trace.working, 0u);
        EXPECT_TRUE(trace.EmittedInOrder());
        // If the first start fails, no item may have been begun: the calling thread does not start
        // on the work before the other threads are there.
        if (failingStart == 0) {
            EXPECT_EQ(trace.started, 0u);
        }
    }
}

// Each item is told to the count only once the one before it is out, so that every item but the
// last goes out while more are still to come.
TEST(OrderedPool, WorksOnItemsAsTheyAreToldWhileMoreAreToCome) {
    for (const unsigned threads : {1u, 3u}) {
        SCOPED_TRACE(threads);
        constexpr std::size_t kCount = 100;
        cli::ItemCount items;
        // One item is known at the start; without it nothing would be emitted, and nothing would
        // tell of the next.
        items.Add(1);
        std::vector<std::size_t> emitted;
        std::vector<std::size_t> knownAtEmit;

        cli::RunInOrder<NoState>(
            items, threads, cli::kMaxBytesHeld,
            [](NoState&, std::size_t i, cli::ItemRoom&) { return i; },
            [&](std::size_t i) {
                emitted.push_back(i);
                knownAtEmit.push_back(items.Known());
                // Tells of the next item from within the emit step and ends the count after the
                // last. Without the End the threads would go on waiting for an item 100.
                if (i + 1 < kCount)
                    items.Add(1);
                else
                    items.End();
            },
            [](std::size_t i, const std::exception_ptr&) { return i; },
            [](std::size_t) { return std::size_t{1}; });

        ASSERT_EQ(emitted.size(), kCount);
        for (std::size_t i = 0; i < kCount; ++i) {
            EXPECT_EQ(emitted[i], i);
            // When item i goes out, i + 1 items are known, itself the last. A pool that held an
            // item back until it knew of the next would therefore stand still here.
            EXPECT_EQ(knownAtEmit[i], i + 1);
        }
    }
}

TEST(OrderedPool, TakesItemsToldFromAnotherThreadInOrder) {
    for (const unsigned threads : {1u, 2u, 8u}) {
        SCOPED_TRACE(threads);
        constexpr std::size_t kCount = 20000;
        cli::ItemCount items;
        PoolTrace trace;
        // Tells of the items in groups of 1, 2, 4 and 3, over and over: from 0 it goes to 1, 3, 7
        // and 10. The step of the loop equals the number added, and the minimum keeps the total at
        // kCount. Declared after `items`, the thread is joined before the count it uses is
        // destroyed.
        std::jthread teller([&items] {
            for (std::size_t i = 0; i < kCount; i += 1 + i % 5)
                items.Add(std::min<std::size_t>(1 + i % 5, kCount - i));
            items.End();
        });

        // The bound of 64 items of one byte is small beside the 20,000, so the threads both wait
        // for room and wait for new items in the course of one run.
        cli::RunInOrder<NoState>(
            items, threads, 64,
            [&](NoState&, std::size_t i, cli::ItemRoom&) { return trace.Work(i); },
            [&](std::size_t i) { trace.emitted.push_back(i); },
            [](std::size_t i, const std::exception_ptr&) { return i; },
            [](std::size_t) { return std::size_t{1}; });

        EXPECT_EQ(trace.emitted.size(), kCount);
        EXPECT_EQ(trace.started, kCount);
        EXPECT_TRUE(trace.EmittedInOrder());
    }
}

TEST(OrderedPool, ACountThatFailsEndsTheRunWithItsFailure) {
    // The failure comes as item 2 goes out: of 3 items told, the threads wait for more; of 100,
    // they are at work.
    for (const unsigned threads : {1u, 3u}) {
        for (const std::size_t told : {std::size_t{3}, std::size_t{100}}) {
            SCOPED_TRACE(::testing::Message() << threads << " threads, " << told << " told");
            cli::ItemCount items;
            // No End follows: the run can finish only through the failure.
            items.Add(told);
            PoolTrace trace;

            try {
                cli::RunInOrder<NoState>(
                    items, threads, 4,
                    [&](NoState&, std::size_t i, cli::ItemRoom&) { return trace.Work(i); },
                    [&](std::size_t i) {
                        {
                            const std::lock_guard lock(trace.mutex);
                            trace.emitted.push_back(i);
                        }
                        // The failure is set outside the inner block, once the trace's lock is
                        // released, and from within the emit step, which is a thread of the pool
                        // itself.
                        if (i == 2)
                            items.Fail(
                                std::make_exception_ptr(std::runtime_error("search failed")));
                    },
                    [](std::size_t i, const std::exception_ptr&) { return i; },
                    [](std::size_t) { return std::size_t{1}; });
                ADD_FAILURE() << "nothing thrown";
            } catch (const std::runtime_error& error) {
                // The exception given to Fail is the one that reaches the caller, with its message
                // as it was.
                EXPECT_STREQ(error.what(), "search failed");
            }

            EXPECT_EQ(trace.working, 0u);
            EXPECT_TRUE(trace.EmittedInOrder());
            // The failure comes after item 2 has been recorded, so items 0 to 2 are out in each
            // case. Others may follow.
            EXPECT_GE(trace.emitted.size(), 3u);
            // No more taken than the bound lets run ahead of the failure.
            EXPECT_LE(trace.started, 3 + 4 + threads);
            EXPECT_TRUE(items.Stopped());
        }
    }
}

TEST(OrderedPool, ACountThatEndsWithoutItemsEndsTheRun) {
    for (const unsigned threads : {1u, 4u}) {
        for (const bool endedFirst : {true, false}) {
            SCOPED_TRACE(::testing::Message() << threads << " threads, ended first " << endedFirst);
            cli::ItemCount items;
            if (endedFirst)
                items.End();
            // Otherwise ended while the threads wait for the first item, or before.
            std::jthread ender([&items, endedFirst] {
                if (!endedFirst)
                    items.End();
            });
            std::size_t calls = 0;

            cli::RunInOrder<NoState>(
                items, threads, cli::kMaxBytesHeld,
                [&](NoState&, std::size_t i, cli::ItemRoom&) { return i + ++calls; },
                [&](std::size_t) { ++calls; },
                [](std::size_t i, const std::exception_ptr&) { return i; },
                [](std::size_t) { return std::size_t{1}; });

            EXPECT_EQ(calls, 0u);
        }
    }
}

TEST(OrderedPool, AnEmitThatThrowsWhileItemsAreToComeTellsTheCountTheRunStopped) {
    for (const unsigned threads : {1u, 3u}) {
        SCOPED_TRACE(threads);
        cli::ItemCount items;
        // Item 4, at which the emit step throws, is the last one told. The other threads then wait
        // for a sixth that does not come, and the run must wake them before it can throw to the
        // caller.
        items.Add(5);  // and no end: the threads that are not emitting wait for more

        EXPECT_THROW(cli::RunInOrder<NoState>(
                         items, threads, cli::kMaxBytesHeld,
                         [](NoState&, std::size_t i, cli::ItemRoom&) { return i; },
                         [](std::size_t i) {
                             if (i == 4)
                                 throw std::runtime_error("output closed");
                         },
                         [](std::size_t i, const std::exception_ptr&) { return i; },
                         [](std::size_t) { return std::size_t{1}; }),
                     std::runtime_error);

        // Whoever adds the items, such as a search, can see from this that nobody will take any
        // more.
        EXPECT_TRUE(items.Stopped());
    }
}

TEST(BackupFileList, GivesBackEachEntryAsAppended) {
    cli::BackupFileList list(cli::BackupFileList::Passed::Kept);
    // Past a chunk's end, and one path longer than a block of bytes.
    const std::size_t count = cli::BackupFileList::kEntriesPerChunk + 10;
    // Computes a path from its number alone, so the reading loop can make it again without a copy.
    // The run of x's changes in length from one path to the next and is 100,000 long for entry 7.
    const auto pathOf = [](std::size_t i) {
        return "/phone/" + std::string(i == 7 ? 100000 : i % 50, 'x') + std::to_string(i) + ".sms";
    };
    for (std::size_t i = 0; i < count; ++i) {
        // Entries 3, 1003, 2003 and so on are refusals, with a reason where a file has none, so
        // both sorts stand mixed in the list.
        if (i % 1000 == 3)
            list.Append("/missing" + std::to_string(i), 0, "cannot open " + std::to_string(i));
        else
            list.Append(pathOf(i), i % 7, {});
    }

    ASSERT_EQ(list.Count().Known(), count);
    EXPECT_FALSE(list.Count().Ended());
    // The 5 are entries 3, 1003, 2003, 3003 and 4003. The number holds while `count` lies between
    // 4004 and 5003; a different chunk size may need it changed.
    EXPECT_EQ(list.Files(), count - 5);
    for (std::size_t i = 0; i < count; ++i) {
        const cli::BackupFileEntry entry = list[i];
        if (i % 1000 == 3) {
            EXPECT_EQ(entry.path, "/missing" + std::to_string(i));
            EXPECT_EQ(entry.refusal, "cannot open " + std::to_string(i));
            EXPECT_FALSE(entry.IsFile());
        } else {
            EXPECT_EQ(entry.path, pathOf(i));
            EXPECT_EQ(entry.beneathAt, i % 7);
            EXPECT_TRUE(entry.IsFile());
        }
    }
}

// The appender runs ahead of the run by kChunksAhead chunks, and on as the run passes them.
TEST(BackupFileList, HoldsTheAppenderBackUntilTheRunPassesAChunk) {
    constexpr std::size_t kChunk = cli::BackupFileList::kEntriesPerChunk;
    // The number of entries the list takes before it holds the appender back. The test appends one
    // chunk more than that, so the appender has to stop once.
    constexpr std::size_t kHeld = cli::BackupFileList::kChunksAhead * kChunk;
    for (const bool stopped : {false, true}) {
        SCOPED_TRACE(stopped ? "stopped" : "passed");
        // With Forgotten the list may give up the chunks that were passed, so the entries read at
        // the end are ones that come after the first chunk.
        cli::BackupFileList list(cli::BackupFileList::Passed::Forgotten);
        std::jthread appender([&list] {
            for (std::size_t i = 0; i < kHeld + kChunk; ++i)
                list.Append("/phone/" + std::to_string(i) + ".sms", 7, {});
            list.Count().End();
        });

        // Waits until kHeld entries are known. The appender still has a chunk to go, and the next
        // check wants the count to stay at exactly that number.
        list.Count().WaitBeyond(kHeld - 1);
        EXPECT_EQ(list.Count().Known(), kHeld);
        EXPECT_FALSE(list.Count().Ended());
        if (stopped) {
            list.Stop();  // the appender goes on, unheld
        } else {
            // Entries 0 to kChunk are passed, which takes in the whole first chunk and makes room
            // for one more.
            list.PassedBefore(kChunk + 1);  // the first chunk given back
        }
        // Waits for the appender before its entries are counted. If neither Stop nor PassedBefore
        // released it, the test would hang here.
        appender.join();

        EXPECT_EQ(list.Count().Known(), kHeld + kChunk);
        // The first entry of the second chunk and the very last one: the part kept and the part
        // appended after the wait must both read back correctly.
        EXPECT_EQ(list[kChunk].path, "/phone/" + std::to_string(kChunk) + ".sms");
        EXPECT_EQ(list[kHeld + kChunk - 1].path,
                  "/phone/" + std::to_string(kHeld + kChunk - 1) + ".sms");
    }
}

// A folder's files are shown while the search goes on, as they would be named one by one in
// the order the search finds them.
TEST(CliSearch, ShowsAFolderAsItsFilesNamedOneByOneInSearchOrder) {
    testing::TempDir dir;
    // Spreads 40 files over four subfolders, ten in each. The time stamps are a second apart so
    // that records can be told from one another, and file 17, in subfolder 1, is too small to be a
    // backup.
    for (int i = 0; i < 40; ++i) {
        BackupSpec spec;
        spec.timeStampMs += 1000 * static_cast<std::uint64_t>(i);
        dir.Write("phone/" + std::to_string(i % 4) + "/" + std::to_string(i) + ".sms",
                  i == 17 ? testing::TooSmallBackup() : spec.Build());
    }
    const std::string folder = (dir.Path() / "phone").string();
    // Takes the order from find, so the file names for the second run are those of the search.
    // Reading by lines works because none of these names holds a line feed.
    std::istringstream found(RunCli({"find", folder}).out);
    std::vector<std::string> files;
    for (std::string path; std::getline(found, path);)
        files.push_back(path);
    ASSERT_EQ(files.size(), 40u);
    for (const char* format : {"text", "json", "csv"}) {
        SCOPED_TRACE(format);
        std::vector<std::string> oneByOne = {"show", "--format", format};
        oneByOne.insert(oneByOne.end(), files.begin(), files.end());

        const CliRun searched = RunCli({"show", "--format", format, folder});
        const CliRun named = RunCli(oneByOne);

        EXPECT_EQ(searched.status, 0);
        // The note on the skipped file must come from the search as from the named files, and the
        // comparison of the two error outputs below wants it to be the same.
        EXPECT_NE(searched.err.find("skipped"), std::string::npos);  // the small file, where it is
        EXPECT_EQ(searched.status, named.status);
        EXPECT_EQ(searched.out, named.out);
        EXPECT_EQ(searched.err, named.err);
    }
}

// A standard output whose writes fail after `room` bytes, as a stream that throws on failure.
class FailingOutput : public std::streambuf {
  public:
    explicit FailingOutput(std::size_t room) : room_(room) {}

  protected:
    // The buffer keeps no memory of its own, so a single character arrives here. It goes through
    // xsputn to be counted in the same place as longer writes. An end-of-file value writes nothing
    // and counts as success.
    int_type overflow(int_type c) override {
        if (traits_type::eq_int_type(c, traits_type::eof()))
            return traits_type::not_eof(c);
        const char byte = traits_type::to_char_type(c);
        return xsputn(&byte, 1) == 1 ? c : traits_type::eof();
    }
    std::streamsize xsputn(const char*, std::streamsize count) override {
        // Takes what still fits and says how much that was. With 100 bytes left, a write of 300
        // returns 100, which the stream treats as an error; once `room_` is 0 each further write
        // fails.
        const std::size_t taken = std::min(room_, static_cast<std::size_t>(count));
        room_ -= taken;
        return static_cast<std::streamsize>(taken);
    }

  private:
    std::size_t room_;
};

TEST_F(Cli, AFailureThatEndsTheRunIsReportedWithExitStatusOne) {
    const std::string folder = Dir() + "/phone";
    // 40 records of JSON, each well over 25 bytes with its field names alone, go past the 1000
    // bytes of room, so the output fails partway through.
    for (int i = 0; i < 40; ++i)
        Write("phone/" + std::to_string(i) + ".sms", BackupSpec{});

    // Output that throws, from whichever thread writes it.
    FailingOutput failing(1000);
    std::ostream out(&failing);
    // A failed write sets badbit, and with this setting the stream then throws instead of failing
    // silently.
    out.exceptions(std::ios::badbit);
    std::ostringstream err;
    // Calls the program's entry directly to give it this stream. The 5 in the call is the number
    // of elements here and has to change with them.
    const char* argv[] = {"varnok-cli", "show", "--format", "json", folder.c_str()};
    const int status = cli::RunCli(5, argv, out, err);

    const std::string said = err.str();
    EXPECT_EQ(status, 1);
    EXPECT_TRUE(said.starts_with("varnok-cli: ")) << said;
    // One line only, though several threads may be at work when the output fails.
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
}

TEST_F(Cli, ATemporaryFileThatCannotBeMadeEndsTheRunBeforeTheDocumentStarts) {
#ifdef _WIN32
    GTEST_SKIP() << "the temporary folder is the one Windows gives";
#endif
    // Messages of 30,000 letters: 40 of them pass what is kept in memory. Each differs from the
    // others, or the documents would keep only one.
    const std::string folder = Dir() + "/phone";
    // The text takes 60,000 bytes in UTF-16, so the 40 messages hold 2,400,000 together. Their
    // first two characters are the digits of the file's number, 3 and 7 for file 37, which makes
    // each text different.
    for (int i = 0; i < 40; ++i) {
        Write("phone/" + std::to_string(i) + ".sms", Spec([i](BackupSpec& spec) {
                  std::u16string text(30'000, u'ж');
                  text[0] = static_cast<char16_t>(u'0' + i / 10);
                  text[1] = static_cast<char16_t>(u'0' + i % 10);
                  spec.text = testing::Ucs2(text);
              }));
    }
    // A folder that is not created, set as the place for temporary files until the guard goes out
    // of scope.
    const std::string missing = Dir() + "/missing";
    const testing::ScopedEnvironmentVariable temporary(testing::kTemporaryFolderVariable, missing);

    // Every output that waits for the last file: the two documents, and messages sorted by time.
    const std::vector<std::vector<std::string>> waiting = {
        {"--format", "xml", "--timezone", "UTC"}, {"--format", "html"}, {"--sort", "time"}};
    // A copy is taken because the command goes in at the front and the folder at the end. The
    // trace line comes before that, so index 1 is still the option's value: "xml", "html" or
    // "time".
    for (std::vector<std::string> arguments : waiting) {
        SCOPED_TRACE(arguments[1]);
        arguments.insert(arguments.begin(), "show");
        arguments.push_back(folder);
        const CliRun run = RunCli(arguments);

        EXPECT_EQ(run.status, 1);
        // Nothing may have been written: a document that had begun would be left without its end.
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "varnok-cli: cannot create a temporary file in \"" + missing +
                               "\": " + kNoSuchFile + "\n");
    }
}

}  // namespace
}  // namespace varnok
