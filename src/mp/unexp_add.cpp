// SPDX-License-Identifier: MIT
#include <cstring>

#include "mp/checks.h"
#include "mp/digit_carry.h"
#include "mp/mp.h"
#include "mp/parallel_copy.h"

using namespace pi_agm::mp;

// z = a + b * radix^(-shift) over count digits, truncated. Returns the carry out of the top
// digit; when it is 1 the sum is already shifted one place down with z[0] = 1. Every digit is
// read before the position that could alias it is written, so z may be a or b. A negative
// shift or a base outside the four is refused with -1.
int32_t mp_unexp_add_threads(int32_t count, int32_t radix, int32_t shift, const int16_t* a,
                             const int16_t* b, int16_t* z, int32_t threads) {
    if (shift < 0 || !mp_radix_ok(radix)) return -1;
    if (count <= 0) return 0;
    if (shift == 0 && a[0] + b[0] >= radix) {
        // The sum certainly grows by one digit: produce it shifted down in one pass. The digit
        // sum of the last position falls off the end and contributes only its carry.
        const int32_t carry = a[count - 1] + b[count - 1] >= radix ? 1 : 0;
        mp_carry_add(radix, count - 1, a, b, z + 1, carry);
        z[0] = 1;
        return 1;
    }
    if (shift > count) shift = count;
    int32_t carry = mp_carry_shifted_threads<false>(radix, count, shift, a, b, z, threads);
    // Above the shifted b only the carry moves, and once it is absorbed the rest of a stands as
    // it is: copied, or left alone when the sum is made in place.
    int32_t i = shift - 1;
    for (; i >= 0 && carry != 0; --i) {
        int32_t x = a[i] + carry;
        carry = x >= radix ? 1 : 0;
        z[i] = static_cast<int16_t>(x - carry * radix);
    }
    if (i >= 0 && z != a) mp_copy_threads(z, a, i + 1, threads);
    if (carry == 0) return 0;
    // A carry out of the top digit: one place down, dropping the last digit.
    mp_move_up_threads(z, 1, count - 1, threads);
    z[0] = 1;
    return 1;
}

int32_t mp_unexp_add(int32_t count, int32_t radix, int32_t shift, const int16_t* a,
                     const int16_t* b, int16_t* z) {
    return mp_unexp_add_threads(count, radix, shift, a, b, z, 1);
}
