// SPDX-License-Identifier: MIT
// The leading coefficients of the low-times-low term of a full product.
#include "mp/mul_internal.h"

namespace pi_agm::mp {

namespace {
// Coefficients of Xl Yl that can still move the last digit of the product. Xl Yl starts at
// digit 2i >= n of the product, where i is the split index: its first coefficient, up to radix^2,
// carries up to radix units into the last digit, the second up to two units, the third less than
// one; the rest stays below the rounding of the last digit.
constexpr int32_t kLowLowTerms = 3;
} // namespace

void mp_mul_add_low_low(int32_t n, int32_t radix, int32_t nfft, int32_t i, const mp_number* x,
                        const mp_number* y, bool halve, double* d) {
    if (i >= n) return;
    const int16_t* xd = mp_digits(x);
    const int16_t* yd = mp_digits(y);
    const double scale = 0.5 * nfft; // the inverse transform leaves nfft/2 times each coefficient
    int64_t carry_half = 0;          // radix/2 for an odd coefficient halved one place above
    for (int32_t m = 0; m <= kLowLowTerms; ++m) {
        int64_t c = 0;
        if (m < kLowLowTerms) {
            for (int32_t a = 0; a <= m; ++a) {
                if (i + a < n && i + m - a < n) c += int64_t{xd[i + a]} * yd[i + m - a];
            }
        }
        if (halve) {
            const int64_t half = c / 2 + carry_half;
            carry_half = (c & 1) ? radix / 2 : 0;
            c = half;
        }
        // The cross term's coefficient p sits at element p + 1; coefficient nfft is folded onto
        // element 1, where the carry recovery unfolds it again.
        const int32_t p = i + m;
        if (p > nfft) break;
        d[p == nfft ? 1 : p + 1] += scale * static_cast<double>(c);
    }
}

} // namespace pi_agm::mp
