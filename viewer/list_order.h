#pragma once
// The orders of the list of found files beside the order they were found in.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace varnok {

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

}  // namespace varnok
