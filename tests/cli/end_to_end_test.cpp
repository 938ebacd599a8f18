// Runs the installed-style binary itself: what reaches the standard streams, the files and the
// exit status, with nothing between the program and the operating system.

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "fixtures.h"
#include "support/temp_dir.h"

extern char** environ;

namespace varnok {
namespace {

using testing::KnownMessage;
using testing::KnownMessages;
using testing::ReadFile;
using testing::WithDir;

struct Process {
    int status = -1;
    std::string out;
    std::string err;
};

class EndToEnd : public ::testing::Test {
  protected:
    std::string Dir() const { return dir_.Path().string(); }

    // Runs varnok-cli with `arguments`, its standard output going to `stdoutPath`, or to a file
    // that is read back when none is given, and its standard error likewise to `stderrPath`.
    Process Run(const std::vector<std::string>& arguments, std::string stdoutPath = {},
                std::string stderrPath = {}) const {
        const bool readErrBack = stderrPath.empty();
        const std::string errPath =
            readErrBack ? (dir_.Path() / "stderr").string() : std::move(stderrPath);
        const bool readBack = stdoutPath.empty();
        if (readBack)
            stdoutPath = (dir_.Path() / "stdout").string();
        std::vector<char*> argv = {const_cast<char*>(VARNOK_CLI_BINARY)};
        for (const std::string& argument : arguments) {
            argv.push_back(const_cast<char*>(argument.c_str()));
        }
        argv.push_back(nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, stdoutPath.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        pid_t pid = 0;
        const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        Process process;
        if (spawned != 0)
            return process;
        int waitStatus = 0;
        waitpid(pid, &waitStatus, 0);
        process.status = WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : -1;
        if (readBack)
            process.out = ReadFile(stdoutPath);
        if (readErrBack)
            process.err = ReadFile(errPath);
        return process;
    }

    testing::TempDir dir_;
};

TEST_F(EndToEnd, ExportsAFolderOfKnownMessagesByteForByte) {
    for (const KnownMessage& message : KnownMessages()) {
        dir_.Write(std::string("tree/sub/") + message.fileName, message.spec.Build());
    }

    const Process process = Run({"export", Dir() + "/tree"});

    EXPECT_EQ(process.status, 0);
    EXPECT_EQ(process.out, "");
    EXPECT_EQ(process.err, "");
    for (const KnownMessage& message : KnownMessages()) {
        std::string exportPath = Dir() + "/tree/sub/" + message.fileName;
        exportPath.replace(exportPath.size() - 3, 3, "txt");
        EXPECT_EQ(ReadFile(exportPath), message.exportBytes) << message.fileName;
    }
}

TEST_F(EndToEnd, ShowsCsvAndReportsBadFilesWithExitStatusOne) {
    const KnownMessage message = KnownMessages()[1];
    const std::string good = dir_.Write(message.fileName, message.spec.Build());
    testing::Bytes small = message.spec.Build();
    small.resize(100);
    const std::string skipped = dir_.Write("small, \"quoted\".sms", small);
    const std::string failing = dir_.Write("bad.sms", testing::Spec([](testing::BackupSpec& spec) {
                                                          spec.timeStampMs = 0xFFFFFFFFFFFFFFFF;
                                                      }).Build());

    const Process process = Run({"show", "--format", "csv", skipped, failing, good});

    EXPECT_EQ(process.status, 1);
    EXPECT_EQ(process.out,
              "\xEF\xBB\xBF"
              "path,folder,sender,recipient,kind,time,time_ms,read,locked,status,text,"
              "part_sizes\r\n" +
                  WithDir(message.csv, Dir()));
    EXPECT_EQ(process.err, "varnok-cli: skipped \"" + skipped +
                               "\": 100 bytes or less\n"
                               "varnok-cli: cannot decode \"" +
                               failing + "\": time stamp out of range: FFFFFFFFFFFFFFFF\n");
}

TEST_F(EndToEnd, WrongUsageExitsWithTwoAndSaysWhy) {
    const Process process = Run({"show", "--format", "yaml", Dir()});

    EXPECT_EQ(process.status, 2);
    EXPECT_EQ(process.out, "");
    EXPECT_NE(process.err.find("--format"), std::string::npos) << process.err;
}

TEST_F(EndToEnd, ShowsControlCharactersInNotesToATerminal) {
    testing::Bytes small = KnownMessages()[0].spec.Build();
    small.resize(100);
    const std::string skipped = dir_.Write("small\x1b[2J.sms", small);
    const int terminal = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(terminal, 0);
    ASSERT_EQ(grantpt(terminal), 0);
    ASSERT_EQ(unlockpt(terminal), 0);

    const Process process = Run({"show", skipped}, {}, ptsname(terminal));

    // The program has ended, so its side of the terminal is closed: what it wrote is read back
    // until the terminal reports the hang-up.
    std::string shown;
    char buffer[4096];
    for (ssize_t got; (got = read(terminal, buffer, sizeof buffer)) > 0;)
        shown.append(buffer, static_cast<std::size_t>(got));
    close(terminal);
    EXPECT_EQ(process.status, 0);
    // The terminal ends lines in CR LF.
    EXPECT_EQ(shown,
              "varnok-cli: skipped \"" + Dir() + "/small\u241b[2J.sms\": 100 bytes or less\r\n");
}

TEST_F(EndToEnd, OutputThatCannotBeWrittenIsAFailure) {
    const KnownMessage message = KnownMessages()[0];
    const std::string good = dir_.Write(message.fileName, message.spec.Build());

    const Process process = Run({"show", good}, "/dev/full");

    EXPECT_EQ(process.status, 1);
    EXPECT_EQ(process.err, "varnok-cli: cannot write to standard output\n");
}

}  // namespace
}  // namespace varnok
