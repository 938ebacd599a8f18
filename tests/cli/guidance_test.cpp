// What varnok-cli says to guide its user: help that fits a terminal, the name a mistyped one
// most likely meant, and the progress line of a long run on a terminal.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "cli/help_layout.h"
#include "cli/nearest_name.h"
#include "cli/progress_line.h"
#include "fixtures.h"
#include "run_cli.h"
#include "support/backup_builder.h"
#include "support/temp_dir.h"

namespace varnok {
namespace {

using namespace std::chrono_literals;

using testing::BackupSpec;
using testing::CliRun;
using testing::RunCli;

TEST(CliHelp, EveryHelpFitsInEightyColumns) {
    const std::vector<std::string> cases[] = {
        {"--help"},         {"help"},         {"find", "--help"}, {"help", "find"},
        {"show", "--help"}, {"help", "show"}, {"export", "-h"},   {"help", "export"},
        {"help", "--help"}, {"help", "help"},
    };
    for (const std::vector<std::string>& arguments : cases) {
        SCOPED_TRACE(::testing::PrintToString(arguments));

        const CliRun run = RunCli(arguments);

        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.err, "");
        EXPECT_GT(run.out.size(), 200u) << run.out;
        std::size_t lineStart = 0;
        for (std::size_t end; (end = run.out.find('\n', lineStart)) != std::string::npos;
             lineStart = end + 1) {
            const std::string line = run.out.substr(lineStart, end - lineStart);
            EXPECT_LE(cli::CodePointsOf(line), cli::kHelpColumns) << line;
        }
    }
}

TEST(CliHelp, TheHelpCommandPrintsWhatHelpOptionsPrint) {
    const struct {
        std::vector<std::string> command;
        std::vector<std::string> option;
    } cases[] = {
        {{"help"}, {"--help"}},
        {{"help", "find"}, {"find", "--help"}},
        {{"help", "show"}, {"show", "--help"}},
        {{"help", "export"}, {"export", "--help"}},
    };
    for (const auto& [command, option] : cases) {
        SCOPED_TRACE(::testing::PrintToString(command));
        EXPECT_EQ(RunCli(command).out, RunCli(option).out);
    }
    EXPECT_TRUE(RunCli({"help", "show"}).out.starts_with("Decode backup files"));
    EXPECT_NE(RunCli({"help"}).out.find("\n  help "), std::string::npos);
}

TEST(CliHelp, WrapsAtSpacesCountingCodePointsNotBytes) {
    const struct {
        const char* text;
        std::size_t columns;
        const char* wrapped;
    } cases[] = {
        {"one two three", 7, "one two\nthree"},
        {"one two three", 6, "one\ntwo\nthree"},
        // Ten letters of two bytes each fit ten columns.
        {"ёёёёё ёёёё ё", 10, "ёёёёё ёёёё\nё"},
        {"a verylongword b", 4, "a\nverylongword\nb"},
        {"first line\nsecond", 20, "first line\nsecond"},
        {"a b\n\nc", 1, "a\nb\n\nc"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(cli::Wrapped(c.text, c.columns), c.wrapped);
    }
}

TEST(CliNearestName, SuggestsOnlyANameCloseEnoughToBeMeant) {
    const std::vector<std::string> options = {"--format", "--sort", "--since",
                                              "--text",   "--kind", "--keep-duplicates"};
    const struct {
        const char* typed;
        const char* meant;  // "" for none
    } cases[] = {
        {"--fromat", "--format"},                   // two letters swapped
        {"--formt", "--format"},                    // one left out
        {"--formatt", "--format"},                  // one too many
        {"--keep-duplicate", "--keep-duplicates"},  // long words take two edits
        {"--snice", "--since"},
        {"--sotr", "--sort"},
        {"--kidn", "--kind"},
        {"--txt", "--text"},
        {"--xyz", ""},   // nothing alike
        {"--ab", ""},    // one edit is half of "ab"
        {"--frmt", ""},  // two edits from "format", half of "frmt"
        {"--", ""},
        {"-", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(cli::NearestName(c.typed, options).value_or(""), c.meant);
    }
    EXPECT_EQ(cli::EditsBetween("shwo", "show"), 1u);
    EXPECT_EQ(cli::EditsBetween("ca", "abc"), 3u);  // no byte edited twice
    EXPECT_EQ(cli::EditsBetween("", "find"), 4u);
}

TEST(CliMistakes, AreNamedWithWhatWasMostLikelyMeantAndWhereHelpIs) {
    testing::TempDir dir;
    const std::string file = dir.Write("a.sms", BackupSpec{}.Build());
    const auto error = [](const std::string& what, const std::string& command) {
        return "varnok-cli: " + what + "\nRun 'varnok-cli" + command +
               " --help' for more information.\n";
    };
    const struct {
        std::vector<std::string> arguments;
        std::string expectedErr;
    } cases[] = {
        {{"shwo", file}, error("unknown command 'shwo'; did you mean 'show'?", "")},
        {{"help", "exprot"}, error("unknown command 'exprot'; did you mean 'export'?", "")},
        {{"show", "--fromat", "json", file},
         error("unknown option '--fromat'; did you mean '--format'?", " show")},
        {{"show", "--fromat=json", file},
         error("unknown option '--fromat'; did you mean '--format'?", " show")},
        {{"export", "--overwirte", file},
         error("unknown option '--overwirte'; did you mean '--overwrite'?", " export")},
        {{"find", "--nul", file}, error("unknown option '--nul'; did you mean '--null'?", " find")},
        // What the parser itself finds wrong carries the prefix too.
        {{"show", "--kind", "foo", file}, error("--kind: foo not in {sms,mms}", " show")},
        {{"find"}, error("FOLDER is required", " find")},
        {{"export", "--since", "yesterday", file},
         error("not a date: \"yesterday\" (write it as 2008-01-31, 2008-01-31T18:30 or "
               "2008-01-31T18:30:15)",
               " export")},
        {{}, error("no command given; the commands are find, show, export and help", "")},
    };
    for (const auto& [arguments, expectedErr] : cases) {
        SCOPED_TRACE(::testing::PrintToString(arguments));

        const CliRun run = RunCli(arguments);

        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, expectedErr);
    }
}

TEST(CliProgress, WritesCountsWithTheirThousandsApart) {
    EXPECT_EQ(cli::WithThousands(0), "0");
    EXPECT_EQ(cli::WithThousands(999), "999");
    EXPECT_EQ(cli::WithThousands(1000), "1,000");
    EXPECT_EQ(cli::WithThousands(100000), "100,000");
    EXPECT_EQ(cli::WithThousands(1234567), "1,234,567");
    EXPECT_EQ(cli::Counted(1, "%1 file", "%1 files"), "1 file");
    EXPECT_EQ(cli::Counted(2000, "%1 message", "%1 messages"), "2,000 messages");
}

// A clock that moves by `step` each time it is read. Only the thread that writes the output
// reads it, one read at a time, so a run reads it in the same order every time.
cli::Clock Stepping(std::chrono::milliseconds step) {
    auto now = std::make_shared<std::chrono::steady_clock::time_point>();
    return [now, step] { return *now += step; };
}

// "\r" and spaces to the line's width, then "\r": the line taken off the terminal.
std::string Erased(std::size_t width) {
    return "\r" + std::string(width, ' ') + "\r";
}

class CliProgressLine : public ::testing::Test {
  protected:
    // Three good files named one by one, so that no search reads the clock, and a skipped one
    // third when `withSkipped`.
    std::vector<std::string> Files(bool withSkipped) {
        std::vector<std::string> files;
        for (const char* name : {"a.sms", "b.sms", "c.sms"})
            files.push_back(dir_.Write(name, BackupSpec{}.Build()));
        if (withSkipped)
            files.insert(files.begin() + 2, dir_.Write("small.sms", testing::TooSmallBackup()));
        return files;
    }
    static std::vector<std::string> With(std::vector<std::string> command,
                                         const std::vector<std::string>& files) {
        command.insert(command.end(), files.begin(), files.end());
        return command;
    }

    testing::TempDir dir_;
};

// The clock is read as the run starts, as the files begin to be handled, after each file and at
// the end: at 400 ms a read, the files are done 0.8, 1.2 and 1.6 s after the start and the run
// ends at 2.0 s. The line first appears at 1.2 s.
TEST_F(CliProgressLine, AppearsAfterASecondIsRedrawnAndGivesWayToTheSummary) {
    const std::vector<std::string> files = Files(false);
    const std::string first = "\r2 of 3 files, 2 files/s";
    const std::string second = "\r3 of 3 files, 2 files/s";
    const struct {
        std::vector<std::string> command;
        std::string summary;
    } cases[] = {
        {{"export", "--overwrite"}, "exported 3 files in 2.0 s"},
        {{"export", "--overwrite", "--text", "nothing"}, "exported 0 of 3 files in 2.0 s"},
        {{"show", "--format", "json"}, "showed 3 messages from 3 files in 2.0 s"},
        {{"show", "--kind", "mms"}, "showed 0 messages from 3 files in 2.0 s"},
    };
    for (const auto& [command, summary] : cases) {
        SCOPED_TRACE(::testing::PrintToString(command));

        const CliRun run = RunCli(With(command, files), {false, true}, Stepping(400ms));

        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.err,
                  first + second + Erased(second.size() - 1) + "varnok-cli: " + summary + "\n");
    }
}

TEST_F(CliProgressLine, KeepsWithinOneColumnFewerThanTheTerminalHas) {
    const std::vector<std::string> files = Files(false);
    // As in the test above: drawn at 2 and at 3 of the 3 files, 23 characters each.
    const struct {
        std::size_t columns;
        std::string first;
        std::string second;
    } cases[] = {
        {0, "2 of 3 files, 2 files/s", "3 of 3 files, 2 files/s"},  // a width it cannot tell
        {80, "2 of 3 files, 2 files/s", "3 of 3 files, 2 files/s"},
        {24, "2 of 3 files, 2 files/s", "3 of 3 files, 2 files/s"},
        {23, "2 of 3 files", "3 of 3 files"},  // the rate goes first
        {13, "2 of 3 files", "3 of 3 files"},
        {8, "2 of 3 ", "3 of 3 "},  // then the end of the counts
        {1, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.columns);
        cli::Terminals terminals{false, true, [&c] { return c.columns; }};

        const CliRun run =
            RunCli(With({"export", "--overwrite"}, files), terminals, Stepping(400ms));

        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.err, "\r" + c.first + "\r" + c.second + Erased(c.second.size()) +
                               "varnok-cli: exported 3 files in 2.0 s\n");
    }
}

