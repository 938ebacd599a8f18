#pragma once
// What tells a file's content from the same file's after it was written over: which file the
// path names, its size and its time of change. The build picks the POSIX or the Windows
// implementation.

#include <cstdint>
#include <optional>
#include <string>

namespace varnok {

/// A file as it stands: its identity (device and inode; on Windows volume and file index), size
/// and time of last change. A file written over in place, or replaced by another under its name,
/// has another stamp, unless its size and time of change were set back as well as its identity
/// kept.
struct FileStamp {
    std::uint64_t device = 0;
    std::uint64_t file = 0;
    std::uint64_t size = 0;
    /// The time of last change in the system's own units (nanoseconds; on Windows 100 ns).
    std::int64_t changed = 0;

    bool operator==(const FileStamp&) const = default;
};

/// The stamp of the file `path` names (UTF-8), following links; nothing when it cannot be had
/// (the file is gone or cannot be reached).
std::optional<FileStamp> StampOf(const std::string& path);

}  // namespace varnok
