// SPDX-License-Identifier: MIT
// The run's worker threads, made before anything of the run is written: the OpenMP runtime ends
// the process with a message of its own when it cannot create a thread it needs, which would
// leave the temporary digit file behind; made first, after a test of how many can be had, they
// are there for the whole run.
#ifndef PI_AGM_DRIVER_THREAD_START_H
#define PI_AGM_DRIVER_THREAD_START_H

#include <cstdint>

// The bytes of a worker thread's stack: what OMP_STACKSIZE (or GOMP_STACKSIZE) names, read as
// the OpenMP runtime reads it (a number with an optional B, K, M or G, K when none), or else the
// size of a thread's stack by default (the stack limit's, or the C library's default).
uint64_t driver_thread_stack_bytes();

// Starts the workers of a run on `threads` threads (the calling thread is one of them): first
// tests that threads - 1 threads can be had at once, each with a worker's stack, then has the
// OpenMP runtime start its team, which stays for the run. Where fewer can be had (a limit on the
// processes of the user, or of a container), the run takes as many as could, and one line on
// standard error says so. Returns the run's thread count, at least 1.
int32_t driver_start_threads(int32_t threads);

#endif
