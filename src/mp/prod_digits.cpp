// SPDX-License-Identifier: MIT
// A product's digits from the array its row operation left: the backward transform rounds the
// coefficients, the watchdog and the exact check judge them, and the carries make the digits.
#include <cmath>
#include <limits>

#include "fft/conv.h"
#include "mp/prod.h"
#include "mp/rounding_watch.h"
#include "mp/unchecked.h"

namespace pi_agm::mp {

namespace {

// 1.5 * 2^52: adding it rounds to the nearest integer, exactly below 2^51 in magnitude.
constexpr double kRoundingShift = 6755399441055744.0;
constexpr double kRoundingBound = 0x1p51;

// The short lengths: cdft left the product scaled by nfft/2 in natural order; each coefficient
// rounded as the convolution transform's backward pass rounds.
pi_agm::conv::rounded round_classic(int32_t nfft, double* d) {
    const double scale = 2.0 / nfft;
    pi_agm::conv::rounded r{0.0, {0, 0}};
    for (int32_t j = 0; j < nfft; ++j) {
        const double c = d[1 + j] * scale;
        if (!(std::fabs(c) < kRoundingBound)) {
            r.distance = std::numeric_limits<double>::infinity();
            d[1 + j] = 0.0;
            continue;
        }
        const double h = c + 0.5;
        double down = (h + kRoundingShift) - kRoundingShift;
        if (down > h) down -= 1.0;
        const double distance = std::fabs(c - down);
        if (distance > r.distance) r.distance = distance;
        d[1 + j] = down;
        const auto k = static_cast<uint64_t>(static_cast<int64_t>(down));
        (j % 2 == 0 ? r.total.even : r.total.odd) += k;
    }
    return r;
}

} // namespace

// The products' test seam: no fault in the library; a test program defines its own to change a
// value of a chosen product, which the checks must then catch.
__attribute__((weak)) prod_fault prod_test_fault(prod_fault_stage, int64_t, int32_t) {
    return {-1, 0.0};
}

int32_t prod_digits(int32_t n, int32_t radix, int32_t nfft, double* d, mp_number* out,
                    prod_check expected, int32_t threads, const prod_additions* additions) {
    const int64_t ordinal = mp_rounding_read().products;
    const prod_fault early = prod_test_fault(prod_fault_stage::spectrum, ordinal, nfft);
    if (early.index >= 0 && early.index < nfft) d[1 + early.index] += early.delta;
    pi_agm::conv::rounded r =
        pi_agm::conv::plan_exists(nfft)
            ? pi_agm::conv::backward(pi_agm::conv::make_plan(nfft), d + 1, 2.0 / nfft, threads)
            : round_classic(nfft, d);
    // A rounded coefficient changed as a fault of the rounding would change it: its sums with it.
    const prod_fault late = prod_test_fault(prod_fault_stage::coefficients, ordinal, nfft);
    if (late.index >= 0 && late.index < nfft) {
        d[1 + late.index] += late.delta;
        const auto delta = static_cast<uint64_t>(static_cast<int64_t>(late.delta));
        (late.index % 2 == 0 ? r.total.even : r.total.odd) += delta;
    }
    rounding_note(r.distance, nfft, radix);
    const prod_check got{r.total.even + r.total.odd, r.total.even - r.total.odd};
#ifndef PI_AGM_BENCH_UNCHECKED
    const int32_t wrong = (got.at_one != expected.at_one ? 1 : 0) |
                          (got.at_minus_one != expected.at_minus_one ? 2 : 0);
#else
    (void)got;
    (void)expected;
    const int32_t wrong = 0;
#endif
    check_note(wrong, nfft, radix);
    if (!(r.distance <= rounding_bound()) || wrong != 0) {
        mp_load_0_unchecked(n, out);
        return -1;
    }
    if (additions != nullptr) {
        for (int32_t k = 0; k < additions->count; ++k) {
            const int32_t p = additions->first + k;
            if (p > nfft) break;
            // Coefficient nfft is folded onto coefficient 0.
            d[p == nfft ? 1 : p + 1] += static_cast<double>(additions->values[k]);
        }
    }
    prod_carry(n, radix, nfft, d, out, threads);
    return 0;
}

} // namespace pi_agm::mp
