// SPDX-License-Identifier: MIT
// Carry propagation through digit strings, in the form this process takes (digit_carry.cpp).
#ifndef PI_AGM_MP_DIGIT_CARRY_H
#define PI_AGM_MP_DIGIT_CARRY_H

#include <cstdint>

#include "mp/forms.h"

namespace pi_agm::mp {

// z[j] = a[j] + b[j] + carry in base radix, for j from len - 1 down to 0, the carry moving toward
// j = 0; returns the carry out of z[0]. z may be a or b, or a + 1 (the result written one place
// down).
inline int32_t mp_carry_add(int32_t radix, int32_t len, const int16_t* a, const int16_t* b,
                            int16_t* z, int32_t carry) {
    return mp_forms_chosen().carry_add(radix, len, a, b, z, carry);
}

// z[j] = a[j] - b[j] - borrow in the same way; returns the borrow out of z[0].
inline int32_t mp_carry_sub(int32_t radix, int32_t len, const int16_t* a, const int16_t* b,
                            int16_t* z, int32_t borrow) {
    return mp_forms_chosen().carry_sub(radix, len, a, b, z, borrow);
}

// The same on up to `threads` threads (base/threads.h), from tuning::kThreadedDigitCarryFrom
// digits; every count gives the same digits and carry. z may be a or b, but not a shifted copy of
// either (the threads' parts would overwrite digits another part has still to read).
int32_t mp_carry_add_threads(int32_t radix, int32_t len, const int16_t* a, const int16_t* b,
                             int16_t* z, int32_t carry, int32_t threads);
int32_t mp_carry_sub_threads(int32_t radix, int32_t len, const int16_t* a, const int16_t* b,
                             int16_t* z, int32_t borrow, int32_t threads);

// z[shift ..] = a[shift ..] + b (or - b, Subtract) over count - shift digits on up to `threads`
// threads, returning the carry (borrow) out of digit shift; z may be a or b. A z that is b, shifted
// into digits still to be read, is carried in blocks of at most `shift` digits from the least
// significant one up: a block writes `shift` places below what it reads, so it never writes what
// it or a block after it reads, and each block runs on the threads. Shifts that would take more
// than kMaxShiftedBlocks blocks are carried on one thread in one pass.
constexpr int32_t kMaxShiftedBlocks = 8;
template <bool Subtract>
int32_t mp_carry_shifted_threads(int32_t radix, int32_t count, int32_t shift, const int16_t* a,
                                 const int16_t* b, int16_t* z, int32_t threads) {
    const auto carry = [&](int32_t lo, int32_t hi, int32_t c, int32_t t) {
        return Subtract ? mp_carry_sub_threads(radix, hi - lo, a + shift + lo, b + lo,
                                               z + shift + lo, c, t)
                        : mp_carry_add_threads(radix, hi - lo, a + shift + lo, b + lo,
                                               z + shift + lo, c, t);
    };
    const int32_t len = count - shift;
    if (z != b || shift == 0 || shift >= len) return carry(0, len, 0, threads);
    if ((len + shift - 1) / shift > kMaxShiftedBlocks) return carry(0, len, 0, 1);
    int32_t c = 0;
    for (int32_t hi = len; hi > 0;) {
        const int32_t lo = hi > shift ? hi - shift : 0;
        c = carry(lo, hi, c, threads);
        hi = lo;
    }
    return c;
}

} // namespace pi_agm::mp

#endif
