// SPDX-License-Identifier: MIT
#include <algorithm>

#include "base/threads.h"
#include "mp/checks.h"
#include "mp/mp.h"
#include "mp/parallel_copy.h"
#include "mp/tuning.h"
#include "mp/unchecked.h"

using namespace pi_agm::mp;

namespace {

// Quotient digits lo .. hi - 1 of the long division whose digit j brings down digit i + j of the
// dividend (zeros beyond its count digits), from the remainder rem left by digit lo - 1; returns
// the remainder after digit hi - 1. With write false only the remainder is worked out. The digits
// of the dividend from `edge` on are taken from `saved` (another part may have overwritten them
// with its quotient digits when z is a).
template <bool write>
double idiv_digits(int32_t lo, int32_t hi, double radix, const int16_t* ad, int32_t count,
                   int32_t i, double k, double rem, int16_t* zd, int64_t edge,
                   const int16_t* saved) {
    const double r = 1 / k;
    for (int32_t j = lo; j < hi; ++j) {
        // i + j is compared in 64 bits: i can exceed count by a few places for a large k.
        const int64_t at = int64_t{i} + j;
        const int32_t digit = at >= count ? 0 : at >= edge ? saved[at - edge] : ad[at];
        const double v = digit + radix * rem + 0.5;
        const double q = static_cast<double>(static_cast<int64_t>(r * v));
        if constexpr (write) zd[j] = static_cast<int16_t>(q);
        rem = static_cast<double>(static_cast<int64_t>(v - k * q));
    }
    return rem;
}

constexpr int32_t kMaxQuotientParts = 256;
// The dividend digits a part reads beyond its own places: i, at most ten for k < 2^31.
constexpr int32_t kMaxLead = 16;
// Parts a thread divides side by side: one part's chain of dependent steps leaves the processor
// idle most of each digit's time. From kSideBySideFrom digits; below, one chain is as fast.
constexpr int32_t kSideBySide = pi_agm::tuning::kSmallIntSideBySide;
constexpr int32_t kSideBySideFrom = pi_agm::tuning::kSmallIntSideBySideFrom;

// radix^m mod k, exactly in 64 bits (k <= 2^31).
int64_t power_mod(int64_t radix, int64_t m, int64_t k) {
    int64_t result = 1 % k;
    int64_t base = radix % k;
    for (; m > 0; m >>= 1) {
        if (m & 1) result = result * base % k;
        base = base * base % k;
    }
    return result;
}

// idiv_digits on parts q .. q + kSideBySide - 1 of the split `start`, side by side, each from
// the remainder rem[part] into it, leaving the remainder after it there. The same steps as
// idiv_digits on each part, so the same digits.
template <bool write, typename Start>
void idiv_side_by_side(const Start& start, int32_t q, double radix, const int16_t* ad,
                       int32_t count, int32_t i, double k, double* rem, int16_t* zd,
                       const int16_t (*saved)[kMaxLead]) {
    const double r = 1 / k;
    int32_t lo[kSideBySide], hi[kSideBySide];
    double part_rem[kSideBySide];
    int32_t common = INT32_MAX;
    for (int32_t c = 0; c < kSideBySide; ++c) {
        lo[c] = start(q + c);
        hi[c] = start(q + c + 1);
        part_rem[c] = rem[q + c];
        common = std::min(common, hi[c] - lo[c]);
    }
    for (int32_t s = 0; s < common; ++s) {
        for (int32_t c = 0; c < kSideBySide; ++c) {
            const int32_t j = lo[c] + s;
            const int64_t at = int64_t{i} + j;
            const int32_t digit = at >= count ? 0 : at >= hi[c] ? saved[q + c][at - hi[c]] : ad[at];
            const double v = digit + radix * part_rem[c] + 0.5;
            const double d = static_cast<double>(static_cast<int64_t>(r * v));
            if constexpr (write) zd[j] = static_cast<int16_t>(d);
            part_rem[c] = static_cast<double>(static_cast<int64_t>(v - k * d));
        }
    }
    for (int32_t c = 0; c < kSideBySide; ++c) {
        rem[q + c] = idiv_digits<write>(lo[c] + common, hi[c], radix, ad, count, i, k, part_rem[c],
                                        zd, hi[c], saved[q + c]);
    }
}

// Quotient digits 1 .. count - 1 from the remainder rem of digit 0, on up to `threads` threads:
// every part (kSideBySide a thread) works out the remainder its digits leave from a remainder of
// zero; the remainder into each part then follows from the one into the part before (r
// radix^length + its own, mod k), and every part divides its digits from the remainder into it.
// A remainder is a whole number below k, so every split gives the digits of one pass.
void idiv_parts(int32_t count, double radix, const int16_t* ad, int32_t i, double k, double rem,
                int16_t* zd, int32_t threads) {
    const int32_t t =
        std::min(pi_agm::base::use_threads(threads, count, pi_agm::tuning::kThreadedDigitCarryFrom),
                 kMaxQuotientParts / kSideBySide);
    // Each part is worked twice: below kSideBySideFrom digits that gains nothing.
    if (count < kSideBySideFrom || i > kMaxLead) {
        idiv_digits<true>(1, count, radix, ad, count, i, k, rem, zd, count, nullptr);
        return;
    }
    const int32_t parts = t * kSideBySide;
    const int32_t len = count - 1;
    const auto start = [&](int32_t p) {
        return 1 + static_cast<int32_t>(mp_part_start(len, parts, p));
    };
    // Part p reads dividend digits up to start(p + 1) - 1 + i; those from start(p + 1) on are
    // the next part's places, saved before any part writes.
    int16_t saved[kMaxQuotientParts][kMaxLead];
    for (int32_t p = 0; p < parts; ++p) {
        const int32_t edge = start(p + 1);
        for (int32_t d = 0; d < i; ++d) saved[p][d] = edge + d < count ? ad[edge + d] : 0;
    }
    double into[kMaxQuotientParts];
#pragma omp parallel num_threads(t) if (t > 1) default(none)                                       \
    shared(t, parts, start, radix, ad, count, i, k, rem, zd, saved, into)
    {
#pragma omp for schedule(static, 1)
        for (int32_t p = 0; p < t; ++p) {
            for (int32_t c = 0; c < kSideBySide; ++c) into[p * kSideBySide + c] = 0.0;
            idiv_side_by_side<false>(start, p * kSideBySide, radix, ad, count, i, k, into, zd,
                                     saved);
        }
#pragma omp single
        {
            const auto divisor = static_cast<int64_t>(k);
            auto r = static_cast<int64_t>(rem);
            for (int32_t p = 0; p < parts; ++p) {
                const int64_t own = static_cast<int64_t>(into[p]);
                into[p] = static_cast<double>(r);
                const int64_t shift =
                    power_mod(static_cast<int64_t>(radix), start(p + 1) - start(p), divisor);
                r = (r * shift + own) % divisor;
            }
        }
#pragma omp for schedule(static, 1)
        for (int32_t p = 0; p < t; ++p) {
            idiv_side_by_side<true>(start, p * kSideBySide, radix, ad, count, i, k, into, zd,
                                    saved);
        }
    }
}

// Long division of a non-zero magnitude by k > 0, in doubles: partial dividends and remainders
// stay below radix * k < 2^53, and dividing by multiplying with the reciprocal is exact thanks to
// the added half (see mp_unsgn_imul). The digits beyond the dividend's end come from zeros
// brought down; the last remainder is dropped.
int32_t unsgn_idiv(int32_t count, double radix, const mp_number* a, double k, mp_number* z,
                   int32_t threads) {
    const int16_t* ad = mp_digits(a);
    // A zero magnitude, no digits, or a divisor below 1 (NaN included) would keep the search for
    // the first partial dividend from ending.
    if (count < 1 || ad[0] == 0 || !(k >= 1 && k <= kMpFactorLimit) || !mp_radix_ok(radix) ||
        !mp_exponent_ok(a)) {
        return -1;
    }
    int16_t* zd = mp_digits(z);
    // The first partial dividend; i counts the leading quotient digits that would be zero.
    double s = 0;
    int32_t i = 0;
    for (;;) {
        s = radix * s + (i < count ? ad[i] : 0);
        if (s >= k - 0.5) break;
        ++i;
    }
    const double r = 1 / k;
    s += 0.5;
    double q = static_cast<double>(static_cast<int64_t>(r * s));
    zd[0] = static_cast<int16_t>(q);
    // i is at most ten places (k < 2^31): within the 32-bit range.
    z->exponent = a->exponent - i;
    const double rem = static_cast<double>(static_cast<int64_t>(s - k * q));
    idiv_parts(count, radix, ad, i, k, rem, zd, threads);
    return 0;
}

} // namespace