TEST_F(CliProgressLine, IsRedrawnAtMostTenTimesASecond) {
    std::vector<std::string> files;
    for (int i = 0; i < 40; ++i)
        files.push_back(dir_.Write(std::to_string(i) + ".sms", BackupSpec{}.Build()));

    // 30 ms a read: the files are done 30 ms apart, 60 ms to 1.23 s after the start.
    const CliRun run =
        RunCli(With({"export", "--overwrite"}, files), {false, true}, Stepping(30ms));

    // Drawn at the first file past a second, the 33rd, then at every fourth, 120 ms later.
    const std::string expected = "\r33 of 40 files, 33 files/s\r37 of 40 files, 33 files/s";
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(run.err.starts_with(expected + Erased(26) + "varnok-cli: exported 40 files in "))
        << run.err;
}

TEST_F(CliProgressLine, ANoteErasesTheLineAndTheLineComesBackAfterIt) {
    const std::vector<std::string> files = Files(true);  // the skipped file third

    const CliRun run =
        RunCli(With({"export", "--overwrite"}, files), {false, true}, Stepping(400ms));

    const std::string line = "\r2 of 4 files, 2 files/s";
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, line + Erased(23) + "varnok-cli: skipped \"" + files[2] +
                           "\": 100 bytes or less\n" + line + "\r3 of 4 files, 2 files/s" +
                           "\r4 of 4 files, 2 files/s" + Erased(23) +
                           "varnok-cli: exported 3 of 4 files in 2.4 s\n");
}

