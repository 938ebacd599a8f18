// What the viewer keeps between runs: the state file's bytes, where it lives, and the files that
// are not read.

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <sstream>
#include <string>

#include "support/environment.h"
#include "support/files.h"
#include "support/temp_dir.h"
#include "viewer/remembered_state.h"

namespace {

namespace fs = std::filesystem;
using varnok::ListOrder;
using varnok::ListView;
using varnok::RememberedState;
using varnok::WindowPlacement;
using namespace varnok::testing;

// Writes `text` to the file `name` in `dir` and returns its path.
std::string WriteText(const TempDir& dir, const std::string& name, const std::string& text) {
    return dir.Write(name,
                     std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

TEST(RememberedState, FolderIsPercentEncodedAsTheStateFilesHoldIt) {
    // What QByteArray::toPercentEncoding("/") and fromPercentEncoding, which wrote and read the
    // state files before, make of the same bytes.
    const struct {
        std::string bytes;
        std::string encoded;
    } cases[] = {
        {"aZ09-._~/", "aZ09-._~/"},
        {" %=\n\xff!*'()", "%20%25%3D%0A%FF%21%2A%27%28%29"},
        {"/home/\xcf\xf0\xe8", "/home/%CF%F0%E8"},
        {"\x7f\x80:+,;@", "%7F%80%3A%2B%2C%3B%40"},
        {std::string("\0a", 2), "%00a"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(varnok::PercentEncoded(c.bytes), c.encoded);
        EXPECT_EQ(varnok::PercentDecoded(c.encoded), c.bytes);
    }
    EXPECT_EQ(varnok::PercentDecoded("%4a%4A%e9"), "JJ\xe9");
    // Not an escape: kept as it stands.
    for (const char* kept : {"%", "%4", "%4G", "%G1", "100%"})
        EXPECT_EQ(varnok::PercentDecoded(kept), kept);
}

TEST(RememberedState, RoundTripKeepsAnyFolderNameByteForByte) {
    TempDir dir;
    const std::string file = varnok::Utf8FromPath(dir.Path() / "state");
    for (const RememberedState& state :
         {RememberedState{dir.Path().string() + "/kept \xff\n=%", false, ListOrder::ByDate,
                          WindowPlacement{-1920, 0, 754, 584, true}, ListView::Messages},
          RememberedState{dir.Path().string() + "/plain", true, ListOrder::ByName,
                          WindowPlacement{238, 220, 1200, 900, false}, ListView::Conversations},
          RememberedState{std::nullopt, false, ListOrder::AsFound, std::nullopt}}) {
        varnok::WriteRememberedState(file, state);
        std::ostringstream errors;
        EXPECT_EQ(varnok::ReadRememberedState(file, errors), state);
        EXPECT_EQ(errors.str(), "");
    }
    varnok::WriteRememberedState(
        file, {"/a b\xff", false, ListOrder::ByDate, WindowPlacement{10, -20, 800, 600, true},
               ListView::Conversations});
    EXPECT_EQ(ReadFile(file),
              "folder=/a%20b%FF\ntallTreeLayout=false\norder=date\nview=conversations\n"
              "window=10,-20,800,600\nmaximised=true\n");
}

TEST(RememberedState, ReadsLinesItKnowsAndPassesOverTheRest) {
    TempDir dir;
    const std::string file =
        WriteText(dir, "state", "junk\nother=1\nfolder= /x%41 \r\ntallTreeLayout=false\n");
    const RememberedState read = varnok::ReadRememberedState(file);
    EXPECT_EQ(read.folder, "/xA");
    EXPECT_FALSE(read.tallTreeLayout);

    // Values it cannot read leave the defaults: no placement, the order as found.
    for (const char* placement :
         {"window=1,2,3", "window=1,2,3,4,5", "window=1,2,0,4", "window=1,2,3,-4", "window=a,2,3,4",
          "window=1,2,3,99999999999", "window=-99000,-99000,200000,200000", "window=0,0,32768,600",
          "order=size\nwindow=\nmaximised=true\nview=table"}) {
        SCOPED_TRACE(placement);
        const RememberedState unread =
            varnok::ReadRememberedState(WriteText(dir, "state", placement + std::string("\n")));
        EXPECT_EQ(unread.placement, std::nullopt);
        EXPECT_EQ(unread.order, ListOrder::AsFound);
        EXPECT_EQ(unread.view, ListView::Files);
    }
}

TEST(RememberedState, StateFileThatIsNotReadLeavesTheDefaults) {
    const struct {
        const char* kind;
        const char* reason;  // empty when the file is read
    } cases[] = {
        {"missing", ""},
        {"folder", "Is a directory"},
#ifndef _WIN32
        {"pipe", "Not a regular file"},
#endif
        {"one byte over 64 KiB", "Larger than 64 KiB"},
        {"64 KiB", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        TempDir dir;
        const std::string file = varnok::Utf8FromPath(dir.Path() / "state");
        const std::string kind = c.kind;
        // A state that names a folder and the short tree; its last line counts.
        std::string state = "tallTreeLayout=false\nfolder=/kept\n";
        if (kind == "folder") {
            fs::create_directory(file);
#ifndef _WIN32
        } else if (kind == "pipe") {
            ASSERT_EQ(mkfifo(file.c_str(), 0600), 0);
#endif
        } else if (kind != "missing") {
            const std::size_t size = varnok::kMaxStateFileSize + (kind == "64 KiB" ? 0 : 1);
            state.insert(0, size - state.size(), '\n');
            WriteText(dir, "state", state);
        }
        std::ostringstream errors;
        const RememberedState read = varnok::ReadRememberedState(file, errors);
        if (*c.reason) {
            EXPECT_EQ(errors.str(),
                      "varnok: the remembered folder and layout were not read: "
                      "cannot read \"" +
                          file + "\": " + c.reason + "\n");
        } else {
            EXPECT_EQ(errors.str(), "");
        }
        const bool readWhole = kind == "64 KiB";
        EXPECT_EQ(read.folder, readWhole ? std::optional<std::string>("/kept") : std::nullopt);
        EXPECT_EQ(read.tallTreeLayout, !readWhole);
    }
}

#ifndef _WIN32
TEST(RememberedState, StateFileIsWhereTheQtViewerKeptIt) {
    // Where Qt 6's QStandardPaths::AppConfigLocation for the application "varnok" is, "state" in
    // it; but a home folder's name that is not UTF-8 is kept byte for byte, where Qt put U+FFFD
    // in place of its bytes.
    const struct {
        std::optional<std::string> stateFile, configHome, home;
        std::string expected;
    } cases[] = {
        {"/chosen/state", "/config", "/home/u", "/chosen/state"},
        {std::nullopt, "/config", "/home/u", "/config/varnok/state"},
        {"", "", "/home/u", "/home/u/.config/varnok/state"},
        {std::nullopt, std::nullopt, "/home/u/", "/home/u/.config/varnok/state"},
        {std::nullopt, std::nullopt, "/home/./u/../v", "/home/v/.config/varnok/state"},
        {std::nullopt, std::nullopt, "/home/\xff", "/home/\xff/.config/varnok/state"},
        {std::nullopt, std::nullopt, std::nullopt, "/.config/varnok/state"},
        // Relative: where the current folder is when the viewer starts, not wherever it is later.
        {"chosen/state", "/config", "/home/u",
         varnok::Utf8FromPath(fs::current_path()) + "/chosen/state"},
        {std::nullopt, "config", "/home/u", "/home/u/.config/varnok/state"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        const ScopedEnvironmentVariable stateFile("VARNOK_STATE_FILE", c.stateFile);
        const ScopedEnvironmentVariable configHome("XDG_CONFIG_HOME", c.configHome);
        const ScopedEnvironmentVariable home("HOME", c.home);
        EXPECT_EQ(varnok::RememberedStateFile(), c.expected);
    }
}
#endif

}  // namespace