// z = a / k, truncated to count digits. Returns -1 and leaves z untouched when k is 0.
// k = INT32_MIN is negated in double, where it fits.
int32_t mp_idiv_threads(int32_t count, int32_t radix, const mp_number* a, int32_t k, mp_number* z,
                        int32_t threads) {
    if (k == 0 || !mp_radix_ok(radix) || !mp_exponent_ok(a)) return -1;
    double divisor = k;
    int32_t sign = a->sign;
    if (k < 0) {
        sign = -sign;
        divisor = -divisor;
    }
    if (sign != 0) {
        // A record with a sign and a zero first digit is no number: refused, z untouched.
        if (unsgn_idiv(count, radix, a, divisor, z, threads) != 0) return -1;
        z->sign = sign;
        return 0;
    }
    // The long division below would never find a partial dividend in a zero.
    mp_load_0_unchecked(count, z);
    return 0;
}

int32_t mp_unsgn_idiv_threads(int32_t count, double radix, const mp_number* a, double k,
                              mp_number* z, int32_t threads) {
    return unsgn_idiv(count, radix, a, k, z, threads);
}

int32_t mp_unsgn_idiv(int32_t count, double radix, const mp_number* a, double k, mp_number* z) {
    return unsgn_idiv(count, radix, a, k, z, 1);
}

int32_t mp_idiv(int32_t count, int32_t radix, const mp_number* a, int32_t k, mp_number* z) {
    return mp_idiv_threads(count, radix, a, k, z, 1);
}
