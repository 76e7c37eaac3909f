// SPDX-License-Identifier: MIT
#include "mp/checks.h"
#include "mp/mp.h"
#include "mp/parallel_copy.h"
#include "mp/unchecked.h"

using namespace pi_agm::mp;

// Rounds the magnitude of a to its first m digits, half up (half away from zero, as the sign is
// left alone). With m >= count nothing changes.
int32_t mp_round_threads(int32_t count, int32_t radix, int32_t m, mp_number* a, int32_t threads) {
    if (!mp_radix_ok(radix) || !mp_exponent_ok(a)) return -1;
    mp_round_unchecked(count, radix, m, a, threads);
    return 0;
}

int32_t mp_round(int32_t count, int32_t radix, int32_t m, mp_number* a) {
    return mp_round_threads(count, radix, m, a, 1);
}

void pi_agm::mp::mp_round_unchecked(int32_t count, int32_t radix, int32_t m, mp_number* a,
                                    int32_t threads) {
    if (m >= count) return;
    int16_t* d = mp_digits(a);
    if (m < 0) {
        // Rounding to a place above the first digit: the half unit exceeds the whole magnitude.
        mp_load_0_unchecked(count, a);
        return;
    }
    if (m + 1 < count) mp_fill_threads(d + m + 1, count - m - 1, int16_t{0}, threads);
    const int32_t dropped = d[m];
    d[m] = 0;
    if (2 * dropped < radix) {
        // With m = 0 every digit is gone: the result is the exact zero, not a record with a sign
        // and no digits.
        if (m == 0) mp_load_0_unchecked(count, a);
        return;
    }
    for (int32_t i = m - 1; i >= 0; --i) {
        if (d[i] + 1 < radix) {
            d[i] = static_cast<int16_t>(d[i] + 1);
            return;
        }
        d[i] = 0;
    }
    // The carry passed the first digit: the magnitude is now one unit of the next place up.
    d[0] = 1;
    ++a->exponent;
}
