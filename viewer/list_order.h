#pragma once
// The orders of the list of found files beside the order they were found in.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "viewer/owner_channel.h"

namespace varnok {

/// The order of the list of found files.
enum class ListOrder {
    AsFound,  // as the search found them
    ByName,   // folders and files by name, depth first, as a file manager shows them
    ByDate,   // by the message's date, newest first
};

/// A file's date when its message has not been read yet.
inline constexpr std::int64_t kDateNotRead = -1;
/// A file's date when it holds no message that can be read.
inline constexpr std::int64_t kNoDate = -2;

/// Sorts `rows`, indices into `paths`, as a file manager shows a folder tree, depth first: the
/// entries of a folder by name, each folder before the files beside it and followed by what it
/// holds. Names are compared without regard to case, and numbers in them by value ("2.sms"
/// before "10.sms").
void SortByName(std::vector<std::size_t>& rows, const std::vector<std::string>& paths);

/// Sorts `rows`, indices into `dates` (milliseconds, or kNoDate), newest first; the files without
/// a date go last. Files of one date keep their order.
void SortByDate(std::vector<std::size_t>& rows, const std::vector<std::int64_t>& dates);

/// Sorts every found file on a thread of its own, as a sort of many files by name takes longer
/// than a window may stop answering. One sort at a time: starting a sort stops the one before
/// it, whose result is then never reported. As with FolderSearch, nothing waits for a stopped
/// sort, and it outlives this object safely.
class BackgroundSort {
  public:
    using RunOnOwnerThread = OwnerChannel<BackgroundSort>::RunOnOwnerThread;
    /// Takes the indices of the found files in the order asked for, on the owner's thread.
    using Sorted = std::function<void(std::vector<std::size_t>& rows)>;

    BackgroundSort(RunOnOwnerThread runOnOwnerThread, Sorted sorted);
    ~BackgroundSort();
    BackgroundSort(const BackgroundSort&) = delete;
    BackgroundSort& operator=(const BackgroundSort&) = delete;

    /// Sorts the files of `found` by name, or by `dates` (one for each found file), as `order`
    /// asks. `found` must not change while the sort runs.
    void Start(ListOrder order, std::shared_ptr<const std::vector<std::string>> found,
               std::vector<std::int64_t> dates);
    /// Stops the sort that runs; its result is not reported any more.
    void Stop();
    bool Running() const { return running_; }

  private:
    using Channel = OwnerChannel<BackgroundSort>;

    std::shared_ptr<Channel> channel_;
    Sorted sorted_;
    bool running_ = false;
};

}  // namespace varnok
