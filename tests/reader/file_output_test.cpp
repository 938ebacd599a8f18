// The one file writer, against whatever may stand where it writes.

#include "reader/file_output.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "reader/errors.h"
#include "support/files.h"
#include "support/platform.h"
#include "support/temp_dir.h"

namespace varnok {
namespace {

namespace fs = std::filesystem;
using testing::ReadFile;
using testing::RunsAsRoot;

// The stream is a temporary, so the file is flushed and closed when the statement ends, and
// whatever runs next sees the full content.
void WriteAll(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// Uses lstat, so a link would report its own mode and not that of its target. The mask 07777 keeps
// the set-user, set-group and sticky bits besides the nine permission bits. A failed lstat gives
// 0, which matches none of the modes expected below.
mode_t PermissionsOf(const fs::path& path) {
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0 ? status.st_mode & 07777 : 0;
}

/// Every entry of `folder` by name: its kind and, for a file, its permissions and content; for a
/// link, what it points at. Two equal maps mean nothing in the folder changed.
std::map<std::string, std::string> Entries(const fs::path& folder) {
    std::map<std::string, std::string> entries;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        // The lstat here does not follow links either; with stat, a link to a.sms would be listed
        // as a regular file. The mode is printed in decimal, so 0644 appears as 420. The inode
        // number tells a file that was replaced by an identical copy from one left alone.
        struct stat status {};
        ::lstat(entry.path().c_str(), &status);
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
    // The address starts out zeroed and the copy stops one byte short of the array, so the path
    // stays terminated.
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    const int descriptor = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(descriptor, 0);
    // It is bind that creates the socket file. Closing the descriptor does not remove it, so the
    // case finds it in the folder.
    EXPECT_EQ(::bind(descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ::close(descriptor);
}

// The length is given because the text holds zero bytes, at which a plain C string would end: 6
// bytes before the space and 14 from there on make 20.
const std::string kBackup = std::string("P2K\0\0\1 a backup file", 20);
const std::string kOther = "another file the user keeps";
const std::string kOldExport = "the export made before\r\n";
// Bytes above 0x7F and a CRLF would show up any re-encoding or line-end conversion on the way to
// the file.
const std::string kNewExport = "\xCD\xEE\xE2\xFB\xE9 the new export\r\n";

// The folder of every case holds a.sms, other.txt and whatever the case puts at a.txt.
struct HostileTarget {
    const char* what;
    // Runs after a.sms and other.txt are written, so a case can link to them.
    std::function<void(const fs::path& folder)> make;
    std::optional<std::string> refusal;  // the reason given; none when a.txt is replaced
    // Root is not held back by permission bits, so cases that rest on them are skipped for it. The
    // read-only case leaves this false: a file with no write bit at all must be refused even when
    // root writes.
    bool onlyWherePermissionsBind = false;
};

TEST(FileOutput, NeverWritesThroughALinkIntoAPipeOrOverAFileKeptReadOnly) {
    const HostileTarget targets[] = {
        {"symbolic link to the backup file",
         [](const fs::path& folder) { fs::create_symlink("a.sms", folder / "a.txt"); },
         "Is a symbolic link"},
        {"symbolic link to another file",
         [](const fs::path& folder) { fs::create_symlink(folder / "other.txt", folder / "a.txt"); },
         "Is a symbolic link"},
        {"dangling symbolic link",
         [](const fs::path& folder) { fs::create_symlink("gone.txt", folder / "a.txt"); },
         "Is a symbolic link"},
        {"hard link to the backup file",
         [](const fs::path& folder) { fs::create_hard_link(folder / "a.sms", folder / "a.txt"); },
         std::nullopt},
        {"FIFO, which nobody reads",
         [](const fs::path& folder) { ASSERT_EQ(::mkfifo((folder / "a.txt").c_str(), 0644), 0); },
         "Not a regular file"},
        {"socket", [](const fs::path& folder) { MakeSocket(folder / "a.txt"); },
         "Not a regular file"},
        {"folder",
         [](const fs::path& folder) {
             fs::create_directory(folder / "a.txt");
             WriteAll(folder / "a.txt" / "inside", kOther);
         },
         "Is a directory"},
        {"read-only file",
         [](const fs::path& folder) {
             WriteAll(folder / "a.txt", kOldExport);
             fs::permissions(folder / "a.txt", fs::perms(0444));
         },
         "Permission denied"},
        {"file only others may write",
         [](const fs::path& folder) {
             // Mode 0466 lets group and others write but not the owner. The test owns the file, so
             // the owner bits decide.
             WriteAll(folder / "a.txt", kOldExport);
             fs::permissions(folder / "a.txt", fs::perms(0466));
         },
         "Permission denied", true},
        {"file in a folder that may not be written",
         [](const fs::path& folder) {
             WriteAll(folder / "a.txt", kOldExport);
             fs::permissions(folder, fs::perms(0555));
         },
         "Permission denied", true},
        {"earlier export", [](const fs::path& folder) { WriteAll(folder / "a.txt", kOldExport); },
         std::nullopt},
        {"nothing yet", [](const fs::path&) {}, std::nullopt},
    };
    for (const HostileTarget& target : targets) {
        SCOPED_TRACE(target.what);
        if (target.onlyWherePermissionsBind && RunsAsRoot())
            continue;  // the unprivileged run covers it
        testing::TempDir dir;
        const fs::path folder = dir.Path();
        const std::string path = (folder / "a.txt").string();
        WriteAll(folder / "a.sms", kBackup);
        WriteAll(folder / "other.txt", kOther);
        target.make(folder);
        // Taken after the case is set up, so a difference from the later listing comes from the
        // writer.
        std::map<std::string, std::string> before = Entries(folder);

        std::optional<std::string> refusal;
        try {
            // A plain open of the FIFO for writing would wait for a reader, so a writer that tried
            // it would hang here and not fail.
            WriteFileReplacing(path, kNewExport);
        } catch (const FileError& error) {
            refusal = error.what();
            EXPECT_EQ(error.Path(), path);
        }
        // One case took away write permission on the folder, without which its files cannot be
        // removed. The listing does not hold the folder's own mode, so this cannot disturb the
        // comparison.
        fs::permissions(folder, fs::perms(0700));

        std::map<std::string, std::string> after = Entries(folder);
        if (target.refusal) {
            // An empty optional differs from any string, so a write that wrongly succeeds fails
            // here too.
            EXPECT_EQ(refusal, "cannot create \"" + path + "\": " + *target.refusal);
        } else {
            EXPECT_EQ(refusal, std::nullopt);
            EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(path)));
            EXPECT_EQ(ReadFile(path), kNewExport);
            // Only a replaced a.txt is left out of the comparison. After a refusal it stays in
            // both maps, so the link, pipe or old file must be untouched.
            before.erase("a.txt");
            after.erase("a.txt");
        }
        // Also no file left beside it.
        EXPECT_EQ(after, before);
        // In the hard link case both names share one inode, so writing in place would have changed
        // the backup as well.
        EXPECT_EQ(ReadFile(folder / "a.sms"), kBackup);
    }
}

TEST(FileOutput, FileSizeLimitFailsTheWriteAndKeepsTheOldFile) {
    testing::TempDir dir;
    const std::string path = (dir.Path() / "a.txt").string();
    const std::string good = std::string(30 * 1024, 'g');
    // Written before the limit is lowered, since its 30 KiB would exceed it.
    WriteFileReplacing(path, good);

    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit lowered = saved;
    // Only the soft limit moves, so it can be raised again without privileges. It may not exceed
    // the hard limit, hence the minimum: 16384 bytes unless the hard limit is smaller. Passing it
    // raises SIGXFSZ, which ends the process by default; write reports "File too large" only if
    // that signal is ignored, blocked or caught.
    lowered.rlim_cur = std::min<rlim_t>(16 * 1024, saved.rlim_max);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &lowered), 0);
    // Over the old file, and under a name not taken yet.
    const std::string fresh = (dir.Path() / "new.txt").string();
    // The limit holds for the whole process, so messages are collected here and compared once it
    // is restored.
    std::vector<std::string> failures;
    for (const std::string& target : {path, fresh}) {
        try {
            WriteFileReplacing(target, std::string(30 * 1024, 'n'));
        } catch (const FileError& error) {
            failures.push_back(error.what());
        }
    }
    // Up to the limit, writing works.
    const std::string atLimit = (dir.Path() / "at limit.txt").string();
    // Exactly as many bytes as the limit allows, to show that the limit itself is still within
    // range.
    EXPECT_NO_THROW(WriteFileReplacing(atLimit, std::string(lowered.rlim_cur, 'l')));
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &saved), 0);

    EXPECT_EQ(failures, (std::vector<std::string>{
                            "cannot write \"" + path + "\": File too large",
                            "cannot write \"" + fresh + "\": File too large",
                        }));
    EXPECT_EQ(ReadFile(path), good);
    EXPECT_EQ(fs::file_size(atLimit), lowered.rlim_cur);
    // The two are a.txt and "at limit.txt": the failed write to new.txt left neither that file nor
    // a partial one.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), {}), 2);
}

