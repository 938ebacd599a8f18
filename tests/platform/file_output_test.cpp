// The one file writer, against whatever may stand where it writes.

#include "platform/file_output.h"

#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <fcntl.h>
#include <grp.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/errors.h"
#include "platform/owned_file.h"
#include "platform/temporary_files.h"
#include "support/files.h"
#include "support/platform.h"
#include "support/temp_dir.h"

namespace varnok {
namespace {

namespace fs = std::filesystem;
using testing::ReadFile;
using testing::RunsAsRoot;

// Prepares files without the writer under test. The stream is a temporary, closed at the end of
// the statement, so the bytes are in the file before the next step changes its permissions or
// reads it.
void WriteAll(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// Looks at the path itself, not at what a link leads to. A path that cannot be looked at gives 0,
// so an expected mode other than 0 also shows that the file exists.
mode_t PermissionsOf(const fs::path& path) {
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0 ? status.st_mode & 07777 : 0;
}

/// Every entry of `folder` by name: its kind and, for a file, its permissions and content; for a
/// link, what it points at. Two equal maps mean nothing in the folder changed.
std::map<std::string, std::string> Entries(const fs::path& folder) {
    // A map sorts by name, so the order in which the system lists the folder does not matter when
    // two results are compared.
    std::map<std::string, std::string> entries;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        // Links must be described as links: following them would fail for a dangling one and hide
        // a link that was swapped for a file.
        struct stat status {};
        ::lstat(entry.path().c_str(), &status);
        // The inode number tells a file left alone from one replaced by another with equal bytes
        // and permissions. Permissions appear in decimal, so 0600 reads as 384 in a failure
        // message.
        if (S_ISLNK(status.st_mode))
            entries[name] = "link to " + fs::read_symlink(entry.path()).string();
        else if (S_ISREG(status.st_mode))
            entries[name] = "file " + std::to_string(status.st_mode & 07777) + " inode " +
                            std::to_string(status.st_ino) + ": " + ReadFile(entry.path());
        else if (S_ISDIR(status.st_mode))
            entries[name] = "folder";
        else
            entries[name] = "other, mode " + std::to_string(status.st_mode);
    }
    return entries;
}

// Makes `path` a listening place for local connections: a socket file.
void MakeSocket(const fs::path& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // One byte less than the array is copied at most, so the zeroed structure keeps a terminating
    // zero.
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    const int descriptor = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(descriptor, 0);
    // Binding is what creates the socket file. Closing the descriptor afterwards does not remove
    // it, so it is still there when the writer meets it.
    EXPECT_EQ(::bind(descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ::close(descriptor);
}

// The length is given because the literal holds zero bytes: 6 bytes up to and including \1, then
// 14 of text. Without it the string would end after "P2K".
const std::string kBackup = std::string("P2K\0\0\1 a backup file", 20);
const std::string kOther = "another file the user keeps";
const std::string kOldExport = "the export made before\r\n";
// Bytes above 0x7F and a CR LF have to arrive in the file exactly as given, with no conversion of
// text or line ends.
const std::string kNewExport = "\xCD\xEE\xE2\xFB\xE9 the new export\r\n";

// Every way the writer can make and name a file, each run on this machine whatever it allows.
constexpr WriteRoute kRoutes[] = {WriteRoute::Automatic, WriteRoute::LinkedThroughProc,
                                  WriteRoute::LinkRefused, WriteRoute::HiddenName};

// Names a route in the trace of a failure. A new route needs a case here and an entry in kRoutes,
// or the tests do not run it.
std::string NameOf(WriteRoute route) {
    switch (route) {
        case WriteRoute::Automatic:
            return "automatic";
        case WriteRoute::LinkedThroughProc:
            return "linked through /proc";
        case WriteRoute::LinkRefused:
            return "link refused";
        case WriteRoute::HiddenName:
            return "hidden name";
    }
    // Reached only for a value that none of the cases names.
    return "?";
}

// The folder of every case holds a.sms, other.txt and whatever the case puts at a.txt, made with
// `written` as the record of a run of writes, to which the write of a.txt belongs.
struct HostileTarget {
    const char* what;
    // Runs when a.sms and other.txt already exist and before the folder is recorded, so what it
    // makes counts as the state to be kept.
    std::function<void(const fs::path& folder, WrittenFiles& written)> make;
    // Only the part after the path; the test puts "cannot create" and the path before it.
    std::optional<std::string> refusal;  // the reason given; none when a.txt is replaced
    // Set where nothing but permission bits stands in the way, which root passes, so the case is
    // skipped for root.
    bool onlyWherePermissionsBind = false;
    Existing existing = Existing::Replace;
};

// What may stand at a.txt when it is written, and what the write must do with it.
std::vector<HostileTarget> HostileTargets() {
    return {
        {"symbolic link to the backup file",
         [](const fs::path& folder, WrittenFiles&) {
             fs::create_symlink("a.sms", folder / "a.txt");
         },
         "Is a symbolic link"},
        {"symbolic link to another file",
         [](const fs::path& folder, WrittenFiles&) {
             fs::create_symlink(folder / "other.txt", folder / "a.txt");
         },
         "Is a symbolic link"},
        {"dangling symbolic link",
         [](const fs::path& folder, WrittenFiles&) {
             fs::create_symlink("gone.txt", folder / "a.txt");
         },
         "Is a symbolic link"},
        {"hard link to the backup file",
         [](const fs::path& folder, WrittenFiles&) {
             fs::create_hard_link(folder / "a.sms", folder / "a.txt");
         },
         std::nullopt},
        {"FIFO, which nobody reads",
         [](const fs::path& folder, WrittenFiles&) {
             ASSERT_EQ(::mkfifo((folder / "a.txt").c_str(), 0644), 0);
         },
         "Not a regular file"},
        {"socket", [](const fs::path& folder, WrittenFiles&) { MakeSocket(folder / "a.txt"); },
         "Not a regular file"},
        {"folder",
         [](const fs::path& folder, WrittenFiles&) {
             fs::create_directory(folder / "a.txt");
             WriteAll(folder / "a.txt" / "inside", kOther);
         },
         "Is a directory"},
        {"read-only file",
         [](const fs::path& folder, WrittenFiles&) {
             WriteAll(folder / "a.txt", kOldExport);
             fs::permissions(folder / "a.txt", fs::perms(0444));
         },
         "Permission denied"},
        {"file only others may write",
         [](const fs::path& folder, WrittenFiles&) {
             WriteAll(folder / "a.txt", kOldExport);
             fs::permissions(folder / "a.txt", fs::perms(0466));
         },
         "Permission denied", true},
        {"file in a folder that may not be written",
         [](const fs::path& folder, WrittenFiles&) {
             WriteAll(folder / "a.txt", kOldExport);
             fs::permissions(folder, fs::perms(0555));
         },
         "Permission denied", true},
        {"earlier export",
         [](const fs::path& folder, WrittenFiles&) { WriteAll(folder / "a.txt", kOldExport); },
         std::nullopt},
        {"earlier export, to be kept",
         [](const fs::path& folder, WrittenFiles&) { WriteAll(folder / "a.txt", kOldExport); },
         "File exists", false, Existing::Keep},
        // As on a file system that does not tell letter case apart, where a.txt names A.txt.
        {"file this run wrote under another name",
         [](const fs::path& folder, WrittenFiles& written) {
             WriteOptions options;
             options.written = &written;
             WriteFileReplacing((folder / "A.txt").string(), kOldExport, options);
             fs::create_hard_link(folder / "A.txt", folder / "a.txt");
         },
         "the same file as \"A.txt\", written before"},
        {"nothing yet", [](const fs::path&, WrittenFiles&) {}, std::nullopt},
    };
}

// Writes a.txt over `target` in a folder made for it, and checks what the write did and that
// nothing else in the folder changed. With `afterATakenTarget`, the same OutputFolder replaced
// b.txt just before, so that the write looks at its target before it makes anything.
void WriteOverHostileTarget(WriteRoute route, const HostileTarget& target, bool afterATakenTarget) {
    testing::TempDir dir;
    const fs::path folder = dir.Path();
    const std::string path = (folder / "a.txt").string();
    WriteAll(folder / "a.sms", kBackup);
    WriteAll(folder / "other.txt", kOther);
    const OutputFolder output(folder.string(), route);
    if (afterATakenTarget) {
        WriteAll(folder / "b.txt", kOldExport);
        output.Write((folder / "b.txt").string(), kNewExport);
    }
    WrittenFiles written;
    target.make(folder, written);
    std::map<std::string, std::string> before = Entries(folder);

    std::optional<std::string> refusal;
    WriteOptions options;
    options.existing = target.existing;
    options.written = &written;
    try {
        output.Write(path, kNewExport, options);
    } catch (const FileError& error) {
        refusal = error.what();
        EXPECT_EQ(error.Path(), path);
    }
    fs::permissions(folder, fs::perms(0700));

    std::map<std::string, std::string> after = Entries(folder);
    if (target.refusal) {
        std::string reason = *target.refusal;
        if (const std::size_t at = reason.find("\"A.txt\""); at != std::string::npos)
            reason.replace(at, 7, "\"" + (folder / "A.txt").string() + "\"");
        EXPECT_EQ(refusal, "cannot create \"" + path + "\": " + reason);
    } else {
        EXPECT_EQ(refusal, std::nullopt);
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(path)));
        EXPECT_EQ(ReadFile(path), kNewExport);
        before.erase("a.txt");
        after.erase("a.txt");
    }
    // Also no file left beside it.
    EXPECT_EQ(after, before);
    EXPECT_EQ(ReadFile(folder / "a.sms"), kBackup);
}

TEST(FileOutput, NeverWritesThroughALinkIntoAPipeOrOverAFileItMustKeep) {
    for (const WriteRoute route : kRoutes) {
        for (const HostileTarget& target : HostileTargets()) {
            SCOPED_TRACE(target.what + (", " + NameOf(route)));
            if (target.onlyWherePermissionsBind && RunsAsRoot())
                continue;  // the unprivileged run covers it
            WriteOverHostileTarget(route, target, false);
        }
    }
}

// A folder whose last target was taken has the next target looked at before anything is made:
// that look refuses and keeps all the same.
TEST(FileOutput, AfterATakenTargetStillNeverWritesThroughALinkIntoAPipeOrOverAFileItMustKeep) {
    for (const WriteRoute route : kRoutes) {
        for (const HostileTarget& target : HostileTargets()) {
            SCOPED_TRACE(target.what + (", " + NameOf(route)));
            if (target.onlyWherePermissionsBind && RunsAsRoot())
                continue;  // the unprivileged run covers it
            WriteOverHostileTarget(route, target, true);
        }
    }
}

// Past the file size limit, a write in a folder whose last target was taken fails, and leaves
// what stood at its target, and nothing beside it.
TEST(FileOutput, AWriteThatFailsAfterATakenTargetLeavesNothingBehind) {
    for (const WriteRoute route : kRoutes) {
        for (const bool earlier : {true, false}) {
            SCOPED_TRACE(NameOf(route) + (earlier ? ", over an earlier file" : ", new"));
            testing::TempDir dir;
            const fs::path folder = dir.Path();
            const OutputFolder output(folder.string(), route);
            WriteAll(folder / "b.txt", kOldExport);
            output.Write((folder / "b.txt").string(), kNewExport);
            if (earlier)
                WriteAll(folder / "a.txt", kOldExport);
            const std::map<std::string, std::string> before = Entries(folder);

            rlimit saved{};
            ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
            rlimit lowered = saved;
            lowered.rlim_cur = std::min<rlim_t>(16 * 1024, saved.rlim_max);
            ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &lowered), 0);
            std::string failure = "written";
            try {
                output.Write((folder / "a.txt").string(), std::string(30 * 1024, 'n'));
            } catch (const FileError& error) {
                failure = error.what();
            }
            ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &saved), 0);

