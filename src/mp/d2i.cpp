// Carry recovery: turns an inverse-transformed product back into a number.
#include <algorithm>
#include <cmath>

#include "mp/mp.h"

namespace {

constexpr double dbl_epsilon = 2.220446049250313e-16;

// Floor of a double within the 64-bit range, without a library call: truncation, then one down
// where truncation went up (negative non-integers).
inline int64_t floor_to_int(double x) {
    const auto k = static_cast<int64_t>(x);
    return k - (x < static_cast<double>(k) ? 1 : 0);
}

// Carries the rounded coefficients through digits m - 1 down to 1, from carry (the carry into
// digit m - 1, in its units); returns the carry into digit 0. Each coefficient is rounded on
// its own, so that work does not wait on the carry; the carry chain is one addition and one
// division by the constant radix. The running sum is kept offset by a multiple of the radix so
// the division is of a non-negative number and floors (the sums of a product stay far below
// 2^48 radix in magnitude).
template <typename Radix>
int64_t carry_digits(Radix radix, int32_t m, int32_t g, double f, const double* in, int16_t* digits,
                     int64_t carry) {
    constexpr uint64_t offset_units = uint64_t{1} << 48;
    const uint64_t r = static_cast<uint64_t>(radix);
    const uint64_t offset = offset_units * r;
    for (int32_t d = m - 1; d >= 1; --d) {
        const int64_t c = floor_to_int(f * in[d + 1 - g] + 0.5);
        const uint64_t sum = static_cast<uint64_t>(c) + offset + static_cast<uint64_t>(carry);
        const uint64_t q = sum / r;
        digits[d] = static_cast<int16_t>(sum - q * r);
        carry = static_cast<int64_t>(q - offset_units);
    }
    return carry;
}

template <int32_t R> struct fixed_radix {
    constexpr operator int32_t() const { return R; }
};

} // namespace

// Every coefficient is an integer plus transform error; adding 0.5 and flooring rounds it. The
// rounded coefficients are then carried exactly in 64-bit integers, which gives the same digits
// as carrying in doubles and rounding each digit, at a fraction of the latency per digit. The
// base-radix digits of the sum are unique, so the result does not depend on how the carries are
// split. Needs n >= 1.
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

    // The coefficients that do not fit, rounded half up into the last kept digit: u is the carry
    // into digit m - 1 and t the one into digit m - 2.
    double s = 0.0;
    double w = 1.0;
    for (int32_t j = m - g + 1; j <= nfft + 1; ++j) {
        s += w * in[j];
        w *= r1;
        if (w < dbl_epsilon) break;
    }
    const double x = (s * f + 0.5) * r2;
    const int32_t t = static_cast<int32_t>(x) - 1;
    const int32_t u = static_cast<int32_t>((x - t) * r + 0.5);

    // The division by the radix is by a constant for the four bases the program uses.
    const int64_t tail = u + int64_t{t} * radix;
    const auto carry_from = [&](auto base) {
        return carry_digits(base, m, g, f, in, digits, tail);
    };
    const int64_t carry = radix == 10000  ? carry_from(fixed_radix<10000>{})
                          : radix == 1000 ? carry_from(fixed_radix<1000>{})
                          : radix == 100  ? carry_from(fixed_radix<100>{})
                          : radix == 10   ? carry_from(fixed_radix<10>{})
                                          : carry_from(radix);

    double v = static_cast<double>(carry) + 0.5;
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
