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

// Before a step on `threads` threads where the steps before it took `team` (the thread count
// changes as the run goes, never beyond what driver_start_threads gave): the OpenMP runtime
// (libgomp) ends the threads of its team beyond a smaller team's count, and makes them anew for a
// larger one, ending the process when it cannot. So a larger team is made here, after the same
// test as at the start for the threads the process lacks; where fewer can be had, the step takes
// as many as there are, quietly. Returns the step's thread count, at most `threads`.
int32_t driver_grow_threads(int32_t team, int32_t threads);

#endif