            EXPECT_EQ(failure,
                      "cannot write \"" + (folder / "a.txt").string() + "\": File too large");
            EXPECT_EQ(Entries(folder), before);
        }
    }
}

// An access control list as the system stores it (system.posix_acl_access): the owner, one
// more user, the owning group, the mask and the others.
std::string AccessControlList(uid_t extraUser) {
    // The three fields fill 8 bytes without padding, which matters because the entries are copied
    // as they lie in memory: 4 bytes of version and 5 entries make 44 bytes.
    struct Entry {
        std::uint16_t tag;
        std::uint16_t permissions;
        std::uint32_t id;
    };
    const std::uint32_t version = 2;
    // Only the second entry names a user; the others carry ~0u in place of an id. Permissions are
    // the usual digits, 6 for reading and writing, 4 for reading.
    const Entry entries[] = {
        {0x01, 6, ~0u}, {0x02, 4, extraUser}, {0x04, 4, ~0u}, {0x10, 4, ~0u}, {0x20, 0, ~0u}};
    std::string bytes(reinterpret_cast<const char*>(&version), sizeof version);
    bytes.append(reinterpret_cast<const char*>(entries), sizeof entries);
    return bytes;
}

// Gives the raw bytes of an extended attribute, or "none" when it cannot be read, so a lost
// attribute shows up as a difference in the comparison.
std::string Attribute(const fs::path& path, const char* name) {
    std::string value(4096, '\0');
    const ssize_t size = ::getxattr(path.c_str(), name, value.data(), value.size());
    return size < 0 ? "none" : value.substr(0, static_cast<std::size_t>(size));
}