TEST_F(CliProgressLine, IsNotShownOffATerminalWhenQuietOrOverOutputOnATerminal) {
    const std::vector<std::string> files = Files(false);
    const struct {
        std::vector<std::string> command;
        cli::Terminals terminals;
    } cases[] = {
        {{"export", "--overwrite"}, {false, false}},  // standard error is a pipe
        {{"export", "--overwrite"}, {true, false}},
        {{"export", "--overwrite", "--quiet"}, {false, true}},
        {{"export", "-q", "--overwrite"}, {true, true}},
        {{"show", "-q"}, {false, true}},
        {{"show"}, {true, true}},  // the messages go to the terminal as they come
        {{"show", "--format", "csv"}, {true, true}},
        {{"find", "--text", "Привет", "-q"}, {false, true}},
        {{"find", "--text", "Привет"}, {true, true}},
    };
    for (const auto& [command, terminals] : cases) {
        SCOPED_TRACE(::testing::PrintToString(command) + (terminals.out ? " out" : "") +
                     (terminals.err ? " err" : ""));
        std::vector<std::string> arguments = command;
        if (command.front() == "find")
            arguments.push_back(dir_.Path().string());
        else
            arguments = With(command, files);

        const CliRun run = RunCli(arguments, terminals, Stepping(400ms));

        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.err, "");
    }
    // On both terminals, export shows its line: it writes nothing to standard output.
    EXPECT_NE(RunCli(With({"export", "--overwrite"}, files), {true, true}, Stepping(400ms)).err,
              "");
}

