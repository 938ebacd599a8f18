// The backup file search on Linux. It needs what Linux alone offers together: getdents64, to read
// a folder's entries with their types in large batches, and O_PATH, to climb from a link's target
// to the top of its file system without the right to list the folders on the way.
//
// Two parts. Listers read folders: each opens a folder by its path beneath the searched one, reads
// its whole listing with getdents64 into a record of the entries the walk must look at again
// (finds, folders, links to folders) and closes it; the folders it met wait to be read in turn.
// The walk, on the searching thread, goes through those records depth first in listing order, as
// if it read each folder itself: it tells the progress about every entry, hands out the finds,
// decides which links to follow and reports the folders that cannot be listed, each where it
// stands. When the walk needs a folder no lister has taken yet it reads it itself, so it never
// waits for a lister busy elsewhere, and with one thread it reads everything itself.
//
// Listers take the waiting folder met last (those of the folder read last, its first entry
// first), which keeps them close ahead of the walk, and stop taking folders while the listings
// read ahead take more than a few megabytes. A folder read ahead may change before the walk
// reaches it: the walk checks it is still the same folder at the same path before it hands out
// anything from it.

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstddef>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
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
// The reason of a folder that is another one than the walk met: not a system error number.
constexpr int kReplacedError = -1;
constexpr std::size_t kListingBytes = 32 * 1024;
// Listings read ahead of the walk and not yet walked through take at most about this much.
constexpr std::size_t kMaxBytesAhead = std::size_t{8} << 20;
// A path beneath the searched folder longer than this is opened a part at a time, as the system
// refuses paths of PATH_MAX bytes or more.
constexpr std::size_t kLongestPathOpened = PATH_MAX / 2;