TEST(FileOutput, NewFileGetsTheUsualPermissionsAReplacedOneKeepsWhatItHad) {
    constexpr uid_t kNobody = 65534;
    for (const WriteRoute route : kRoutes) {
        SCOPED_TRACE(NameOf(route));
        testing::TempDir dir;
        const fs::path fresh = dir.Path() / "new.txt";
        const fs::path kept = dir.Path() / "private.txt";
        WriteAll(kept, std::string(5000, 'o'));
        fs::permissions(kept, fs::perms(0600));
        const fs::path shared = dir.Path() / "shared.txt";
        WriteAll(shared, kOldExport);
        fs::permissions(shared, fs::perms(0674));
        ASSERT_EQ(::setxattr(shared.c_str(), "user.note", "mine", 4, 0), 0);
        // Names and a value longer than a first look for them takes.
        const std::string longValue(1000, 'v');
        ASSERT_EQ(::setxattr(shared.c_str(), "user.long", longValue.data(), longValue.size(), 0),
                  0);
        std::vector<std::string> manyNames;
        for (int i = 0; i < 10; ++i) {
            manyNames.push_back("user.a name long enough to fill the list " + std::to_string(i));
            ASSERT_EQ(::setxattr(shared.c_str(), manyNames.back().c_str(), "x", 1, 0), 0);
        }
        const std::string list = AccessControlList(kNobody);
        ASSERT_EQ(
            ::setxattr(shared.c_str(), "system.posix_acl_access", list.data(), list.size(), 0), 0);
        // Only root can give a file to another user, and only root needs to keep that.
        if (RunsAsRoot()) {
            ASSERT_EQ(::chown(kept.c_str(), kNobody, kNobody), 0);
        }
        struct stat keptBefore {};
        ASSERT_EQ(::stat(kept.c_str(), &keptBefore), 0);
        const std::string sharedList = Attribute(shared, "system.posix_acl_access");
        const mode_t sharedMode = PermissionsOf(shared);  // its group bits are the list's mask

        const mode_t savedMask = ::umask(027);
        const OutputFolder folder(dir.Path().string(), route);
        folder.Write(fresh.string(), "new\r\n");
        folder.Write(kept.string(), std::string("second\r\n\xFF\0", 10));
        folder.Write(shared.string(), "");
        ::umask(savedMask);

        EXPECT_EQ(ReadFile(fresh), "new\r\n");
        EXPECT_EQ(PermissionsOf(fresh), 0640u);
        EXPECT_EQ(ReadFile(kept), std::string("second\r\n\xFF\0", 10));
        EXPECT_EQ(PermissionsOf(kept), 0600u);
        struct stat keptAfter {};
        ASSERT_EQ(::stat(kept.c_str(), &keptAfter), 0);
        EXPECT_EQ(keptAfter.st_uid, keptBefore.st_uid);
        EXPECT_EQ(keptAfter.st_gid, keptBefore.st_gid);
        EXPECT_EQ(ReadFile(shared), "");
        EXPECT_EQ(PermissionsOf(shared), sharedMode);
        EXPECT_EQ(Attribute(shared, "user.note"), "mine");
        EXPECT_EQ(Attribute(shared, "user.long"), longValue);
        for (const std::string& name : manyNames)
            EXPECT_EQ(Attribute(shared, name.c_str()), "x") << name;
        EXPECT_EQ(Attribute(shared, "system.posix_acl_access"), sharedList);
        EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), {}), 3);
    }
}

