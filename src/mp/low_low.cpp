// SPDX-License-Identifier: MIT
// The leading coefficients of the low-times-low term of a full product.
#include "mp/mul_internal.h"
#include "mp/prod.h"

namespace pi_agm::mp {

namespace {
// Coefficients of Xl Yl that can still move the last digit of the product. Xl Yl starts at
// digit 2i >= n of the product, where i is the split index: its first coefficient, up to radix^2,
// carries up to radix units into the last digit, the second up to two units, the third less than
// one; the rest stays below the rounding of the last digit.
constexpr int32_t kLowLowTerms = 3;
} // namespace

prod_additions mp_mul_low_low(int32_t n, int32_t nfft, int32_t i, const mp_number* x,
                              const mp_number* y, bool halve, int32_t radix) {
    prod_additions a{i, 0, {}};
    if (i >= n) return a;
    const int16_t* xd = mp_digits(x);
    const int16_t* yd = mp_digits(y);
    int64_t carry_half = 0; // radix/2 for an odd coefficient halved one place above
    for (int32_t m = 0; m <= kLowLowTerms; ++m) {
        int64_t c = 0;
        if (m < kLowLowTerms) {
            for (int32_t k = 0; k <= m; ++k) {
                if (i + k < n && i + m - k < n) c += int64_t{xd[i + k]} * yd[i + m - k];
            }
        }
        if (halve) {
            const int64_t half = c / 2 + carry_half;
            carry_half = (c & 1) ? radix / 2 : 0;
            c = half;
        }
        if (i + m > nfft) break;
        a.values[a.count++] = c;
    }
    return a;
}

} // namespace pi_agm::mp
