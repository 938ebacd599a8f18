#pragma once
// The backup file search: every file beneath a folder whose name ends in a suffix.

#include <cstddef>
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

/// Walks `folder` and every folder beneath it, depth first, in the order the system lists the
/// entries (never sorted), and appends to `list` the full path of every entry that is not a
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
/// listed; the search itself keeps at most a few dozen descriptors open however deep the tree,
/// closing the shallowest folders on the way down and reopening them on the way back.
///
/// Memory: the list, plus a small record per level of depth and a listing buffer for each of at
/// most a few dozen open folders, plus one entry per directory link followed; never a listing of
/// the tree. Throws only what allocating the list's strings throws, or what `progress` or
/// `unlistable` throws.
std::size_t FindBackupFiles(const std::string& folder, const std::string& suffix,
                            std::vector<std::string>& list, SearchProgress* progress = nullptr,
                            UnlistableFolderReport* unlistable = nullptr);

}  // namespace varnok
