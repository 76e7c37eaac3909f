// SPDX-License-Identifier: MIT
// The high part of one operand times the whole of the other: Xh Y = Xh Yh + Xh Yl.
#include "mp/checks.h"
#include "mp/mul_internal.h"
#include "mp/unchecked.h"

using namespace pi_agm::mp;

// Forms Xh Y as two products sharing one transform of Xh: the first leaves it in d1, the second
// reuses it for Y's low part, and their sum goes to out. X's low part never enters. The variant
// taking a saved d1 skips X's transform and runs the same two steps.
int32_t mp_mulhf_threads(int32_t n, int32_t radix, const mp_number* x, const mp_number* y,
                         mp_number* out, mp_number* tmp, int32_t nfft, double* d1, double* d2,
                         int32_t threads) {
    if (!mp_sizes_ok(n, radix, nfft) || !mp_exponents_ok(x, y)) return -1;
    mp_mul_i2d_threads(n, radix, nfft, 0, x, d1, threads, true);
    mp_mul_i2d_threads(n, radix, nfft, 0, y, d2, threads, true);
    mp_mul_cmul_threads(nfft, d1, d2, threads, true); // d1: saved Xh
    int32_t status = mp_mul_d2i_threads(n, radix, nfft, d2, tmp, threads);
    // Must follow the conversion into tmp, since d2, which held the high product, becomes work
    // storage here. y is read again, so tmp must not be y's record.
    status |= mp_mul_low_product(n, radix, d1, y, out, nfft, d2, threads);
    mp_add_unchecked(n, radix, out, tmp, out, threads);
    return status;
}

int32_t mp_mulhf(int32_t n, int32_t radix, const mp_number* x, const mp_number* y, mp_number* out,
                 mp_number* tmp, int32_t nfft, double* d1, double* d2) {
    return mp_mulhf_threads(n, radix, x, y, out, tmp, nfft, d1, d2, 1);
}

// d1 is only read, so one saved transform can serve many y; it must have been made with the same
// nfft.
int32_t mp_mulhf_use_in1fft(int32_t n, int32_t radix, const double* d1, const mp_number* y,
                            mp_number* out, mp_number* tmp, int32_t nfft, double* d2) {
    if (!mp_sizes_ok(n, radix, nfft) || !mp_exponent_ok(y)) return -1;
    mp_mul_i2d(n, radix, nfft, 0, y, d2);
    mp_mul_cmul_nt_d1(nfft, d1, d2);
    int32_t status = mp_mul_d2i(n, radix, nfft, d2, tmp);
    // OR keeps a failure of either conversion; the sum is formed regardless.
    status |= mp_mul_low_product(n, radix, d1, y, out, nfft, d2, 1);
    mp_add_unchecked(n, radix, out, tmp, out);
    return status;
}
