// SPDX-License-Identifier: MIT
// The product machinery over transform arrays: packing digits into doubles, the spectral products
// and squares of whole arrays, and carry recovery. The operations of mp.h are built from these
// steps; they are the library's own, not installed. Each checks the sizes it is handed, as an
// entry of its own, and is tested on its own.
//
// The suffixes: nt ("no transform") names the array (d1, d2) that already holds a transform and
// is not transformed again; nt_out leaves the product in spectral form, to be accumulated (with
// _add) before one backward transform; save keeps the forward transform of the input in d1.
#ifndef PI_AGM_MP_TRANSFORM_ARRAYS_H
#define PI_AGM_MP_TRANSFORM_ARRAYS_H

#include <cstdint>

#include "mp/mp.h"

namespace pi_agm::mp {

// Transform arrays: packing digits into doubles and carry recovery, the products' own steps,
// which take any exponent a record can carry (the partial products' pass the limit). mp_mul_i2d
// packs min(n - shift, nfft/2 + 1) digits of in from index shift on (none when n <= shift) into
// out; returns 0, or -1 for a radix or nfft outside the contract or a negative shift (out
// untouched).
int32_t mp_mul_i2d(int32_t n, int32_t radix, int32_t nfft, int32_t shift, const mp_number* in,
                   double* out);
// mp_mul_d2i turns an inverse-transformed product in `in` (which it changes) into the n >= 1
// digits of out; the digits past what the product holds are 0. Returns 0; -1 for a radix or nfft
// outside the contract or n < 1 (nothing written); and -1 for a fault, after which out is the
// exact zero (n digits):
//   - an array it cannot convert: an element that is NaN or infinite, a coefficient too large to
//     round exactly (beyond 2^50 nfft) or an exponent beyond the 32-bit range. Such an array is
//     never converted: `in` is left as it was, and the watchdog notes +infinity;
//   - a rounding past the calling thread's bound (see mp_rounding_watch): a coefficient of a kept
//     digit, or the leading one, lay farther than the bound from its nearest integer. `in` then
//     holds what a conversion leaves there.
// Every call past the checks of its sizes notes its largest distance in the calling thread's
// record. The products, squares and Newton iterations pass this -1 on (their
// results then are unspecified but valid records).
int32_t mp_mul_d2i(int32_t n, int32_t radix, int32_t nfft, double* in, mp_number* out);

// Spectral products over whole transform arrays (the arrays must be distinct). Return 0, or -1
// for an nfft that is not a power of two of at least 2, the arrays untouched.
int32_t mp_mul_cmul(int32_t nfft, double* d1, double* d2);
int32_t mp_mul_cmul_nt_d1(int32_t nfft, const double* d1, double* d2);
int32_t mp_mul_cmul_nt_d2(int32_t nfft, double* d1, double* d2);
int32_t mp_mul_cmul_nt_out(int32_t nfft, double* d1, double* d2);
int32_t mp_mul_cmul_nt_d1_add(int32_t nfft, const double* d1, double* d2, double* d3);
int32_t mp_mul_csqu(int32_t nfft, double* d1);
int32_t mp_mul_csqu_save_d1(int32_t nfft, double* d1, double* d2);
int32_t mp_mul_csqu_nt_d1(int32_t nfft, double* d1);

} // namespace pi_agm::mp

#endif
