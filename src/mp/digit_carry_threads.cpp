// SPDX-License-Identifier: MIT
// Carry propagation on several threads. The digits are split into one part a thread, every part
// but the least significant one carried from zero side by side; then, from the least significant
// part on, the carry out of each is added into the next more significant one, where it stops at
// the first digit that does not sit at the edge (radix - 1 for a sum, 0 for a difference), in
// practice within a digit or two. The base-radix digits of a sum or difference are unique, so
// every split gives the digits of one pass.
#include <algorithm>

#include "base/threads.h"
#include "mp/digit_carry.h"
#include "mp/parallel_copy.h"
#include "mp/tuning.h"

namespace pi_agm::mp {

namespace {

constexpr int32_t kMaxCarryParts = 256;

// Adds (or, subtracting, takes) the carry c into digits hi down to lo of z; returns the carry
// that passes digit lo.
template <bool subtract>
int32_t absorb_edge_carry(int32_t radix, int16_t* z, int32_t hi, int32_t lo, int32_t c) {
    const int16_t edge = static_cast<int16_t>(subtract ? 0 : radix - 1);
    for (int32_t j = hi; c != 0 && j >= lo; --j) {
        if (z[j] == edge) {
            z[j] = static_cast<int16_t>(subtract ? radix - 1 : 0);
        } else {
            z[j] = static_cast<int16_t>(subtract ? z[j] - 1 : z[j] + 1);
            c = 0;
        }
    }
    return c;
}

template <bool subtract>
int32_t carry_threads(int32_t radix, int32_t len, const int16_t* a, const int16_t* b, int16_t* z,
                      int32_t carry, int32_t threads) {
    const auto one = [&](int32_t lo, int32_t hi, int32_t c) {
        return subtract ? mp_carry_sub(radix, hi - lo, a + lo, b + lo, z + lo, c)
                        : mp_carry_add(radix, hi - lo, a + lo, b + lo, z + lo, c);
    };
    const int32_t t =
        std::min(pi_agm::base::use_threads(threads, len, pi_agm::tuning::kThreadedDigitCarryFrom),
                 kMaxCarryParts);
    if (t <= 1) return one(0, len, carry);
    const auto start = [&](int32_t k) { return static_cast<int32_t>(mp_part_start(len, t, k)); };
    int32_t out[kMaxCarryParts];
#pragma omp parallel for num_threads(t) schedule(static, 1)
    for (int32_t k = 0; k < t; ++k) out[k] = one(start(k), start(k + 1), k + 1 == t ? carry : 0);
    // A carry that passes a whole part finds every digit at the edge, so that part sent none of
    // its own: the sum of the two is still 0 or 1.
    int32_t c = out[t - 1];
    for (int32_t k = t - 2; k >= 0; --k) {
        c = absorb_edge_carry<subtract>(radix, z, start(k + 1) - 1, start(k), c) + out[k];
    }
    return c;
}

} // namespace

int32_t mp_carry_add_threads(int32_t radix, int32_t len, const int16_t* a, const int16_t* b,
                             int16_t* z, int32_t carry, int32_t threads) {
    return carry_threads<false>(radix, len, a, b, z, carry, threads);
}

int32_t mp_carry_sub_threads(int32_t radix, int32_t len, const int16_t* a, const int16_t* b,
                             int16_t* z, int32_t borrow, int32_t threads) {
    return carry_threads<true>(radix, len, a, b, z, borrow, threads);
}

} // namespace pi_agm::mp
