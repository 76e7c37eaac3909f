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

// The same on up to `threads` threads (fft/threads.h), from tuning::kThreadedDigitCarryFrom digits;
// every count gives the same digits and carry. z may be a or b, but not a shifted copy of either
// (the threads' parts would overwrite digits another part has still to read).
int32_t mp_carry_add_threads(int32_t radix, int32_t len, const int16_t* a, const int16_t* b,
                             int16_t* z, int32_t carry, int32_t threads);
int32_t mp_carry_sub_threads(int32_t radix, int32_t len, const int16_t* a, const int16_t* b,
                             int16_t* z, int32_t borrow, int32_t threads);

} // namespace pi_agm::mp

#endif
