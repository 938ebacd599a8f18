#pragma once
// The parts of the summary that a long run on a terminal writes in place of its progress line
// ("exported 12 of 100,000 files in 5.1 s").

#include <cstddef>
#include <string>

namespace varnok::cli {

/// "in 5.1 s".
std::string InSeconds(double seconds);

/// "12 of 100,000 files", or "100,000 files" when they are all.
std::string OfFiles(std::size_t some, std::size_t total);

}  // namespace varnok::cli
