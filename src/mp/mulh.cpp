// SPDX-License-Identifier: MIT
// Products of the high part of one operand: with the other operand's high part, or with its low
// part from a given index when the first operand comes as a saved transform.
#include "mp/checks.h"
#include "mp/mul_internal.h"
#include "mp/prod.h"

using namespace pi_agm::mp;

// Packs the operands into d1 and d2, multiplies them in the spectral domain with the product left
// in d2, and converts d2 into the digits of out. The sums from packing go to prod_rows, whose
// check goes on to prod_digits. The use_in1fft form takes d1 as a ready transform and packs only
// y. Rejected sizes or exponents return -1 before any buffer is touched.
int32_t mp_mulh_threads(int32_t n, int32_t radix, const mp_number* x, const mp_number* y,
                        mp_number* out, int32_t nfft, double* d1, double* d2, int32_t threads) {
    if (!mp_sizes_ok(n, radix, nfft) || !mp_exponents_ok(x, y)) return -1;
    const prod_sums xh = prod_pack(n, radix, nfft, 0, x, d1, threads);
    const prod_sums yh = prod_pack(n, radix, nfft, 0, y, d2, threads);
    const prod_check check = prod_rows(nfft, prod_op::mul, d1, d2, nullptr, xh, yh, threads);
    return prod_digits(n, radix, nfft, d2, out, check, threads);
}

int32_t mp_mulh(int32_t n, int32_t radix, const mp_number* x, const mp_number* y, mp_number* out,
                int32_t nfft, double* d1, double* d2) {
    return mp_mulh_threads(n, radix, x, y, out, nfft, d1, d2, 1);
}

int32_t mp_mulh_use_in1fft_threads(int32_t n, int32_t radix, const double* d1, int32_t shift,
                                   const mp_number* y, mp_number* out, int32_t nfft, double* d2,
                                   int32_t threads) {
    if (!mp_sizes_ok(n, radix, nfft) || shift < 0 || !mp_exponent_ok(y)) return -1;
    // Packing must start at a non-zero digit: with shift 5, digits 5 and 6 zero and digit 7 not, i
    // is 7.
    const int32_t i = mp_mul_split_index(n, shift, y, y);
    const prod_sums yl = prod_pack(n, radix, nfft, i, y, d2, threads);
    // The first operand was not packed here, so its sums are passed empty.
    const prod_check check =
        prod_rows(nfft, prod_op::mul_saved1, const_cast<double*>(d1), d2, nullptr, {}, yl, threads);
    return prod_digits(n, radix, nfft, d2, out, check, threads);
}

int32_t mp_mulh_use_in1fft(int32_t n, int32_t radix, const double* d1, int32_t shift,
                           const mp_number* y, mp_number* out, int32_t nfft, double* d2) {
    return mp_mulh_use_in1fft_threads(n, radix, d1, shift, y, out, nfft, d2, 1);
}
