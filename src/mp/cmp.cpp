// SPDX-License-Identifier: MIT
#include <cstring>

#include "mp/mp.h"

int32_t mp_cmp(int32_t count, int32_t /*radix*/, const mp_number* a, const mp_number* b) {
    if (a->sign > b->sign) return 1;
    if (a->sign < b->sign) return -1;
    return mp_unsgn_cmp(count, a, b) * a->sign;
}

// Exponent first, then digit by digit: right only for normalised non-zero magnitudes, which is
// why mp_cmp decides on the signs before it gets here.
int32_t mp_unsgn_cmp(int32_t count, const mp_number* a, const mp_number* b) {
    int64_t diff = int64_t{a->exponent} - b->exponent;
    const int16_t* ad = mp_digits(a);
    const int16_t* bd = mp_digits(b);
    int32_t i = 0;
    // Equal leading digits four at a time (operands that nearly cancel share long prefixes).
    if (diff == 0) {
        while (i + 4 <= count && std::memcmp(ad + i, bd + i, 4 * sizeof(int16_t)) == 0) i += 4;
    }
    for (; diff == 0 && i < count; ++i) diff = ad[i] - bd[i];
    return diff > 0 ? 1 : (diff < 0 ? -1 : 0);
}
