// SPDX-License-Identifier: MIT
// Reciprocal by Newton's iteration x <- x + x (1 - a x), from a double-precision seed, with a
// transform length that doubles from step to step.
#include <algorithm>

#include "mp/checks.h"
#include "mp/mp.h"
#include "mp/mul_internal.h"
#include "mp/newton.h"
#include "mp/newton_schedule.h"
#include "mp/prod.h"
#include "mp/unchecked.h"

namespace pi_agm::mp {

void mp_inv_init(int32_t n, int32_t radix, const mp_number* a, mp_number* x) {
    x->sign = a->sign;
    int32_t k = -a->exponent;
    double v = 1.0 / mp_unexp_mp2d(n, radix, mp_digits(a));
    while (v < 1) {
        v *= radix;
        --k;
    }
    x->exponent = k;
    mp_unexp_d2mp(n, radix, v, mp_digits(x));
}

int32_t mp_inv_newton(int32_t n, int32_t radix, const mp_number* a, mp_number* x, mp_number* tmp1,
                      mp_number* tmp2, int32_t e, double* d1, double* d2, int32_t* status,
                      int32_t threads) {
    const int32_t h = e / 2 + 1;
    const int32_t cnt = std::max(n / 2 + 1, n - h);
    // Rounded to h digits, x fits one transform array: its saved transform in d1 serves all
    // three products of the step.
    mp_round_unchecked(n, radix, h, x, threads);
    const prod_sums xh = prod_pack(n, radix, e, 0, x, d1, threads);
    const prod_sums ah = prod_pack(n, radix, e, 0, a, d2, threads);
    const prod_check high = prod_rows(e, prod_op::mul, d1, d2, nullptr, xh, ah, threads);
    *status |= prod_digits(n, radix, e, d2, tmp1, high, threads);
    mp_load_1_unchecked(n, tmp2);
    mp_sub_unchecked(n, radix, tmp2, tmp1, tmp2, threads);
    // The low part of a starts at its first non-zero digit from h on.
    const int32_t i = mp_mul_split_index(n, h, a, a);
    const prod_sums al = prod_pack(n, radix, e, i, a, d2, threads);
    const prod_check low = prod_rows(e, prod_op::mul_saved1, d1, d2, nullptr, {}, al, threads);
    *status |= prod_digits(n, radix, e, d2, tmp1, low, threads);
    mp_sub_unchecked(cnt, radix, tmp2, tmp1, tmp2, threads);
    // r = 1 - a x lies between radix^(-k) and radix^(1-k): x agreed with 1/a to about k digits.
    const int32_t k = tmp2->sign != 0 ? -tmp2->exponent : e + 1;
    *status |= mp_newton_times_residual(cnt, radix, e, d1, tmp2, d2, threads);
    mp_add_unchecked(n, radix, x, tmp2, x, threads);
    return k;
}

int32_t mp_inv_limited_threads(int32_t n, int32_t radix, const mp_number* a, mp_number* x,
                               mp_number* tmp1, mp_number* tmp2, int32_t nfft, double* d1,
                               double* d2, int32_t repeat_limit, int32_t threads) {
    return mp_newton_iterate(
        n, radix, nfft, repeat_limit, [&](int32_t prc) { mp_inv_init(prc, radix, a, x); },
        [&](int32_t prc, int32_t e, int32_t* status) {
            return mp_inv_newton(prc, radix, a, x, tmp1, tmp2, e, d1, d2, status, threads);
        });
}

int32_t mp_inv_limited(int32_t n, int32_t radix, const mp_number* a, mp_number* x, mp_number* tmp1,
                       mp_number* tmp2, int32_t nfft, double* d1, double* d2,
                       int32_t repeat_limit) {
    return mp_inv_limited_threads(n, radix, a, x, tmp1, tmp2, nfft, d1, d2, repeat_limit, 1);
}

} // namespace pi_agm::mp

using namespace pi_agm::mp;

// Every step reads a again after x has been written, and a copy of a would need a record the call
// does not have: x on (part of) a is refused.
int32_t mp_inv_threads(int32_t n, int32_t radix, const mp_number* a, mp_number* x, mp_number* tmp1,
                       mp_number* tmp2, int32_t nfft, double* d1, double* d2, int32_t threads) {
    if (a->sign == 0 || !mp_sizes_ok(n, radix, nfft) || !mp_exponent_ok(a) ||
        mp_records_overlap(a, n, x, n)) {
        return -1;
    }
    return mp_inv_limited_threads(n, radix, a, x, tmp1, tmp2, nfft, d1, d2, kMpNewtonRepeatLimit,
                                  threads);
}

int32_t mp_inv(int32_t n, int32_t radix, const mp_number* a, mp_number* x, mp_number* tmp1,
               mp_number* tmp2, int32_t nfft, double* d1, double* d2) {
    return mp_inv_threads(n, radix, a, x, tmp1, tmp2, nfft, d1, d2, 1);
}
