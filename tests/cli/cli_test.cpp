#include "cli/cli.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "fixtures.h"
#include "search/find_backup_files.h"
#include "support/backup_builder.h"
#include "support/temp_dir.h"

namespace varnok {
namespace {

namespace fs = std::filesystem;
using testing::BackupSpec;
using testing::Bytes;
using testing::KnownMessage;
using testing::KnownMessages;
using testing::ReadFile;
using testing::Spec;
using testing::WithDir;

constexpr char kBom[] = "\xEF\xBB\xBF";
constexpr char kCsvHeader[] =
    "path,folder,sender,recipient,kind,time,read,locked,status,text,part_sizes\r\n";

struct CliRun {
    int status = -1;
    std::string out;
    std::string err;
};

CliRun RunCli(const std::vector<std::string>& arguments) {
    std::vector<const char*> argv = {"varnok-cli"};
    for (const std::string& argument : arguments)
        argv.push_back(argument.c_str());
    std::ostringstream out;
    std::ostringstream err;
    CliRun run;
    run.status = cli::RunCli(static_cast<int>(argv.size()), argv.data(), out, err);
    run.out = out.str();
    run.err = err.str();
    return run;
}

class Cli : public ::testing::Test {
  protected:
    std::string Dir() const { return dir_.Path().string(); }
    std::string Write(const std::string& name, const BackupSpec& spec) const {
        return dir_.Write(name, spec.Build());
    }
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
    std::vector<std::string> Found(const std::string& folder) const {
        std::vector<std::string> found;
        FindBackupFiles(folder, ".sms", found);
        return found;
    }

    testing::TempDir dir_;
};

TEST_F(Cli, ExportsEachKnownMessageByteForByteOverAnyOldExport) {
    for (const KnownMessage& message : KnownMessages()) {
        SCOPED_TRACE(message.fileName);
        const std::string path = Write(message.fileName, message.spec);
        const std::string exportPath = path.substr(0, path.size() - 3) + "txt";
        WriteBytes(fs::path(exportPath).filename().string(), Bytes(2000, 'x'));

        const CliRun run = RunCli({"export", path});

        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(ReadFile(exportPath), message.exportBytes);
    }
}

TEST_F(Cli, ShowsKnownMessagesInEachFormat) {
    const std::vector<std::string> paths = WriteKnownMessages("in");
    const std::vector<KnownMessage> messages = KnownMessages();
    const std::string dir = Dir() + "/in";
    const std::string text = messages[0].text + "\n" + messages[1].text + "\n" + messages[2].text;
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

TEST_F(Cli, TakesAFolderAsEveryBackupFileBeneathItInSearchOrder) {
    Write("top/one.sms", BackupSpec{});
    WriteKnownMessages("top/nested/deeper");
    Write("top/two.sms", BackupSpec{});
    Write("top/not a backup.txt", BackupSpec{});
    const std::vector<std::string> found = Found(Dir() + "/top");
    ASSERT_EQ(found.size(), 5u);

    std::string expected;
    for (const std::string& path : found) {
        expected += RunCli({"show", "--format", "json", path}).out;
    }

    const CliRun run = RunCli({"show", "--format", "json", Dir() + "/top"});

    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, expected);
}

// One good message, one of 100 bytes, one whose time stamp is out of range and one that does not
// exist; the good one is named again last to show that nothing stops at a bad file.
class CliBadInput : public Cli {
  protected:
    void SetUp() override {
        Bytes small = BackupSpec{}.Build();
        small.resize(100);
        good_ = Write(KnownMessages()[0].fileName, KnownMessages()[0].spec);
        small_ = WriteBytes("small.sms", small);
        outOfRange_ = Write("out of range.sms",
                            Spec([](BackupSpec& spec) { spec.timeStampMs = 0x8000000000000000; }));
        missing_ = Dir() + "/missing.sms";
        expectedErr_ = "varnok-cli: skipped \"" + small_ + "\": 100 bytes or less\n" +
                       "varnok-cli: cannot decode \"" + outOfRange_ +
                       "\": time stamp out of range: 8000000000000000\n" +
                       "varnok-cli: cannot open \"" + missing_ + "\": No such file or directory\n";
    }
    std::vector<std::string> Arguments(std::vector<std::string> command) const {
        command.insert(command.end(), {good_, small_, outOfRange_, missing_, good_});
        return command;
    }

