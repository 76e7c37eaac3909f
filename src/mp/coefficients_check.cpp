// SPDX-License-Identifier: MIT
// The carry recovery's check of an inverse-transformed array on several threads. On one thread
// it was a serial pass over the whole array before every threaded carry recovery: 9 % of the
// calling thread's time in a run of 1.6 * 10^7 decimals on 13 threads.
#include "base/threads.h"
#include "mp/checks.h"
#include "mp/parallel_copy.h"
#include "mp/tuning.h"

namespace pi_agm::mp {

bool mp_coefficients_below_threads(const double* p, int64_t count, double bound, int32_t threads) {
    const int32_t t = pi_agm::base::use_threads(threads, count, pi_agm::tuning::kThreadedCarryFrom);
    if (t <= 1) return mp_coefficients_below(p, count, bound);
    bool ok = true;
#pragma omp parallel for num_threads(t) schedule(static, 1) reduction(&& : ok)
    for (int32_t k = 0; k < t; ++k) {
        const int64_t lo = mp_part_start(count, t, k);
        ok = ok && mp_coefficients_below(p + lo, mp_part_start(count, t, k + 1) - lo, bound);
    }
    return ok;
}

bool mp_coefficients_ok_threads(int32_t nfft, const double* in, int32_t threads) {
    return std::fabs(in[0]) < kMpExponentBound &&
           mp_coefficients_below_threads(in + 1, int64_t{nfft} + 1, mp_coefficient_bound(nfft),
                                         threads);
}

} // namespace pi_agm::mp
