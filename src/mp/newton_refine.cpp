// SPDX-License-Identifier: MIT
#include "mp/newton_refine.h"

#include <algorithm>
#include <cmath>

namespace pi_agm::mp {

// Turns stretches of a record's digits into a double mantissa with its own exponent and adds such
// pairs, so that small correction terms need no full-length arithmetic; results pass through
// mp_scaled_normal where the mantissa may have left [1, radix).
mp_scaled mp_scaled_of(int32_t count, int32_t radix, const mp_number* a) {
    if (a->sign == 0) return {0.0, 0};
    const double m = mp_unexp_mp2d(std::min(count, mp_lead_digits(radix)), radix, mp_digits(a));
    return {a->sign * m, a->exponent};
}

mp_scaled mp_scaled_tail(int32_t count, int32_t radix, int32_t from, const mp_number* a) {
    if (from >= count || a->sign == 0) return {0.0, 0};
    const double m =
        mp_unexp_mp2d(std::min(count - from, mp_lead_digits(radix)), radix, mp_digits(a) + from);
    return mp_scaled_normal(radix, {a->sign * m, int64_t{a->exponent} - from});
}

mp_scaled mp_scaled_normal(int32_t radix, mp_scaled v) {
    // An infinity would never leave the first loop and a zero never the second, so both, like NaN,
    // become zero here.
    if (v.m == 0 || !std::isfinite(v.m)) return {0.0, 0};
    while (std::fabs(v.m) >= radix) {
        v.m /= radix;
        ++v.e;
    }
    while (std::fabs(v.m) < 1) {
        v.m *= radix;
        --v.e;
    }
    return v;
}

mp_scaled mp_scaled_add(int32_t radix, mp_scaled a, mp_scaled b) {
    if (b.m == 0) return a;
    if (a.m == 0) return b;
    if (a.e < b.e) std::swap(a, b);
    // A term more than a few digits below the other vanishes in double precision.
    if (a.e - b.e > 2 * mp_lead_digits(radix)) return a;
    // The sum can carry: at radix 10, 9.5 plus 7 at exponent -1 gives 10.2, normalised to 1.02 at
    // exponent 1.
    return mp_scaled_normal(radix, {a.m + mp_times_power(b.m, radix, b.e - a.e), a.e});
}

} // namespace pi_agm::mp