    std::string good_, small_, outOfRange_, missing_, expectedErr_;
};

TEST_F(CliBadInput, ReportsEachBadFileAndGoesOn) {
    const KnownMessage good = KnownMessages()[0];
    const std::string dir = Dir();
    const struct {
        std::vector<std::string> command;
        std::string expectedOut;
    } cases[] = {
        {{"show"}, good.text + "\n" + good.text},
        {{"show", "--format", "json"}, WithDir(good.json + good.json, dir)},
        {{"show", "--format", "csv"},
         kBom + std::string(kCsvHeader) + WithDir(good.csv + good.csv, dir)},
        {{"export"}, ""},
    };
    for (const auto& [command, expectedOut] : cases) {
        SCOPED_TRACE(::testing::PrintToString(command));

        const CliRun run = RunCli(Arguments(command));

        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, expectedOut);
        EXPECT_EQ(run.err, expectedErr_);
    }
}

TEST_F(CliBadInput, ExportWritesOnlyWhatItDecoded) {
    RunCli(Arguments({"export"}));

    EXPECT_EQ(ReadFile(Dir() + "/russian sms.txt"), KnownMessages()[0].exportBytes);
    for (const char* name : {"small.txt", "out of range.txt", "missing.txt"}) {
        EXPECT_FALSE(fs::exists(Dir() + "/" + name)) << name;
    }
}

TEST_F(CliBadInput, SkippedFilesAloneCountAsHandled) {
    const CliRun run = RunCli({"show", small_});

    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "varnok-cli: skipped \"" + small_ + "\": 100 bytes or less\n");
}

TEST_F(Cli, WrongUsageExitsWithTwo) {
    const std::string file = Write("a.sms", BackupSpec{});
    const std::vector<std::string> cases[] = {
        {},
        {"convert", file},
        {"--verbose", "show", file},
        {"find"},
        {"show"},
        {"show", "--format", "xml", file},
        {"show", "--format"},
        {"show", "--output-dir", Dir(), file},
        {"export"},
        {"export", file, "--output-dir"},
    };
    for (const std::vector<std::string>& arguments : cases) {
        SCOPED_TRACE(::testing::PrintToString(arguments));

        const CliRun run = RunCli(arguments);

        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err, "");
    }
    EXPECT_FALSE(fs::exists(Dir() + "/a.txt"));
}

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

TEST_F(Cli, FindListsEachFolderInSearchOrderAndReportsWhatItCannotSearch) {
    Write("first/a.sms", BackupSpec{});
    Write("first/sub/b.sms", BackupSpec{});
    Write("first/c.txt", BackupSpec{});
    const std::string file = Write("d.sms", BackupSpec{});
    Write("second/e.sms", BackupSpec{});
    const std::string first = Dir() + "/first";
    const std::string second = Dir() + "/second/";
    std::string expected;
    for (const std::string& folder : {first, second}) {
        for (const std::string& path : Found(folder))
            expected += path + "\n";
    }
    ASSERT_EQ(std::count(expected.begin(), expected.end(), '\n'), 3);

    const CliRun run = RunCli({"find", first, Dir() + "/missing", file, second});

    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, expected);
    EXPECT_EQ(run.err, "varnok-cli: cannot search \"" + Dir() +
                           "/missing\": No such file or directory\n"
                           "varnok-cli: cannot search \"" +
                           file + "\": not a folder\n");
}

