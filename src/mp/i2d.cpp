// SPDX-License-Identifier: MIT
// Packing digits of a number into a transform array.
#include <algorithm>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "base/threads.h"
#include "mp/checks.h"
#include "mp/forms.h"
#include "mp/mp.h"
#include "mp/parallel_copy.h"
#include "mp/transform_arrays.h"
#include "mp/tuning.h"

namespace pi_agm::mp {

namespace {
// Balances digits j = top down to last (digit j is d[j - 1]) one by one, from the carry into
// digit top; returns the carry out of digit last. Branch-free: whether a digit is balanced is as
// random as the digits are.
int32_t balance_digits(const int16_t* d, int32_t radix, int32_t top, int32_t last, double* out,
                       int32_t carry) {
    const int32_t half = radix / 2;
    for (int32_t j = top; j >= last; --j) {
        const int32_t v = d[j - 1] + carry;
        carry = v >= half ? 1 : 0;
        out[j] = v - carry * radix;
    }
    return carry;
}

// The forms of the block balancing: balance_blocks(d, radix, top, out, carry) balances digits
// from top down as far as the form goes, returning the next digit to balance with *carry the carry
// into it. The scalar form leaves every digit to balance_digits.
int32_t balance_none(const int16_t*, int32_t, int32_t top, double*, int32_t*) {
    return top;
}

#if defined(__x86_64__)
// The balancing of digits j = top down to 3 (digit j is d[j - 1]) eight at a time, from the
// least significant end: digit j is carried up when it is at least radix/2, or is radix/2 - 1
// and receives a carry itself. Without a digit radix/2 - 1 in a block, every carry in it is
// known from the digits alone; a block with one (about 8 in radix) goes digit by digit. Returns
// the next digit to balance, with *carry the carry into it, and writes out[j] for the digits
// done.
int32_t balance_sse2(const int16_t* d, int32_t radix, int32_t top, double* out, int32_t* carry) {
    const int32_t half = radix / 2;
    const __m128i at_least = _mm_set1_epi16(static_cast<int16_t>(half - 1));
    const __m128i radix16 = _mm_set1_epi16(static_cast<int16_t>(radix));
    int32_t j = top;
    int32_t c = *carry;
    // Block of digits j - 7 .. j, lane k holding digit j - 7 + k (the most significant first).
    for (; j - 7 >= 3; j -= 8) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + j - 8));
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(x, at_least)) != 0) {
            c = balance_digits(d, radix, j, j - 7, out, c);
            continue;
        }
        // up: -1 where the digit is carried up. Lane k receives the carry of lane k + 1, lane 7
        // the one from below the block.
        const __m128i up = _mm_cmpgt_epi16(x, at_least);
        const __m128i from_below = _mm_insert_epi16(_mm_srli_si128(up, 2), -c, 7);
        const __m128i v = _mm_sub_epi16(_mm_sub_epi16(x, from_below), _mm_and_si128(up, radix16));
        const __m128i lo = _mm_srai_epi32(_mm_unpacklo_epi16(v, v), 16);
        const __m128i hi = _mm_srai_epi32(_mm_unpackhi_epi16(v, v), 16);
        double* o = out + j - 7;
        _mm_storeu_pd(o, _mm_cvtepi32_pd(lo));
        _mm_storeu_pd(o + 2, _mm_cvtepi32_pd(_mm_srli_si128(lo, 8)));
        _mm_storeu_pd(o + 4, _mm_cvtepi32_pd(hi));
        _mm_storeu_pd(o + 6, _mm_cvtepi32_pd(_mm_srli_si128(hi, 8)));
        c = _mm_extract_epi16(up, 0) & 1;
    }
    *carry = c;
    return j;
}
#endif

// A carry of one into digit `from` of a range balanced from a carry of zero: redoes the digits
// from there toward `last` while the carry out of a digit differs from the one the first pass
// had; returns the carry out of digit last (1 when the change ran through the whole range, else
// the first pass's, which the caller keeps).
int32_t absorb_balance_carry(const int16_t* d, int32_t radix, int32_t from, int32_t last,
                             double* out) {
    const int32_t half = radix / 2;
    int32_t was_in = 0; // the first pass's carry into digit j
    int32_t now_in = 1;
    for (int32_t j = from; j >= last; --j) {
        const int32_t was_out = d[j - 1] + was_in >= half ? 1 : 0;
        const int32_t v = d[j - 1] + now_in;
        const int32_t now_out = v >= half ? 1 : 0;
        out[j] = v - now_out * radix;
        if (now_out == was_out) return -1;
        was_in = was_out;
        now_in = now_out;
    }
    return now_in;
}

