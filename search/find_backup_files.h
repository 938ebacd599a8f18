#pragma once
// The backup file search: every file beneath a folder whose name ends in a suffix.

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace varnok {

/// Told about each directory entry before the search looks at it, on the searching thread: every
/// entry the system lists, "." and ".." included. Keep it cheap: it runs once per entry.
class SearchProgress {
  public:
    virtual ~SearchProgress() = default;
    /// Return false to stop the search at once, however deep it is; the list keeps what was found
    /// so far. An exception thrown here leaves the search the same way and reaches the caller.
    virtual bool OnEntry() = 0;
};

/// Told about each folder the search cannot list, on the searching thread. Only such folders
/// cost a call, so a search without failures runs as fast with a report as without one.
class UnlistableFolderReport {
  public:
    virtual ~UnlistableFolderReport() = default;
    /// `folder` (the searched folder as given; one beneath it as the listed paths spell it, without
    /// a trailing separator) could not be listed, or not to its end, for `reason`: the system's
    /// message ("Permission denied"), or "replaced during the search" for a folder found to be
    /// another one when the search came back to it. The search goes on with the next entry. An
    /// exception thrown here leaves the search and reaches the caller.
    virtual void OnUnlistableFolder(const std::string& folder, const std::string& reason) = 0;
};

/// Told about each backup file the search finds, in the order of the list (see below), on the
/// searching thread, as soon as it and every find before it are final: the first one while the
/// rest of the tree is still being read.
class FoundFileReceiver {
  public:
    virtual ~FoundFileReceiver() = default;
    /// An exception thrown here leaves the search and reaches the caller.
    virtual void OnFound(std::string path) = 0;
};

/// Called around the reading of each folder's listing, on whichever thread reads it, any number
/// at once; tests hold a listing back with it, so that folders are read out of order.
class FolderListingHook {
  public:
    virtual ~FolderListingHook() = default;
    /// `folder` is spelled as the paths found beneath it, without a trailing separator; `read`
    /// reads its listing. Must call `read` once.
    virtual void AroundListing(const std::string& folder, const std::function<void()>& read) = 0;
    /// Whether the search takes the listing just read on this thread as one that waited for the
    /// disk; `counted` is what the system's count of the thread's block reads says. Asked after
    /// each listing when the search has more threads for reads that wait (see SearchSettings).
    virtual bool WaitedForTheDisk(bool counted) { return counted; }
};

/// How the search runs; the defaults suit every caller but the tests.
struct SearchSettings {
    /// The threads that read folders, the searching thread among them; 0 chooses as many as help
    /// (see SearchThreads). On Windows the searching thread reads every folder itself.
    unsigned threads = 0;
    /// The threads, the searching thread among them, that read folders while the listings come
    /// from the disk: threads waiting for the disk take little processor time, and the more
    /// reads wait at once, the sooner the disk serves them all. Never fewer than `threads`; 0
    /// chooses `threads` when that is given, else as many as help (see
    /// SearchThreadsWhileReadsWaitForTheDisk).
    unsigned threadsWhileReadsWait = 0;
    FolderListingHook* listingHook = nullptr;
};

/// The threads a search reads folders on when `SearchSettings::threads` is 0: the processors the
/// process may use, but no more than help (measured: past them the threads only add kernel
/// time), and one alone on one or two processors, where threads reading ahead only get in the
/// walk's way.
unsigned SearchThreads();

/// The threads a search reads folders on while its reads wait for the disk, when neither
/// `SearchSettings::threads` nor `SearchSettings::threadsWhileReadsWait` is given: more than
/// SearchThreads, on any number of processors.
unsigned SearchThreadsWhileReadsWaitForTheDisk();

/// Walks `folder` and every folder beneath it, depth first, in the order the system lists the
/// entries (never sorted), and hands `found` the full path of every entry that is not a
/// directory and whose name's last four characters (the whole name when shorter) equal
/// `suffix` byte for byte. A subfolder's finds stand where the subfolder was met. Paths join
/// folder and name with exactly one separator ('/', on Windows '\'), whether `folder` ends in
/// one or not; an empty `folder` names no folder.
///
/// Returns where, in each path appended, the part beneath `folder` begins: `path.substr(at)` is
/// the path relative to the searched folder ("sub/a.sms"), whatever the spelling of `folder`.
///
/// Links: a link to a directory is a directory: it is followed at most once, never listed. A link
/// to anything else, and a link whose target is missing, is not a directory, so it is listed when
/// its own name matches. No directory is entered twice in one search (directories are told apart
/// by device and inode, on Windows by volume and file index): a link is not followed when its
/// target is a folder the search reaches anyway or has reached (so a link back to a folder on the
/// way down ends at once), nor when its target is the searched folder or one of the folders
/// above it (`up -> ..`, a link to `/`), which would lead out of the searched folder and back
/// into it. A link to any other place, outside the searched folder too, is followed once. A
/// folder mounted at two places is entered at each, as a plain walk would.
///
/// A folder that cannot be listed, or that disappears or is replaced while the search runs,
/// contributes nothing (from then on) and stops nothing else; it is told to `unlistable` when
/// one is given, and never throws. The searched folder itself counts too. A folder that cannot be
/// opened because the process has run out of file descriptors counts as one that cannot be
/// listed; the search itself keeps at most a few descriptors a thread open however deep the
/// tree: each folder is open only while it is read, and reached by its path from the searched
/// folder.
///
/// Folders are read on several threads at once (see SearchSettings) ahead of the walk, whose
/// order stays the one above: what a folder read ahead holds counts only if, when the walk
/// reaches it, it is still the folder it was (the same device and inode at the same path).
///
/// Memory: a small record per level of depth, the listings read ahead of the walk (a few
/// megabytes at most), one listing buffer per thread, plus one entry per directory link
/// followed; never a listing of the tree, nor the paths handed out. Throws only what allocating
/// throws, or what `found`, `progress` or `unlistable` throws.
std::size_t FindBackupFiles(const std::string& folder, const std::string& suffix,
                            FoundFileReceiver& found, SearchProgress* progress = nullptr,
                            UnlistableFolderReport* unlistable = nullptr,
                            const SearchSettings& settings = {});

/// Where, in each path found beneath `folder`, the part beneath it begins: what FindBackupFiles
/// returns, known before the search.
std::size_t FoundPathsBeneathAt(const std::string& folder);

/// The same, appending every path found to `list`.
std::size_t FindBackupFiles(const std::string& folder, const std::string& suffix,
                            std::vector<std::string>& list, SearchProgress* progress = nullptr,
                            UnlistableFolderReport* unlistable = nullptr,
                            const SearchSettings& settings = {});

}  // namespace varnok
