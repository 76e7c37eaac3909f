// SPDX-License-Identifier: MIT
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "mp/checks.h"
#include "mp/digit_carry.h"
#include "mp/mp.h"
#include "mp/parallel_copy.h"

using namespace pi_agm::mp;

// z = a - b * radix^(-shift) over count digits, truncated, then normalised: leading zero digits
// are removed and zeros fill the vacated low places. Requires a >= b * radix^(-shift) over the
// kept digits (there is no final borrow) and shift >= 0 (a negative shift, or a base outside the
// four, is refused with -1). Returns the number of leading zeros removed, count when the difference
// is zero. z may be a or b.
int32_t mp_unexp_sub_threads(int32_t count, int32_t radix, int32_t shift, const int16_t* a,
                             const int16_t* b, int16_t* z, int32_t threads) {
    if (shift < 0 || !mp_radix_ok(radix)) return -1;
    if (count <= 0) return 0;
    if (shift > count) shift = count;
    int32_t borrow = mp_carry_shifted_threads<true>(radix, count, shift, a, b, z, threads);
    // Above the shifted b only the borrow moves, and once it is absorbed the rest of a stands as
    // it is: copied, or left alone when the difference is made in place.
    int32_t i = shift - 1;
    for (; i >= 0 && borrow != 0; --i) {
        int32_t x = a[i] - borrow;
        borrow = x < 0 ? 1 : 0;
        z[i] = static_cast<int16_t>(x + borrow * radix);
    }
    if (i >= 0 && z != a) mp_copy_threads(z, a, i + 1, threads);
    // Leading zeros 32 digits (one cache line's worth) at a time, then four, then one: a
    // difference of nearly equal numbers, a Newton correction, has half its digits zero or more.
    const auto zero_digits = [&](int32_t k, int32_t digits) {
        uint64_t any = 0;
        for (int32_t j = 0; j < digits; j += 4) {
            uint64_t w;
            std::memcpy(&w, z + k + j, sizeof w);
            any |= w;
        }
        return any == 0;
    };
    int32_t k = 0;
    while (k + 32 <= count && zero_digits(k, 32)) k += 32;
    while (k + 4 <= count && zero_digits(k, 4)) k += 4;
    while (k < count && z[k] == 0) ++k;
    if (k > 0 && k < count) {
        mp_move_down_threads(z, k, count - k, threads);
        mp_fill_threads(z + count - k, k, int16_t{0}, threads);
    }
    return k;
}

int32_t mp_unexp_sub(int32_t count, int32_t radix, int32_t shift, const int16_t* a,
                     const int16_t* b, int16_t* z) {
    return mp_unexp_sub_threads(count, radix, shift, a, b, z, 1);
}
