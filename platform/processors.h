#pragma once
// How many processors this program may run on. The build picks the POSIX or the Windows
// implementation.

namespace varnok {

/// The processors the process may run on: those its affinity allows (as `taskset` or `start
/// /affinity` set it), which may be fewer than the machine has; at least 1. Where the system
/// cannot tell, the processors the machine has.
unsigned UsableProcessors();

/// The most threads worth putting on work that opens, reads and closes many files. Past about 8,
/// threads only add kernel time: each open and close takes the process's table of descriptors,
/// and the threads queue for it. Measured on 15 cores over 1,000,000 backup files, the viewer's
/// scan spent 76-86 s of kernel time with 15 threads and 33 s with 8, and ended sooner with 8;
/// `varnok-cli show --format json` took 0.26 s over 100,000 files with 8 threads as with 15, and
/// over 1,000,000 files 2.45 s and 13.5 s of processor time with 8 against 2.24 s and 16.4 s
/// with 15: a tenth longer, for a fifth less of the machine.
constexpr unsigned kMostFileThreads = 8;

/// How many threads to put on work over many files when `usable` processors may run them: one a
/// processor, at most kMostFileThreads.
constexpr unsigned FileThreads(unsigned usable) {
    return usable < 1 ? 1 : usable < kMostFileThreads ? usable : kMostFileThreads;
}

/// FileThreads of the processors this process may run on: what the pools of varnok-cli and the
/// viewer's scan of messages start.
inline unsigned FileThreads() {
    return FileThreads(UsableProcessors());
}

}  // namespace varnok
