// SPDX-License-Identifier: MIT
// How many threads a run takes: the request, or every processor of the process's CPU affinity
// mask (which taskset, cgroups and container limits narrow), whichever is smaller.
#include <sched.h>

#include <algorithm>

#include "driver/driver.h"

int32_t driver_thread_count(int32_t requested) {
    cpu_set_t mask;
    CPU_ZERO(&mask);
    if (sched_getaffinity(0, sizeof mask, &mask) != 0) return 1;
    const int32_t cores = std::max(CPU_COUNT(&mask), 1);
    return requested == 0 ? cores : std::min(requested, cores);
}