TEST_F(Cli, ExportIntoAnotherFolderMirrorsTheFoldersBeneathEachFolderArgument) {
    const std::vector<KnownMessage> messages = KnownMessages();
    Write("phone/Inbox/2008/a.sms", messages[0].spec);
    Write("phone/b.sms", messages[1].spec);
    Write("card/c.sms", messages[2].spec);
    const std::string single = Write("loose/d.sms", messages[0].spec);
    const std::string out = Dir() + "/out/new";
    const std::string before = ReadFile(single);

    const CliRun run =
        RunCli({"export", "--output-dir", out, Dir() + "/phone", Dir() + "/card/", single});

    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(ReadFile(out + "/Inbox/2008/a.txt"), messages[0].exportBytes);
    EXPECT_EQ(ReadFile(out + "/b.txt"), messages[1].exportBytes);
    EXPECT_EQ(ReadFile(out + "/c.txt"), messages[2].exportBytes);
    EXPECT_EQ(ReadFile(out + "/d.txt"), messages[0].exportBytes);
    EXPECT_FALSE(fs::exists(Dir() + "/phone/b.txt"));
    EXPECT_FALSE(fs::exists(Dir() + "/loose/d.txt"));
    EXPECT_EQ(ReadFile(single), before);
}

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
        EXPECT_EQ(ReadFile(notes), before);
    }
}

TEST_F(Cli, ReportsAnExportThatCannotBeWrittenAndGoesOn) {
    const std::string blocked = Write("blocked.sms", BackupSpec{});
    fs::create_directory(Dir() + "/blocked.txt");
    const std::string fine = Write("fine.sms", BackupSpec{});
    const std::string regularFile = Write("regular", BackupSpec{});
    const struct {
        std::vector<std::string> arguments;
        std::string expectedErr;
    } cases[] = {
        {{"export", blocked, fine},
         "varnok-cli: cannot write \"" + Dir() + "/blocked.txt\": Is a directory\n"},
        {{"export", "--output-dir", regularFile + "/out", fine},
         "varnok-cli: cannot create folder \"" + regularFile + "/out\": Not a directory\n"},
    };
    for (const auto& [arguments, expectedErr] : cases) {
        SCOPED_TRACE(::testing::PrintToString(arguments));

        const CliRun run = RunCli(arguments);

        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, expectedErr);
    }
    EXPECT_TRUE(fs::is_regular_file(Dir() + "/fine.txt"));
}

TEST_F(Cli, NamesWithNonAsciiBytesWorkLikeAnyOther) {
    const KnownMessage message = KnownMessages()[1];
    const std::string cyrillic = Write("сообщение.sms", message.spec);
    // 0xFF and 0xC0 are not UTF-8: JSON, which must be UTF-8, shows each as U+FFFD.
    const std::string latin1 = Write("caf\xE9 \xFF\xC0.sms", message.spec);
    const std::string json = message.json.substr(message.json.find(",\"folder\""));
    const std::string csv = message.csv.substr(message.csv.find(",\xD0\x98"));  // ",И"

    const CliRun jsonRun = RunCli({"show", "--format", "json", cyrillic, latin1});
    const CliRun csvRun = RunCli({"show", "--format", "csv", cyrillic, latin1});
    const CliRun exportRun = RunCli({"export", cyrillic, latin1});

    EXPECT_EQ(jsonRun.status, 0);
    EXPECT_EQ(jsonRun.out, "{\"path\":\"" + cyrillic + "\"" + json + "{\"path\":\"" + Dir() +
                               "/caf\xEF\xBF\xBD \xEF\xBF\xBD\xEF\xBF\xBD.sms\"" + json);
    EXPECT_EQ(csvRun.out, kBom + std::string(kCsvHeader) + cyrillic + csv + latin1 + csv);
    EXPECT_EQ(exportRun.status, 0);
    EXPECT_EQ(ReadFile(Dir() + "/сообщение.txt"), message.exportBytes);
    EXPECT_EQ(ReadFile(Dir() + "/caf\xE9 \xFF\xC0.txt"), message.exportBytes);
}

}  // namespace
}  // namespace varnok
