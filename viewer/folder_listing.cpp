#include "viewer/folder_listing.h"

#include <algorithm>
#include <exception>
#include <system_error>
#include <utility>

#include "platform/native_path.h"
#include "viewer/worker_threads.h"

namespace varnok {

FolderNames ListFolder(const std::string& folder) {
    namespace fs = std::filesystem;
    const fs::path path = PathFromUtf8(folder);
    std::error_code error;
    fs::directory_iterator entries(path, error);
    std::vector<fs::path::string_type> names;
    for (; !error && entries != fs::directory_iterator(); entries.increment(error))
        names.push_back(entries->path().filename().native());
    if (error) {
        // A folder that is there but will not be listed (closed to this user, a failing drive) is
        // not gone; nor is one whose state cannot be had.
        std::error_code ignored;
        const fs::file_type type = fs::status(path, ignored).type();
        const bool gone = type == fs::file_type::not_found ||
                          (type != fs::file_type::none && type != fs::file_type::unknown &&
                           type != fs::file_type::directory);
        // In the system's words where the folder cannot be reached at all.
        std::string reason;
        if (KindOfPath(folder, reason) != PathKind::Unreachable)
            reason = error.message();
        return {std::nullopt, gone, reason};
    }
    std::sort(names.begin(), names.end());
    return {std::move(names), false, {}};
}

FolderListing::FolderListing(RunOnOwnerThread runOnOwnerThread, Listed listed)
    : channel_(std::make_shared<Channel>(*this, std::move(runOnOwnerThread))),
      listed_(std::move(listed)) {}

FolderListing::~FolderListing() {
    channel_->Close();
}

void FolderListing::Start(const std::string& folder) {
    const unsigned generation = channel_->StartWork();
    StartWorkerThread([channel = channel_, lister = lister_, folder, generation] {
        FolderNames listing;
        try {
            listing = lister(folder);
        } catch (const std::exception& error) {
            listing = {std::nullopt, false, error.what()};
        }
        Channel::Post(channel, generation,
                      [listing = std::move(listing)](FolderListing& owner) mutable {
                          owner.running_ = false;
                          owner.listed_(listing);
                      });
    });
    running_ = true;
}

void FolderListing::Stop() {
    channel_->StartWork();
    running_ = false;
}

}  // namespace varnok
