// SPDX-License-Identifier: MIT
// The thread count of a parallel step.
#include "base/threads.h"

#include <algorithm>
#if defined(_OPENMP)
#include <omp.h>
#endif

namespace pi_agm::base {

int use_threads(int threads, int64_t work, int64_t from) {
    if (threads <= 1 || work < from) return 1;
#if defined(_OPENMP)
    // The processors of the process's affinity mask when the runtime started.
    return std::min(threads, omp_get_num_procs());
#else
    return 1;
#endif
}

} // namespace pi_agm::base
