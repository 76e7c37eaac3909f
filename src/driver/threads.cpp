// SPDX-License-Identifier: MIT
// How many threads a run takes: the request, or every processor of the process's CPU affinity
// mask (which taskset, cgroups and container limits narrow), whichever is smaller.
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include "driver/driver.h"

int32_t driver_thread_count(int32_t requested) {
    cpu_set_t mask;
    CPU_ZERO(&mask);
    if (sched_getaffinity(0, sizeof mask, &mask) != 0) return 1;
    const int32_t cores = std::max(CPU_COUNT(&mask), 1);
    return requested == 0 ? cores : std::min(requested, cores);
}

// The OpenMP runtime (libgomp) reads its settings once, when the program is loaded: a thread that
// waits for work spins before it sleeps, 300,000 rounds by default, which on a machine whose other
// cores are busy takes the processors the working threads need (a run of 10^6 decimals on 15
// threads with three cores taken took 5 s instead of 0.25). So before a run on several threads
// the program starts itself again with a short spin (GOMP_SPINCOUNT, measured: 10,000 rounds kept
// the times of 4 and 8 threads and cost 15 threads least), unless the user has set the runtime's
// wait policy or spin count; the threads sleep as soon as a run's work ends. Returns only when the
// program goes on in this process.
void driver_settle_thread_runtime(int32_t threads, char** argv) {
#if defined(_OPENMP)
    constexpr const char* kSpinCount = "10000";
    if (threads <= 1 || std::getenv("OMP_WAIT_POLICY") != nullptr ||
        std::getenv("GOMP_SPINCOUNT") != nullptr) {
        return;
    }
    if (setenv("GOMP_SPINCOUNT", kSpinCount, 1) != 0) return;
    execv("/proc/self/exe", argv);
    // Where the program cannot be started again it runs with the runtime's default spin.
#else
    (void)threads;
    (void)argv;
#endif
}
