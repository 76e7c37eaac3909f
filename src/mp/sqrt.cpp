// Square root with its reciprocal by a coupled Newton iteration: x <- x + y (a - x x) / 2 for the
// root, y <- y + y (1 - x y) for the inverse root at half the precision of x (y / 2 stands in for
// 1 / (2 x)).
#include <algorithm>
#include <cmath>

#include "mp/mp.h"
#include "mp/newton_schedule.h"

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

int32_t mp_sqrt_newton(int32_t n, int32_t radix, const mp_number* a, mp_number* x, mp_number* y,
                       mp_number* tmp, int32_t e, double* d1, double* d2, int32_t* saved) {
    const int32_t h = e / 2 + 1;
    // The length of the previous step when lengths double.
    const int32_t g = std::max(e / 2, 2);
    const int32_t cnt = std::max(n / 2 + 1, n - h);
    // y back to the precision it had after the previous step; if that step left the transform
    // of exactly this y in d1, square it from there.
    mp_round(cnt, radix, g / 2 + 1, y);
    if (*saved == g) {
        mp_mul_csqu_nt_d1(g, d1);
        mp_mul_d2i(cnt, radix, g, d1, tmp);
    } else {
        mp_squh(cnt, radix, y, tmp, g, d1);
    }
    mp_round(n, radix, h, x);
    // tmp = x y y; d1 keeps the saved transform of x for x x below.
    mp_mul_i2d(cnt, radix, e, 0, x, d1);
    mp_mul_i2d(cnt, radix, e, 0, tmp, d2);
    mp_mul_cmul(e, d1, d2);
    mp_mul_d2i(cnt, radix, e, d2, tmp);
    // y = 2 y - x y y.
    mp_sub(cnt, radix, y, tmp, tmp);
    mp_add(cnt, radix, y, tmp, y);
    // r = a - x x.
    mp_mul_csqu_nt_d1(e, d1);
    mp_mul_d2i(n, radix, e, d1, tmp);
    mp_sub(n, radix, a, tmp, tmp);
    int32_t m = e + 1;
    if (tmp->sign != 0) {
        m = a->exponent - tmp->exponent;
        if (mp_digits(tmp)[0] < mp_digits(a)[0]) ++m;
    }
    // x = x + y r / 2; the transform of y rounded to h digits stays in d1 for the next step.
    mp_round(cnt, radix, h, y);
    mp_mul_i2d(cnt, radix, e, 0, y, d1);
    mp_mul_i2d(cnt, radix, e, 0, tmp, d2);
    mp_mul_cmul(e, d1, d2);
    mp_mul_d2i(cnt, radix, e, d2, tmp);
    *saved = e;
    mp_idiv_2(cnt, radix, tmp, tmp);
    mp_add(n, radix, x, tmp, x);
    return m;
}

int32_t mp_sqrt(int32_t n, int32_t radix, const mp_number* a, mp_number* x, mp_number* y,
                mp_number* tmp, int32_t nfft, double* d1, double* d2) {
    if (a->sign < 0) return -1;
    if (a->sign == 0) {
        mp_load_0(n, radix, x);
        return 0;
    }
    mp_newton_schedule s = mp_newton_start(radix, nfft);
    mp_sqrt_init(mp_newton_precision(s, n), radix, a, x, y);
    // The step length at which d1 holds the transform of the rounded y; none yet.
    int32_t saved = 0;
    for (;;) {
        const int32_t prc = mp_newton_precision(s, n);
        const int32_t m = mp_sqrt_newton(prc, radix, a, x, y, tmp, s.e, d1, d2, &saved);
        if (!mp_newton_advance(&s, prc, m)) return 0;
    }
}