TEST_F(CliProgressLine, FindCountsTheFilesFoundAsTheSearchGoes) {
    Files(false);
    dir_.Write("notes.txt", BackupSpec{}.Build());
    const std::string folder = dir_.Path().string();

    // Read once for each file found, in whatever order the system lists them: found 0.4, 0.8 and
    // 1.2 s after the start, the end 1.6 s after it.
    const CliRun run = RunCli({"find", folder}, {false, true}, Stepping(400ms));

    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 3) << run.out;
    EXPECT_EQ(run.err, "\r3 files found" + Erased(13) + "varnok-cli: found 3 files in 1.6 s\n");

    // With a filter, the files are read after the search: 3 found, then 1.6 to 2.4 s to read.
    const CliRun filtered =
        RunCli({"find", "--kind", "mms", folder}, {false, true}, Stepping(400ms));
    EXPECT_EQ(filtered.out, "");
    EXPECT_TRUE(filtered.err.ends_with("varnok-cli: found 0 of 3 files in 3.2 s\n"))
        << filtered.err;
}

// What the summary at the end of `err` says before the seconds it took: "found 2 files" for
// "varnok-cli: found 2 files in 1.6 s".
std::string SummaryOf(const std::string& err) {
    static const std::regex summary("varnok-cli: ([^\r\n]*) in [0-9]+\\.[0-9] s\n$");
    std::smatch match;
    return std::regex_search(err, match, summary) ? match[1].str() : "none";
}

// The totals of the progress line in `err`: 3 for "2 of 3 files, 2 files/s", each time drawn.
std::vector<std::string> TotalsOfProgressLine(const std::string& err) {
    static const std::regex drawn("\r[0-9,]+ of ([0-9,]+) files");
    std::vector<std::string> totals;
    for (auto match = std::sregex_iterator(err.begin(), err.end(), drawn);
         match != std::sregex_iterator(); ++match)
        totals.push_back((*match)[1].str());
    return totals;
}

// A missing path names no file, a folder the backup files beneath it, a file argument itself
// (for find, which takes folders only, none), whether or not the file is then handled; the
// progress line counts them alike.
TEST_F(CliProgressLine, EverySummaryCountsTheFilesTheArgumentsName) {
    const std::string missing = dir_.Path().string() + "/missing.sms";
    const std::string folder = dir_.Path().string() + "/phone";
    dir_.Write("phone/a.sms", BackupSpec{}.Build());
    dir_.Write("phone/b.sms", BackupSpec{}.Build());
    const std::string file = dir_.Write("c.sms", BackupSpec{}.Build());
    const std::string notBackupName = dir_.Write("notes.txt", BackupSpec{}.Build());
    const struct {
        std::vector<std::string> arguments;
        std::string summary;
        std::string files;  // as the progress line counts them
    } cases[] = {
        {{"find", missing, folder, file}, "found 2 files", "2"},
        {{"find", "--kind", "mms", missing, folder}, "found 0 of 2 files", "2"},
        {{"show", "--format", "json", missing, folder, file},
         "showed 3 messages from 3 files",
         "3"},
        {{"show", "--kind", "mms", missing, file}, "showed 0 messages from 1 file", "1"},
        {{"export", "--overwrite", missing, folder, file}, "exported 3 files", "3"},
        // A file that export refuses is a file all the same.
        {{"export", "--overwrite", missing, file, notBackupName}, "exported 1 of 2 files", "2"},
    };
    for (const auto& [arguments, summary, files] : cases) {
        SCOPED_TRACE(::testing::PrintToString(arguments));

        const CliRun run = RunCli(arguments, {false, true}, Stepping(400ms));

        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(SummaryOf(run.err), summary) << run.err;
        for (const std::string& total : TotalsOfProgressLine(run.err))
            EXPECT_EQ(total, files) << run.err;
    }
}

// While the search goes on, the files are handled as it finds them: the line tells how many it
// has found so far and how many of them are done, and the counts once it is over.
TEST(ProgressLine, TellsTheFilesFoundSoFarAndThoseDoneUntilTheSearchEnds) {
    std::ostringstream err;
    cli::ProgressLine line(err, Stepping(400ms));

    line.HandlingAsFound();  // 0.4 s
    line.Handled(1, 5);      // 0.8 s: too soon to draw
    line.Handled(2, 9);      // 1.2 s
    line.Handling(12);       // the search is over
    line.Handled(3);         // 1.6 s

    const std::string whileFound = "\r9 files found, 2 done, 2 files/s";
    const std::string counted = "\r3 of 12 files, 2 files/s";
    EXPECT_EQ(err.str(),
              whileFound + counted + std::string(whileFound.size() - counted.size(), ' '));
}

TEST_F(CliProgressLine, AShortRunLeavesNothingBehind) {
    const std::vector<std::string> files = Files(false);

    const CliRun run =
        RunCli(With({"export", "--overwrite"}, files), {false, true}, Stepping(100ms));

    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
}

}  // namespace
}  // namespace varnok
