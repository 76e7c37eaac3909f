// SPDX-License-Identifier: MIT
// The checks at the public entries: the few integer comparisons by which an operation refuses
// sizes, bases and exponents that mp.h rules out (it then returns -1 and writes nothing).
#ifndef PI_AGM_MP_CHECKS_H
#define PI_AGM_MP_CHECKS_H

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "mp/mp.h"

namespace pi_agm::mp {

// One of the four bases 10, 100, 1000, 10000.
constexpr bool mp_radix_ok(int32_t radix) {
    return radix == 10 || radix == 100 || radix == 1000 || radix == 10000;
}

// The same for the base of the magnitude routines, given as a double (a NaN is refused too).
constexpr bool mp_radix_ok(double radix) {
    return radix == 10 || radix == 100 || radix == 1000 || radix == 10000;
}

// The largest machine factor or divisor of the magnitude routines (|INT32_MIN|): its products
// with digits and radix stay exact in a double.
constexpr double kMpFactorLimit = 0x1p31;

// The decimal digits of one base-radix digit: 1 to 4.
constexpr bool mp_log10_radix_ok(int32_t log10_radix) {
    return log10_radix >= 1 && log10_radix <= 4;
}

// The base whose digits carry log10_radix decimal digits (1 to 4).
constexpr int32_t mp_radix_of(int32_t log10_radix) {
    int32_t radix = 1;
    for (int32_t i = 0; i < log10_radix; ++i) radix *= 10;
    return radix;
}

// A transform length: a power of two of at least 2.
constexpr bool mp_nfft_ok(int32_t nfft) {
    return nfft >= 2 && (nfft & (nfft - 1)) == 0;
}

// The sizes of a product or a Newton iteration: a base, a transform length, and 1 to nfft + 2
// digits (what the transform arrays of length nfft hold).
constexpr bool mp_sizes_ok(int32_t n, int32_t radix, int32_t nfft) {
    return mp_radix_ok(radix) && mp_nfft_ok(nfft) && n >= 1 && n <= nfft + 2;
}

// A record's exponent within the range every operation accepts.
inline bool mp_exponent_ok(const mp_number* a) {
    return a->exponent >= -kMpExponentLimit && a->exponent <= kMpExponentLimit;
}

inline bool mp_exponents_ok(const mp_number* a, const mp_number* b) {
    return mp_exponent_ok(a) && mp_exponent_ok(b);
}

// Whether the records a (a_count digits) and b (b_count digits) share a byte.
inline bool mp_records_overlap(const mp_number* a, int32_t a_count, const mp_number* b,
                               int32_t b_count) {
    const auto a0 = reinterpret_cast<std::uintptr_t>(a);
    const auto b0 = reinterpret_cast<std::uintptr_t>(b);
    return a0 < b0 + mp_record_bytes(static_cast<std::size_t>(b_count)) &&
           b0 < a0 + mp_record_bytes(static_cast<std::size_t>(a_count));
}

// Whether every one of p[0 .. count) has a magnitude below bound (a NaN fails): one pass, two
// doubles per comparison and four in flight (a loop of scalar comparisons costs three times as
// long), no branch in the loop.
inline bool mp_coefficients_below(const double* p, int64_t count, double bound) {
    using pair = double __attribute__((vector_size(16)));
    using mask = int64_t __attribute__((vector_size(16)));
    const mask magnitude = mask{} + std::numeric_limits<int64_t>::max();
    const pair below = pair{} + bound;
    mask all_a = mask{} - 1;
    mask all_b = all_a;
    int64_t j = 0;
    for (; j + 4 <= count; j += 4) {
        pair a, b;
        std::memcpy(&a, p + j, sizeof a);
        std::memcpy(&b, p + j + 2, sizeof b);
        all_a &= reinterpret_cast<mask>(
            reinterpret_cast<pair>(reinterpret_cast<mask>(a) & magnitude) < below);
        all_b &= reinterpret_cast<mask>(
            reinterpret_cast<pair>(reinterpret_cast<mask>(b) & magnitude) < below);
    }
    const mask all = all_a & all_b;
    bool ok = all[0] != 0 && all[1] != 0;
    for (; j < count; ++j) ok &= std::fabs(p[j]) < bound;
    return ok;
}

// The bounds of mp_coefficients_ok: the exponent element's and a coefficient's at nfft.
constexpr double kMpExponentBound = 0x1p31 - 4;
inline double mp_coefficient_bound(int32_t nfft) {
    return 0x1p50 * nfft;
}

// Whether an inverse-transformed array (mp_array_doubles(nfft) doubles) is one the carry recovery
// can convert: every element finite, the exponent in element 0 within the 32-bit range once the
// carries add their places, and every coefficient, scaled by 2/nfft, below 2^51, where rounding
// to an integer is exact in every form. A NaN or an infinity (from a NaN or an infinity packed,
// or from a fault) fails, as every comparison with a NaN is false; a product of records never
// comes near the bounds.
inline bool mp_coefficients_ok(int32_t nfft, const double* in) {
    return std::fabs(in[0]) < kMpExponentBound &&
           mp_coefficients_below(in + 1, int64_t{nfft} + 1, mp_coefficient_bound(nfft));
}

// mp_coefficients_ok on up to `threads` threads from tuning::kThreadedCarryFrom (nfft), one
// contiguous part a thread: each part's answer is exact, so their conjunction is the one-thread
// answer for every split.
bool mp_coefficients_ok_threads(int32_t nfft, const double* in, int32_t threads);
// mp_coefficients_below in the same way, from the same cut-off (count).
bool mp_coefficients_below_threads(const double* p, int64_t count, double bound, int32_t threads);

} // namespace pi_agm::mp

#endif
