// SPDX-License-Identifier: MIT
// The thread count of a run: 0 takes every processor of the affinity mask, a larger request is
// lowered to that number, and a smaller one stands. Checked under a mask narrowed to two
// processors (as taskset narrows it), then under the mask the test started with.
#include <gtest/gtest.h>
#include <sched.h>

#include "driver/driver.h"

namespace {

TEST(ThreadCount, FollowsTheAffinityMask) {
    cpu_set_t original;
    CPU_ZERO(&original);
    ASSERT_EQ(sched_getaffinity(0, sizeof original, &original), 0);
    const int32_t cores = CPU_COUNT(&original);
    EXPECT_EQ(driver_thread_count(0), cores);
    EXPECT_EQ(driver_thread_count(1), 1);
    EXPECT_EQ(driver_thread_count(kMaxThreads), cores);
    if (cores < 3) GTEST_SKIP() << "fewer than three processors to narrow the mask from";
    cpu_set_t two;
    CPU_ZERO(&two);
    for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < 2; ++cpu) {
        if (CPU_ISSET(cpu, &original)) {
            CPU_SET(cpu, &two);
            ++taken;
        }
    }
    ASSERT_EQ(sched_setaffinity(0, sizeof two, &two), 0);
    const int32_t every = driver_thread_count(0);
    const int32_t lowered = driver_thread_count(3);
    const int32_t one = driver_thread_count(1);
    ASSERT_EQ(sched_setaffinity(0, sizeof original, &original), 0);
    EXPECT_EQ(every, 2);
    EXPECT_EQ(lowered, 2);
    EXPECT_EQ(one, 1);
}

} // namespace
