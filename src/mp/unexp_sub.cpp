// SPDX-License-Identifier: MIT
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "base/threads.h"
#include "mp/checks.h"
#include "mp/digit_carry.h"
#include "mp/mp.h"
#include "mp/parallel_copy.h"
#include "mp/tuning.h"

using namespace pi_agm::mp;

namespace {

// The first non-zero digit of z[lo .. hi), or hi: 32 digits (one cache line's worth) at a time,
// then four, then one.
int32_t first_non_zero(const int16_t* z, int32_t lo, int32_t hi) {
    const auto zero_digits = [&](int32_t k, int32_t digits) {
        uint64_t any = 0;
        for (int32_t j = 0; j < digits; j += 4) {
            uint64_t w;
            std::memcpy(&w, z + k + j, sizeof w);
            any |= w;
        }
        return any == 0;
    };
    int32_t k = lo;
    while (k + 32 <= hi && zero_digits(k, 32)) k += 32;
    while (k + 4 <= hi && zero_digits(k, 4)) k += 4;
    while (k < hi && z[k] == 0) ++k;
    return k;
}

constexpr int32_t kMaxScanParts = 256;

// The first non-zero digit of z[0 .. count), or count, on up to `threads` threads: a difference of
// nearly equal numbers, a Newton correction, has half its digits zero or more. Each part stops at
// its own first non-zero digit; the first part that has one gives it.
int32_t first_non_zero_threads(const int16_t* z, int32_t count, int32_t threads) {
    const int32_t t = std::min(
        pi_agm::base::use_threads(threads, int64_t{count} * static_cast<int64_t>(sizeof(int16_t)),
                                  pi_agm::tuning::kThreadedCopyFromBytes),
        kMaxScanParts);
    if (t <= 1) return first_non_zero(z, 0, count);
    const auto start = [&](int32_t p) { return static_cast<int32_t>(mp_part_start(count, t, p)); };
    int32_t found[kMaxScanParts];
#pragma omp parallel for num_threads(t) schedule(static, 1)
    for (int32_t p = 0; p < t; ++p) found[p] = first_non_zero(z, start(p), start(p + 1));
    for (int32_t p = 0; p < t; ++p) {
        if (found[p] < start(p + 1)) return found[p];
    }
    return count;
}

} // namespace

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
    const int32_t k = first_non_zero_threads(z, count, threads);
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