// Runs `write` in a child process as the user nobody, and returns what it threw.
std::string FailureAsNobody(const std::function<void()>& write) {
    int pipe[2];
    if (::pipe(pipe) != 0)
        return "no pipe";
    // Giving up root cannot be undone, so it happens in a child, and the test process keeps its
    // rights for the next route.
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipe[0]);
        // Sent back when the write throws nothing, so a comparison with the expected message fails
        // with a readable word.
        std::string failure = "written";
        // The user goes last: once it is given up, the process may no longer change its groups.
        if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0) {
            failure = "cannot become nobody";
        } else {
            try {
                write();
            } catch (const FileError& error) {
                failure = error.what();
            }
        }
        const ssize_t ignored = ::write(pipe[1], failure.data(), failure.size());
        static_cast<void>(ignored);
        ::_exit(0);
    }
    ::close(pipe[1]);
    std::string failure;
    char buffer[512];
    // Reads until the pipe ends, which happens only when no writing end is left open. That is why
    // the parent closes its own before the loop; otherwise it would wait forever.
    for (ssize_t count; (count = ::read(pipe[0], buffer, sizeof buffer)) > 0;)
        failure.append(buffer, static_cast<std::size_t>(count));
    ::close(pipe[0]);
    ::waitpid(child, nullptr, 0);
    return failure;
}

