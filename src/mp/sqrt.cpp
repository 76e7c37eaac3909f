// SPDX-License-Identifier: MIT
// Square root with its reciprocal by a coupled Newton iteration: x <- x + y (a - x x) / 2 for the
// root, y <- y + y (1 - x y) for the inverse root at half the precision of x (y / 2 stands in for
// 1 / (2 x)).
#include <algorithm>
#include <cmath>

#include "mp/checks.h"
#include "mp/mp.h"
#include "mp/mul_internal.h"
#include "mp/newton.h"
#include "mp/newton_refine.h"
#include "mp/newton_schedule.h"
#include "mp/prod.h"
#include "mp/unchecked.h"

namespace pi_agm::mp {

void mp_sqrt_init(int32_t n, int32_t radix, const mp_number* a, mp_number* x, mp_number* y) {
    x->sign = 1;
    y->sign = 1;
    int32_t exponent = a->exponent;
    double v = mp_unexp_mp2d(n, radix, mp_digits(a));
    // An even exponent halves exactly; v is then in [1, radix * radix).
    if (exponent & 1) {
        exponent -= 1;
        v *= radix;
    }
    double s = std::sqrt(v);
    int32_t p = exponent / 2;
    if (s < 1) {
        --p;
        s *= radix;
    }
    x->exponent = p;
    mp_unexp_d2mp(n, radix, s, mp_digits(x));
    int32_t q = -p;
    double w = 1.0 / s;
    while (w < 1) {
        w *= radix;
        --q;
    }
    y->exponent = q;
    mp_unexp_d2mp(n, radix, w, mp_digits(y));
}

namespace {

// What the refinement of a full-length step takes from the step: the leading digits of the
// values it passes through (see sqrt_refine).
struct sqrt_terms {
    mp_scaled y_old;     // y before the step, at the precision of the previous step
    mp_scaled x_r;       // x rounded to h digits
    mp_scaled yy_tail;   // the digits of y y beyond the packed ones
    mp_scaled u;         // (y - y_old) / y_old
    mp_scaled rho;       // what rounding y to h digits adds to it
    mp_scaled r_tail;    // the digits of r = a - x_r^2 beyond the packed ones
    mp_scaled y_r;       // y rounded to h digits
    mp_scaled t;         // the correction y r / 2
    int64_t unit_before; // the place of x's last digit before the correction
};

// What rounding y (n digits) to h digits, half up on digit h, adds to it.
mp_scaled rounding_added(int32_t n, int32_t radix, int32_t h, const mp_number* y) {
    if (h >= n || y->sign == 0) return {0.0, 0};
    const int16_t* yd = mp_digits(y);
    const double dropped = mp_unexp_mp2d(std::min(n - h, mp_lead_digits(radix)), radix, yd + h);
    return mp_scaled_normal(
        radix, {2 * yd[h] >= radix ? radix - dropped : -dropped, int64_t{y->exponent} - h});
}

// One coupled step. With terms (the steps at the full length) the products and the update of y
// keep six digits more, and the step records what sqrt_refine needs. Returns the digits its
// approximation agreed to.
int32_t sqrt_step(int32_t n, int32_t radix, const mp_number* a, mp_number* x, mp_number* y,
                  mp_number* tmp, int32_t e, double* d1, double* d2, int32_t* saved,
                  sqrt_terms* terms, int32_t* status, int32_t threads) {
    const int32_t h = e / 2 + 1;
    // The length of the previous step when lengths double.
    const int32_t g = std::max(e / 2, 2);
    const int32_t cnt = std::max(n / 2 + 1, n - h);
    // The refinement reads the update of y and the correction t a few digits beyond cnt; more
    // would change nothing it takes.
    const int32_t wide = terms != nullptr ? std::min(n, cnt + 6) : cnt;
    // The transform holds the first e/2 + 1 digits of a factor.
    const int32_t packed = e / 2 + 1;
    sqrt_terms unused;
    sqrt_terms& k = terms != nullptr ? *terms : unused;
    const auto lead = [&](const mp_number* r) { return mp_scaled_of(n, radix, r); };
    // y back to the precision it had after the previous step; if that step left the transform
    // of exactly this y in d1, square it from there.
    mp_round_unchecked(wide, radix, g / 2 + 1, y, threads);
    if (terms != nullptr) k.y_old = lead(y);
    if (*saved == g) {
        const prod_check check =
            prod_rows(g, prod_op::square_saved, d1, nullptr, nullptr, {}, {}, threads);
        *status |= prod_digits(cnt, radix, g, d1, tmp, check, threads);
    } else {
        *status |= mp_squh_threads(cnt, radix, y, tmp, g, d1, threads);
    }
    mp_round_unchecked(n, radix, h, x, threads);
    if (terms != nullptr) {
        k.x_r = lead(x);
        // The digits of y y beyond the packed ones are left out of x y y, which leaves x_r^2
        // times them in 1 - x_r y.
        k.yy_tail = mp_scaled_tail(cnt, radix, packed, tmp);
    }
    // tmp = x y y; d1 keeps the saved transform of x for x x below.
    {
        const prod_sums xs = prod_pack(cnt, radix, e, 0, x, d1, threads);
        const prod_sums ts = prod_pack(cnt, radix, e, 0, tmp, d2, threads);
        const prod_check check = prod_rows(e, prod_op::mul, d1, d2, nullptr, xs, ts, threads);
        *status |= prod_digits(wide, radix, e, d2, tmp, check, threads);
    }
    // y = 2 y - x y y.
    mp_sub_unchecked(wide, radix, y, tmp, tmp, threads);
    if (terms != nullptr) k.u = mp_scaled_div(radix, lead(tmp), k.y_old);
    mp_add_unchecked(wide, radix, y, tmp, y, threads);
    // r = a - x x.
    {
        const prod_check check =
            prod_rows(e, prod_op::square_saved, d1, nullptr, nullptr, {}, {}, threads);
        *status |= prod_digits(n, radix, e, d1, tmp, check, threads);
    }
    mp_sub_unchecked(n, radix, a, tmp, tmp, threads);
    int32_t m = e + 1;
    if (tmp->sign != 0) {
        m = a->exponent - tmp->exponent;
        if (mp_digits(tmp)[0] < mp_digits(a)[0]) ++m;
    }
    if (terms != nullptr) {
        k.rho = rounding_added(n, radix, h, y);
        // The digits of r beyond the packed ones are left out of y r.
        k.r_tail = mp_scaled_tail(n, radix, packed, tmp);
    }
    // x = x + y r / 2; the transform of y rounded to h digits stays in d1 for the next step.
    mp_round_unchecked(wide, radix, h, y, threads);
    if (terms != nullptr) k.y_r = lead(y);
    {
        const prod_sums ys = prod_pack(cnt, radix, e, 0, y, d1, threads);
        const prod_sums ts = prod_pack(cnt, radix, e, 0, tmp, d2, threads);
        const prod_check check = prod_rows(e, prod_op::mul, d1, d2, nullptr, ys, ts, threads);
        *status |= prod_digits(wide, radix, e, d2, tmp, check, threads);
    }
    *saved = e;
    mp_idiv_2_unchecked(wide, radix, tmp, tmp, threads);
    if (terms != nullptr) {
        k.t = lead(tmp);
        k.unit_before = int64_t{x->exponent} - n + 1;
    }
    mp_add_unchecked(n, radix, x, tmp, x, threads);
    return m;
}

// The second-order terms of a full-length step's correction, added to x after the step (which
// left the correction t in tmp): with x_r the rounded x, r = a - x_r^2, y_r = (1 - eps) / x_r and
// t = y_r r / 2,
//   sqrt(a) = x_r + r / (2 x_r) - r^2 / (8 x_r^3) + ... = x_r + t + eps t - t^2 / (2 x_r) + ...
// The y of the step is exact to far below what eps needs, so 1 - x_r y = u^2 with u = (y - y_old) /
// y_old, and the rounding of y to h digits by rho gives eps = u^2 - x_r rho. The transforms hold
// the first e/2 + 1 digits of each factor; what the digits beyond them add is taken from their
// leading digits too. With rem non-null, *rem = what x leaves out, in units of its last digit.
void sqrt_refine(int32_t n, int32_t radix, mp_number* x, mp_number* tmp, const sqrt_terms& k,
                 double* rem, int32_t threads) {
    // What the sum left out of t: a positive t loses its digits below x's last digit; a negative
    // one is subtracted with its digits below x_r's last digit dropped, so the difference is that
    // much too large.
    const int64_t unit = int64_t{x->exponent} - n + 1;
    double left = 0;
    if (tmp->sign != 0) {
        const int64_t from = tmp->sign > 0 ? unit : k.unit_before;
        // The first digit of t below radix^from, and the value of the digits from there on.
        const int64_t first = int64_t{tmp->exponent} - from + 1;
        if (first < n) {
            const mp_scaled below =
                mp_scaled_tail(n, radix, static_cast<int32_t>(std::max<int64_t>(first, 0)), tmp);
            if (below.e - unit >= -2 * mp_lead_digits(radix)) {
                left = mp_times_power(below.m, radix, below.e - unit);
            }
        }
    }
    // eps = u^2 - x_r^2 (y y beyond the packed digits) - x_r rho.
    const mp_scaled minus_x_r{-k.x_r.m, k.x_r.e};
    mp_scaled eps = mp_scaled_mul(radix, k.u, k.u);
    eps = mp_scaled_add(radix, eps,
                        mp_scaled_mul(radix, mp_scaled_mul(radix, minus_x_r, k.x_r), k.yy_tail));
    eps = mp_scaled_add(radix, eps, mp_scaled_mul(radix, minus_x_r, k.rho));
    // eps t - t^2 / (2 x_r), and y r / 2 for the digits of r beyond the packed ones.
    mp_scaled c = mp_scaled_mul(radix, eps, k.t);
    c = mp_scaled_add(
        radix, c, mp_scaled_normal(radix, {-k.t.m * k.t.m / (2 * k.x_r.m), 2 * k.t.e - k.x_r.e}));
    c = mp_scaled_add(radix, c, mp_scaled_mul(radix, {k.y_r.m / 2, k.y_r.e}, k.r_tail));
    // Whole units of the last digit go into x, the rest into what is left.
    left += mp_add_d_threads(n, radix, c.m, c.e, x, tmp, threads);
    const int64_t unit_after = int64_t{x->exponent} - n + 1;
    for (int64_t p = unit; p < unit_after; ++p) left /= radix;
    for (int64_t p = unit; p > unit_after; --p) left *= radix;
    if (rem != nullptr) *rem = left;
}
} // namespace

int32_t mp_sqrt_newton(int32_t n, int32_t radix, const mp_number* a, mp_number* x, mp_number* y,
                       mp_number* tmp, int32_t e, double* d1, double* d2, int32_t* saved,
                       int32_t* status, int32_t threads) {
    return sqrt_step(n, radix, a, x, y, tmp, e, d1, d2, saved, nullptr, status, threads);
}

// The iteration; with `full` its steps at the full length take the second-order terms as well.
int32_t mp_sqrt_limited_threads(int32_t n, int32_t radix, const mp_number* a, mp_number* x,
                                mp_number* y, mp_number* tmp, int32_t nfft, double* d1, double* d2,
                                bool full, double* rem, int32_t repeat_limit, int32_t threads) {
    if (rem != nullptr) *rem = 0;
    if (a->sign < 0) return -1;
    if (a->sign == 0) {
        mp_load_0_unchecked(n, x);
        return 0;
    }
    // The step length at which d1 holds the transform of the rounded y; none yet.
    int32_t saved = 0;
    return mp_newton_iterate(
        n, radix, nfft, repeat_limit, [&](int32_t prc) { mp_sqrt_init(prc, radix, a, x, y); },
        [&](int32_t prc, int32_t e, int32_t* status) {
            sqrt_terms terms;
            const bool refine = full && e >= nfft;
            const int32_t m = sqrt_step(prc, radix, a, x, y, tmp, e, d1, d2, &saved,
                                        refine ? &terms : nullptr, status, threads);
            if (*status == 0 && refine) sqrt_refine(prc, radix, x, tmp, terms, rem, threads);
            return m;
        });
}

int32_t mp_sqrt_limited(int32_t n, int32_t radix, const mp_number* a, mp_number* x, mp_number* y,
                        mp_number* tmp, int32_t nfft, double* d1, double* d2, bool full,
                        double* rem, int32_t repeat_limit) {
    return mp_sqrt_limited_threads(n, radix, a, x, y, tmp, nfft, d1, d2, full, rem, repeat_limit,
                                   1);
}

} // namespace pi_agm::mp

