// How many processors the program may run on, as taskset limits them: the affinity is set here
// with sched_setaffinity, on the test's thread, which is the one UsableProcessors asks about.

#include "platform/processors.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <algorithm>
#include <cstddef>
#include <vector>

namespace varnok {
namespace {

TEST(UsableProcessors, FollowsTheAffinityRatherThanTheMachine) {
    cpu_set_t allowed;
    ASSERT_EQ(::sched_getaffinity(0, sizeof allowed, &allowed), 0);
    std::vector<int> processors;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (CPU_ISSET(cpu, &allowed))
            processors.push_back(cpu);
    }
    ASSERT_FALSE(processors.empty());
    EXPECT_EQ(UsableProcessors(), processors.size());

    // As `taskset -c 0`, `taskset -c 0,1` and the last two of them would set it.
    const std::vector<std::vector<int>> subsets = {
        {processors.front()},
        {processors.begin(), processors.begin() + std::min<std::size_t>(2, processors.size())},
        {processors.end() - std::min<std::size_t>(2, processors.size()), processors.end()},
    };
    for (const std::vector<int>& subset : subsets) {
        SCOPED_TRACE(::testing::PrintToString(subset));
        cpu_set_t limited;
        CPU_ZERO(&limited);
        for (const int cpu : subset)
            CPU_SET(cpu, &limited);
        ASSERT_EQ(::sched_setaffinity(0, sizeof limited, &limited), 0);
        EXPECT_EQ(UsableProcessors(), subset.size());
    }
    ASSERT_EQ(::sched_setaffinity(0, sizeof allowed, &allowed), 0);
    EXPECT_EQ(UsableProcessors(), processors.size());
}

TEST(FileThreads, OneAProcessorUpToTheMostThatHelp) {
    const struct {
        unsigned usable;
        unsigned threads;
    } cases[] = {{0, 1}, {1, 1}, {2, 2}, {8, 8}, {15, 8}, {64, 8}};
    for (const auto& c : cases)
        EXPECT_EQ(FileThreads(c.usable), c.threads) << c.usable << " processors";

    // As `taskset -c 0,1` would set it.
    cpu_set_t allowed;
    ASSERT_EQ(::sched_getaffinity(0, sizeof allowed, &allowed), 0);
    if (CPU_COUNT(&allowed) >= 2) {
        cpu_set_t two;
        CPU_ZERO(&two);
        for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < 2; ++cpu) {
            if (CPU_ISSET(cpu, &allowed)) {
                CPU_SET(cpu, &two);
                ++taken;
            }
        }
        ASSERT_EQ(::sched_setaffinity(0, sizeof two, &two), 0);
        EXPECT_EQ(FileThreads(), 2u);
        ASSERT_EQ(::sched_setaffinity(0, sizeof allowed, &allowed), 0);
    }
    EXPECT_EQ(FileThreads(), FileThreads(UsableProcessors()));
}

}  // namespace
}  // namespace varnok
