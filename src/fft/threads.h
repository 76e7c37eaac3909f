// The thread count a parallel step runs on, shared by both libraries. Every threaded routine
// takes the count from its caller as a plain argument; a count of 1 (or a build without OpenMP)
// runs the one-thread code and enters no parallel region.
#ifndef PI_AGM_FFT_THREADS_H
#define PI_AGM_FFT_THREADS_H

#include <cstdint>

namespace pi_agm::fft {

// 1 when the caller asks for one thread or fewer, or the step's `work` is below its cut-off
// `from`; else `threads`, capped at the processors this process may run on, so that a large
// request never puts more threads than cores on the work.
int use_threads(int threads, int64_t work, int64_t from);

// Calls part(first, last) for consecutive ranges that cover 0 .. count - 1, each range a whole
// number of `grain` elements but the last, on `threads` threads (one range each). With one
// thread, part(0, count) on the calling thread.
template <typename Part>
inline void for_ranges(int threads, int64_t count, int64_t grain, const Part& part) {
    const int64_t units = (count + grain - 1) / grain;
    if (threads <= 1 || units <= 1) {
        part(int64_t{0}, count);
        return;
    }
    const int64_t parts = units < threads ? units : threads;
#pragma omp parallel for num_threads(static_cast <int>(parts)) schedule(static, 1)
    for (int64_t p = 0; p < parts; ++p) {
        const int64_t first = units * p / parts * grain;
        const int64_t last = units * (p + 1) / parts * grain;
        part(first, last < count ? last : count);
    }
}

} // namespace pi_agm::fft

#endif
