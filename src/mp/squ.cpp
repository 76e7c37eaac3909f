// SPDX-License-Identifier: MIT
// The full square of a number through transforms of length nfft.
#include "mp/checks.h"
#include "mp/mul_internal.h"
#include "mp/prod.h"
#include "mp/unchecked.h"

using namespace pi_agm::mp;

// X X = Xh Xh + 2 (Xh Xl + Xl Xl / 2), with only the leading coefficients of Xl Xl, which carry
// into the last digit.
int32_t mp_squ_threads(int32_t n, int32_t radix, const mp_number* x, mp_number* out, mp_number* tmp,
                       int32_t nfft, double* d1, double* d2, int32_t threads) {
    if (!mp_sizes_ok(n, radix, nfft) || !mp_exponent_ok(x)) return -1;
    const int32_t i = mp_mul_split_index(n, nfft / 2 + 1, x, x);
    const prod_sums xh = prod_pack(n, radix, nfft, 0, x, d1, threads);
    const prod_sums xl = prod_pack(n, radix, nfft, i, x, d2, threads);
    // d1: saved Xh, d2: Xh Xl
    const prod_check cross = prod_rows(nfft, prod_op::mul, d1, d2, nullptr, xh, xl, threads);
    const prod_additions low = mp_mul_low_low(n, nfft, i, x, x, true, radix);
    const int32_t cnt = mp_mul_low_count(n, i);
    int32_t status = prod_digits(cnt, radix, nfft, d2, tmp, cross, threads, &low);
    mp_add_unchecked(cnt, radix, tmp, tmp, tmp, threads);
    const prod_check high =
        prod_rows(nfft, prod_op::square_saved, d1, nullptr, nullptr, {}, {}, threads);
    status |= prod_digits(n, radix, nfft, d1, out, high, threads);
    mp_mul_clear_tail(n, cnt, tmp, threads);
    mp_add_unchecked(n, radix, out, tmp, out, threads);
    return status;
}

int32_t mp_squ(int32_t n, int32_t radix, const mp_number* x, mp_number* out, mp_number* tmp,
               int32_t nfft, double* d1, double* d2) {
    return mp_squ_threads(n, radix, x, out, tmp, nfft, d1, d2, 1);
}
