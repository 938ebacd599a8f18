#include "platform/processors.h"

#include <sched.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <thread>

namespace varnok {

unsigned UsableProcessors() {
    // A set of any size, as a machine may have more processors than a cpu_set_t holds.
    const unsigned machine = std::max(1u, std::thread::hardware_concurrency());
    for (std::size_t size = std::max(machine, 1024u);; size *= 2) {
        cpu_set_t* const set = CPU_ALLOC(size);
        if (!set)
            return machine;
        const std::size_t bytes = CPU_ALLOC_SIZE(size);
        const bool known = ::sched_getaffinity(0, bytes, set) == 0;
        const int count = known ? CPU_COUNT_S(bytes, set) : 0;
        CPU_FREE(set);
        if (known)
            return static_cast<unsigned>(std::max(1, count));
        // EINVAL: the set is smaller than the system's; anything else, it cannot tell.
        if (errno != EINVAL || size >= (std::size_t{1} << 20))
            return machine;
    }
}

}  // namespace varnok
