#pragma once
// Runs the backup file search beneath a folder on a thread of its own.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "viewer/owner_channel.h"

namespace varnok {

class SearchProgress;

/// One search at a time: starting a search stops the one before it, whose finds are then never
/// reported. Finds are reported in the search's order, in batches, on the owner's thread.
/// Nothing waits for a stopped search: it ends on its own thread, however long a file system
/// call keeps it, and it outlives this object safely.
class FolderSearch {
  public:
    /// Collects the backup files beneath `folder` into `found`, asking `progress` before each
    /// directory entry whether to go on.
    using Finder = std::function<void(const std::string& folder, std::vector<std::string>& found,
                                      SearchProgress* progress)>;
    /// Hands `task` to the owner's thread, which runs it later. Called from the searches' threads,
    /// never after this object has gone.
    using RunOnOwnerThread = OwnerChannel<FolderSearch>::RunOnOwnerThread;
    /// Takes a batch of finds, on the owner's thread.
    using Found = std::function<void(std::vector<std::string>& paths)>;
    /// Told on the owner's thread that the latest search has ended, after its last finds.
    using Finished = std::function<void()>;

    FolderSearch(RunOnOwnerThread runOnOwnerThread, Found found, Finished finished);
    ~FolderSearch();
    FolderSearch(const FolderSearch&) = delete;
    FolderSearch& operator=(const FolderSearch&) = delete;

    /// Searches `folder` and every folder beneath it for ".sms" files.
    void Start(const std::string& folder);
    /// Stops the search that runs; its finds are not reported any more.
    void Stop();
    bool Running() const { return running_; }

    /// Replaces the file system walk of the searches started from now on; tests use it to stand
    /// in for a file system that hangs.
    void SetFinder(Finder finder) { finder_ = std::move(finder); }

  private:
    class Progress;
    using Channel = OwnerChannel<FolderSearch>;

    std::shared_ptr<Channel> channel_;
    Finder finder_;
    Found found_;
    Finished finished_;
    bool running_ = false;
};

}  // namespace varnok
