// SPDX-License-Identifier: MIT
// Squares of the high part of a number, optionally saving or reusing its transform.
#include "mp/checks.h"
#include "mp/mul_internal.h"
#include "mp/prod.h"

using namespace pi_agm::mp;

// Squares the leading digits of x that fit the transform, nfft / 2 + 1 of them. Packing, squaring
// and reading the digits all happen in d1, so its previous contents are lost and no saved
// transform remains. A refused size or exponent gives -1 before d1 or out is touched.
int32_t mp_squh_threads(int32_t n, int32_t radix, const mp_number* x, mp_number* out, int32_t nfft,
                        double* d1, int32_t threads) {
    if (!mp_sizes_ok(n, radix, nfft) || !mp_exponent_ok(x)) return -1;
    const prod_sums xh = prod_pack(n, radix, nfft, 0, x, d1, threads);
    const prod_check check =
        prod_rows(nfft, prod_op::square, d1, nullptr, nullptr, xh, {}, threads);
    return prod_digits(n, radix, nfft, d1, out, check, threads);
}

int32_t mp_squh(int32_t n, int32_t radix, const mp_number* x, mp_number* out, int32_t nfft,
                double* d1) {
    return mp_squh_threads(n, radix, x, out, nfft, d1, 1);
}

// Here the square goes to d2, which leaves the transform of x in d1 for mp_squh_use_in1fft_threads
// or another product at the same nfft.
int32_t mp_squh_save_infft_threads(int32_t n, int32_t radix, const mp_number* x, mp_number* out,
                                   int32_t nfft, double* d1, double* d2, int32_t threads) {
    if (!mp_sizes_ok(n, radix, nfft) || !mp_exponent_ok(x)) return -1;
    const prod_sums xh = prod_pack(n, radix, nfft, 0, x, d1, threads);
    const prod_check check =
        prod_rows(nfft, prod_op::square_save, d1, d2, nullptr, xh, {}, threads);
    return prod_digits(n, radix, nfft, d2, out, check, threads);
}

int32_t mp_squh_save_infft(int32_t n, int32_t radix, const mp_number* x, mp_number* out,
                           int32_t nfft, double* d1, double* d2) {
    return mp_squh_save_infft_threads(n, radix, x, out, nfft, d1, d2, 1);
}

// Starts from a transform already in d1, so there is no number to pack or exponent to check. The
// square replaces that transform: d1 serves one such call and must be filled again before the
// next.
int32_t mp_squh_use_in1fft_threads(int32_t n, int32_t radix, double* d1, mp_number* out,
                                   int32_t nfft, int32_t threads) {
    if (!mp_sizes_ok(n, radix, nfft)) return -1;
    const prod_check check =
        prod_rows(nfft, prod_op::square_saved, d1, nullptr, nullptr, {}, {}, threads);
    return prod_digits(n, radix, nfft, d1, out, check, threads);
}

int32_t mp_squh_use_in1fft(int32_t n, int32_t radix, double* d1, mp_number* out, int32_t nfft) {
    return mp_squh_use_in1fft_threads(n, radix, d1, out, nfft, 1);
}
