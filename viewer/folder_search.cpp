#include "viewer/folder_search.h"

#include <chrono>
#include <utility>

#include "format/backup_reader.h"
#include "search/find_backup_files.h"
#include "viewer/worker_threads.h"

namespace varnok {

namespace {

// Long enough that the list is not rebuilt for every find, short enough to look continuous.
constexpr std::chrono::milliseconds kBatchInterval{50};

}  // namespace

// Lives on the worker thread: hands new finds over now and then and stops the walk once a newer
// search has started.
class FolderSearch::Progress : public SearchProgress {
  public:
    Progress(std::shared_ptr<Channel> channel, unsigned generation,
             const std::vector<std::string>& list)
        : channel_(std::move(channel)), generation_(generation), list_(list) {}

    bool OnEntry() override {
        if (!channel_->Current(generation_))
            return false;
        if (list_.size() > handedOver_ && Clock::now() >= nextBatch_)
            HandOver();
        return true;
    }

    void Finish() {
        HandOver();
        Channel::Post(channel_, generation_, [](FolderSearch& owner) {
            owner.running_ = false;
            owner.finished_();
        });
    }

  private:
    using Clock = std::chrono::steady_clock;

    void HandOver() {
        std::vector<std::string> batch(list_.begin() + static_cast<std::ptrdiff_t>(handedOver_),
                                       list_.end());
        handedOver_ = list_.size();
        nextBatch_ = Clock::now() + kBatchInterval;
        if (batch.empty())
            return;
        Channel::Post(
            channel_, generation_,
            [batch = std::move(batch)](FolderSearch& owner) mutable { owner.found_(batch); });
    }

    const std::shared_ptr<Channel> channel_;
    const unsigned generation_;
    const std::vector<std::string>& list_;
    std::size_t handedOver_ = 0;
    Clock::time_point nextBatch_ = Clock::now() + kBatchInterval;
};

FolderSearch::FolderSearch(RunOnOwnerThread runOnOwnerThread, Found found, Finished finished)
    : channel_(std::make_shared<Channel>(*this, std::move(runOnOwnerThread))),
      finder_(
          [](const std::string& folder, std::vector<std::string>& found, SearchProgress* progress) {
              FindBackupFiles(folder, kBackupFileSuffix, found, progress);
          }),
      found_(std::move(found)),
      finished_(std::move(finished)) {}

FolderSearch::~FolderSearch() {
    channel_->Close();
}

void FolderSearch::Start(const std::string& folder) {
    // The previous worker stops at its next directory entry, or later when a file system call
    // holds it; either way its finds are no longer delivered.
    const unsigned generation = channel_->StartWork();
    running_ = true;
    StartWorkerThread([channel = channel_, finder = finder_, folder, generation] {
        std::vector<std::string> list;
        Progress progress(channel, generation, list);
        finder(folder, list, &progress);
        progress.Finish();
    });
}

void FolderSearch::Stop() {
    channel_->StartWork();
    running_ = false;
}

}  // namespace varnok
