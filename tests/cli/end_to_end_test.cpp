// Runs the installed-style binary itself: what reaches the standard streams, the files and the
// exit status, with nothing between the program and the operating system.

#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>
#endif

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "fixtures.h"
#include "run_cli.h"
#include "run_program.h"

namespace varnok {
namespace {

using testing::ExportPathOf;
using testing::KnownMessage;
using testing::KnownMessages;
using testing::ReadFile;
using testing::TooSmallBackup;
using testing::WithDir;

using Process = testing::ProgramRun;

// Checks exit status and stream contents against literal expected text, with input files written
// through the fixture's dir_ and the program started through Run. The tests pin down three
// statuses: 0 for success, even when a file was skipped, 1 when a file cannot be decoded or the
// output cannot be written, and 2 for wrong usage. The export test also drives the same arguments
// through RunCli, so that both ways of running must give the same files.
class EndToEnd : public testing::CliProgramTest {};

// The same export, run in-process and as the program, onto nothing and over earlier exports.
TEST_F(EndToEnd, ExportsAFolderOfKnownMessagesByteForByte) {
    // The messages lie one level below the folder named on the command line, so the export has to
    // descend into subfolders to find them.
    for (const KnownMessage& message : KnownMessages()) {
        dir_.Write(std::string("tree/sub/") + message.fileName, message.spec.Build());
    }
    const auto exportPathOf = [this](const KnownMessage& message) {
        return ExportPathOf(Dir() + "/tree/sub/" + message.fileName);
    };
    const struct {
        const char* what;
        std::function<Process(const std::vector<std::string>&)> run;
    } runs[] = {
        {"in-process",
         [](const std::vector<std::string>& arguments) {
             const testing::CliRun run = testing::RunCli(arguments);
             return Process{run.status, run.out, run.err};
         }},
        {"the program",
         [this](const std::vector<std::string>& arguments) { return Run(arguments); }},
    };
    for (const auto& [what, run] : runs) {
        // Each pass sets up its own starting state, because exports from the pass before are still
        // there: the program's "new" pass would otherwise meet the files of the in-process runs.
        // Removing a file that does not exist yet is no error.
        for (const bool overOldExports : {false, true}) {
            SCOPED_TRACE(std::string(what) + (overOldExports ? ", over old exports" : ", new"));
            std::vector<std::string> arguments = {"export", Dir() + "/tree"};
            for (const KnownMessage& message : KnownMessages()) {
                // dir_.Write takes a path relative to the directory, so the prefix and its slash
                // are cut off. Any 'x' that survives the overwriting breaks the byte comparison
                // below.
                if (overOldExports)
                    dir_.Write(exportPathOf(message).substr(Dir().size() + 1),
                               testing::Bytes(2000, 'x'));
                else
                    std::filesystem::remove(exportPathOf(message));
            }
            // Gives "export --overwrite <dir>/tree", with the option between the command and the
            // path.
            if (overOldExports)
                arguments.insert(arguments.begin() + 1, "--overwrite");

            const Process process = run(arguments);

            EXPECT_EQ(process.status, 0);
            EXPECT_EQ(process.out, "");
            EXPECT_EQ(process.err, "");
            for (const KnownMessage& message : KnownMessages())
                EXPECT_EQ(ReadFile(exportPathOf(message)), message.exportBytes) << message.fileName;
        }
    }
}

TEST_F(EndToEnd, ShowsCsvAndReportsBadFilesWithExitStatusOne) {
    const KnownMessage message = KnownMessages()[1];
    const std::string good = dir_.Write(message.fileName, message.spec.Build());
#ifdef _WIN32
    // '"' is no name's.
    const std::string skipped = dir_.Write("small, 'quoted'.sms", TooSmallBackup());
#else
    const std::string skipped = dir_.Write("small, \"quoted\".sms", TooSmallBackup());
#endif
    // The largest 64-bit value, which the error message shows as sixteen hexadecimal F digits.
    const std::string failing = dir_.Write("bad.sms", testing::Spec([](testing::BackupSpec& spec) {
                                                          spec.timeStampMs = 0xFFFFFFFFFFFFFFFF;
                                                      }).Build());

    // The good file comes last, so its row shows that neither the skipped nor the failing file
    // ended the run.
    const Process process = Run({"show", "--format", "csv", skipped, failing, good});

    EXPECT_EQ(process.status, 1);
    EXPECT_EQ(process.out,
              "\xEF\xBB\xBF"
              "path,folder,sender,recipient,kind,time,time_ms,read,locked,status,text,"
              "part_sizes\r\n" +
                  WithDir(message.csv, Dir()));
    // Notes follow the order of the arguments, and quotes within a name appear unescaped.
    EXPECT_EQ(process.err, "varnok-cli: skipped \"" + skipped +
                               "\": 100 bytes or less\n"
                               "varnok-cli: cannot decode \"" +
                               failing + "\": time stamp out of range: FFFFFFFFFFFFFFFF\n");
}

TEST_F(EndToEnd, WrongUsageExitsWithTwoAndSaysWhy) {
    const Process process = Run({"show", "--format", "yaml", Dir()});

    EXPECT_EQ(process.status, 2);
    EXPECT_EQ(process.out, "");
    // Only the option's name is looked for, which leaves the wording free to change.
    EXPECT_NE(process.err.find("--format"), std::string::npos) << process.err;
}

TEST_F(EndToEnd, ShowsControlCharactersInNotesToATerminal) {
#ifdef _WIN32
    GTEST_SKIP() << "a pseudo-terminal is a POSIX device";
#else
    // ESC [2J would clear a terminal's screen; the note must show the escape character as the
    // visible symbol U+241B instead.
    const std::string skipped = dir_.Write("small\x1b[2J.sms", TooSmallBackup());
    // O_NOCTTY keeps the new terminal from becoming the controlling terminal of the test process.
    const int terminal = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(terminal, 0);
    // Access must be granted and the terminal unlocked before the program's side can be opened by
    // the name from ptsname.
    ASSERT_EQ(grantpt(terminal), 0);
    ASSERT_EQ(unlockpt(terminal), 0);

    const Process process = Run({"show", skipped}, {}, ptsname(terminal));

    // The program has ended, so its side of the terminal is closed: what it wrote is read back
    // until the terminal reports the hang-up.
    std::string shown;
    char buffer[4096];
    // On Linux the hang-up arrives as a failed read, -1, rather than 0, so the loop stops at
    // either.
    for (ssize_t got; (got = read(terminal, buffer, sizeof buffer)) > 0;)
        shown.append(buffer, static_cast<std::size_t>(got));
    close(terminal);
    EXPECT_EQ(process.status, 0);
    // The terminal ends lines in CR LF.
    EXPECT_EQ(shown,
              "varnok-cli: skipped \"" + Dir() + "/small\u241b[2J.sms\": 100 bytes or less\r\n");
#endif
}

TEST_F(EndToEnd, OutputThatCannotBeWrittenIsAFailure) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows has no device that refuses writes like /dev/full";
#endif
    const KnownMessage message = KnownMessages()[0];
    const std::string good = dir_.Write(message.fileName, message.spec.Build());

    // Every write to /dev/full fails as if the disk were full, so a readable message still has to
    // end in status 1.
    const Process process = Run({"show", good}, "/dev/full");

    EXPECT_EQ(process.status, 1);
    EXPECT_EQ(process.err, "varnok-cli: cannot write to standard output\n");
}

}  // namespace
}  // namespace varnok
