#pragma once
// Lists the names in a folder on a thread of its own, so that a folder that does not answer (a
// hung network share) never holds the thread that asked.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "viewer/owner_channel.h"

namespace varnok {

/// What listing a folder gave.
struct FolderNames {
    /// The folder's names, sorted; nothing when it could not be listed.
    std::optional<std::vector<std::filesystem::path::string_type>> names;
    /// The folder could not be listed because it is no longer there: removed, replaced by a file,
    /// or on a drive that was taken away.
    bool gone = false;
    /// Why it could not be listed, in the system's words.
    std::string reason;
};

/// Lists `folder` (a full UTF-8 path) on the calling thread.
FolderNames ListFolder(const std::string& folder);

/// One listing at a time: starting a listing stops the one before it, whose result is then never
/// delivered. As with FolderSearch, nothing waits for a stopped listing: it ends on its own
/// thread, however long the system keeps it, and it outlives this object safely.
class FolderListing {
  public:
    using RunOnOwnerThread = OwnerChannel<FolderListing>::RunOnOwnerThread;
    /// Lists a folder, on the listing's thread.
    using Lister = std::function<FolderNames(const std::string& folder)>;
    /// Takes the latest listing's result, on the owner's thread.
    using Listed = std::function<void(FolderNames& listing)>;

    FolderListing(RunOnOwnerThread runOnOwnerThread, Listed listed);
    ~FolderListing();
    FolderListing(const FolderListing&) = delete;
    FolderListing& operator=(const FolderListing&) = delete;

    void Start(const std::string& folder);
    /// Stops the listing that runs; its result is not delivered any more.
    void Stop();
    bool Running() const { return running_; }

    /// Replaces how the listings started from now on list a folder (a seam for tests, which stand
    /// in for a folder that hangs or cannot be read).
    void SetLister(Lister lister) { lister_ = std::move(lister); }

  private:
    using Channel = OwnerChannel<FolderListing>;

    std::shared_ptr<Channel> channel_;
    Lister lister_ = ListFolder;
    Listed listed_;
    bool running_ = false;
};

}  // namespace varnok
