#include "viewer/folder_search.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <utility>

#include "format/backup_reader.h"
#include "search/find_backup_files.h"

namespace varnok {

namespace {

// Long enough that the list is not rebuilt for every find, short enough to look continuous.
constexpr std::chrono::milliseconds kBatchInterval{50};

}  // namespace

struct FolderSearch::Shared {
    explicit Shared(RunOnOwnerThread run) : runOnOwnerThread(std::move(run)) {}

    /// Counts the searches started; a worker whose number is not the latest stops and is not
    /// heard any more.
    std::atomic<unsigned> generation{0};
    /// Guards `owner`, which is null once the FolderSearch is gone, and the calls of
    /// `runOnOwnerThread`, which may reach the owner's window only while the owner exists.
    std::mutex ownerGuard;
    FolderSearch* owner = nullptr;
    const RunOnOwnerThread runOnOwnerThread;

    /// Runs `deliver` on the owner's thread if the owner still exists then and the search of
    /// `searchGeneration` is still the latest.
    template <typename Deliver>
    static void Post(const std::shared_ptr<Shared>& shared, unsigned searchGeneration,
                     Deliver deliver) {
        const std::lock_guard lock(shared->ownerGuard);
        if (!shared->owner)
            return;
        // Handed over under the lock: the owner cannot go, nor its window with it, in between.
        shared->runOnOwnerThread(
            [shared, searchGeneration, deliver = std::move(deliver)]() mutable {
                FolderSearch* owner = nullptr;
                {
                    const std::lock_guard lock(shared->ownerGuard);
                    owner = shared->owner;
                }
                // On the owner's thread, where the owner goes and new searches start: neither can
                // happen before `deliver` is done.
                if (owner && shared->generation == searchGeneration)
                    deliver(*owner);
            });
    }
};

// Lives on the worker thread: hands new finds over now and then and stops the walk once a newer
// search has started.
class FolderSearch::Progress : public SearchProgress {
  public:
    Progress(std::shared_ptr<Shared> shared, unsigned generation,
             const std::vector<std::string>& list)
        : shared_(std::move(shared)), generation_(generation), list_(list) {}

    bool OnEntry() override {
        if (!Current())
            return false;
        if (list_.size() > handedOver_ && Clock::now() >= nextBatch_)
            HandOver();
        return true;
    }

    void Finish() {
        HandOver();
        Shared::Post(shared_, generation_, [](FolderSearch& owner) {
            owner.running_ = false;
            owner.finished_();
        });
    }

  private:
    using Clock = std::chrono::steady_clock;

    bool Current() const {
        return shared_->generation.load(std::memory_order_relaxed) == generation_;
    }

    void HandOver() {
        std::vector<std::string> batch(list_.begin() + static_cast<std::ptrdiff_t>(handedOver_),
                                       list_.end());
        handedOver_ = list_.size();
        nextBatch_ = Clock::now() + kBatchInterval;
        if (batch.empty())
            return;
        Shared::Post(shared_, generation_, [batch = std::move(batch)](FolderSearch& owner) mutable {
            owner.found_(batch);
        });
    }

    const std::shared_ptr<Shared> shared_;
    const unsigned generation_;
    const std::vector<std::string>& list_;
    std::size_t handedOver_ = 0;
    Clock::time_point nextBatch_ = Clock::now() + kBatchInterval;
};

FolderSearch::FolderSearch(RunOnOwnerThread runOnOwnerThread, Found found, Finished finished)
    : shared_(std::make_shared<Shared>(std::move(runOnOwnerThread))),
      finder_(
          [](const std::string& folder, std::vector<std::string>& found, SearchProgress* progress) {
              FindBackupFiles(folder, kBackupFileSuffix, found, progress);
          }),
      found_(std::move(found)),
      finished_(std::move(finished)) {
    shared_->owner = this;
}

FolderSearch::~FolderSearch() {
    ++shared_->generation;
    const std::lock_guard lock(shared_->ownerGuard);
    shared_->owner = nullptr;
}

void FolderSearch::Start(const std::string& folder) {
    // The previous worker stops at its next directory entry, or later when a file system call
    // holds it; either way its finds are no longer delivered.
    const unsigned generation = ++shared_->generation;
    running_ = true;
    std::thread([shared = shared_, finder = finder_, folder, generation] {
        std::vector<std::string> list;
        Progress progress(shared, generation, list);
        finder(folder, list, &progress);
        progress.Finish();
    }).detach();
}

}  // namespace varnok