TEST(FileOutput, RefusesAReplacementThatCannotKeepTheOwner) {
    if (!RunsAsRoot())
        GTEST_SKIP() << "only root can make a file of another user for the test";
    testing::TempDir dir;
    // Lets nobody create and rename files here, so that the folder is no reason for the refusal
    // and only the owner remains.
    fs::permissions(dir.Path(), fs::perms(0777));
    const fs::path path = dir.Path() / "a.txt";
    WriteAll(path, kOldExport);
    fs::permissions(path, fs::perms(0666));  // nobody may write it, but it is root's

    for (const WriteRoute route : kRoutes) {
        SCOPED_TRACE(NameOf(route));
        const std::string failure = FailureAsNobody(
            [&] { OutputFolder(dir.Path().string(), route).Write(path.string(), kNewExport); });

        // Only root may give a file to another user, so handing the new file to root fails with
        // this system error.
        EXPECT_EQ(failure, "cannot replace \"" + path.string() +
                               "\": its owner and group cannot be kept: Operation not permitted");
        // The owner has to be settled before the old file is given up, so a refusal leaves the old
        // content in place.
        EXPECT_EQ(ReadFile(path), kOldExport);
        EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), {}), 1);
    }
}

// Interrupted while its file stands complete beside the target under a hidden name, the process
// removes that file and ends as the signal ends it.
TEST(FileOutput, AnInterruptedWriteLeavesNothingBehind) {
    struct Case {
        const char* what;
        WriteRoute route;
        bool replacing;  // an earlier file stands at the target
    };
    // The last row takes the automatic route for a replacement: a file without a name can be
    // linked only to a free name, so it has to get a hidden one before it can be renamed over the
    // target.
    const Case cases[] = {
        {"new file, hidden name", WriteRoute::HiddenName, false},
        {"replaced file, hidden name", WriteRoute::HiddenName, true},
        {"replaced file, unnamed at first", WriteRoute::Automatic, true},
    };
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what + (", signal " + std::to_string(signal)));
            testing::TempDir dir;
            const fs::path path = dir.Path() / "a.txt";
            if (c.replacing)
                WriteAll(path, kOldExport);
            const std::map<std::string, std::string> before = Entries(dir.Path());

            // The signal is meant to end the process that writes, so a child does the writing. It
            // leaves by the signal or by _exit, and so never removes the temporary folder the
            // parent still examines.
            const pid_t child = ::fork();
            if (child == 0) {
                // Has to come before the write, so that the signals are already looked after when
                // the hook below sends one.
                RemoveTemporaryFilesOnInterrupt();
                WriteOptions options;
                // Called when the complete file has its temporary name but has not yet taken the
                // target's.
                options.beforeRename = [signal] {
                    // To the process, so that the thread that removes the files takes it.
                    ::kill(::getpid(), signal);
                    // Never returns, so the rename cannot happen. Only the end of the process
                    // leaves the loop, and pause is repeated because a handled signal makes it
                    // return.
                    for (;;)
                        ::pause();
                };
                OutputFolder(dir.Path().string(), c.route)
                    .Write(path.string(), kNewExport, options);
                ::_exit(0);
            }
            int status = 0;
            ASSERT_EQ(::waitpid(child, &status, 0), child);

            // The child must be ended by the signal itself. An ordinary exit, even with an error
            // code, would hide from the caller that it was interrupted.
            EXPECT_TRUE(WIFSIGNALED(status));
            // The signal number means something only when a signal ended the child; otherwise 0 is
            // compared, which matches none of the three.
            EXPECT_EQ(WIFSIGNALED(status) ? WTERMSIG(status) : 0, signal);
            // For a replacement this includes the inode, so the earlier file must be the very same
            // one; for a new file the folder must be empty again.
            EXPECT_EQ(Entries(dir.Path()), before);
        }
    }
}

