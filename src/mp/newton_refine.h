// SPDX-License-Identifier: MIT
// The second-order terms of a Newton step, which mp_sqrt_full adds in its full-length steps. A
// step that starts from an approximation of h digits and corrects it to n = 2h digits leaves an
// error of the order of the square of its correction, which reaches the last digits of the
// record; those terms are small enough that their leading digits in double precision give them
// to within a unit of the last digit.
#ifndef PI_AGM_MP_NEWTON_REFINE_H
#define PI_AGM_MP_NEWTON_REFINE_H

#include <cstdint>

#include "mp/mp.h"

namespace pi_agm::mp {

// How many leading digits fill a double: radix^(k-1) reaches 2^53.
constexpr int32_t mp_lead_digits(int32_t radix) {
    int32_t k = 1;
    for (double p = 1; p < 0x1p53; p *= radix) ++k;
    return k;
}

// v * radix^k for a small k.
inline double mp_times_power(double v, int32_t radix, int64_t k) {
    for (; k > 0; --k) v *= radix;
    for (; k < 0; ++k) v /= radix;
    return v;
}

// m * radix^e, with m carrying the leading digits of a number (zero for zero).
struct mp_scaled {
    double m;
    int64_t e;
};

// The leading digits of a record and its exponent.
mp_scaled mp_scaled_of(int32_t count, int32_t radix, const mp_number* a);

// The same value with |m| in [1, radix), or zero.
mp_scaled mp_scaled_normal(int32_t radix, mp_scaled v);

inline mp_scaled mp_scaled_mul(int32_t radix, mp_scaled a, mp_scaled b) {
    return mp_scaled_normal(radix, {a.m * b.m, a.e + b.e});
}

inline mp_scaled mp_scaled_div(int32_t radix, mp_scaled a, mp_scaled b) {
    return mp_scaled_normal(radix, {a.m / b.m, a.e - b.e});
}

// The value of a's digits from index `from` to count - 1, from their leading digits.
mp_scaled mp_scaled_tail(int32_t count, int32_t radix, int32_t from, const mp_number* a);

// a + b, at the exponent of the larger one.
mp_scaled mp_scaled_add(int32_t radix, mp_scaled a, mp_scaled b);

} // namespace pi_agm::mp

#endif
