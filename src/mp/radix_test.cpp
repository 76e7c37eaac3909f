// SPDX-License-Identifier: MIT
// The error test: squares the operand with the largest packed digits that a product at this
// transform length can have and measures how far the coefficients land from integers.
#include <algorithm>
#include <cmath>

#include "mp/checks.h"
#include "mp/mp.h"
#include "mp/mul_internal.h"
#include "mp/parallel_copy.h"

using namespace pi_agm::mp;

double mp_mul_radix_test_threads(int32_t n, int32_t radix, int32_t nfft, double* d,
                                 int32_t threads) {
    // n counts digits but reads none: every n >= 1 is valid (only the first nfft/2 + 1 matter).
    if (!mp_radix_ok(radix) || !mp_nfft_ok(nfft) || n < 1) return -1;
    const int32_t h = std::min(n, (nfft >> 1) + 1);
    d[nfft + 1] = radix - 1;
    if (h + 1 <= nfft) mp_fill_threads(d + h + 1, nfft - h, 0.0, threads);
    if (h >= 3) mp_fill_threads(d + 3, h - 2, static_cast<double>((radix + 1) / 2), threads);
    d[0] = 0.0;
    d[2] = radix;
    d[1] = radix - 1;
    mp_mul_csqu_threads(nfft, d, threads);
    // The measurement carries from the top coefficient down, one chain: it stays on this thread.
    return 2.0 * mp_mul_d2i_test(radix, nfft, d);
}

double mp_mul_radix_test(int32_t n, int32_t radix, int32_t nfft, double* d) {
    return mp_mul_radix_test_threads(n, radix, nfft, d, 1);
}

namespace pi_agm::mp {

// The carry recovery of mp_mul_d2i over coefficients nfft down to 1, recording each one's
// distance from the nearest integer instead of producing digits.
double mp_mul_d2i_test(int32_t radix, int32_t nfft, double* d) {
    const double r = radix;
    const double f = 2.0 / nfft;
    const double r2 = (1.0 / r) * (1.0 / r);
    const double lead = d[nfft + 1] * nfft * 0.5;
    d[nfft + 1] = d[1] - std::fabs(lead);
    int32_t u = 0;
    int32_t t = 0;
    double maxdev = 0.0;
    for (int32_t j = nfft + 1; j >= 2; --j) {
        const double y = (u + f * d[j] + 0.5) * r2;
        const int32_t t_next = static_cast<int32_t>(y) - 1;
        const double z = (y - t_next) * r;
        const int32_t k = static_cast<int32_t>(z);
        const double w = (z - k) * r;
        const double dev = (w - 0.5) - std::trunc(w);
        maxdev = std::max(maxdev, std::fabs(dev));
        u = k + t;
        t = t_next;
    }
    return maxdev;
}

} // namespace pi_agm::mp