// The balancing of digits top down to 3 of i2d on up to `threads` threads: segments carried from
// zero side by side (the least significant one from carry), then, from the least significant one
// on, a carry out of one segment absorbed into the next. The balanced digits follow from the
// digits alone, so every split gives the same ones. Returns the carry into digit 2. The zeros
// zero[0 .. zeros) are filled in the same parallel region, one part a thread, which spares a
// region of their own.
template <int32_t (*Blocks)(const int16_t*, int32_t, int32_t, double*, int32_t*)>
int32_t balance_in_segments(const int16_t* d, int32_t radix, int32_t top, double* out, double* zero,
                            int64_t zeros, int32_t threads) {
    const int32_t count = top - 2; // digits 3 .. top
    const int32_t segments = std::min({threads, count / pi_agm::tuning::kBalanceSegmentDigits,
                                       pi_agm::tuning::kMaxCarrySegments});
    const auto one_pass = [&](int32_t hi, int32_t lo, int32_t carry) {
        // Digits hi .. lo as digits hi - lo + 3 .. 3 of shifted arrays.
        const int32_t shift = lo - 3;
        const int32_t j = Blocks(d + shift, radix, hi - shift, out + shift, &carry);
        return balance_digits(d + shift, radix, j, 3, out + shift, carry);
    };
    if (segments <= 1) {
        mp_fill_threads(zero, zeros, 0.0, threads);
        return one_pass(top, 3, 0);
    }
    const int32_t length = count / segments;
    int32_t carries[pi_agm::tuning::kMaxCarrySegments];
    const auto lo_of = [&](int32_t s) { return s + 1 < segments ? top - (s + 1) * length + 1 : 3; };
    // The team keeps the caller's count even when there are fewer segments: libgomp ends the
    // threads a smaller team leaves out and starts them again for the next larger one.
#pragma omp parallel num_threads(threads)
    {
#pragma omp for schedule(static, 1) nowait
        for (int32_t k = 0; k < threads; ++k) {
            std::fill(zero + mp_part_start(zeros, threads, k),
                      zero + mp_part_start(zeros, threads, k + 1), 0.0);
        }
#pragma omp for schedule(static, 1)
        for (int32_t s = 0; s < segments; ++s) carries[s] = one_pass(top - s * length, lo_of(s), 0);
    }
    int32_t carry = carries[0];
    for (int32_t s = 1; s < segments; ++s) {
        if (carry != 0) {
            const int32_t through = absorb_balance_carry(d, radix, top - s * length, lo_of(s), out);
            if (through >= 0) carries[s] = through;
        }
        carry = carries[s];
    }
    return carry;
}

// Packs len = min(n - shift, nfft/2 + 1) digits from index shift on. Digits from the third on are
// balanced into [-radix/2, radix/2), which keeps the convolution coefficients and their rounding
// error small; the carry of the balancing lands on the second digit, and the first digit stays as
// it is so that the product of two first digits is known exactly (element nfft + 1, signed).
template <int32_t (*Blocks)(const int16_t*, int32_t, int32_t, double*, int32_t*)>
void i2d(int32_t n, int32_t radix, int32_t nfft, int32_t shift, const mp_number* in, double* out,
         int32_t threads) {
    const int16_t* digits = mp_digits(in);
    int32_t x0 = 0;
    int32_t len = 0;
    if (shift < n) {
        x0 = digits[shift];
        len = std::min(n - shift, nfft / 2 + 1);
    }
    out[nfft + 1] = static_cast<double>(x0 * in->sign);
    // out[len + 1 .. nfft].
    const int64_t zeros = len + 1 <= nfft ? nfft - len : 0;
    if (len >= 2) {
        const int32_t carry = balance_in_segments<Blocks>(digits + shift, radix, len, out,
                                                          out + len + 1, zeros, threads);
        out[2] = digits[shift + 1] + carry;
    } else {
        mp_fill_threads(out + len + 1, zeros, 0.0, threads);
    }
    out[1] = x0;
    // In double: the difference may lie outside the 32-bit range.
    out[0] = static_cast<double>(in->exponent) - shift;
}

} // namespace

PI_AGM_MP_FLAT void scalar::i2d(int32_t n, int32_t radix, int32_t nfft, int32_t shift,
                                const mp_number* in, double* out, int32_t threads) {
    pi_agm::mp::i2d<balance_none>(n, radix, nfft, shift, in, out, threads);
}
#if defined(__x86_64__)
PI_AGM_MP_FLAT void sse2::i2d(int32_t n, int32_t radix, int32_t nfft, int32_t shift,
                              const mp_number* in, double* out, int32_t threads) {
    pi_agm::mp::i2d<balance_sse2>(n, radix, nfft, shift, in, out, threads);
}
#endif

} // namespace pi_agm::mp

namespace pi_agm::mp {
int32_t mp_mul_i2d_threads(int32_t n, int32_t radix, int32_t nfft, int32_t shift,
                           const mp_number* in, double* out, int32_t threads) {
    if (!mp_radix_ok(radix) || !mp_nfft_ok(nfft) || shift < 0) return -1;
    mp_forms_chosen().i2d(
        n, radix, nfft, shift, in, out,
        pi_agm::base::use_threads(threads, nfft, pi_agm::tuning::kThreadedCarryFrom));
    return 0;
}
} // namespace pi_agm::mp

int32_t pi_agm::mp::mp_mul_i2d(int32_t n, int32_t radix, int32_t nfft, int32_t shift,
                               const mp_number* in, double* out) {
    return pi_agm::mp::mp_mul_i2d_threads(n, radix, nfft, shift, in, out, 1);
}
