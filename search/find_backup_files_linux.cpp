// The backup file search on Linux. It needs what Linux alone offers together: getdents64, to read
// a folder's entries with their types in large batches, and O_PATH, to climb from a link's target
// to the top of its file system without the right to list the folders on the way.
//
// The walk is a loop over an explicit stack of folders rather than recursion, so a tree of any
// depth neither exhausts the call stack nor needs a descriptor per level, and a stop from the
// progress callback leaves at once. Entries are read with getdents64 into a few reused buffers
// and classified by their d_type, so a file costs no system call of its own.

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/native_path.h"
#include "platform/owned_file.h"
#include "search/find_backup_files.h"
#include "search/search_names.h"

namespace varnok {
namespace {

using search_detail::FolderId;
using search_detail::FolderIdSet;
using search_detail::IsDotOrDotDot;
using search_detail::NameEndsWithSuffix;

constexpr char kSeparator = '/';
constexpr char kReplaced[] = "replaced during the search";

// Descriptors are a shared, limited resource (the viewer's other threads need some too): beyond
// this many open folders the shallowest are closed, and reopened by name on the way back.
constexpr std::size_t kMaxOpenFolders = 32;
// Reopening walks down from the searched folder, so it reopens a batch of levels at once.
constexpr std::size_t kReopenedFolders = kMaxOpenFolders / 2;
constexpr std::size_t kListingBytes = 32 * 1024;

using ListingPosition = decltype(dirent64::d_off);
static_assert(sizeof(off_t) >= sizeof(ListingPosition), "listing positions must fit lseek");

bool ReadFolderId(int descriptor, FolderId& id) {
    struct stat status;
    if (::fstat(descriptor, &status) != 0)
        return false;
    id = {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
    return true;
}

// One level of the walk's stack.
struct Folder {
    OwnedFile descriptor;             // closed while the folder is parked to save descriptors
    FolderId id;                      // checked when a parked folder is reopened
    std::size_t path_length = 0;      // of the folder's path with its trailing separator
    std::unique_ptr<char[]> listing;  // held only while open
    std::size_t listing_size = 0;
    std::size_t listing_next = 0;
    ListingPosition resume_at = 0;  // where the listing continues after the last entry taken
};

struct Entry {
    const char* name;
    unsigned char type;
};

class Walk {
  public:
    Walk(const std::string& folder, const std::string& suffix, std::vector<std::string>& list,
         SearchProgress* progress, UnlistableFolderReport* unlistable)
        : folder_(folder),
          suffix_(suffix),
          list_(list),
          progress_(progress),
          unlistable_(unlistable) {
        spare_listings_.reserve(kMaxOpenFolders);
    }

    void Run() {
        OwnedFile top(::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        FolderId id;
        if (!top.IsOpen() || !ReadFolderId(top.Get(), id)) {
            Report(folder_, errno);
            return;
        }
        roots_.insert(id);
        NoteFoldersAbove(top.Get(), id);
        path_ = JoinPath(folder_, "");
        Push(std::move(top), id);

        while (!folders_.empty()) {
            if (!folders_.back().descriptor.IsOpen() && !Reopen())
                continue;
            Entry entry;
            if (!NextEntry(folders_.back(), entry)) {
                Pop();
                continue;
            }
            if (progress_ && !progress_->OnEntry())
                return;
            if (!IsDotOrDotDot(entry.name))
                Look(entry);
        }
    }

  private:
    bool NextEntry(Folder& folder, Entry& entry) {
        if (folder.listing_next >= folder.listing_size) {
            ssize_t got;
            do {
                got = ::getdents64(folder.descriptor.Get(), folder.listing.get(), kListingBytes);
            } while (got < 0 && errno == EINTR);
            // A listing that fails part way ends there. (One whose folder was removed simply
            // ends: the system lists a removed folder as empty.)
            if (got < 0) {
                const int error = errno;
                Report(FolderPath(folders_.size() - 1), error);
            }
            if (got <= 0)
                return false;
            folder.listing_size = static_cast<std::size_t>(got);
            folder.listing_next = 0;
        }
        // The fields are copied out rather than read through a dirent64 pointer, as the buffer
        // holds bytes, not dirent64 objects.
        const char* record = folder.listing.get() + folder.listing_next;
        unsigned short record_length;
        std::memcpy(&record_length, record + offsetof(dirent64, d_reclen), sizeof record_length);
        std::memcpy(&folder.resume_at, record + offsetof(dirent64, d_off), sizeof folder.resume_at);
        entry.type = static_cast<unsigned char>(record[offsetof(dirent64, d_type)]);
        entry.name = record + offsetof(dirent64, d_name);
        folder.listing_next += record_length;
        return true;
    }

    void Look(const Entry& entry) {
        const int at = folders_.back().descriptor.Get();
        struct stat status;
        switch (entry.type) {
            case DT_DIR:
                Enter(entry.name, false);
                return;
            case DT_LNK:
                LookThroughLink(entry.name);
                return;
            case DT_UNKNOWN:
                // Some file systems do not report types in their listings.
                if (::fstatat(at, entry.name, &status, AT_SYMLINK_NOFOLLOW) != 0)
                    return;
                if (S_ISDIR(status.st_mode)) {
                    Enter(entry.name, false);
                } else if (S_ISLNK(status.st_mode)) {
                    LookThroughLink(entry.name);
                } else {
                    ListIfMatching(entry.name);
                }
                return;
            default:
                ListIfMatching(entry.name);
        }
    }

    // A link to a directory is a directory; any other link, dangling ones included, is listed
    // like a file, by its own name.
    void LookThroughLink(const char* name) {
        struct stat status;
        if (::fstatat(folders_.back().descriptor.Get(), name, &status, 0) == 0 &&
            S_ISDIR(status.st_mode)) {
            Enter(name, true);
        } else {
            ListIfMatching(name);
        }
    }

    void ListIfMatching(const char* name) {
        const std::size_t length = std::strlen(name);
        if (!NameEndsWithSuffix(name, length, suffix_))
            return;
        const std::size_t folder_length = folders_.back().path_length;
        std::string path;
        path.reserve(folder_length + length);
        path.append(path_, 0, folder_length).append(name, length);
        list_.push_back(std::move(path));
    }

    void Enter(const char* name, bool through_link) {
        const Folder& parent = folders_.back();
        // A plain folder that turned into a link since it was listed is not followed: it would
        // escape the check below.
        const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (through_link ? 0 : O_NOFOLLOW);
        OwnedFile opened(::openat(parent.descriptor.Get(), name, flags));
        FolderId id;
        if (!opened.IsOpen() || !ReadFolderId(opened.Get(), id)) {
            const int error = errno;
            std::string folder(path_, 0, parent.path_length);
            folder += name;
            if (error == ELOOP && !through_link)
                Report(folder, kReplaced);
            else
                Report(folder, error);
            return;
        }
        if (through_link) {
            // A folder above the searched one holds it: the link would lead out of the searched
            // folder, over the whole file system for a link to the top, and back into it.
            if (above_search_.contains(id) || IsReachedAnyway(opened.Get(), id))
                return;
            roots_.insert(id);
        } else if (roots_.size() > 1 && roots_.contains(id)) {
            return;  // already entered through a link
        }
        path_.resize(parent.path_length);
        path_.append(name).push_back(kSeparator);
        Push(std::move(opened), id);
    }

    // Every folder the walk enters is a root (the searched folder or a followed link's target)
    // or lies beneath one, reached through plain folders. Without links a tree has one path to
    // each folder, so a link target beneath a root is reached, or was reached, from that root,
    // and only targets beneath no root are followed. Costs a climb to the file system's top per
    // directory link met; links are rare. When the climb fails the link is not followed, so
    // that no folder is entered twice.
    bool IsReachedAnyway(int target, const FolderId& target_id) const {
        if (roots_.contains(target_id))
            return true;
        return ClimbAbove(target, target_id, [this](const FolderId& id) {
                   return roots_.contains(id);
               }) != Climb::ReachedTheTop;
    }

    // Notes every folder above the searched one, up to the top of its file system.
    void NoteFoldersAbove(int top, const FolderId& top_id) {
        ClimbAbove(top, top_id, [this](const FolderId& id) {
            above_search_.insert(id);
            return false;
        });
    }

    enum class Climb { Stopped, ReachedTheTop, Failed };

    // Calls `stop(id)` for each folder above `folder`, nearest first, up to the top of its file
    // system, and ends early when it returns true.
    template <typename Stop>
    static Climb ClimbAbove(int folder, const FolderId& folder_id, Stop stop) {
        OwnedFile current(::openat(folder, "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
        FolderId current_id = folder_id;
        while (current.IsOpen()) {
            FolderId parent_id;
            if (!ReadFolderId(current.Get(), parent_id))
                return Climb::Failed;
            if (parent_id == current_id)
                return Climb::ReachedTheTop;  // ".." of the top is the top itself
            if (stop(parent_id))
                return Climb::Stopped;
            current = OwnedFile(::openat(current.Get(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
            current_id = parent_id;
        }
        return Climb::Failed;
    }

    // The folder at `depth` of the stack, as the listed paths spell it; the searched folder as
    // given.
    std::string FolderPath(std::size_t depth) const {
        if (depth == 0)
            return folder_;
        return path_.substr(0, folders_[depth].path_length - 1);
    }

    void Report(const std::string& folder, const std::string& reason) const {
        if (unlistable_)
            unlistable_->OnUnlistableFolder(folder, reason);
    }

    void Report(const std::string& folder, int error) const {
        if (unlistable_)
            unlistable_->OnUnlistableFolder(folder, std::generic_category().message(error));
    }

    std::size_t OpenCount() const { return 1 + folders_.size() - first_open_; }

    // The searched folder stays open throughout; parked folders are those from index 1 up to
    // first_open_, so every folder from first_open_ to the deepest is open.
    void Push(OwnedFile descriptor, const FolderId& id) {
        if (OpenCount() == kMaxOpenFolders) {
            Park(folders_[first_open_]);
            ++first_open_;
        }
        Folder& folder = folders_.emplace_back();
        folder.descriptor = std::move(descriptor);
        folder.id = id;
        folder.path_length = path_.size();
        folder.listing = TakeListing();
    }

    void Pop() {
        Park(folders_.back());
        folders_.pop_back();
        first_open_ = std::min(first_open_, folders_.size());
    }

    void Park(Folder& folder) {
        folder.descriptor.Close();
        if (folder.listing)
            spare_listings_.push_back(std::move(folder.listing));
        folder.listing_size = 0;
        folder.listing_next = 0;
    }

    std::unique_ptr<char[]> TakeListing() {
        if (spare_listings_.empty())
            return std::make_unique_for_overwrite<char[]>(kListingBytes);
        std::unique_ptr<char[]> listing = std::move(spare_listings_.back());
        spare_listings_.pop_back();
        return listing;
    }

    // Reopens the parked deepest folder and the few above it by name, one level at a time from
    // the searched folder, so paths longer than the system's limit still work. A folder found
    // missing or replaced (another device and inode) on the way is dropped with everything
    // beneath it; the walk goes on in its parent. Returns whether the deepest folder is open.
    bool Reopen() {
        const std::size_t deepest = folders_.size() - 1;
        const std::size_t keep_from =
            deepest > kReopenedFolders ? deepest + 1 - kReopenedFolders : 1;
        OwnedFile passed;  // an ancestor above the kept ones, only needed to reach the next
        int at = folders_.front().descriptor.Get();
        for (std::size_t depth = 1; depth <= deepest; ++depth) {
            Folder& folder = folders_[depth];
            const std::size_t name_start = folders_[depth - 1].path_length;
            name_.assign(path_, name_start, folder.path_length - 1 - name_start);
            OwnedFile opened(::openat(at, name_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
            FolderId id;
            const bool read = opened.IsOpen() && ReadFolderId(opened.Get(), id);
            const bool same = read && id == folder.id;
            if (!same ||
                (depth >= keep_from &&
                 ::lseek(opened.Get(), static_cast<off_t>(folder.resume_at), SEEK_SET) < 0)) {
                const int error = errno;
                if (read && !same)
                    Report(FolderPath(depth), kReplaced);
                else
                    Report(FolderPath(depth), error);
                while (folders_.size() > depth)
                    Pop();
                first_open_ = std::min(keep_from, depth);
                return false;
            }
            if (depth >= keep_from) {
                folder.descriptor = std::move(opened);
                folder.listing = TakeListing();
                at = folder.descriptor.Get();
            } else {
                passed = std::move(opened);
                at = passed.Get();
            }
        }
        first_open_ = keep_from;
        return true;
    }

    const std::string& folder_;
    const std::string& suffix_;
    std::vector<std::string>& list_;
    SearchProgress* progress_;
    UnlistableFolderReport* unlistable_;
    std::vector<Folder> folders_;
    std::size_t first_open_ = 1;
    std::vector<std::unique_ptr<char[]>> spare_listings_;
    FolderIdSet roots_;
    FolderIdSet above_search_;
    std::string path_;  // the deepest folder's path; each level's is a prefix of it
    std::string name_;
};

}  // namespace

std::size_t FindBackupFiles(const std::string& folder, const std::string& suffix,
                            std::vector<std::string>& list, SearchProgress* progress,
                            UnlistableFolderReport* unlistable) {
    Walk(folder, suffix, list, progress, unlistable).Run();
    // Each path found begins with the folder joined to what lies beneath it.
    return JoinPath(folder, "").size();
}

}  // namespace varnok
