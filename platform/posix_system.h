#pragma once
// What the POSIX implementations of platform/ share. Included only where the build is for a
// POSIX system.

#include <string>
#include <string_view>

namespace varnok {

/// Writes all of `bytes` to the open file `descriptor` at its position, going on after an
/// interruption. Throws FileError `action` naming `path` and the system's reason, also "File too
/// large" past the process's file size limit, up to which the bytes may have been written: the
/// kernel's SIGXFSZ, which would end the process, is caught (once a process, where nothing else
/// handles it) and only fails the write.
void WriteAll(int descriptor, std::string_view bytes, const std::string& action,
              const std::string& path);

}  // namespace varnok
