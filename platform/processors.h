#pragma once
// How many processors this program may run on. The build picks the POSIX or the Windows
// implementation.

namespace varnok {

/// The processors the process may run on: those its affinity allows (as `taskset` or `start
/// /affinity` set it), which may be fewer than the machine has; at least 1. Where the system
/// cannot tell, the processors the machine has.
unsigned UsableProcessors();

}  // namespace varnok
