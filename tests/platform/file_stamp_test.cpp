// The file stamp: the same while a file stays as it is, another once it is written over or
// replaced, even when its size and time of change are set back.

#include "platform/file_stamp.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace varnok {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

// kFirst and kSecond are both three bytes long but share no byte, so swapping one for the other
// changes the content and not the size. kLonger adds one byte, taking the size from 3 to 4.
const std::vector<std::uint8_t> kFirst{'a', 'b', 'c'};
const std::vector<std::uint8_t> kSecond{'x', 'y', 'z'};
const std::vector<std::uint8_t> kLonger{'a', 'b', 'c', 'd'};

TEST(FileStamp, ChangesWhenTheFileIsWrittenOverOrReplaced) {
    const struct {
        const char* name;
        // A plain function pointer, so the lambdas below can't capture and get the folder and file
        // as arguments.
        void (*change)(const TempDir& dir, const std::string& file);
        bool sameStamp;
    } cases[] = {
        {"left as it was", [](const TempDir&, const std::string&) {}, true},
        {"written over in place, a minute later",
         [](const TempDir& dir, const std::string& file) {
             const fs::file_time_type changed = fs::last_write_time(file);
             dir.Write("1.sms", kSecond);
             // The size stays 3 here, so the time is moved on explicitly: two writes in quick
             // succession could otherwise carry the same time.
             fs::last_write_time(file, changed + std::chrono::minutes(1));
         },
         false},
        {"grown, its time of change set back",
         [](const TempDir& dir, const std::string& file) {
             const fs::file_time_type changed = fs::last_write_time(file);
             dir.Write("1.sms", kLonger);
             // With the old time back, the size differs and the last write time doesn't.
             fs::last_write_time(file, changed);
         },
         false},
        {"replaced by a file of the same size and time",
         [](const TempDir& dir, const std::string& file) {
             const std::string replacement = dir.Write("new.sms", kSecond);
             fs::last_write_time(replacement, fs::last_write_time(file));
             // Size and last write time now both match the old file's, so a stamp made of those
             // two alone would fail this case.
             fs::rename(replacement, file);
         },
         false},
    };
    for (const auto& change : cases) {
        SCOPED_TRACE(change.name);
        const TempDir dir;
        const std::string file = dir.Write("1.sms", kFirst);
        const std::optional<FileStamp> before = StampOf(file);
        // Stops the test before an empty optional is dereferenced.
        ASSERT_TRUE(before);
        EXPECT_EQ(before->size, kFirst.size());
        change.change(dir, file);
        const std::optional<FileStamp> after = StampOf(file);
        ASSERT_TRUE(after);
        EXPECT_EQ(*after == *before, change.sameStamp);
    }
}

TEST(FileStamp, NoneForAFileThatIsNotThere) {
    const TempDir dir;
    EXPECT_EQ(StampOf((dir.Path() / "missing.sms").string()), std::nullopt);
}

}  // namespace
}  // namespace varnok
