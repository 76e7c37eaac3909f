// Carry recovery: turns an inverse-transformed product back into a number.
#include <algorithm>
#include <cmath>

#include "mp/mp.h"

namespace {
constexpr double dbl_epsilon = 2.220446049250313e-16;
}

// Every coefficient is an integer plus transform error; adding 0.5 and flooring rounds it. No
// coefficient is converted to an integer whole: the carry is split into a part for the next digit
// (u) and one for the digit after it (t), so every converted quantity is a coefficient scaled by
// 1/radix^2 or a remainder below 2 radix and fits 32 bits. Subtracting 1 from each truncation
// keeps the remainders non-negative, so the truncations act as floors even for the negative
// coefficients that balanced digits produce. Needs n >= 1.
void mp_mul_d2i(int32_t n, int32_t radix, int32_t nfft, double* in, mp_number* out) {
    const double r = radix;
    const double f = 2.0 / nfft;
    const double r1 = 1.0 / r;
    const double r2 = r1 * r1;
    int16_t* digits = mp_digits(out);

    // Unfold the leading coefficient, which the cyclic convolution added to coefficient nfft.
    const double e = in[nfft + 1];
    const double mag = std::fabs(e);
    const double lead = (nfft * 0.5) * mag;
    in[nfft + 1] = in[1] - lead;
    in[1] = lead;

    // With g = 1 the leading coefficient needs two digits: digit d takes coefficient d - g.
    int32_t g = mag + 0.5 >= r ? 1 : 0;
    const int32_t m = std::min(n, nfft + g + 1);
    for (int32_t d = m; d < n; ++d) digits[d] = 0;

    // The coefficients that do not fit, rounded half up into the last kept digit.
    double s = 0.0;
    double w = 1.0;
    for (int32_t j = m - g + 1; j <= nfft + 1; ++j) {
        s += w * in[j];
        w *= r1;
        if (w < dbl_epsilon) break;
    }
    const double x = (s * f + 0.5) * r2;
    int32_t t = static_cast<int32_t>(x) - 1;
    int32_t u = static_cast<int32_t>((x - t) * r + 0.5);

    for (int32_t d = m - 1; d >= 1; --d) {
        const double y = (u + f * in[d + 1 - g] + 0.5) * r2;
        const int32_t t_next = static_cast<int32_t>(y) - 1;
        const double z = (y - t_next) * r;
        const int32_t k = static_cast<int32_t>(z);
        digits[d] = static_cast<int16_t>(static_cast<int32_t>((z - k) * r));
        u = k + t;
        t = t_next;
    }

    double v = u + t * r + 0.5;
    if (g == 0) v += f * in[1];
    const int32_t top = static_cast<int32_t>(v * r1);
    digits[0] = static_cast<int16_t>(static_cast<int32_t>(v - top * r));
    if (top >= 1) {
        // A carry out of the top digit: shift right, dropping the last digit.
        for (int32_t d = n - 1; d >= 1; --d) digits[d] = digits[d - 1];
        digits[0] = static_cast<int16_t>(top);
        ++g;
    }

    out->exponent = static_cast<int32_t>(std::floor(in[0] + g + 0.5));
    out->sign = e > 0.5 ? 1 : -1;
    if (digits[0] == 0) {
        out->sign = 0;
        out->exponent = 0;
    }
}
