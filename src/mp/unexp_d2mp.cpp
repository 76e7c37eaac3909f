// SPDX-License-Identifier: MIT
#include <cmath>

#include "mp/mp.h"
#include "mp/newton.h"

namespace pi_agm::mp {

// Writes the digits of v, a value in [1, radix), most significant first. A value that reaches
// radix becomes all digits radix - 1. The comparisons are made on the double before converting,
// so a seed outside the range (infinite or NaN from a zero operand, or negative) still yields
// digits in [0, radix) instead of an out-of-range conversion.
void mp_unexp_d2mp(int32_t n, int32_t radix, double v, int16_t* digits) {
    for (int32_t i = 0; i < n; ++i) {
        double k = std::trunc(v);
        if (!(k < radix)) {
            k = radix - 1;
            v = radix;
        } else if (!(k >= 0)) {
            k = 0;
            v = 0;
        }
        digits[i] = static_cast<int16_t>(k);
        v = (v - k) * radix;
    }
}

} // namespace pi_agm::mp
