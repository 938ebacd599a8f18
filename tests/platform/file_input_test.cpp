// What the reader opens: only the regular file it looked at. Pipes, devices and whatever takes
// a file's place between the look and the open are refused, and pipes and devices are never
// opened at all.

#include "platform/file_input.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <optional>
#include <string>

#include "platform/errors.h"
#include "support/temp_dir.h"

namespace varnok {
namespace {

namespace fs = std::filesystem;

void WriteAll(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

/// What reading `path` gave: its bytes, or the error's message.
std::string ReadOrRefusal(const std::string& path,
                          const std::function<void()>& betweenCheckAndOpen = {}) {
    std::array<std::uint8_t, 64> buffer{};
    try {
        const std::size_t length =
            ReadFileStart(path, buffer.data(), buffer.size(), betweenCheckAndOpen);
        return std::string(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(length));
    } catch (const FileError& error) {
        EXPECT_EQ(error.Path(), path);
        return error.what();
    }
}

/// Counts the opens of one file (of what a link at the path leads to), as the system reports
/// them, from any process: every open that succeeded is queued before it returns.
class Opens {
  public:
    explicit Opens(const std::string& path) : queue_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        EXPECT_GE(queue_, 0);
        EXPECT_GE(::inotify_add_watch(queue_, path.c_str(), IN_OPEN), 0) << path;
    }
    ~Opens() { ::close(queue_); }
    Opens(const Opens&) = delete;
    Opens& operator=(const Opens&) = delete;

    /// How many opens happened since the last call (since the start for the first).
    int Count() const {
        int count = 0;
        alignas(inotify_event) char events[4096];
        ssize_t got;
        while ((got = ::read(queue_, events, sizeof events)) > 0) {
            for (ssize_t at = 0; at < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(events + at);
                count += (event->mask & IN_OPEN) != 0;
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
        EXPECT_EQ(errno, EAGAIN);
        return count;
    }

  private:
    int queue_;
};

std::string NotRegular(const std::string& path) {
    return "cannot read \"" + path + "\": Not a regular file";
}

// A program waiting to hand messages over through a pipe named like a backup file: the reader
// must neither hang on it nor wake the writer, which would then find nobody reading.
TEST(FileInput, APipeIsRefusedWithoutOpeningIt) {
    testing::TempDir dir;
    const std::string pipe = (dir.Path() / "x.sms").string();
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const Opens opens(pipe);
    // Blocked in its open until a reader opens the pipe; whether it has got there yet or not,
    // its open can return only after one has.
    std::future<int> writer = std::async(std::launch::async, [&pipe] {
        const int descriptor = ::open(pipe.c_str(), O_WRONLY | O_CLOEXEC);
        if (descriptor >= 0)
            ::close(descriptor);
        return descriptor;
    });

    EXPECT_EQ(ReadOrRefusal(pipe), NotRegular(pipe));
    // Nobody opened the pipe: not the reader, so not the writer either, which is still waiting.
    EXPECT_EQ(opens.Count(), 0);
    // And nobody has it open for reading now.
    EXPECT_EQ(::open(pipe.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC), -1);
    EXPECT_EQ(errno, ENXIO);

    // Lets the writer go: a reader opens the pipe and keeps it open until the writer is through.
    const int reader = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    EXPECT_GE(writer.get(), 0);
    ::close(reader);
}

TEST(FileInput, DevicesAndFoldersAreRefusedLinksToFilesRead) {
    testing::TempDir dir;
    const fs::path folder = dir.Path();
    WriteAll(folder / "real.sms", "backup");
    fs::create_symlink("real.sms", folder / "link.sms");
    fs::create_directory(folder / "folder.sms");
    ASSERT_EQ(::mkfifo((folder / "pipe").c_str(), 0600), 0);
    fs::create_symlink(folder / "pipe", folder / "link to pipe.sms");
    // A device node of its own, whose opens only this test makes; where nodes cannot be made, a
    // link to one.
    const std::string device = (folder / "zero.sms").string();
    const bool ownNode = ::mknod(device.c_str(), S_IFCHR | 0600, makedev(1, 5)) == 0;
    if (!ownNode)
        fs::create_symlink("/dev/zero", device);

    const struct {
        std::string name;
        std::string expected;  // what the read gives: the bytes, or the refusal
        bool watched;          // whether what it names must not have been opened
    } cases[] = {
        {"real.sms", "backup", false},
        {"link.sms", "backup", false},
        {"folder.sms", "cannot read \"" + (folder / "folder.sms").string() + "\": Is a directory",
         false},
        {"link to pipe.sms", NotRegular((folder / "link to pipe.sms").string()), true},
        {"zero.sms", NotRegular(device), ownNode},
        {"missing.sms",
         "cannot open \"" + (folder / "missing.sms").string() + "\": No such file or directory",
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = (folder / c.name).string();
        std::optional<Opens> opens;
        if (c.watched)
            opens.emplace(path);
        EXPECT_EQ(ReadOrRefusal(path), c.expected);
        if (opens) {
            EXPECT_EQ(opens->Count(), 0);
        }
    }
}

// Whatever takes the file's place between the look and the open is refused: the file opened
// must be the one looked at.
TEST(FileInput, AFileReplacedBeforeItIsOpenedIsRefused) {
    testing::TempDir dir;
    const fs::path folder = dir.Path();
    const std::string path = (folder / "x.sms").string();
    const struct {
        const char* what;
        std::function<void()> replace;
    } replacements[] = {
        {"another file renamed over it",
         [&] {
             WriteAll(folder / "other", "other");
             fs::rename(folder / "other", path);
         }},
        {"a link to another file",
         [&] {
             WriteAll(folder / "other", "other");
             fs::remove(path);
             fs::create_symlink("other", path);
         }},
        // Opened all the same, as it was a file when looked at, but without waiting for a writer.
        {"a pipe",
         [&] {
             fs::remove(path);
             ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
         }},
    };
    for (const auto& replacement : replacements) {
        SCOPED_TRACE(replacement.what);
        fs::remove(path);
        WriteAll(path, "backup");
        EXPECT_EQ(ReadOrRefusal(path, replacement.replace),
                  "cannot read \"" + path + "\": Replaced while it was being opened");
    }
    // Left in place, the file is read.
    fs::remove(path);
    WriteAll(path, "backup");
    EXPECT_EQ(ReadOrRefusal(path, [] {}), "backup");
}

}  // namespace
}  // namespace varnok
