// The scratch file: pieces read back in any order, from memory, from the file or from both, and
// nothing left in the temporary folder.

#include "platform/scratch_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/errors.h"
#include "support/environment.h"
#include "support/temp_dir.h"

#ifndef _WIN32
#include <sys/resource.h>
#endif

namespace varnok {
namespace {

namespace fs = std::filesystem;
using testing::kTemporaryFolderVariable;
using testing::ScopedEnvironmentVariable;
using testing::TempDir;

std::string ReadBack(const ScratchFile& scratch, ScratchFile::Piece piece) {
    std::string bytes;
    scratch.ReadInto(piece, bytes);
    return bytes;
}

std::size_t EntriesIn(const fs::path& folder) {
    return static_cast<std::size_t>(
        std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

TEST(ScratchFile, ReadsBackEveryPieceInAnyOrderAndLeavesNothingBehind) {
    const std::vector<std::string> pieces = {"first",
                                             "",
                                             std::string("\0binary\xFF\n", 9),
                                             std::string(100, 'x'),
                                             "a",
                                             std::string(ScratchFile::kMemoryBytes + 3, 'y'),
                                             "last"};
    // All in the file; pieces split between the file and memory; all in memory but the largest.
    for (const std::size_t memoryBytes :
         {std::size_t{0}, std::size_t{8}, ScratchFile::kMemoryBytes}) {
        SCOPED_TRACE(memoryBytes);
        const TempDir folder;
        const ScopedEnvironmentVariable temporary(kTemporaryFolderVariable, folder.Path().string());
        {
            ScratchFile scratch(memoryBytes);
            std::vector<ScratchFile::Piece> placed;
            for (const std::string& piece : pieces)
                placed.push_back(scratch.Append(piece));
            // In the order they were appended, as a document in path order reads them, and
            // in the reverse order, as a sorted one may; into one string, which each piece
            // replaces, longer or shorter.
            std::string read = "held before";
            for (std::size_t i = 0; i < pieces.size(); ++i) {
                scratch.ReadInto(placed[i], read);
                EXPECT_EQ(read, pieces[i]) << i;
            }
            for (std::size_t i = pieces.size(); i-- > 0;) {
                scratch.ReadInto(placed[i], read);
                EXPECT_EQ(read, pieces[i]) << i;
            }
#ifndef _WIN32
            // The file has no name, so no other program can open it.
            EXPECT_EQ(EntriesIn(folder.Path()), 0u);
#endif
        }
        EXPECT_EQ(EntriesIn(folder.Path()), 0u);
    }
}

#ifndef _WIN32

TEST(ScratchFile, FailuresNameTheFolderAndTheReason) {
    const TempDir dir;
    const std::string missing = (dir.Path() / "missing").string();
    const std::string file = (dir.Path() / "file").string();
    std::ofstream(file) << "not a folder";
    const struct {
        std::string folder;
        std::string expected;
    } cases[] = {
        {missing,
         "cannot create a temporary file in \"" + missing + "\": No such file or directory"},
        {file, "cannot create a temporary file in \"" + file + "\": Not a directory"},
    };
    for (const auto& c : cases) {
        const ScopedEnvironmentVariable temporary(kTemporaryFolderVariable, c.folder);
        ScratchFile scratch(16);
        // What fits in memory needs no file.
        const ScratchFile::Piece kept = scratch.Append("in memory");
        EXPECT_EQ(ReadBack(scratch, kept), "in memory");
        try {
            scratch.Append(std::string(16, 'x'));
            ADD_FAILURE() << "no failure for " << c.folder;
        } catch (const FileError& error) {
            EXPECT_EQ(error.what(), c.expected);
            EXPECT_EQ(error.Path(), c.folder);
        }
    }
}

TEST(ScratchFile, WritingPastTheFileSizeLimitFails) {
    const TempDir dir;
    const ScopedEnvironmentVariable temporary(kTemporaryFolderVariable, dir.Path().string());
    ScratchFile scratch(0);
    const ScratchFile::Piece first = scratch.Append(std::string(10 * 1024, 'a'));

    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit lowered = saved;
    lowered.rlim_cur = std::min<rlim_t>(16 * 1024, saved.rlim_max);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &lowered), 0);
    std::string failure;
    try {
        scratch.Append(std::string(10 * 1024, 'b'));
    } catch (const FileError& error) {
        failure = error.what();
    }
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &saved), 0);

    EXPECT_EQ(failure,
              "cannot write the temporary file in \"" + dir.Path().string() + "\": File too large");
    EXPECT_EQ(ReadBack(scratch, first), std::string(10 * 1024, 'a'));
    // What the failed write put in up to the limit is not in the way of the next piece.
    const ScratchFile::Piece next = scratch.Append(std::string(100, 'c'));
    EXPECT_EQ(ReadBack(scratch, next), std::string(100, 'c'));
    EXPECT_EQ(ReadBack(scratch, first), std::string(10 * 1024, 'a'));
}

#endif

}  // namespace
}  // namespace varnok
