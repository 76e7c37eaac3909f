// SPDX-License-Identifier: MIT
// The thread count a parallel step runs on, shared by both libraries. Every threaded routine
// takes the count from its caller as a plain argument; a count of 1 (or a build without OpenMP)
// runs the one-thread code and enters no parallel region.
#ifndef PI_AGM_BASE_THREADS_H
#define PI_AGM_BASE_THREADS_H

#include <cstdint>

namespace pi_agm::base {

// 1 when the caller asks for one thread or fewer, or the step's `work` is below its cut-off
// `from`; else `threads`, capped at the processors this process may run on, so that a large
// request never puts more threads than cores on the work.
int use_threads(int threads, int64_t work, int64_t from);

} // namespace pi_agm::base

#endif
