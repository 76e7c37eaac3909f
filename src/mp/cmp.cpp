// SPDX-License-Identifier: MIT
#include <algorithm>
#include <cstring>

#include "base/threads.h"
#include "mp/mp.h"
#include "mp/parallel_copy.h"
#include "mp/tuning.h"
#include "mp/unchecked.h"

namespace {
constexpr int32_t kMaxCompareParts = 256;
} // namespace

int32_t mp_cmp_threads(int32_t count, int32_t /*radix*/, const mp_number* a, const mp_number* b,
                       int32_t threads) {
    if (a->sign > b->sign) return 1;
    if (a->sign < b->sign) return -1;
    return mp_unsgn_cmp_threads(count, a, b, threads) * a->sign;
}

int32_t mp_cmp(int32_t count, int32_t radix, const mp_number* a, const mp_number* b) {
    return mp_cmp_threads(count, radix, a, b, 1);
}

namespace {

// The first index in [lo, hi) at which ad and bd differ, hi when none does; equal digits four at
// a time (operands that nearly cancel share long prefixes).
int32_t first_difference(const int16_t* ad, const int16_t* bd, int32_t lo, int32_t hi) {
    int32_t i = lo;
    while (i + 4 <= hi && std::memcmp(ad + i, bd + i, 4 * sizeof(int16_t)) == 0) i += 4;
    while (i < hi && ad[i] == bd[i]) ++i;
    return i;
}

} // namespace

// Exponent first, then digit by digit: right only for normalised non-zero magnitudes, which is
// why mp_cmp decides on the signs before it gets here.
int32_t mp_unsgn_cmp(int32_t count, const mp_number* a, const mp_number* b) {
    return mp_unsgn_cmp_threads(count, a, b, 1);
}

// Beyond the first kSerialPrefix digits (where nearly every comparison ends) the search for the
// first difference runs over windows eight times longer each, each window in one part a thread:
// the lowest part with a difference in the first window that has one decides, which is the index
// of the serial search. The windows keep the work within a few times the serial search's.
int32_t mp_unsgn_cmp_threads(int32_t count, const mp_number* a, const mp_number* b,
                             int32_t threads) {
    constexpr int32_t kSerialPrefix = pi_agm::tuning::kThreadedDigitCarryFrom;
    constexpr int64_t kWindowGrowth = 8;
    const int64_t diff = int64_t{a->exponent} - b->exponent;
    if (diff != 0 || count <= 0) return diff > 0 ? 1 : (diff < 0 ? -1 : 0);
    const int16_t* ad = mp_digits(a);
    const int16_t* bd = mp_digits(b);
    const int32_t prefix = std::min(count, kSerialPrefix);
    int32_t i = first_difference(ad, bd, 0, prefix);
    int64_t window = kWindowGrowth * kSerialPrefix;
    for (int32_t lo = prefix; i == lo && lo < count; window *= kWindowGrowth) {
        const auto hi = static_cast<int32_t>(std::min<int64_t>(count, lo + window));
        const int32_t t = std::min(
            pi_agm::base::use_threads(threads, hi - lo, pi_agm::tuning::kThreadedDigitCarryFrom),
            kMaxCompareParts);
        if (t <= 1) {
            i = first_difference(ad, bd, lo, hi);
        } else {
            int32_t found[kMaxCompareParts];
            const auto start = [&](int32_t k) {
                return lo + static_cast<int32_t>(pi_agm::mp::mp_part_start(hi - lo, t, k));
            };
#pragma omp parallel for num_threads(t) schedule(static, 1)
            for (int32_t k = 0; k < t; ++k) {
                found[k] = first_difference(ad, bd, start(k), start(k + 1));
            }
            int32_t k = 0;
            while (k + 1 < t && found[k] == start(k + 1)) ++k;
            i = found[k];
        }
        lo = hi;
    }
    if (i == count) return 0;
    return ad[i] > bd[i] ? 1 : -1;
}