// Replaces b.txt in `folder` in a child process that is killed just before its new file would be
// renamed over b.txt, as a write is on a file system without unnamed files (exFAT) when the
// process is killed. Returns the child's id; the child is gone by then.
pid_t KilledWhileReplacing(const fs::path& folder, WriteRoute route) {
    WriteAll(folder / "b.txt", kOldExport);
    const pid_t child = ::fork();
    if (child == 0) {
        WriteOptions options;
        options.beforeRename = [] { ::raise(SIGKILL); };
        OutputFolder(folder.string(), route)
            .Write((folder / "b.txt").string(), kNewExport, options);
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return child;
}

TEST(FileOutput, RemovesTheHiddenFilesOfKilledWritesAndNothingElse) {
    // KILLED stands for the id of a process that was killed while it wrote, SELF for this one's.
    const struct {
        const char* name;
        const char* kind;  // "file", "locked file" (held by this process), "folder" or "link"
        bool removed;
    } entries[] = {
        {".varnok-KILLED-abcdefghijk0.tmp", "file", true},
        {".varnok-KILLED-abcdefghijk1.tmp", "locked file", false},
        {".varnok-SELF-abcdefghijk2.tmp", "file", false},
        {".varnok-1-abcdefghijk3.tmp", "file", false},
        {".varnok-abcdefghijk4.tmp", "file", false},  // no process's id
        {".varnok-KILLED-abcdefghijk5.tmp.txt", "file", false},
        {"x.varnok-KILLED-abcdefghijk6.tmp", "file", false},
        {".varnok-KILLED-abcdefghij7.tmp", "file", false},
        {".varnok-KILLED-ABCDEFGHIJK8.tmp", "file", false},
        {".varnok-KILLEDx-abcdefghijk9.tmp", "file", false},
        {".varnok--KILLED-abcdefghijka.tmp", "file", false},  // a process group's id
        {".varnok-0-abcdefghijkb.tmp", "file", false},
        {".varnok-KILLED-abcdefghijkc.tmp", "folder", false},
        {".varnok-KILLED-abcdefghijkd.tmp", "link", false},
    };
    for (const WriteRoute route : kRoutes) {
        SCOPED_TRACE(NameOf(route));
        testing::TempDir dir;
        const fs::path folder = dir.Path();
        WriteAll(folder / "other.txt", kOther);
        const pid_t killed = KilledWhileReplacing(folder, route);
        // What the killed write left beside b.txt.
        std::vector<std::string> left;
        for (const auto& [name, entry] : Entries(folder)) {
            if (name.starts_with(".varnok-"))
                left.push_back(name);
        }
        ASSERT_EQ(left.size(), 1u);
        std::vector<OwnedFile> locked;
        std::map<std::string, bool> expected;
        for (const auto& [pattern, kind, removed] : entries) {
            std::string name = pattern;
            for (const auto& [placeholder, id] :
                 {std::pair{"KILLED", killed}, std::pair{"SELF", ::getpid()}}) {
                if (const std::size_t at = name.find(placeholder); at != std::string::npos)
                    name.replace(at, std::strlen(placeholder), std::to_string(id));
            }
            const fs::path path = folder / name;
            const std::string made = kind;
            if (made == "folder") {
                fs::create_directory(path);
            } else if (made == "link") {
                fs::create_symlink("other.txt", path);
            } else {
                WriteAll(path, kOldExport);
            }
            if (made == "locked file") {
                locked.emplace_back(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
                ASSERT_EQ(::flock(locked.back().Get(), LOCK_EX), 0);
            }
            expected[name] = !removed;
        }
        expected[left[0]] = false;
        WriteAll(folder / "a.txt", kOldExport);

        OutputFolder(folder.string(), route).Write((folder / "a.txt").string(), kNewExport);

        std::map<std::string, bool> kept;
        for (const auto& [name, isThere] : expected)
            kept[name] = fs::exists(fs::symlink_status(folder / name));
        EXPECT_EQ(kept, expected);
        EXPECT_EQ(ReadFile(folder / "a.txt"), kNewExport);
        EXPECT_EQ(ReadFile(folder / "b.txt"), kOldExport);
        EXPECT_EQ(ReadFile(folder / "other.txt"), kOther);
    }
}

// The record is looked up between writes, as a run whose targets are taken from some point on.
TEST(WrittenFiles, FindsEveryFileAddedBeforeALookAndAfterIt) {
    WrittenFiles written;
    written.Add({1, 10}, "/out/A.txt", "first");
    EXPECT_EQ(written.Find({1, 10}), "/out/A.txt");
    EXPECT_EQ(written.Find({1, 11}), std::nullopt);
    written.Add({1, 11}, "/out/B.txt", "second");
    written.Add({2, 10}, "/other/C.txt", "third");
    EXPECT_EQ(written.Find({1, 11}), "/out/B.txt");
    EXPECT_EQ(written.Find({2, 10}), "/other/C.txt");
    const std::optional<WrittenFiles::File> alike = written.FindSpelledAlike("/out/b.TXT");
    ASSERT_TRUE(alike);
    EXPECT_EQ(alike->path, "/out/B.txt");
    EXPECT_EQ(alike->size, 6u);
    EXPECT_EQ(alike->contentHash, WrittenFiles::ContentHash("second"));
    EXPECT_EQ(written.FindSpelledAlike("/out/d.txt"), std::nullopt);
    EXPECT_EQ(written.FindSpelledAlike("/out/a.txt")->path, "/out/A.txt");
}

TEST(OutputFolder, WritesAndMakesFoldersBeneathTheFolderItOpenedWhateverTakesItsPlace) {
    testing::TempDir dir;
    const fs::path opened = dir.Path() / "exports";
    const fs::path elsewhere = dir.Path() / "elsewhere";
    fs::create_directory(opened);
    fs::create_directory(elsewhere);
    // Opened once, before the swap. Later writes go to the folder held open here, whatever its old
    // path leads to by then.
    const OutputFolder folder(opened.string());
    folder.Write((opened / "1.txt").string(), "first");

    // Someone moves the folder away and puts a link to another one in its place.
    fs::rename(opened, dir.Path() / "moved");
    // A writer that looked the path up again would follow this link and leave its files in
    // "elsewhere".
    fs::create_directory_symlink(elsewhere, opened);
    folder.Write((opened / "2.txt").string(), "second");
    // Made from the open folder, so phone and Inbox, neither of which exists yet, are created
    // beneath the moved folder and not behind the link.
    const OutputFolder inbox(folder, "phone/Inbox");
    inbox.Write((opened / "phone" / "Inbox" / "3.txt").string(), "third");
    // An empty relative path stands for the parent folder itself.
    const OutputFolder same(folder, "");
    same.Write((opened / "4.txt").string(), "fourth");

    const fs::path moved = dir.Path() / "moved";
    EXPECT_EQ(ReadFile(moved / "1.txt"), "first");
    EXPECT_EQ(ReadFile(moved / "2.txt"), "second");
    // The path is still the one the folder was opened by, as used in names and messages, though
    // the files now lie under "moved".
    EXPECT_EQ(inbox.Path(), (opened / "phone" / "Inbox").string());
    EXPECT_EQ(ReadFile(moved / "phone" / "Inbox" / "3.txt"), "third");
    EXPECT_EQ(ReadFile(moved / "4.txt"), "fourth");
    EXPECT_TRUE(fs::is_empty(elsewhere));
}

// The constructor does not throw for a folder it cannot open. The failure comes out of each write
// instead, so every file that could not be written is reported under its own path.
TEST(OutputFolder, FolderThatCannotBeOpenedFailsEachWriteNamingItsFile) {
    testing::TempDir dir;
    WriteAll(dir.Path() / "a file", kOther);
    const struct {
        fs::path folder;
        const char* reason;
    } cases[] = {
        {dir.Path() / "missing", "No such file or directory"},
        {dir.Path() / "a file", "Not a directory"},
    };
    for (const auto& [folderPath, reason] : cases) {
        const OutputFolder folder(folderPath.string());
        // Two names, because the second write must fail again, and with its own path rather than
        // the first one's.
        for (const char* name : {"1.txt", "2.txt"}) {
            const std::string path = (folderPath / name).string();
            try {
                folder.Write(path, kNewExport);
                ADD_FAILURE() << path << " was written";
            } catch (const FileError& error) {
                EXPECT_EQ(std::string(error.what()), "cannot create \"" + path + "\": " + reason);
            }
        }
    }
    // Only "a file" is there: the missing folder was not created either.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), {}), 1);
}

TEST(OutputFolder, RefusesAFolderBeneathTheRootThatLeadsElsewhere) {
    testing::TempDir dir;
    const fs::path out = dir.Path() / "out";
    fs::create_directories(out / "phone");
    fs::create_directory(dir.Path() / "elsewhere");
    // A link in the middle of the relative path "phone/Inbox/new"; following it would create "new"
    // in "elsewhere".
    fs::create_directory_symlink(dir.Path() / "elsewhere", out / "phone" / "Inbox");
    WriteAll(out / "file", kOther);
    const OutputFolder root(out.string());
    const struct {
        const char* relative;
        // Names the step at which the descent stops, not the whole path: "phone/../.." is refused
        // at its first "..", although that one alone would only lead back to the root.
        std::string failure;
    } cases[] = {
        {"phone/Inbox/new", "\"" + (out / "phone" / "Inbox").string() + "\": Is a symbolic link"},
        {"file/new", "\"" + (out / "file").string() + "\": Not a directory"},
        {"phone/../..",
         "\"" + (out / "phone" / "..").string() + "\": Leads out of the output folder"},
    };
    for (const auto& [relative, failure] : cases) {
        SCOPED_TRACE(relative);
        try {
            const OutputFolder folder(root, relative);
            ADD_FAILURE() << "opened " << folder.Path();
        } catch (const FileError& error) {
            EXPECT_EQ(std::string(error.what()), "cannot create folder " + failure);
        }
    }
    // Shows that the refusal came before anything was created behind the link.
    EXPECT_TRUE(fs::is_empty(dir.Path() / "elsewhere"));
}

}  // namespace
}  // namespace varnok
