// SPDX-License-Identifier: MIT
#include "mp/checks.h"
#include "mp/mp.h"

using namespace pi_agm::mp;

// z = a / k, truncated to count digits. Returns -1 and leaves z untouched when k is 0.
// k = INT32_MIN is negated in double, where it fits.
int32_t mp_idiv(int32_t count, int32_t radix, const mp_number* a, int32_t k, mp_number* z) {
    if (k == 0 || !mp_radix_ok(radix) || !mp_exponent_ok(a)) return -1;
    double divisor = k;
    int32_t sign = a->sign;
    if (k < 0) {
        sign = -sign;
        divisor = -divisor;
    }
    if (sign != 0) {
        // A record with a sign and a zero first digit is no number: refused, z untouched.
        if (mp_unsgn_idiv(count, radix, a, divisor, z) != 0) return -1;
        z->sign = sign;
        return 0;
    }
    // The long division below would never find a partial dividend in a zero.
    mp_load_0(count, radix, z);
    return 0;
}

// Long division of a non-zero magnitude by k > 0, in doubles: partial dividends and remainders
// stay below radix * k < 2^53, and dividing by multiplying with the reciprocal is exact thanks to
// the added half (see mp_unsgn_imul). The digits beyond the dividend's end come from zeros
// brought down; the last remainder is dropped.
int32_t mp_unsgn_idiv(int32_t count, double radix, const mp_number* a, double k, mp_number* z) {
    const int16_t* ad = mp_digits(a);
    // A zero magnitude, no digits, or a divisor below 1 (NaN included) would keep the search for
    // the first partial dividend from ending.
    if (count < 1 || ad[0] == 0 || !(k >= 1 && k <= kMpFactorLimit) || !mp_radix_ok(radix) ||
        !mp_exponent_ok(a)) {
        return -1;
    }
    int16_t* zd = mp_digits(z);
    // The first partial dividend; i counts the leading quotient digits that would be zero.
    double s = 0;
    int32_t i = 0;
    for (;;) {
        s = radix * s + (i < count ? ad[i] : 0);
        if (s >= k - 0.5) break;
        ++i;
    }
    const double r = 1 / k;
    s += 0.5;
    double q = static_cast<double>(static_cast<int64_t>(r * s));
    zd[0] = static_cast<int16_t>(q);
    // i is at most ten places (k < 2^31): within the 32-bit range.
    z->exponent = a->exponent - i;
    double rem = static_cast<double>(static_cast<int64_t>(s - k * q));
    for (int32_t j = 1; j < count; ++j) {
        // i + j is compared in 64 bits: i can exceed count by a few places for a large k.
        const double v = (int64_t{i} + j < count ? ad[i + j] : 0) + radix * rem + 0.5;
        q = static_cast<double>(static_cast<int64_t>(r * v));
        zd[j] = static_cast<int16_t>(q);
        rem = static_cast<double>(static_cast<int64_t>(v - k * q));
    }
    return 0;
}
