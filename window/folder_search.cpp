#include "window/folder_search.h"

#include <QMetaObject>
#include <chrono>
#include <utility>

#include "search/find_backup_files.h"

namespace varnok {

namespace {

// Long enough that the list is not rebuilt for every find, short enough to look continuous.
constexpr std::chrono::milliseconds kBatchInterval{50};

}  // namespace

// Lives on the worker thread: hands new finds over now and then and stops the walk once a newer
// search has started.
class FolderSearch::Progress : public SearchProgress {
  public:
    Progress(FolderSearch& owner, unsigned generation, const std::vector<std::string>& list)
        : owner_(owner), generation_(generation), list_(list) {}

    bool OnEntry() override {
        if (!Current())
            return false;
        if (list_.size() > handedOver_ && Clock::now() >= nextBatch_)
            HandOver();
        return true;
    }

    void Finish() {
        HandOver();
        QMetaObject::invokeMethod(
            &owner_,
            [owner = &owner_, generation = generation_] {
                if (owner->generation_ != generation)
                    return;
                owner->running_ = false;
                emit owner->Finished();
            },
            Qt::QueuedConnection);
    }

  private:
    using Clock = std::chrono::steady_clock;

    bool Current() const {
        return owner_.generation_.load(std::memory_order_relaxed) == generation_;
    }

    void HandOver() {
        std::vector<std::string> batch(list_.begin() + static_cast<std::ptrdiff_t>(handedOver_),
                                       list_.end());
        handedOver_ = list_.size();
        nextBatch_ = Clock::now() + kBatchInterval;
        if (batch.empty())
            return;
        QMetaObject::invokeMethod(
            &owner_,
            [owner = &owner_, generation = generation_, batch = std::move(batch)]() mutable {
                if (owner->generation_ == generation)
                    emit owner->Found(batch);
            },
            Qt::QueuedConnection);
    }

    FolderSearch& owner_;
    const unsigned generation_;
    const std::vector<std::string>& list_;
    std::size_t handedOver_ = 0;
    Clock::time_point nextBatch_ = Clock::now() + kBatchInterval;
};

FolderSearch::~FolderSearch() {
    StopWorker();
}

void FolderSearch::Start(const std::string& folder) {
    StopWorker();
    running_ = true;
    worker_ = std::thread([this, folder, generation = generation_.load()] {
        std::vector<std::string> list;
        Progress progress(*this, generation, list);
        FindBackupFiles(folder, ".sms", list, &progress);
        progress.Finish();
    });
}

void FolderSearch::StopWorker() {
    // A stopped walk returns at its next directory entry, so the wait is short.
    ++generation_;
    if (worker_.joinable())
        worker_.join();
    running_ = false;
}

}  // namespace varnok
