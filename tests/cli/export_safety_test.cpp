// What varnok-cli export and the writer beneath it leave behind when writing fails: the real
// binary run as a user runs it, started by a shell that set its limits, and the writer in-process.

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <fcntl.h>

#include <sys/resource.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "fixtures.h"
#include "platform/errors.h"
#include "platform/file_output.h"
#include "support/backup_builder.h"
#include "support/temp_dir.h"

extern char** environ;

namespace varnok {
namespace {

namespace fs = std::filesystem;
using testing::BackupSpec;
using testing::ReadFile;
using testing::Ucs2;

struct ShellRun {
    bool exited = false;  // false when a signal ended it
    int status = -1;
    std::string err;
};

// Runs `script` in bash with `arguments` as $0, $1, ..., its standard error read back from
// `errPath`.
ShellRun RunInShell(const std::string& script, const std::vector<std::string>& arguments,
                    const std::string& errPath) {
    std::vector<char*> argv = {const_cast<char*>("bash"), const_cast<char*>("-c"),
                               const_cast<char*>(script.c_str())};
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, "bash", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ShellRun run;
    if (spawned != 0)
        return run;
    int waitStatus = 0;
    waitpid(pid, &waitStatus, 0);
    run.exited = WIFEXITED(waitStatus);
    run.status = run.exited ? WEXITSTATUS(waitStatus) : WTERMSIG(waitStatus);
    run.err = ReadFile(errPath);
    return run;
}

std::set<std::string> Names(const fs::path& folder) {
    std::set<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// A message of 30,720 letters, whose export is larger than 30 KiB.
BackupSpec LongMessage(char16_t letter) {
    BackupSpec spec;
    spec.text = Ucs2(std::u16string(30 * 1024, letter));
    return spec;
}

// Writes more than 16 KiB as phone/long.txt in `dir`, beside phone/long.sms, under a file size
// limit of 16 KiB, and returns what failed, as the program words it.
using OverLimitWrite = std::function<std::string(const testing::TempDir& dir)>;

std::string WriteUnderLimit(WriteRoute route, const testing::TempDir& dir) {
    const fs::path folder = dir.Path() / "phone";
    rlimit saved{};
    if (::getrlimit(RLIMIT_FSIZE, &saved) != 0)
        return "no limit";
    rlimit lowered = saved;
    lowered.rlim_cur = std::min<rlim_t>(16 * 1024, saved.rlim_max);
    ::setrlimit(RLIMIT_FSIZE, &lowered);
    const OutputFolder output(folder.string(), route);
    std::string failure = "written";
    try {
        output.Write((folder / "long.txt").string(), std::string(30 * 1024, 'n'));
    } catch (const FileError& error) {
        failure = error.what();
    }
    // Up to the limit, writing works.
    const fs::path atLimit = folder / "at limit.txt";
    try {
        output.Write(atLimit.string(), std::string(lowered.rlim_cur, 'l'));
    } catch (const FileError& error) {
        failure += std::string("; at the limit: ") + error.what();
    }
    ::setrlimit(RLIMIT_FSIZE, &saved);
    if (fs::file_size(atLimit) != lowered.rlim_cur)
        failure += "; at the limit: short";
    fs::remove(atLimit);
    return failure;
}

// varnok-cli started by a shell that set the limit, exporting NAME.sms (which the folder holds)
// and a small message beside it, whose export fits and is written.
std::string ExportUnderLimit(const testing::TempDir& dir) {
    const std::string backup = (dir.Path() / "phone" / "long.sms").string();
    const std::string small = dir.Write("small.sms", BackupSpec{}.Build());
    const std::string errPath = (dir.Path() / "stderr").string();
    const ShellRun run = RunInShell("ulimit -f 16 && exec \"$0\" export --overwrite \"$1\" \"$2\"",
                                    {VARNOK_CLI_BINARY, backup, small}, errPath);
    std::string failure = run.err;
    if (!run.exited)
        failure += "; ended by signal " + std::to_string(run.status);
    else if (run.status != 1)
        failure += "; exit status " + std::to_string(run.status);
    if (!fs::exists(dir.Path() / "small.txt"))
        failure += "; the small export is missing";
    const std::string prefix = "varnok-cli: ";
    if (failure.starts_with(prefix) && failure.find('\n') != std::string::npos)
        failure = failure.substr(prefix.size()).erase(failure.find('\n') - prefix.size(), 1);
    return failure;
}

TEST(ExportSafety, FileSizeLimitFailsTheWriteAndKeepsWhatStoodThere) {
    std::vector<std::pair<std::string, OverLimitWrite>> writes = {{"varnok-cli", ExportUnderLimit}};
    for (const auto& [route, name] :
         {std::pair{WriteRoute::Automatic, "automatic"},
          std::pair{WriteRoute::LinkedThroughProc, "linked through /proc"},
          std::pair{WriteRoute::LinkRefused, "link refused"},
          std::pair{WriteRoute::HiddenName, "hidden name"}}) {
        writes.emplace_back(
            std::string("writer, ") + name,
            [route = route](const testing::TempDir& dir) { return WriteUnderLimit(route, dir); });
    }
    const std::string good(30 * 1024, 'g');
    for (const auto& [what, write] : writes) {
        // Over an earlier file, and under a name not taken yet.
        for (const bool earlier : {true, false}) {
            SCOPED_TRACE(what + (earlier ? ", over an earlier file" : ", new"));
            testing::TempDir dir;
            const fs::path folder = dir.Path() / "phone";
            dir.Write("phone/long.sms", LongMessage(u'б').Build());
            if (earlier)
                std::ofstream(folder / "long.txt", std::ios::binary) << good;
            const std::set<std::string> before = Names(folder);

            const std::string failure = write(dir);

            EXPECT_EQ(failure,
                      "cannot write \"" + (folder / "long.txt").string() + "\": File too large");
            EXPECT_EQ(ReadFile(folder / "long.txt"), earlier ? good : "");
            EXPECT_EQ(Names(folder), before);
        }
    }
}

}  // namespace
}  // namespace varnok
