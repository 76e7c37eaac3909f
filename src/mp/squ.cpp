// SPDX-License-Identifier: MIT
// The full square of a number through transforms of length nfft.
#include "mp/checks.h"
#include "mp/mul_internal.h"
#include "mp/unchecked.h"

using namespace pi_agm::mp;

// X X = Xh Xh + 2 (Xh Xl + Xl Xl / 2), with only the leading coefficients of Xl Xl, which carry
// into the last digit.
int32_t mp_squ(int32_t n, int32_t radix, const mp_number* x, mp_number* out, mp_number* tmp,
               int32_t nfft, double* d1, double* d2) {
    if (!mp_sizes_ok(n, radix, nfft) || !mp_exponent_ok(x)) return -1;
    const int32_t i = mp_mul_split_index(n, nfft / 2 + 1, x, x);
    mp_mul_i2d(n, radix, nfft, 0, x, d1);
    mp_mul_i2d(n, radix, nfft, i, x, d2);
    mp_mul_cmul(nfft, d1, d2); // d1: saved Xh, d2: Xh Xl
    mp_mul_add_low_low(n, radix, nfft, i, x, x, true, d2);
    const int32_t cnt = mp_mul_low_count(n, i);
    int32_t status = mp_mul_d2i(cnt, radix, nfft, d2, tmp);
    mp_add_unchecked(cnt, radix, tmp, tmp, tmp);
    mp_mul_csqu_nt_d1(nfft, d1);
    status |= mp_mul_d2i(n, radix, nfft, d1, out);
    mp_mul_clear_tail(n, cnt, tmp);
    mp_add_unchecked(n, radix, out, tmp, out);
    return status;
}
