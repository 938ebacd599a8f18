// What varnok-cli export leaves behind when writing fails, run as a user runs it: the real
// binary, started by a shell that set its limits.

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <fcntl.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "fixtures.h"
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

TEST(ExportSafety, FileSizeLimitFailsTheExportAndKeepsTheEarlierOne) {
    testing::TempDir dir;
    const std::string backup = dir.Write("phone/long.sms", LongMessage(u'а').Build());
    const std::string small = dir.Write("phone/small.sms", BackupSpec{}.Build());
    const std::string errPath = (dir.Path() / "stderr").string();
    const std::string exportPath = (dir.Path() / "phone" / "long.txt").string();
    const std::string exportCommand = "exec \"$0\" export \"$1\" \"$2\"";

    const ShellRun first = RunInShell(exportCommand, {VARNOK_CLI_BINARY, backup, small}, errPath);
    ASSERT_TRUE(first.exited);
    ASSERT_EQ(first.status, 0) << first.err;
    const std::string good = ReadFile(exportPath);
    ASSERT_GT(good.size(), 30u * 1024);
    fs::remove(dir.Path() / "phone" / "small.txt");

    // The message changes; its new export does not fit under a limit of 16 KiB.
    dir.Write("phone/long.sms", LongMessage(u'б').Build());
    const ShellRun limited =
        RunInShell("ulimit -f 16 && " + exportCommand, {VARNOK_CLI_BINARY, backup, small}, errPath);

    EXPECT_TRUE(limited.exited) << "ended by signal " << limited.status;
    EXPECT_EQ(limited.status, 1);
    EXPECT_EQ(limited.err, "varnok-cli: cannot write \"" + exportPath + "\": File too large\n");
    EXPECT_EQ(ReadFile(exportPath), good);
    // The small export fits and is written; nothing else is left in the folder.
    EXPECT_EQ(Names(dir.Path() / "phone"),
              (std::set<std::string>{"long.sms", "long.txt", "small.sms", "small.txt"}));
}

}  // namespace
}  // namespace varnok
