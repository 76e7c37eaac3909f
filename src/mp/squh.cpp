// SPDX-License-Identifier: MIT
// Squares of the high part of a number, optionally saving or reusing its transform.
#include "mp/checks.h"
#include "mp/mul_internal.h"

using namespace pi_agm::mp;

// Only the first nfft/2 + 1 digits of x enter the square. x is not read again once its transform
// is in d1, so out may be x itself; d1 is overwritten and keeps no reusable transform.
int32_t mp_squh_threads(int32_t n, int32_t radix, const mp_number* x, mp_number* out, int32_t nfft,
                        double* d1, int32_t threads) {
    if (!mp_sizes_ok(n, radix, nfft) || !mp_exponent_ok(x)) return -1;
    mp_mul_i2d_threads(n, radix, nfft, 0, x, d1, threads, true);
    mp_mul_csqu_threads(nfft, d1, threads, true);
    return mp_mul_d2i_threads(n, radix, nfft, d1, out, threads);
}

int32_t mp_squh(int32_t n, int32_t radix, const mp_number* x, mp_number* out, int32_t nfft,
                double* d1) {
    return mp_squh_threads(n, radix, x, out, nfft, d1, 1);
}

// The square is formed in d2, so d1 keeps the saved transform of x for a later mp_squh_use_in1fft
// or mp_squhf_use_infft at the same nfft.
int32_t mp_squh_save_infft(int32_t n, int32_t radix, const mp_number* x, mp_number* out,
                           int32_t nfft, double* d1, double* d2) {
    if (!mp_sizes_ok(n, radix, nfft) || !mp_exponent_ok(x)) return -1;
    mp_mul_i2d(n, radix, nfft, 0, x, d1);
    mp_mul_csqu_save_d1(nfft, d1, d2);
    return mp_mul_d2i(n, radix, nfft, d2, out);
}

// Consumes d1, so a saved transform serves one such call. There is no x whose exponent could be
// checked here.
int32_t mp_squh_use_in1fft(int32_t n, int32_t radix, double* d1, mp_number* out, int32_t nfft) {
    if (!mp_sizes_ok(n, radix, nfft)) return -1;
    mp_mul_csqu_nt_d1(nfft, d1);
    return mp_mul_d2i(n, radix, nfft, d1, out);
}
