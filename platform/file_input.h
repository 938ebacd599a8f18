#pragma once
// Reading the start of a file: the one place the reader touches the platform's file system.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace varnok {

/// Reads at most `capacity` bytes from the start of the regular file at `path` into `buffer`
/// and returns how many it read. The file is opened read-only and closed before this returns.
///
/// What `path` names (through links, as the open goes) is looked at before anything is opened,
/// and only a regular file is opened, without waiting: a pipe's writer is never woken and no
/// device is touched. On Linux the opened file must be the very file that was looked at (same
/// device and inode), so that one put in its place between the look and the open is refused too.
///
/// Throws FileError "cannot open" when `path` names nothing or cannot be looked at or opened,
/// and "cannot read" when it is not a regular file ("Is a directory", "Not a regular file"),
/// was replaced between the look and the open, or cannot be read.
std::size_t ReadFileStart(const std::string& path, std::uint8_t* buffer, std::size_t capacity);

/// ReadFileStart with `betweenCheckAndOpen` run after `path` was looked at and before it is
/// opened; tests put another file in its place there.
std::size_t ReadFileStart(const std::string& path, std::uint8_t* buffer, std::size_t capacity,
                          const std::function<void()>& betweenCheckAndOpen);

}  // namespace varnok
