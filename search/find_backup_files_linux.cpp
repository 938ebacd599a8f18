// The backup file search on Linux. It needs what Linux alone offers together: getdents64, to read
// a folder's entries with their types in large batches, and O_PATH, to climb from a link's target
// to the top of its file system without the right to list the folders on the way.
//
// Two parts. Listers read folders ahead of the walk: each opens a folder by its path beneath the
// searched one (or beneath the folder it read last, when that holds it), reads its whole listing
// with getdents64 into a record of the entries the walk must look at again (finds, folders, links
// to folders) and closes it; the folders met wait to be read in turn. Listers take the waiting
// folder the walk comes to first, which keeps them just ahead of it, and stop taking folders
// while the listings read ahead take more than a few megabytes. Some listers are extra: they take
// folders only while recent listings waited for the disk (the thread's count of block reads
// grew while it read them), as threads waiting for the disk cost little processor time and keep
// more reads waiting at once; from memory they would only take processor time from the walk.
//
// The walk, on the searching thread, goes through those records depth first in listing order, as
// if it read each folder itself: it tells the progress about every entry, hands out the finds,
// decides which links to follow and reports the folders that cannot be listed, each where it
// stands. It is a loop over an explicit stack of folders rather than recursion, so a tree of any
// depth neither exhausts the call stack nor needs a descriptor per level: it opens each folder it
// enters beneath its parent, which tells whether the folder read ahead is still the one there
// (the same device and inode; when not, the walk reads it again itself), and closes the
// shallowest folders on the way down, reopening them on the way back. When the walk needs a
// folder no lister has taken yet it reads it itself, and while it waits for one a lister is
// reading it reads another, so it never idles; with one thread it reads everything itself.

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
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
// Descriptors are a shared, limited resource (the viewer's other threads need some too): beyond
// this many open folders the walk closes the shallowest, and reopens them by name on the way back.
constexpr std::size_t kMaxOpenFolders = 32;
// Reopening walks down from the searched folder, so it reopens a batch of levels at once.
constexpr std::size_t kReopenedFolders = kMaxOpenFolders / 2;
// Listings read ahead of the walk and not yet walked through take at most about this much.
constexpr std::size_t kMaxBytesAhead = std::size_t{8} << 20;
constexpr std::size_t kLowWaterBytes = kMaxBytesAhead / 2;
// The extra listers take folders while one of about this many listings read last waited for the
// disk.
constexpr unsigned kListingsRememberedWaiting = 32;
// Reading a folder from memory takes a few microseconds, from a disk a hundred or more.
constexpr std::chrono::microseconds kQuickestDiskRead{40};
// What this thread's block reads numbered when it last asked.
thread_local long tBlockReadsSeen = 0;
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
    Folder(std::string folderPath, std::vector<std::uint32_t> walkOrder)
        : path(std::move(folderPath)), order(std::move(walkOrder)) {}
    ~Folder();
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;

    const std::string path;  // as the found paths spell it, with the trailing separator
    // Where the walk comes to it: the place of each folder on the way among its parent's items.
    // Folders that are not beneath one another come in the order of these, compared as words.
    const std::vector<std::uint32_t> order;
    std::atomic<Reading> reading = Reading::Waiting;

    // Written by the one thread that reads the folder, before `reading` is Done.
    FolderId id;
    int openError = 0;     // it could not be opened: errno or kReplacedError
    int listingError = 0;  // the listing failed after the items
    std::vector<Item> items;
    std::string names;
    std::size_t entriesAfter = 0;  // listed after the last item
    std::size_t bytes = 0;         // counted in BytesAhead
    bool waitedForTheDisk = false;
    BytesAhead* ahead = nullptr;
};

// The bytes of the listings read ahead and not yet let go, shared by the listers and the walk.
class BytesAhead {
  public:
    BytesAhead(std::mutex& mutex, std::condition_variable& room, std::condition_variable& extraRoom)
        : mutex_(mutex), room_(room), extraRoom_(extraRoom) {}

