// SPDX-License-Identifier: MIT
// The full square of a number through transforms of length nfft.
#include "mp/checks.h"
#include "mp/mul_internal.h"
#include "mp/prod.h"
#include "mp/unchecked.h"

using namespace pi_agm::mp;

// X X = Xh Xh + 2 (Xh Xl + Xl Xl / 2), with only the leading coefficients of Xl Xl, which carry
// into the last digit.
int32_t mp_squ(int32_t n, int32_t radix, const mp_number* x, mp_number* out, mp_number* tmp,
               int32_t nfft, double* d1, double* d2) {
    if (!mp_sizes_ok(n, radix, nfft) || !mp_exponent_ok(x)) return -1;
    const int32_t i = mp_mul_split_index(n, nfft / 2 + 1, x, x);
    const prod_sums xh = prod_pack(n, radix, nfft, 0, x, d1, 1);
    const prod_sums xl = prod_pack(n, radix, nfft, i, x, d2, 1);
    // d1: saved Xh, d2: Xh Xl
    const prod_check cross = prod_rows(nfft, prod_op::mul, d1, d2, nullptr, xh, xl, 1);
    const prod_additions low = mp_mul_low_low(n, nfft, i, x, x, true, radix);
    const int32_t cnt = mp_mul_low_count(n, i);
    int32_t status = prod_digits(cnt, radix, nfft, d2, tmp, cross, 1, &low);
    mp_add_unchecked(cnt, radix, tmp, tmp, tmp);
    const prod_check high = prod_rows(nfft, prod_op::square_saved, d1, nullptr, nullptr, {}, {}, 1);
    status |= prod_digits(n, radix, nfft, d1, out, high, 1);
    mp_mul_clear_tail(n, cnt, tmp);
    mp_add_unchecked(n, radix, out, tmp, out);
    return status;
}