TEST(FileOutput, NewFileGetsTheUsualPermissionsAReplacedOneKeepsItsOwn) {
    testing::TempDir dir;
    const fs::path fresh = dir.Path() / "new.txt";
    const fs::path kept = dir.Path() / "private.txt";
    // Much longer than the 10 bytes that replace it, so a leftover tail would show.
    WriteAll(kept, std::string(5000, 'o'));
    fs::permissions(kept, fs::perms(0600));
    const fs::path shared = dir.Path() / "shared.txt";
    WriteAll(shared, kOldExport);
    fs::permissions(shared, fs::perms(0664));

    // With mask 027 a file created as 0666 ends up 0640. The mask would also turn 0664 into 0640,
    // so shared.txt keeps its group write bit only if the mode is carried over from the old file.
    const mode_t savedMask = ::umask(027);
    WriteFileReplacing(fresh.string(), "new\r\n");
    WriteFileReplacing(kept.string(), std::string("second\r\n\xFF\0", 10));
    // Empty content still counts as a write and must leave an empty file.
    WriteFileReplacing(shared.string(), "");
    ::umask(savedMask);

    EXPECT_EQ(ReadFile(fresh), "new\r\n");
    EXPECT_EQ(PermissionsOf(fresh), 0640u);
    EXPECT_EQ(ReadFile(kept), std::string("second\r\n\xFF\0", 10));
    EXPECT_EQ(PermissionsOf(kept), 0600u);
    EXPECT_EQ(ReadFile(shared), "");
    EXPECT_EQ(PermissionsOf(shared), 0664u);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), {}), 3);
}

