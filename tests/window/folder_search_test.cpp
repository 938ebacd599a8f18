// The viewer's search on its worker thread, without a window: what it reports, and that a search
// started while another runs replaces it. Built with ThreadSanitizer by the test command, hence
// GoogleTest rather than QtTest, whose watchdog thread lives in the uninstrumented Qt library.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSignalSpy>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "window/folder_search.h"

namespace {

using varnok::FolderSearch;
using varnok::testing::TempDir;

// Every find of the current search, in the order reported, until it finishes.
struct Reported {
    explicit Reported(FolderSearch& search) {
        QObject::connect(&search, &FolderSearch::Found, [this](std::vector<std::string>& paths) {
            found.insert(found.end(), paths.begin(), paths.end());
        });
    }
    std::vector<std::string> found;
};

std::vector<std::string> Sorted(std::vector<std::string> paths) {
    std::sort(paths.begin(), paths.end());
    return paths;
}

// Makes `count` backup files in each of `folders` folders beneath `root`, and returns their paths.
std::vector<std::string> MakeTree(const TempDir& root, const std::string& name, int folders,
                                  int count) {
    static const std::uint8_t kContent[] = {0};
    std::vector<std::string> paths;
    for (int f = 0; f < folders; ++f) {
        for (int i = 0; i < count; ++i) {
            paths.push_back(root.Write(
                name + "/" + std::to_string(f) + "/" + std::to_string(i) + ".sms", kContent));
        }
    }
    return paths;
}

TEST(FolderSearch, ReportsEveryFindThenFinishes) {
    TempDir root;
    const std::vector<std::string> expected = MakeTree(root, "a", 20, 30);
    FolderSearch search;
    Reported reported(search);
    QSignalSpy finished(&search, &FolderSearch::Finished);
    search.Start((root.Path() / "a").string());
    ASSERT_TRUE(finished.wait(60000));
    EXPECT_EQ(finished.count(), 1);
    EXPECT_FALSE(search.Running());
    EXPECT_EQ(Sorted(reported.found), Sorted(expected));
}

TEST(FolderSearch, ANewSearchReplacesTheRunningOne) {
    TempDir root;
    MakeTree(root, "old", 50, 40);
    const std::vector<std::string> expected = MakeTree(root, "new", 3, 5);
    FolderSearch search;
    Reported reported(search);
    QSignalSpy finished(&search, &FolderSearch::Finished);
    search.Start((root.Path() / "old").string());
    search.Start((root.Path() / "new").string());
    ASSERT_TRUE(finished.wait(60000));
    // Anything the old search still had queued is delivered now, and must be dropped.
    QCoreApplication::processEvents();
    EXPECT_EQ(finished.count(), 1);
    EXPECT_EQ(Sorted(reported.found), Sorted(expected));
}

TEST(FolderSearch, ASearchEndsWhenItsOwnerGoesAway) {
    TempDir root;
    MakeTree(root, "a", 50, 40);
    auto search = std::make_unique<FolderSearch>();
    search->Start((root.Path() / "a").string());
    search.reset();  // the worker stops at its next entry; nothing it finds is delivered
    QCoreApplication::processEvents();
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
