// SPDX-License-Identifier: MIT
// Products of the high part of one operand: with the other operand's high part, or with its low
// part from a given index when the first operand comes as a saved transform.
#include "mp/checks.h"
#include "mp/mul_internal.h"

using namespace pi_agm::mp;

int32_t mp_mulh(int32_t n, int32_t radix, const mp_number* x, const mp_number* y, mp_number* out,
                int32_t nfft, double* d1, double* d2) {
    if (!mp_sizes_ok(n, radix, nfft) || !mp_exponents_ok(x, y)) return -1;
    mp_mul_i2d(n, radix, nfft, 0, x, d1);
    mp_mul_i2d(n, radix, nfft, 0, y, d2);
    mp_mul_cmul(nfft, d1, d2);
    return mp_mul_d2i(n, radix, nfft, d2, out);
}

int32_t mp_mulh_use_in1fft(int32_t n, int32_t radix, const double* d1, int32_t shift,
                           const mp_number* y, mp_number* out, int32_t nfft, double* d2) {
    if (!mp_sizes_ok(n, radix, nfft) || shift < 0 || !mp_exponent_ok(y)) return -1;
    const int32_t i = mp_mul_split_index(n, shift, y, y);
    mp_mul_i2d(n, radix, nfft, i, y, d2);
    mp_mul_cmul_nt_d1(nfft, d1, d2);
    return mp_mul_d2i(n, radix, nfft, d2, out);
}