TEST(OutputFolder, WritesIntoTheFolderItOpenedEvenWhenALinkTakesItsPlace) {
    testing::TempDir dir;
    const fs::path opened = dir.Path() / "exports";
    const fs::path elsewhere = dir.Path() / "elsewhere";
    fs::create_directory(opened);
    fs::create_directory(elsewhere);
    // Must be constructed before the rename, because the folder is opened at this point and later
    // writes depend on it.
    const OutputFolder folder(opened.string());
    folder.Write((opened / "1.txt").string(), "first");

    // Someone moves the folder away and puts a link to another one in its place.
    fs::rename(opened, dir.Path() / "moved");
    fs::create_directory_symlink(elsewhere, opened);
    // The path now leads through the link to elsewhere, yet the file must land in the moved
    // folder: the object holds on to the folder itself, not its name.
    folder.Write((opened / "2.txt").string(), "second");

    EXPECT_EQ(ReadFile(dir.Path() / "moved" / "1.txt"), "first");
    EXPECT_EQ(ReadFile(dir.Path() / "moved" / "2.txt"), "second");
    EXPECT_TRUE(fs::is_empty(elsewhere));
}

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
        // Stands outside the try block, so a constructor that threw would fail the test. The error
        // is expected from Write, and the second name shows that it comes again.
        const OutputFolder folder(folderPath.string());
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
    // The one entry is "a file"; the missing folder must not have been created.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), {}), 1);
}

}  // namespace
}  // namespace varnok
