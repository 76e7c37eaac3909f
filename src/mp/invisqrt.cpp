// SPDX-License-Identifier: MIT
// Inverse square root of a positive machine integer k by Newton's iteration
// y <- y + y (1 - k y y) / 2.
#include <algorithm>
#include <cmath>

#include "mp/checks.h"
#include "mp/mp.h"
#include "mp/mul_internal.h"
#include "mp/newton.h"
#include "mp/newton_schedule.h"
#include "mp/prod.h"
#include "mp/unchecked.h"

namespace pi_agm::mp {

// Seeds y from a double, scaling v into [1, radix) so that the first digit is non-zero, as a
// normalised record needs. For k = 2 and radix 10000, v = 0.7071 takes one pass: q = -1, v =
// 7071.07, first digit 7071. For k = 1 the loop does not run. k must be positive, which
// mp_invisqrt_threads checks.
void mp_invisqrt_init(int32_t n, int32_t radix, int32_t k, mp_number* y) {
    y->sign = 1;
    double v = std::sqrt(1.0 / k);
    int32_t q = 0;
    while (v < 1) {
        --q;
        v *= radix;
    }
    y->exponent = q;
    mp_unexp_d2mp(n, radix, v, mp_digits(y));
}

// One step: tmp1 takes y y and then k y y, tmp2 the residual 1 - k y y and then the correction
// added to y. Returns about how many digits of y were already right, and ORs product faults into
// status.
int32_t mp_invisqrt_newton(int32_t n, int32_t radix, int32_t k, mp_number* y, mp_number* tmp1,
                           mp_number* tmp2, int32_t e, double* d1, double* d2, int32_t* status,
                           int32_t threads) {
    const int32_t h = e / 2 + 1;
    const int32_t cnt = std::max(n / 2 + 1, n - h);
    // The square and the correction share the saved transform of the rounded y in d1.
    mp_round_unchecked(n, radix, h, y, threads);
    const prod_sums yh = prod_pack(n, radix, e, 0, y, d1, threads);
    const prod_check check = prod_rows(e, prod_op::square_save, d1, d2, nullptr, yh, {}, threads);
    *status |= prod_digits(n, radix, e, d2, tmp1, check, threads);
    // k is a machine integer, so this product needs no transform; the only operand transformed so
    // far is y.
    mp_imul_unchecked(n, radix, tmp1, k, tmp1, threads);
    mp_load_1_unchecked(n, tmp2);
    mp_sub_unchecked(n, radix, tmp2, tmp1, tmp2, threads);
    // Read before tmp2 is overwritten by the correction. A residual with exponent -5 lies between
    // radix^(-5) and radix^(-4), so m = 5. A zero residual has exponent 0, which would look like
    // no agreement, so it counts as e + 1.
    const int32_t m = tmp2->sign != 0 ? -tmp2->exponent : e + 1;
    *status |= mp_newton_times_residual(cnt, radix, e, d1, tmp2, d2, threads);
    mp_idiv_2_unchecked(cnt, radix, tmp2, tmp2, threads);
    // y was rounded to h digits, so the digits beyond them come from the correction.
    mp_add_unchecked(n, radix, y, tmp2, y, threads);
    return m;
}

int32_t mp_invisqrt_limited_threads(int32_t n, int32_t radix, int32_t k, mp_number* y,
                                    mp_number* tmp1, mp_number* tmp2, int32_t nfft, double* d1,
                                    double* d2, int32_t repeat_limit, int32_t threads) {
    // The seed and the step both work on the caller's y, at whatever digit count prc the driver
    // passes.
    return mp_newton_iterate(
        n, radix, nfft, repeat_limit, [&](int32_t prc) { mp_invisqrt_init(prc, radix, k, y); },
        [&](int32_t prc, int32_t e, int32_t* status) {
            return mp_invisqrt_newton(prc, radix, k, y, tmp1, tmp2, e, d1, d2, status, threads);
        });
}

int32_t mp_invisqrt_limited(int32_t n, int32_t radix, int32_t k, mp_number* y, mp_number* tmp1,
                            mp_number* tmp2, int32_t nfft, double* d1, double* d2,
                            int32_t repeat_limit) {
    return mp_invisqrt_limited_threads(n, radix, k, y, tmp1, tmp2, nfft, d1, d2, repeat_limit, 1);
}

} // namespace pi_agm::mp

using namespace pi_agm::mp;

int32_t mp_invisqrt_threads(int32_t n, int32_t radix, int32_t k, mp_number* y, mp_number* tmp1,
                            mp_number* tmp2, int32_t nfft, double* d1, double* d2,
                            int32_t threads) {
    // The input is an integer rather than a record, so there is no overlap to test as
    // mp_inv_threads must.
    if (k <= 0 || !mp_sizes_ok(n, radix, nfft)) return -1;
    return mp_invisqrt_limited_threads(n, radix, k, y, tmp1, tmp2, nfft, d1, d2,
                                       kMpNewtonRepeatLimit, threads);
}

int32_t mp_invisqrt(int32_t n, int32_t radix, int32_t k, mp_number* y, mp_number* tmp1,
                    mp_number* tmp2, int32_t nfft, double* d1, double* d2) {
    return mp_invisqrt_threads(n, radix, k, y, tmp1, tmp2, nfft, d1, d2, 1);
}
