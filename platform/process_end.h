#pragma once
// Ending the process without its usual tear-down. The build picks the POSIX or the Windows
// implementation.

namespace varnok {

/// Ends the process with `status` at once: no static is destroyed and no library is told, so
/// that threads still running cannot run on what that tear-down frees. Output not yet flushed is
/// lost.
[[noreturn]] void EndProcessAtOnce(int status);

}  // namespace varnok
