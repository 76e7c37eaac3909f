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

// Quotient digits 1 .. count - 1 from the remainder rem of digit 0, on up to `threads` threads:
// one part a thread works out the remainder its digits leave from a remainder of zero; the
// remainder into each part then follows from the one into the part before (r radix^length + its
// own, mod k), and every part divides its digits from the remainder into it. A remainder is a
// whole number below k, so every split gives the digits of one pass.
void idiv_parts(int32_t count, double radix, const int16_t* ad, int32_t i, double k, double rem,
                int16_t* zd, int32_t threads) {
    const int32_t t =
        std::min(pi_agm::base::use_threads(threads, count, pi_agm::tuning::kThreadedDigitCarryFrom),
                 kMaxQuotientParts);
    // Each part is worked twice: on two threads that gains nothing.
    if (t <= 2 || i > kMaxLead) {
        idiv_digits<true>(1, count, radix, ad, count, i, k, rem, zd, count, nullptr);
        return;
    }
    const int32_t len = count - 1;
    const auto start = [&](int32_t p) {
        return 1 + static_cast<int32_t>(mp_part_start(len, t, p));
    };
    // Part p reads dividend digits up to start(p + 1) - 1 + i; those from start(p + 1) on are
    // the next part's places, saved before any part writes.
    int16_t saved[kMaxQuotientParts][kMaxLead];
    for (int32_t p = 0; p < t; ++p) {
        const int32_t edge = start(p + 1);
        for (int32_t d = 0; d < i; ++d) saved[p][d] = edge + d < count ? ad[edge + d] : 0;
    }
    double into[kMaxQuotientParts];
#pragma omp parallel num_threads(t) default(none)                                                  \
    shared(t, start, radix, ad, count, i, k, rem, zd, saved, into)
    {
#pragma omp for schedule(static, 1)
        for (int32_t p = 0; p < t; ++p) {
            into[p] = idiv_digits<false>(start(p), start(p + 1), radix, ad, count, i, k, 0.0, zd,
                                         start(p + 1), saved[p]);
        }
#pragma omp single
        {
            const auto divisor = static_cast<int64_t>(k);
            auto r = static_cast<int64_t>(rem);
            for (int32_t p = 0; p < t; ++p) {
                const int64_t own = static_cast<int64_t>(into[p]);
                into[p] = static_cast<double>(r);
                const int64_t shift =
                    power_mod(static_cast<int64_t>(radix), start(p + 1) - start(p), divisor);
                r = (r * shift + own) % divisor;
            }
        }
#pragma omp for schedule(static, 1)
        for (int32_t p = 0; p < t; ++p) {
            idiv_digits<true>(start(p), start(p + 1), radix, ad, count, i, k, into[p], zd,
                              start(p + 1), saved[p]);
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
