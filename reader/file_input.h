#pragma once
// Reading the start of a file: the one place the reader touches the platform's file system.

#include <cstddef>
#include <cstdint>
#include <string>

namespace varnok {

/// Reads at most `capacity` bytes from the start of the regular file at `path` into `buffer`
/// and returns how many it read. The file is opened read-only and closed before this returns.
/// Throws FileError when the file cannot be opened or read, or is not a regular file: a folder,
/// or a pipe or device, which could block the caller for ever or never end.
std::size_t ReadFileStart(const std::string& path, std::uint8_t* buffer, std::size_t capacity);

}  // namespace varnok
