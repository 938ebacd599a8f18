/*
 * Counts the set bits of the process's affinity mask, one for each processor.
 */
#include "platform/processors.h"

#include <windows.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <thread>

namespace varnok {

unsigned UsableProcessors() {
    DWORD_PTR process = 0;
    DWORD_PTR system = 0;
    // Windows reports a zero mask for a process with threads in several processor groups.
    if (!::GetProcessAffinityMask(::GetCurrentProcess(), &process, &system) || process == 0)
        return std::max(1u, std::thread::hardware_concurrency());
    return static_cast<unsigned>(std::popcount(static_cast<std::uint64_t>(process)));
}

}  // namespace varnok
