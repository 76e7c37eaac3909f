// SPDX-License-Identifier: MIT
// Adding a small value given in double precision with a power of the radix.
#include <algorithm>
#include <cmath>
#include <limits>

#include "mp/checks.h"
#include "mp/mp.h"
#include "mp/newton.h"
#include "mp/newton_refine.h"
#include "mp/parallel_copy.h"
#include "mp/unchecked.h"

using namespace pi_agm::mp;

namespace {
// Bound of e before the value is normalised: far beyond every exponent a record can carry, and
// normalising (a few hundred places at most for a finite double) cannot take it past the 64-bit
// range.
constexpr int64_t kPowerBound = int64_t{1} << 62;

// v radix^k for any k: the steps end once v is zero or infinite.
double scaled(double v, int32_t radix, int64_t k) {
    for (; k > 0 && v != 0 && std::isfinite(v); --k) v *= radix;
    for (; k < 0 && v != 0; ++k) v /= radix;
    return v;
}
} // namespace

double mp_add_d_threads(int32_t count, int32_t radix, double m, int64_t e, mp_number* x,
                        mp_number* tmp, int32_t threads) {
    constexpr double kRefused = std::numeric_limits<double>::quiet_NaN();
    if (!mp_radix_ok(radix) || !mp_exponent_ok(x) || e < -kPowerBound || e > kPowerBound) {
        return kRefused;
    }
    if (count < 1) return 0;
    // |m| in [1, radix); a zero or non-finite value adds nothing.
    const mp_scaled v = mp_scaled_normal(radix, {m, e});
    if (v.m == 0) return 0;
    // A value above the exponent limit is refused as a record there would be, and so is one below
    // it that would become the whole result (x zero); below it and added to a non-zero x it
    // changes x's last digits at most, like any small term.
    if (v.e > kMpExponentLimit || (x->sign == 0 && v.e < -kMpExponentLimit)) return kRefused;
    const int64_t unit = int64_t{x->exponent} - count + 1;
    const int64_t shift = v.e - unit;
    // Up to 2^52 in any radix from 10 on: at most 16 digits.
    int16_t digits[20];
    int32_t len = 0;
    int64_t exponent = v.e;
    double left = 0;
    const double exact = shift < -20  ? 0.0
                         : shift > 20 ? HUGE_VAL
                                      : mp_times_power(v.m, radix, shift);
    if (x->sign != 0 && std::fabs(exact) < 0x1p52) {
        // A whole number of units of x's last digit.
        const double units = std::nearbyint(exact);
        left = exact - units;
        auto k = static_cast<int64_t>(std::fabs(units));
        for (; k > 0; k /= radix) digits[len++] = static_cast<int16_t>(k % radix);
        std::reverse(digits, digits + len);
        exponent = unit + len - 1;
        // More digits than count: the sum keeps the leading count, and the rest is left out.
        if (len > count) {
            int64_t rest = 0;
            for (int32_t i = count; i < len; ++i) rest = rest * radix + digits[i];
            if (rest != 0) left += std::copysign(static_cast<double>(rest), v.m);
            len = count;
        }
    } else {
        // Far above x's last digit (or x is zero): the digits of m that a double holds, or the
        // leading count of them, none below x's last digit; what they leave of m is left out.
        len = std::min({mp_lead_digits(radix), count, 17});
        if (x->sign != 0 && shift < len) len = static_cast<int32_t>(shift + 1);
        mp_unexp_d2mp(len, radix, std::fabs(v.m), digits);
        double rest = std::fabs(v.m);
        for (int32_t i = 0; i < len; ++i) rest = (rest - digits[i]) * radix;
        // rest counts units of the place below the last digit taken, radix^(v.e - len).
        if (rest != 0) left = std::copysign(scaled(rest, radix, shift - len), v.m);
    }
    if (len == 0) return left;
    // Only a count beyond 2^30 could take the units' place below the 32-bit range.
    if (exponent - len + 1 < std::numeric_limits<int32_t>::min()) return kRefused;
    tmp->sign = v.m > 0 ? 1 : -1;
    tmp->exponent = static_cast<int32_t>(exponent);
    int16_t* d = mp_digits(tmp);
    for (int32_t i = 0; i < len; ++i) d[i] = digits[i];
    mp_fill_threads(d + len, count - len, int16_t{0}, threads);
    // The sum without the exponent check: the added value may lie below the limit while x does not.
    mp_add_unchecked(count, radix, x, tmp, x, threads);
    return left;
}

double mp_add_d(int32_t count, int32_t radix, double m, int64_t e, mp_number* x, mp_number* tmp) {
    return mp_add_d_threads(count, radix, m, e, x, tmp, 1);
}
