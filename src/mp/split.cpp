// SPDX-License-Identifier: MIT
// The split of operands into a high part and a low part, and the sum of the partial products.
#include "mp/mul_internal.h"
#include "mp/parallel_copy.h"
#include "mp/prod.h"

namespace pi_agm::mp {

// Skips positions where both numbers have a zero digit, so the low part begins at a digit that
// counts. With zeros at 5 and 6 in both, start 5 gives 7; n means nothing is left.
int32_t mp_mul_split_index(int32_t n, int32_t start, const mp_number* x, const mp_number* y) {
    const int16_t* xd = mp_digits(x);
    const int16_t* yd = mp_digits(y);
    int32_t i = start;
    while (i < n && xd[i] == 0 && yd[i] == 0) ++i;
    return i;
}

// Zeroes digits cnt to n - 1, so a later addition over n digits meets no stale ones.
void mp_mul_clear_tail(int32_t n, int32_t cnt, mp_number* low, int32_t threads) {
    if (cnt < n) mp_fill_threads(mp_digits(low) + cnt, n - cnt, int16_t{0}, threads);
}

int32_t mp_mul_low_product(int32_t n, int32_t radix, const double* d1, const mp_number* y,
                           mp_number* low, int32_t nfft, double* d2, int32_t threads) {
    // Passing y twice skips zeros of y alone. At nfft 8 the search starts at digit 5, after high
    // digits 0 to 4.
    const int32_t i = mp_mul_split_index(n, nfft / 2 + 1, y, y);
    const prod_sums yl = prod_pack(n, radix, nfft, i, y, d2, threads);
    const prod_check check =
        prod_rows(nfft, prod_op::mul_saved1, const_cast<double*>(d1), d2, nullptr, {}, yl, threads);
    const int32_t cnt = mp_mul_low_count(n, i);
    const int32_t status = prod_digits(cnt, radix, nfft, d2, low, check, threads);
    mp_mul_clear_tail(n, cnt, low, threads);
    return status;
}

} // namespace pi_agm::mp