using namespace pi_agm::mp;

namespace {
// Every step reads a again after x and y have been written, and a copy of a would need a record
// the call does not have: x or y on (part of) a, or x and y sharing bytes, are refused, like the
// sizes and exponents outside the contract. Nothing is written then, rem included.
bool sqrt_refused(int32_t n, int32_t radix, const mp_number* a, const mp_number* x,
                  const mp_number* y, int32_t nfft) {
    return !mp_sizes_ok(n, radix, nfft) || !mp_exponent_ok(a) || mp_records_overlap(a, n, x, n) ||
           mp_records_overlap(a, n, y, n) || mp_records_overlap(x, n, y, n);
}
} // namespace

int32_t mp_sqrt_threads(int32_t n, int32_t radix, const mp_number* a, mp_number* x, mp_number* y,
                        mp_number* tmp, int32_t nfft, double* d1, double* d2, int32_t threads) {
    if (sqrt_refused(n, radix, a, x, y, nfft)) return -1;
    return mp_sqrt_limited_threads(n, radix, a, x, y, tmp, nfft, d1, d2, false, nullptr,
                                   kMpNewtonRepeatLimit, threads);
}

int32_t mp_sqrt(int32_t n, int32_t radix, const mp_number* a, mp_number* x, mp_number* y,
                mp_number* tmp, int32_t nfft, double* d1, double* d2) {
    return mp_sqrt_threads(n, radix, a, x, y, tmp, nfft, d1, d2, 1);
}

int32_t mp_sqrt_full_threads(int32_t n, int32_t radix, const mp_number* a, mp_number* x,
                             mp_number* y, mp_number* tmp, int32_t nfft, double* d1, double* d2,
                             double* rem, int32_t threads) {
    if (sqrt_refused(n, radix, a, x, y, nfft)) return -1;
    return mp_sqrt_limited_threads(n, radix, a, x, y, tmp, nfft, d1, d2, true, rem,
                                   kMpNewtonRepeatLimit, threads);
}

int32_t mp_sqrt_full(int32_t n, int32_t radix, const mp_number* a, mp_number* x, mp_number* y,
                     mp_number* tmp, int32_t nfft, double* d1, double* d2, double* rem) {
    return mp_sqrt_full_threads(n, radix, a, x, y, tmp, nfft, d1, d2, rem, 1);
}
