// SPDX-License-Identifier: MIT
// The products' transform steps, as every operation of the library runs them: packing a number's
// digits into a transform array and transforming it forward, the row operations between the
// forward and the backward transforms, and the backward transform with the carries that make the
// product's digits. From conv::kMinNfft doubles they run on the convolution transform
// (fft/conv.h); shorter arrays take cdft and the spectral steps of the transform-array layer.
// Either way a saved transform or an accumulator is only ever read by these steps at the same
// length, which keep their layout to themselves.
//
// Every product is checked exactly: the sums of the packed digits (their values at 1 and -1) are
// multiplied as the convolution multiplies them, and compared with the same sums of the rounded
// coefficients, in integers modulo 2^64. A wrong coefficient changes both sums and fails the
// check, whatever the transform's rounding; a fault is reported like a rounding past the
// watchdog's bound.
#ifndef PI_AGM_MP_PROD_H
#define PI_AGM_MP_PROD_H

#include <cstdint>

#include "fft/conv.h"
#include "mp/mp.h"

namespace pi_agm::mp {

using prod_sums = pi_agm::conv::sums;
using prod_op = pi_agm::conv::row_op;

// What a product's coefficients must sum to, at 1 and at -1, modulo 2^64.
struct prod_check {
    uint64_t at_one;
    uint64_t at_minus_one;
};
constexpr prod_check prod_check_of(prod_sums a, prod_sums b) {
    return {(a.even + a.odd) * (b.even + b.odd), (a.even - a.odd) * (b.even - b.odd)};
}
constexpr prod_check operator+(prod_check a, prod_check b) {
    return {a.at_one + b.at_one, a.at_minus_one + b.at_minus_one};
}

// Packs the digits of x from index shift on (at most nfft/2 + 1 of its first n) into d and
// transforms it forward: d[0] = exponent - shift, d[nfft + 1] = the first packed digit times the
// sign, d[1 .. nfft] the transform. The digits are balanced into -radix/2 .. radix/2 (a digit of
// radix/2 or more becomes itself less radix and gives one to the digit before it). Returns the
// sums of the packed values.
prod_sums prod_pack(int32_t n, int32_t radix, int32_t nfft, int32_t shift, const mp_number* x,
                    double* d, int32_t threads);

// The sums prod_pack returns for those digits, without packing them.
prod_sums prod_packed_sums(int32_t n, int32_t radix, int32_t nfft, int32_t shift,
                           const mp_number* x);

// The row operation op (fft/conv.h's table) on arrays prod_pack left (raw), arrays an earlier
// operation left a saved transform or an accumulator in, with the scalar elements: a product's
// element 0 is the sum of its factors' (an accumulation keeps its own), its element nfft + 1 the
// product of theirs (an accumulation adds it). raw1 and raw2 are prod_pack's sums of d1 and d2
// where those are raw. Returns the check of the product it leaves (of the accumulator for
// mul_out; of the product added for mul_saved1_add, which the caller adds to the accumulator's).
prod_check prod_rows(int32_t nfft, prod_op op, double* d1, double* d2, double* d3, prod_sums raw1,
                     prod_sums raw2, int32_t threads);

// Coefficients added to a product after its check and before its carries (the leading
// coefficients of a low-times-low term): values[k] at coefficient first + k.
struct prod_additions {
    int32_t first;
    int32_t count;
    int64_t values[4];
};

// The product a row operation left in d as the n digits of out: the backward transform, each
// coefficient rounded to the nearest integer and checked against `expected` and the watchdog's
// bound, `additions` added, and the carries; the digits past the n-th rounded half up into it.
// Returns 0, or -1 for a fault (a check failed, a rounding past the bound, or a coefficient that
// is not finite: then out is left as it was). d is used up.
int32_t prod_digits(int32_t n, int32_t radix, int32_t nfft, double* d, mp_number* out,
                    prod_check expected, int32_t threads,
                    const prod_additions* additions = nullptr);

// The test seam of the products (fault injection): where prod_digits asks whether a fault is to
// be made in the product of the given ordinal (the watchdog's count of products before it) and
// length, the spectrum before the backward transform or the rounded coefficients after it, and
// at which element (d[1 + index], index < nfft) by how much. The library's answer is none
// (index -1); a test program defines its own, which the linker takes in place of it.
enum class prod_fault_stage : int32_t { spectrum, coefficients };
struct prod_fault {
    int64_t index;
    double delta;
};
prod_fault prod_test_fault(prod_fault_stage stage, int64_t product, int32_t nfft);

// The sums of a saved transform, as the transform holds them.
prod_sums prod_saved_sums(int32_t nfft, const double* d);

// The carries of prod_digits over integer coefficients: d[1 .. nfft] coefficients 0 .. nfft - 1
// (0 with coefficient nfft folded in), d[nfft + 1] the signed leading one, d[0] the exponent.
void prod_carry(int32_t n, int32_t radix, int32_t nfft, double* d, mp_number* out, int32_t threads);

} // namespace pi_agm::mp

#endif
