// The viewer's search on its worker thread, without a window: what it reports, and that a search
// started while another runs replaces it. Built with ThreadSanitizer by the test command; the
// owner's thread is the test's, which runs what the search hands over when the test says so.

#include <gtest/gtest.h>

#include <algorithm>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "format/backup_reader.h"
#include "search/find_backup_files.h"
#include "support/platform.h"
#include "support/temp_dir.h"
#include "tests/viewer/task_queue.h"
#include "viewer/folder_search.h"

namespace {

using varnok::FolderSearch;
using varnok::testing::SystemSpelling;
using varnok::testing::TaskQueue;
using varnok::testing::TempDir;

// A search whose reports go through `ownerThread`: every find of the current search, in the order
// reported, and how often it finished.
struct Reported {
    explicit Reported(TaskQueue& ownerThread)
        : search(
              ownerThread.Poster(),
              [this](std::vector<std::string>& paths) {
                  found.insert(found.end(), paths.begin(), paths.end());
              },
              [this] { ++finished; }) {}
    std::vector<std::string> found;
    int finished = 0;
    FolderSearch search;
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
            paths.push_back(SystemSpelling(root.Write(
                name + "/" + std::to_string(f) + "/" + std::to_string(i) + ".sms", kContent)));
        }
    }
    return paths;
}

TEST(FolderSearch, ReportsEveryFindThenFinishes) {
    TempDir root;
    const std::vector<std::string> expected = MakeTree(root, "a", 20, 30);
    TaskQueue ownerThread;
    Reported reported(ownerThread);
    reported.search.Start(SystemSpelling((root.Path() / "a").string()));
    ASSERT_TRUE(ownerThread.RunUntil([&] { return reported.finished > 0; }));
    EXPECT_EQ(reported.finished, 1);
    EXPECT_FALSE(reported.search.Running());
    EXPECT_EQ(Sorted(reported.found), Sorted(expected));
}

TEST(FolderSearch, ANewSearchReplacesTheRunningOne) {
    TempDir root;
    MakeTree(root, "old", 50, 40);
    const std::vector<std::string> expected = MakeTree(root, "new", 3, 5);
    TaskQueue ownerThread;
    Reported reported(ownerThread);
    reported.search.Start(SystemSpelling((root.Path() / "old").string()));
    reported.search.Start(SystemSpelling((root.Path() / "new").string()));
    ASSERT_TRUE(ownerThread.RunUntil([&] { return reported.finished > 0; }));
    // Anything the old search still had queued is delivered now, and must be dropped.
    ownerThread.RunPending();
    EXPECT_EQ(reported.finished, 1);
    EXPECT_EQ(Sorted(reported.found), Sorted(expected));
}

// Hands each entry on to the search's own progress, counting them.
class CountedProgress : public varnok::SearchProgress {
  public:
    explicit CountedProgress(varnok::SearchProgress* inner) : inner_(inner) {}
    bool OnEntry() override {
        ++entries;
        return inner_->OnEntry();
    }
    int entries = 0;

  private:
    varnok::SearchProgress* inner_;
};

// Sets `ended` when its last holder lets it go.
struct EndSignal {
    std::promise<void> ended;
    ~EndSignal() { ended.set_value(); }
};

TEST(FolderSearch, ASearchEndsWhenItsOwnerGoesAway) {
    TempDir root;
    MakeTree(root, "a", 5, 5);
    std::promise<void> ownerGone;
    struct Walked {
        int entries;
        std::size_t found;
    };
    std::promise<Walked> walked;
    auto signal = std::make_shared<EndSignal>();
    std::future<void> workerEnded = signal->ended.get_future();
    TaskQueue ownerThread;
    auto reported = std::make_unique<Reported>(ownerThread);
    // The real walk, held back until the owner has gone. The worker's copy of this finder, and
    // with it `signal`, goes when the worker has finished, reports included.
    reported->search.SetFinder([signal, gone = ownerGone.get_future().share(), &walked](
                                   const std::string& folder, std::vector<std::string>& found,
                                   varnok::SearchProgress* progress) {
        gone.wait();
        CountedProgress counted(progress);
        varnok::FindBackupFiles(folder, varnok::kBackupFileSuffix, found, &counted);
        walked.set_value({counted.entries, found.size()});
    });
    signal.reset();
    reported->search.Start(SystemSpelling((root.Path() / "a").string()));
    reported.reset();
    ownerGone.set_value();

    // The walk stopped at its first entry, having found nothing.
    const Walked outcome = walked.get_future().get();
    EXPECT_EQ(outcome.entries, 1);
    EXPECT_EQ(outcome.found, 0u);
    // The worker ended, and nothing it posted reaches the owner that is gone.
    workerEnded.wait();
    EXPECT_EQ(ownerThread.RunPending(), 0);
}

}  // namespace