    bool Full() const { return held_.load(std::memory_order_relaxed) >= kMaxBytesAhead; }
    void Add(std::size_t bytes) { held_.fetch_add(bytes, std::memory_order_relaxed); }
    // Never called with the mutex held: a folder is let go outside it.
    void GiveBack(std::size_t bytes) {
        if (bytes == 0)
            return;
        const std::size_t before = held_.fetch_sub(bytes, std::memory_order_relaxed);
        // The listers that stopped are woken only once half the room is free, so that they do
        // not wake and stop again for every folder walked through.
        if (before >= kLowWaterBytes && before - bytes < kLowWaterBytes) {
            const std::lock_guard lock(mutex_);
            room_.notify_all();
            extraRoom_.notify_all();
        }
    }

  private:
    std::atomic<std::size_t> held_ = 0;
    std::mutex& mutex_;
    std::condition_variable& room_;
    std::condition_variable& extraRoom_;
};

Folder::~Folder() {
    if (ahead)
        ahead->GiveBack(bytes);
}

// A folder a thread read last, kept open for the folders it holds: a lister's next folder is
// often one of them, and opening it beneath its parent spares the system walking its whole path.
struct LastRead {
    std::string path;
    OwnedFile descriptor;
};

// The name of the folder at `path` (with its trailing separator), and where it begins.
std::size_t NameStartOf(const std::string& path) {
    return path.rfind(kSeparator, path.size() - 2) + 1;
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
          threads_(settings.threads ? settings.threads : SearchThreads()),
          threadsWhileReadsWait_(
              std::max(threads_, settings.threadsWhileReadsWait ? settings.threadsWhileReadsWait
                                 : settings.threads             ? settings.threads
                                                    : SearchThreadsWhileReadsWaitForTheDisk())),
          countsDiskReads_(threadsWhileReadsWait_ > threads_) {}

    ~Walk() {
        {
            const std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        work_.notify_all();
        extraWork_.notify_all();
        listers_.clear();  // joins
        // The folders let go from here on give back their bytes under the mutex, held by none.
        waiting_.clear();
        levels_.clear();
    }
    Walk(const Walk&) = delete;
    Walk& operator=(const Walk&) = delete;

    void Run() {
        StartCountingBlockReads();
        top_ = OwnedFile(::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        FolderId id;
        if (!top_.IsOpen() || !ReadFolderId(top_.Get(), id)) {
            Report(folder_, errno);
            return;
        }
        roots_.insert(id);
        NoteFoldersAbove(top_.Get(), id);
        auto top = std::make_shared<Folder>(JoinPath(folder_, ""), std::vector<std::uint32_t>());
        beneathAt_ = top->path.size();
        top->reading = Reading::Taken;
        Read(*top, [&] {
            top->id = id;
            ReadEntries(*top, top_.Get());
        });
        StartListers();
        Publish(*top);
        levels_.push_back({std::move(top), 0, OwnedFile()});

        while (!levels_.empty()) {
            if (!IsOpen(levels_.size() - 1) && !Reopen())
                continue;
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
                    FollowLink(folder, level.next - 1, std::string(name));
                    break;
            }
        }
    }

  private:
    // One level of the walk's stack.
    struct Level {
        std::shared_ptr<Folder> folder;
        std::size_t next = 0;  // the item to look at next
        OwnedFile descriptor;  // closed while the folder is parked to save descriptors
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

    // ---- Reading folders, on any thread ----

    template <typename Reader>
    void Read(Folder& folder, const Reader& reader) {
        using Clock = std::chrono::steady_clock;
        const Clock::time_point start = countsDiskReads_ ? Clock::now() : Clock::time_point();
        if (hook_)
            hook_->AroundListing(FolderPath(folder), reader);
        else
            reader();
        if (countsDiskReads_) {
            // Only a read that took long enough to have waited for the disk costs the call that
            // asks whether it did.
            const bool counted = Clock::now() - start >= kQuickestDiskRead && MadeBlockReads();
            folder.waitedForTheDisk = hook_ ? hook_->WaitedForTheDisk(counted) : counted;
        }
    }

    // Whether this thread has read from a block device since it last asked.
    static bool MadeBlockReads() {
        const long before = tBlockReadsSeen;
        tBlockReadsSeen = BlockReadsOfThisThread();
        return tBlockReadsSeen > before;
    }
    // On a thread's start.
    void StartCountingBlockReads() const {
        if (countsDiskReads_)
            tBlockReadsSeen = BlockReadsOfThisThread();
    }
    // The reads from block devices this thread has made; none where the system does not count.
    static long BlockReadsOfThisThread() {
        rusage usage;
        return ::getrusage(RUSAGE_THREAD, &usage) == 0 ? usage.ru_inblock : 0;
    }

    // Opens `folder` by its path, or beneath the folder `last` read when that holds it, and reads
    // it; keeps it open in `last` when it holds folders.
    void ReadByPath(Folder& folder, LastRead& last) {
        Read(folder, [&] {
            // A plain folder that turned into a link since it was listed is not followed: it
            // would escape the checks of links.
            constexpr int kFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW;
            const std::size_t nameAt = NameStartOf(folder.path);
            OwnedFile opened;
            if (last.descriptor.IsOpen() && last.path.size() == nameAt &&
                folder.path.starts_with(last.path)) {
                const std::string name(folder.path, nameAt, folder.path.size() - 1 - nameAt);
                opened = OwnedFile(::openat(last.descriptor.Get(), name.c_str(), kFlags));
            } else {
                opened = OpenBeneath(top_.Get(),
                                     std::string_view(folder.path)
                                         .substr(beneathAt_, folder.path.size() - 1 - beneathAt_),
                                     kFlags);
            }
            if (!ReadOpened(folder, opened))
                return;
            if (std::ranges::any_of(folder.items,
                                    [](const Item& item) { return item.folder != nullptr; }))
                last = {folder.path, std::move(opened)};
        });
    }

    // Reads `folder` from `opened`; false when it is not open or tells no identity.
    bool ReadOpened(Folder& folder, const OwnedFile& opened) {
        if (!opened.IsOpen() || !ReadFolderId(opened.Get(), folder.id)) {
            const int error = errno;
            folder.openError = error == ELOOP ? kReplacedError : error;
            return false;
        }
        ReadEntries(folder, opened.Get());
        return true;
    }

    void ReadEntries(Folder& folder, int descriptor) {
        thread_local const std::unique_ptr<char[]> listing =
            std::make_unique_for_overwrite<char[]>(kListingBytes);
        std::size_t since = 0;  // entries since the last item
        for (;;) {
            ssize_t got;
            do {
                got = ::getdents64(descriptor, listing.get(), kListingBytes);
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
                const char* record = listing.get() + at;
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
        folder.bytes += folder.names.capacity() + folder.items.capacity() * sizeof(Item);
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
            std::vector<std::uint32_t> order;
            order.reserve(folder.order.size() + 1);
            order.assign(folder.order.begin(), folder.order.end());
            order.push_back(static_cast<std::uint32_t>(folder.items.size() - 1));
            item.folder = std::make_shared<Folder>(std::move(path), std::move(order));
            folder.bytes += item.folder->path.capacity() +
                            item.folder->order.capacity() * sizeof(std::uint32_t) + sizeof(Folder);
        }
        return true;
    }

    // ---- The listers ----

    // Each lister holds a few descriptors: the processes that may open only a few get fewer.
    unsigned ListersTheDescriptorsAllow() const {
        rlimit limit;
        if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
            return threadsWhileReadsWait_ - 1;
        constexpr rlim_t kLeftToOthers = 96;  // and to the walk's own
        constexpr rlim_t kPerLister = 8;
        const rlim_t allowed =
            limit.rlim_cur > kLeftToOthers ? (limit.rlim_cur - kLeftToOthers) / kPerLister : 0;
        return static_cast<unsigned>(std::min<rlim_t>(threadsWhileReadsWait_ - 1, allowed));
    }

    void StartListers() {
        if (threadsWhileReadsWait_ <= 1)
            return;
        const unsigned listers = ListersTheDescriptorsAllow();
        if (listers == 0)
            return;
        // Never more, so that the threads started later do not move those started before.
        listers_.reserve(listers);
        const unsigned steady = std::min(listers, threads_ - 1);
        // The extra ones start when a listing first waits for the disk, so that a search in memory
        // neither starts them nor hands the folders met to listers while none runs.
        extraListersToStart_ = listers - steady;
        if (steady == 0)
            return;
        readAhead_ = true;
        Start(steady, false);
        if (listers_.empty()) {
            const std::lock_guard lock(mutex_);
            readAhead_ = false;
        }
    }

    // Starts the extra listers, unless started or stopping. Called with the lock.
    void StartExtraListers() {
        if (stopping_ || extraListersToStart_ == 0)
            return;
        if (!readAhead_) {
            // No lister runs: this is the walk's thread.
            readAhead_ = true;
            Start(std::exchange(extraListersToStart_, 0), true);
            readAhead_ = !listers_.empty();
        } else {
            Start(std::exchange(extraListersToStart_, 0), true);
        }
    }

    void Start(unsigned listers, bool extra) {
        for (unsigned i = 0; i < listers; ++i) {
            try {
                listers_.emplace_back([this, extra] { ListUntilStopped(extra); });
            } catch (const std::system_error&) {
                // The search on the threads there are is the same search, only slower.
                break;
            }
        }
    }

    void ListUntilStopped(bool extra) {
        LastRead last;
        std::vector<std::shared_ptr<Folder>> letGo;  // outside the lock, as they give back room
        std::shared_ptr<Folder> folder;
        std::condition_variable& work = extra ? extraWork_ : work_;
        std::size_t& idle = extra ? idleExtraListers_ : idleListers_;
        StartCountingBlockReads();
        std::unique_lock lock(mutex_);
        for (;;) {
            ++idle;
            work.wait(lock, [&] {
                return stopping_ ||
                       ((!extra || listingsWaitingLately_ > 0) && (folder = TakeWaiting(letGo)));
            });
            --idle;
            if (stopping_)
                return;
            lock.unlock();
            letGo.clear();
            ReadByPath(*folder, last);
            lock.lock();
            Publish(*folder, lock);
            letGo.push_back(std::move(folder));
        }
    }

    static bool ComesLater(const std::shared_ptr<Folder>& one,
                           const std::shared_ptr<Folder>& other) {
        return one->order > other->order;
    }

    // The waiting folder the walk comes to first that someone still needs, taken; none while the
    // listings read ahead fill their room. Those no one needs go to `letGo`. Called with the lock.
    std::shared_ptr<Folder> TakeWaiting(std::vector<std::shared_ptr<Folder>>& letGo) {
        while (!waiting_.empty() && !ahead_.Full()) {
            std::ranges::pop_heap(waiting_, ComesLater);
            std::shared_ptr<Folder> folder = std::move(waiting_.back());
            waiting_.pop_back();
            // Let go by the walk (only this holds it then), or taken by it meanwhile.
            Reading waiting = Reading::Waiting;
            if (folder.use_count() > 1 &&
                folder->reading.compare_exchange_strong(waiting, Reading::Taken))
                return folder;
            letGo.push_back(std::move(folder));
        }
        return nullptr;
    }

    // Marks `folder` read and lets the listers take the folders it holds. Called with the lock
    // when listers run.
    void Publish(Folder& folder, std::unique_lock<std::mutex>&) {
        const bool extrasTook = listingsWaitingLately_ > 0;
        if (folder.waitedForTheDisk) {
            listingsWaitingLately_ = kListingsRememberedWaiting;
            StartExtraListers();
        } else if (listingsWaitingLately_ > 0)
            --listingsWaitingLately_;
        if (folder.bytes) {
            folder.ahead = &ahead_;
            ahead_.Add(folder.bytes);
        }
        std::size_t met = 0;
        if (readAhead_) {
            for (auto item = folder.items.rbegin(); item != folder.items.rend(); ++item) {
                if (item->folder) {
                    waiting_.push_back(item->folder);
                    std::ranges::push_heap(waiting_, ComesLater);
                    ++met;
                }
            }
        }
        // Last: from here on the walk may go into the folder, taking its items.
        folder.reading.store(Reading::Done);
        // Each idle lister woken has a folder to take: none is woken for nothing.
        const std::size_t steady = std::min(met, idleListers_);
        for (std::size_t woken = steady; woken > 0; --woken)
            work_.notify_one();
        if (listingsWaitingLately_ > 0) {
            // Once reads wait for the disk, the extra listers take the folders waiting already.
            const std::size_t extras =
                extrasTook ? std::min(met - steady, idleExtraListers_) : idleExtraListers_;
            for (std::size_t woken = extras; woken > 0; --woken)
                extraWork_.notify_one();
        }
        if (awaited_ == &folder)
            read_.notify_one();
    }

    // Publish on the walk's thread: it needs the lock only when listers run or start. While no
    // lister takes folders, the walk takes them all itself and lets go of them here, as the first
    // ones it comes to, so that they do not pile up.
    void Publish(Folder& folder) {
        std::vector<std::shared_ptr<Folder>> letGo;  // outside the lock, as they give back room
        std::unique_lock lock(mutex_, std::defer_lock);
        if (readAhead_ || (folder.waitedForTheDisk && extraListersToStart_ > 0))
            lock.lock();
        while (!waiting_.empty() && (waiting_.front().use_count() == 1 ||
                                     waiting_.front()->reading.load() != Reading::Waiting)) {
            std::ranges::pop_heap(waiting_, ComesLater);
            letGo.push_back(std::move(waiting_.back()));
            waiting_.pop_back();
        }
        Publish(folder, lock);
    }

    // ---- The walk ----

    int DescriptorAt(std::size_t depth) const {
        return depth == 0 ? top_.Get() : levels_[depth].descriptor.Get();
    }
    bool IsOpen(std::size_t depth) const { return depth == 0 || depth >= firstOpen_; }

    // Enters a plain folder met in the deepest folder, opening it there: that tells whether it is
    // gone, and whether it is still the folder read ahead; when not, the walk reads the one
    // there now.
    void Enter(std::shared_ptr<Folder> folder) {
        const std::size_t nameAt = levels_.back().folder->path.size();
        const std::string name(folder->path, nameAt, folder->path.size() - 1 - nameAt);
        const int parent = DescriptorAt(levels_.size() - 1);
        // A plain folder that turned into a link since it was listed is not followed: it would
        // escape the checks of links.
        constexpr int kFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW;
        OwnedFile opened;
        if (TakeIfWaiting(*folder)) {
            Read(*folder, [&] {
                opened = OwnedFile(::openat(parent, name.c_str(), kFlags));
                ReadOpened(*folder, opened);
            });
            Publish(*folder);
            if (folder->openError) {
                Report(FolderPath(*folder), folder->openError);
                return;
            }
        } else {
            AwaitReading(*folder);
            if (folder->openError) {
                Report(FolderPath(*folder), folder->openError);
                return;
            }
            opened = OwnedFile(::openat(parent, name.c_str(), kFlags));
            FolderId id;
            if (!opened.IsOpen() || !ReadFolderId(opened.Get(), id)) {
                const int error = errno;
                Report(FolderPath(*folder), error == ELOOP ? kReplacedError : error);
                return;
            }
            if (id != folder->id) {
                auto there = std::make_shared<Folder>(folder->path, folder->order);
                there->reading = Reading::Taken;
                Read(*there, [&] { ReadOpened(*there, opened); });
                Publish(*there);
                folder = std::move(there);
            }
        }
        if (roots_.size() > 1 && roots_.contains(folder->id))
            return;  // already entered through a link
        Push(std::move(folder), std::move(opened));
    }

    static bool TakeIfWaiting(Folder& folder) {
        Reading waiting = Reading::Waiting;
        return folder.reading.compare_exchange_strong(waiting, Reading::Taken);
    }

    // Waits until a lister has read `folder`, reading other folders meanwhile.
    void AwaitReading(Folder& folder) {
        if (folder.reading.load() == Reading::Done)
            return;
        std::vector<std::shared_ptr<Folder>> letGo;  // outside the lock, as they give back room
        std::unique_lock lock(mutex_);
        while (folder.reading.load() != Reading::Done) {
            std::shared_ptr<Folder> other = TakeWaiting(letGo);
            if (!other) {
                awaited_ = &folder;
                read_.wait(lock, [&folder] { return folder.reading.load() == Reading::Done; });
                awaited_ = nullptr;
                break;
            }
            lock.unlock();
            ReadByPath(*other, helped_);
            lock.lock();
            Publish(*other, lock);
            letGo.push_back(std::move(other));
        }
        lock.unlock();
    }

    // Follows the link `name`, the parent's item `place`.
    void FollowLink(const Folder& parent, std::size_t place, const std::string& name) {
        std::string path = parent.path + name;
        OwnedFile opened(::openat(DescriptorAt(levels_.size() - 1), name.c_str(),
                                  O_RDONLY | O_DIRECTORY | O_CLOEXEC));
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
        std::vector<std::uint32_t> order(parent.order);
        order.push_back(static_cast<std::uint32_t>(place));
        auto target = std::make_shared<Folder>(std::move(path), std::move(order));
        target->reading = Reading::Taken;
        Read(*target, [&] { ReadOpened(*target, opened); });
        Publish(*target);
        Push(std::move(target), std::move(opened));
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
            unlistable_->OnUnlistableFolder(folder, error == kReplacedError
                                                        ? std::string(kReplaced)
                                                        : std::generic_category().message(error));
        }
    }

    std::size_t OpenCount() const { return 1 + levels_.size() - firstOpen_; }

    // The searched folder stays open throughout; parked folders are those from index 1 up to
    // firstOpen_, so every folder from firstOpen_ to the deepest is open.
    void Push(std::shared_ptr<Folder> folder, OwnedFile descriptor) {
        if (OpenCount() == kMaxOpenFolders) {
            levels_[firstOpen_].descriptor.Close();
            ++firstOpen_;
        }
        levels_.push_back({std::move(folder), 0, std::move(descriptor)});
    }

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
        firstOpen_ = std::max<std::size_t>(1, std::min(firstOpen_, levels_.size()));
    }

    // Reopens the parked deepest folder and the few above it by name, one level at a time from
    // the searched folder, so paths longer than the system's limit still work. A folder found
    // missing or replaced (another device and inode) on the way is left with everything beneath
    // it; the walk goes on in its parent. Returns whether the deepest folder is open.
    bool Reopen() {
        const std::size_t deepest = levels_.size() - 1;
        const std::size_t keepFrom =
            deepest > kReopenedFolders ? deepest + 1 - kReopenedFolders : 1;
        OwnedFile passed;  // an ancestor above the kept ones, only needed to reach the next
        int at = top_.Get();
        for (std::size_t depth = 1; depth <= deepest; ++depth) {
            Level& level = levels_[depth];
            const std::size_t nameAt = levels_[depth - 1].folder->path.size();
            const std::string name(level.folder->path, nameAt,
                                   level.folder->path.size() - 1 - nameAt);
            OwnedFile opened(::openat(at, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
            FolderId id;
            const bool read = opened.IsOpen() && ReadFolderId(opened.Get(), id);
            if (!read || id != level.folder->id) {
                const int error = errno;
                Report(FolderPath(*level.folder), read ? kReplacedError : error);
                Leave(depth);
                firstOpen_ = std::min(keepFrom, depth);
                return false;
            }
            if (depth >= keepFrom) {
                level.descriptor = std::move(opened);
                at = level.descriptor.Get();
            } else {
                passed = std::move(opened);
                at = passed.Get();
            }
        }
        firstOpen_ = keepFrom;
        return true;
    }

    const std::string& folder_;
    const std::string& suffix_;
    FoundFileReceiver& found_;
    SearchProgress* progress_;
    UnlistableFolderReport* unlistable_;
    FolderListingHook* hook_;
    const unsigned threads_;                // while reads come from memory
    const unsigned threadsWhileReadsWait_;  // and while they wait for the disk
    const bool countsDiskReads_;
    OwnedFile top_;  // the searched folder, where every other folder is found
    std::size_t beneathAt_ = 0;
    FolderIdSet roots_;
    FolderIdSet above_search_;
    LastRead helped_;  // the walk's, for the folders it reads while it waits

    std::mutex mutex_;
    std::condition_variable work_;       // a folder waits to be read, room ahead, or the run stops
    std::condition_variable extraWork_;  // the same, for the extra listers
    std::condition_variable read_;       // the folder the walk awaits is read
    BytesAhead ahead_{mutex_, work_, extraWork_};
    bool stopping_ = false;
    bool readAhead_ = false;  // listers run, and take the folders met
    unsigned extraListersToStart_ = 0;
    // Set when a listing waited for the disk, counting down with each that did not.
    unsigned listingsWaitingLately_ = 0;
    std::size_t idleListers_ = 0;
    std::size_t idleExtraListers_ = 0;
    const Folder* awaited_ = nullptr;
    std::vector<std::shared_ptr<Folder>> waiting_;  // a heap, the first the walk comes to on top
    std::vector<Level> levels_;                     // the walk's, the deepest last
    std::size_t firstOpen_ = 1;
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
