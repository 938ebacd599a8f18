#pragma once
// What the POSIX implementations of platform/ share. Included only where the build is for a
// POSIX system.

#include <cstdint>
#include <string>
#include <string_view>

namespace varnok {

/// Writes all of `bytes` to the open file `descriptor` at its position, going on after an
/// interruption; `endAfter` is where the file ends once they are written. Throws FileError
/// `action` naming `path` and the system's reason, also "File too large" when `endAfter` passes
/// the process's file size limit, checked first: past it the kernel would raise SIGXFSZ, which
/// ends the process unless every program that writes ignores it.
void WriteAll(int descriptor, std::string_view bytes, std::uint64_t endAfter,
              const std::string& action, const std::string& path);

}  // namespace varnok
