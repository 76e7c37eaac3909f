// SPDX-License-Identifier: MIT
// The record operations without the checks at their public entries, for the library's own
// intermediate values: partial products, reciprocals and Newton corrections of operands within the
// exponent limit can pass it (by one place for a reciprocal, by the record's length for a
// correction), and the operations must not refuse them halfway through a call. The sizes and
// bases are those the calling entry has checked.
#ifndef PI_AGM_MP_UNCHECKED_H
#define PI_AGM_MP_UNCHECKED_H

#include <cstdint>

#include "mp/mp.h"

namespace pi_agm::mp {

// Zero and one on count digits (mp_load_0_threads and mp_load_1_threads in mp.h).
void mp_load_0_unchecked(int32_t count, mp_number* a, int32_t threads = 1);
void mp_load_1_unchecked(int32_t count, mp_number* a, int32_t threads = 1);
// The additions and subtractions on up to `threads` threads (mp_add_threads in mp.h).
void mp_add_unchecked(int32_t count, int32_t radix, const mp_number* a, const mp_number* b,
                      mp_number* z, int32_t threads = 1);
void mp_sub_unchecked(int32_t count, int32_t radix, const mp_number* a, const mp_number* b,
                      mp_number* z, int32_t threads = 1);
// The rounding clears the dropped digits on up to `threads` threads (mp/parallel_copy.h).
void mp_round_unchecked(int32_t count, int32_t radix, int32_t m, mp_number* a, int32_t threads = 1);
void mp_imul_unchecked(int32_t count, int32_t radix, const mp_number* a, int32_t k, mp_number* z,
                       int32_t threads = 1);
void mp_idiv_2_unchecked(int32_t count, int32_t radix, const mp_number* a, mp_number* z,
                         int32_t threads = 1);

} // namespace pi_agm::mp

#endif