FolderId IdOf(const struct stat& status) {
    return {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
}

bool ReadFolderId(int descriptor, FolderId& id) {
    struct stat status;
    if (::fstat(descriptor, &status) != 0)
        return false;
    id = IdOf(status);
    return true;
}

// Opens `beneath` (a path relative to `top`, without a trailing separator) with `flags`; a long
// path a part at a time, each part but the last passed through with O_PATH.
OwnedFile OpenBeneath(int top, std::string_view beneath, int flags) {
    OwnedFile passed;
    int at = top;
    while (beneath.size() > kLongestPathOpened) {
        const std::size_t cut = beneath.rfind(kSeparator, kLongestPathOpened);
        if (cut == std::string_view::npos || cut == 0) {
            errno = ENAMETOOLONG;
            return OwnedFile();
        }
        passed = OwnedFile(::openat(at, std::string(beneath.substr(0, cut)).c_str(),
                                    O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (!passed.IsOpen())
            return passed;
        at = passed.Get();
        beneath.remove_prefix(cut + 1);
    }
    return OwnedFile(::openat(at, std::string(beneath).c_str(), flags));
}

enum class ItemKind : unsigned char { Find, Folder, FolderLink };

struct Folder;

// An entry of a listing that the walk looks at again.
struct Item {
    ItemKind kind;
    std::size_t entriesBefore;  // listed since the item before, not counting this one
    std::size_t nameAt;         // in Folder::names
    std::size_t nameLength;
    std::shared_ptr<Folder> folder;  // of a plain folder, read ahead
};

enum class Reading { Waiting, Taken, Done };

class BytesAhead;

// A folder met by the search, and once read, what the walk needs of its listing.
struct Folder {
    Folder(std::string folderPath, const FolderId& parentFolder, bool reachedThroughLink)
        : path(std::move(folderPath)), parentId(parentFolder), throughLink(reachedThroughLink) {}
    ~Folder();
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;

    const std::string path;  // as the found paths spell it, with the trailing separator
    const FolderId parentId;
    const bool throughLink;   // the last name of its path is a link
    Reading reading = Reading::Waiting;  // guarded by the walk's mutex
    bool readByWalk = false;  // read on the searching thread as it came to it: nothing to check

    // Written by the one thread that reads the folder, before `reading` is Done.
    FolderId id;
    int openError = 0;             // it could not be opened: errno or kReplacedError
    bool parentDiffers = false;    // its ".." is not the folder it was met in
    int listingError = 0;          // the listing failed after the items
    std::vector<Item> items;
    std::string names;
    std::size_t entriesAfter = 0;  // listed after the last item
    std::size_t bytes = 0;         // counted in BytesAhead
    BytesAhead* ahead = nullptr;
};

// The bytes of the listings read ahead and not yet let go, shared by the listers and the walk.
class BytesAhead {
  public:
    BytesAhead(std::mutex& mutex, std::condition_variable& room) : mutex_(mutex), room_(room) {}

    bool Full() const { return held_.load(std::memory_order_relaxed) >= kMaxBytesAhead; }
    void Add(std::size_t bytes) { held_.fetch_add(bytes, std::memory_order_relaxed); }
    // Never called with the mutex held: a folder is let go outside it.
    void GiveBack(std::size_t bytes) {
        if (bytes == 0)
            return;
        const std::size_t before = held_.fetch_sub(bytes, std::memory_order_relaxed);
        if (before >= kMaxBytesAhead && before - bytes < kMaxBytesAhead) {
            const std::lock_guard lock(mutex_);
            room_.notify_all();
        }
    }

  private:
    std::atomic<std::size_t> held_ = 0;
    std::mutex& mutex_;
    std::condition_variable& room_;
};

Folder::~Folder() {
    if (ahead)
        ahead->GiveBack(bytes);
}

class Walk {
  public:
    Walk(const std::string& folder, const std::string& suffix, FoundFileReceiver& found,
         SearchProgress* progress, UnlistableFolderReport* unlistable,
         const SearchSettings& settings)
        : folder_(folder),
          suffix_(suffix),
          found_(found),
          progress_(progress),
          unlistable_(unlistable),
          hook_(settings.listingHook),
          threads_(settings.threads ? settings.threads : SearchThreads()) {}

    ~Walk() {
        {
            const std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        work_.notify_all();
        listers_.clear();  // joins
        // The folders let go from here on give back their bytes under the mutex, held by none.
        waiting_.clear();
        levels_.clear();
    }
    Walk(const Walk&) = delete;
    Walk& operator=(const Walk&) = delete;

    void Run() {
        top_ = OwnedFile(::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        FolderId id;
        if (!top_.IsOpen() || !ReadFolderId(top_.Get(), id)) {
            Report(folder_, errno);
            return;
        }
        roots_.insert(id);
        NoteFoldersAbove(top_.Get(), id);
        auto top = std::make_shared<Folder>(JoinPath(folder_, ""), id, false);
        beneathAt_ = top->path.size();
        {
            // Read through a descriptor of its own: top_ is where every other folder is opened.
            OwnedFile listed(::openat(top_.Get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
            if (!listed.IsOpen()) {
                Report(folder_, errno);
                return;
            }
            Read(*top, [&] {
                top->id = id;
                ReadEntries(*top, listed.Get(), listing_.get());
            });
        }
        StartListers();
        Publish(*top);
        levels_.push_back({std::move(top)});

        while (!levels_.empty()) {
            Level& level = levels_.back();
            Folder& folder = *level.folder;
            if (level.next == folder.items.size()) {
                if (!Count(folder.entriesAfter))
                    return;
                if (folder.listingError)
                    Report(FolderPath(folder), folder.listingError);
                Leave(levels_.size() - 1);
                continue;
            }
            Item& item = folder.items[level.next++];
            if (!Count(item.entriesBefore + 1))
                return;
            const std::string_view name(folder.names.data() + item.nameAt, item.nameLength);
            switch (item.kind) {
                case ItemKind::Find: {
                    std::string path;
                    path.reserve(folder.path.size() + name.size());
                    path.append(folder.path).append(name);
                    found_.OnFound(std::move(path));
                    break;
                }
                case ItemKind::Folder:
                    Enter(std::move(item.folder));
                    break;
                case ItemKind::FolderLink:
                    FollowLink(folder, name);
                    break;
            }
        }
    }

  private:
    struct Level {
        std::shared_ptr<Folder> folder;
        std::size_t next = 0;  // the item to look at next
    };

    // Tells the progress about `entries` more entries; false when it says to stop.
    bool Count(std::size_t entries) {
        if (!progress_)
            return true;
        for (; entries > 0; --entries) {
            if (!progress_->OnEntry())
                return false;
        }
        return true;
    }

    // ---- The listers ----

    void StartListers() {
        if (threads_ <= 1)
            return;
        readAhead_ = true;
        listers_.reserve(threads_ - 1);
        for (unsigned i = 1; i < threads_; ++i) {
            try {
                listers_.emplace_back([this] { ListUntilStopped(); });
            } catch (const std::system_error&) {
                // The search on the threads there are is the same search, only slower.
                break;
            }
        }
        if (listers_.empty()) {
            const std::lock_guard lock(mutex_);
            readAhead_ = false;
        }
    }

    void ListUntilStopped() {
        const std::unique_ptr<char[]> listing = std::make_unique_for_overwrite<char[]>(kListingBytes);
        std::unique_lock lock(mutex_);
        for (;;) {
            work_.wait(lock,
                       [this] { return stopping_ || (!waiting_.empty() && !ahead_.Full()); });
            if (stopping_)
                return;
            std::shared_ptr<Folder> folder = std::move(waiting_.back());
            waiting_.pop_back();
            // Taken by the walk meanwhile, or let go by it: only this holds it then.
            if (folder->reading != Reading::Waiting || folder.use_count() == 1) {
                lock.unlock();
                folder.reset();
                lock.lock();
                continue;
            }
            folder->reading = Reading::Taken;
            lock.unlock();
            ReadByPath(*folder, listing.get());
            lock.lock();
            Publish(*folder, lock);
            lock.unlock();
            folder.reset();
            lock.lock();
        }
    }

    // Marks `folder` read and lets the listers take the folders it holds. Called with the lock.
    void Publish(Folder& folder, std::unique_lock<std::mutex>&) {
        folder.reading = Reading::Done;
        if (folder.bytes) {
            folder.ahead = &ahead_;
            ahead_.Add(folder.bytes);
        }
        std::size_t met = 0;
        if (readAhead_) {
            for (auto item = folder.items.rbegin(); item != folder.items.rend(); ++item) {
                if (item->folder) {
                    waiting_.push_back(item->folder);
                    ++met;
                }
            }
        }
        if (met > 1)
            work_.notify_all();
        else if (met == 1)
            work_.notify_one();
        if (awaited_ == &folder)
            read_.notify_one();
    }

    void Publish(Folder& folder) {
        std::unique_lock lock(mutex_);
        Publish(folder, lock);
    }

    template <typename Reader>
    void Read(Folder& folder, const Reader& reader) {
        if (hook_)
            hook_->AroundListing(FolderPath(folder), reader);
        else
            reader();
    }

    // Opens the folder by its path beneath the searched folder, checks it is the one met in its
    // parent, and reads it.
    void ReadByPath(Folder& folder, char* listing) {
        Read(folder, [&] {
            const std::string_view beneath(folder.path.data() + beneathAt_,
                                           folder.path.size() - beneathAt_ - 1);
            // A plain folder that turned into a link since it was listed is not followed: it
            // would escape the checks of links.
            const int flags =
                O_RDONLY | O_DIRECTORY | O_CLOEXEC | (folder.throughLink ? 0 : O_NOFOLLOW);
            const OwnedFile opened = OpenBeneath(top_.Get(), beneath, flags);
            if (!opened.IsOpen() || !ReadFolderId(opened.Get(), folder.id)) {
                const int error = errno;
                folder.openError = error == ELOOP && !folder.throughLink ? kReplacedError : error;
                return;
            }
            struct stat parent;
            if (!folder.throughLink &&
                (::fstatat(opened.Get(), "..", &parent, 0) != 0 || IdOf(parent) != folder.parentId))
                folder.parentDiffers = true;
            ReadEntries(folder, opened.Get(), listing);
        });
    }

    void ReadEntries(Folder& folder, int descriptor, char* listing) {
        std::size_t since = 0;  // entries since the last item
        for (;;) {
            ssize_t got;
            do {
                got = ::getdents64(descriptor, listing, kListingBytes);
            } while (got < 0 && errno == EINTR);
            // A listing that fails part way ends there. (One whose folder was removed simply
            // ends: the system lists a removed folder as empty.)
            if (got < 0)
                folder.listingError = errno;
            if (got <= 0)
                break;
            for (std::size_t at = 0; at < static_cast<std::size_t>(got);) {
                // The fields are copied out rather than read through a dirent64 pointer, as the
                // buffer holds bytes, not dirent64 objects.
                const char* record = listing + at;
                unsigned short recordLength;
                std::memcpy(&recordLength, record + offsetof(dirent64, d_reclen),
                            sizeof recordLength);
                at += recordLength;
                ++since;
                const char* name = record + offsetof(dirent64, d_name);
                if (IsDotOrDotDot(name))
                    continue;
                const auto type = static_cast<unsigned char>(record[offsetof(dirent64, d_type)]);
                if (Look(folder, descriptor, type, name, since - 1))
                    since = 0;
            }
        }
        folder.entriesAfter = since;
        folder.bytes = folder.names.capacity() + folder.items.capacity() * sizeof(Item);
    }

    // Keeps the entry when the walk must look at it again; says whether it did.
    bool Look(Folder& folder, int at, unsigned char type, const char* name,
              std::size_t entriesBefore) {
        struct stat status;
        switch (type) {
            case DT_DIR:
                return Keep(folder, ItemKind::Folder, name, entriesBefore);
            case DT_LNK:
                return LookThroughLink(folder, at, name, entriesBefore);
            case DT_UNKNOWN:
                // Some file systems do not report types in their listings.
                if (::fstatat(at, name, &status, AT_SYMLINK_NOFOLLOW) != 0)
                    return false;
                if (S_ISDIR(status.st_mode))
                    return Keep(folder, ItemKind::Folder, name, entriesBefore);
                if (S_ISLNK(status.st_mode))
                    return LookThroughLink(folder, at, name, entriesBefore);
                return KeepIfMatching(folder, name, entriesBefore);
            default:
                return KeepIfMatching(folder, name, entriesBefore);
        }
    }

    // A link to a directory is a directory; any other link, dangling ones included, is listed
    // like a file, by its own name.
    bool LookThroughLink(Folder& folder, int at, const char* name, std::size_t entriesBefore) {
        struct stat status;
        if (::fstatat(at, name, &status, 0) == 0 && S_ISDIR(status.st_mode))
            return Keep(folder, ItemKind::FolderLink, name, entriesBefore);
        return KeepIfMatching(folder, name, entriesBefore);
    }

    bool KeepIfMatching(Folder& folder, const char* name, std::size_t entriesBefore) {
        return NameEndsWithSuffix(name, std::strlen(name), suffix_) &&
               Keep(folder, ItemKind::Find, name, entriesBefore);
    }

    bool Keep(Folder& folder, ItemKind kind, const char* name, std::size_t entriesBefore) {
        const std::size_t length = std::strlen(name);
        Item& item = folder.items.emplace_back(
            Item{kind, entriesBefore, folder.names.size(), length, nullptr});
        folder.names.append(name, length);
        if (kind == ItemKind::Folder) {
            std::string path;
            path.reserve(folder.path.size() + length + 1);
            path.append(folder.path).append(name, length).push_back(kSeparator);
            item.folder = std::make_shared<Folder>(std::move(path), folder.id, false);
            folder.bytes += item.folder->path.capacity() + sizeof(Folder);
        }
        return true;
    }

    // ---- The walk ----

    // Leaves the folders from `depth` down and lets go of their listings, also when a lister
    // still holds one of them for the folders it met.
    void Leave(std::size_t depth) {
        for (std::size_t level = depth; level < levels_.size(); ++level) {
            Folder& folder = *levels_[level].folder;
            std::vector<Item>().swap(folder.items);
            std::string().swap(folder.names);
            if (folder.ahead)
                folder.ahead->GiveBack(std::exchange(folder.bytes, 0));
        }
        levels_.resize(depth);
    }

    // Waits until `folder` is read; reads it here when no lister has taken it.
    void AwaitReading(Folder& folder) {
        std::unique_lock lock(mutex_);
        if (folder.reading == Reading::Waiting) {
            folder.reading = Reading::Taken;
            lock.unlock();
            folder.readByWalk = true;
            ReadByPath(folder, listing_.get());
            lock.lock();
            Publish(folder, lock);
            return;
        }
        awaited_ = &folder;
        read_.wait(lock, [&folder] { return folder.reading == Reading::Done; });
        awaited_ = nullptr;
    }

    void Enter(std::shared_ptr<Folder> folder) {
        AwaitReading(*folder);
        if (folder->openError) {
            Report(FolderPath(*folder), folder->openError);
            return;
        }
        if (!folder->readByWalk && !StillInPlace(*folder))
            return;
        if (roots_.size() > 1 && roots_.contains(folder->id))
            return;  // already entered through a link
        levels_.push_back({std::move(folder)});
    }

    // Whether the folder read ahead is still the one at its path. When it is not, the shallowest
    // folder on the way to it that is gone or another is reported and left, with all beneath it.
    bool StillInPlace(const Folder& folder) {
        if (!folder.parentDiffers && folder.path.size() - beneathAt_ <= kLongestPathOpened) {
            const std::string beneath(folder.path, beneathAt_, folder.path.size() - beneathAt_ - 1);
            struct stat status;
            if (::fstatat(top_.Get(), beneath.c_str(), &status,
                          folder.throughLink ? 0 : AT_SYMLINK_NOFOLLOW) == 0 &&
                IdOf(status) == folder.id)
                return true;
        }
        return FindChangedFolder(folder);
    }

    // Walks down from the searched folder to `folder` one name at a time, comparing each folder
    // with the one the walk entered; the first that differs is reported and left, with every
    // folder beneath it. True when none differs.
    bool FindChangedFolder(const Folder& folder) {
        OwnedFile passed;
        int at = top_.Get();
        for (std::size_t depth = 1; depth <= levels_.size(); ++depth) {
            const Folder& step = depth < levels_.size() ? *levels_[depth].folder : folder;
            const std::size_t nameAt = levels_[depth - 1].folder->path.size();
            const std::string name(step.path, nameAt, step.path.size() - 1 - nameAt);
            OwnedFile opened(::openat(at, name.c_str(),
                                      O_RDONLY | O_DIRECTORY | O_CLOEXEC |
                                          (step.throughLink ? 0 : O_NOFOLLOW)));
            FolderId id;
            const bool read = opened.IsOpen() && ReadFolderId(opened.Get(), id);
            if (!read || id != step.id) {
                const int error = errno;
                Report(FolderPath(step),
                       read || (error == ELOOP && !step.throughLink) ? kReplacedError : error);
                Leave(depth);
                return false;
            }
            passed = std::move(opened);
            at = passed.Get();
        }
        return true;
    }

    void FollowLink(const Folder& parent, std::string_view name) {
        std::string path;
        path.reserve(parent.path.size() + name.size() + 1);
        path.append(parent.path).append(name);
        const OwnedFile opened = OpenBeneath(
            top_.Get(), std::string_view(path).substr(beneathAt_), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        FolderId id;
        if (!opened.IsOpen() || !ReadFolderId(opened.Get(), id)) {
            Report(path, errno);
            return;
        }
        // A folder above the searched one holds it: the link would lead out of the searched
        // folder, over the whole file system for a link to the top, and back into it.
        if (above_search_.contains(id) || IsReachedAnyway(opened.Get(), id))
            return;
        roots_.insert(id);
        path.push_back(kSeparator);
        auto target = std::make_shared<Folder>(std::move(path), parent.id, true);
        target->readByWalk = true;
        target->reading = Reading::Taken;
        Read(*target, [&] {
            target->id = id;
            ReadEntries(*target, opened.Get(), listing_.get());
        });
        Publish(*target);
        levels_.push_back({std::move(target)});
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

    // The folder as the listed paths spell it, without its trailing separator; the searched
    // folder as given.
    std::string FolderPath(const Folder& folder) const {
        if (folder.path.size() == beneathAt_)
            return folder_;
        return folder.path.substr(0, folder.path.size() - 1);
    }

    void Report(const std::string& folder, int error) const {
        if (unlistable_) {
            unlistable_->OnUnlistableFolder(
                folder, error == kReplacedError ? std::string(kReplaced)
                                                : std::generic_category().message(error));
        }
    }

    const std::string& folder_;
    const std::string& suffix_;
    FoundFileReceiver& found_;
    SearchProgress* progress_;
    UnlistableFolderReport* unlistable_;
    FolderListingHook* hook_;
    const unsigned threads_;
    OwnedFile top_;  // the searched folder, where every other folder is opened
    std::size_t beneathAt_ = 0;
    FolderIdSet roots_;
    FolderIdSet above_search_;
    const std::unique_ptr<char[]> listing_ = std::make_unique_for_overwrite<char[]>(kListingBytes);

    std::mutex mutex_;
    std::condition_variable work_;  // a folder waits to be read, room ahead, or the run stops
    std::condition_variable read_;  // the folder the walk awaits is read
    BytesAhead ahead_{mutex_, work_};
    bool stopping_ = false;
    bool readAhead_ = false;  // listers run, and take the folders met
    const Folder* awaited_ = nullptr;
    std::vector<std::shared_ptr<Folder>> waiting_;  // the next to read last
    std::vector<Level> levels_;                     // the walk's, the deepest last
    std::vector<std::jthread> listers_;
};

}  // namespace

std::size_t FindBackupFiles(const std::string& folder, const std::string& suffix,
                            FoundFileReceiver& found, SearchProgress* progress,
                            UnlistableFolderReport* unlistable, const SearchSettings& settings) {
    Walk walk(folder, suffix, found, progress, unlistable, settings);
    walk.Run();
    return FoundPathsBeneathAt(folder);
}

}  // namespace varnok
