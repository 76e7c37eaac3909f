// Carry recovery: turns an inverse-transformed product back into a number.
#include <algorithm>
#include <cmath>

#if defined(__SSE2__) && defined(__x86_64__)
#include <emmintrin.h>
#endif

#include "mp/mp.h"

namespace {

constexpr double dbl_epsilon = 2.220446049250313e-16;

// Floor of a double within the 64-bit range, without a library call: truncation, then one down
// where truncation went up (negative non-integers).
inline int64_t floor_to_int(double x) {
    const auto k = static_cast<int64_t>(x);
    return k - (x < static_cast<double>(k) ? 1 : 0);
}

// floor(f x + 0.5) of the two coefficients p[0] and p[1]. With SSE2 both at once: adding
// 1.5 * 2^52 rounds to an integer (to nearest) and leaves it in the low bits of the sum, one
// down where that went up gives the floor; exact for magnitudes below 2^51.
inline void floor_pair(double f, const double* p, int64_t* first, int64_t* second) {
#if defined(__SSE2__) && defined(__x86_64__)
    const __m128d magic = _mm_set1_pd(6755399441055744.0);
    const __m128d x = _mm_add_pd(_mm_mul_pd(_mm_set1_pd(f), _mm_loadu_pd(p)), _mm_set1_pd(0.5));
    const __m128d shifted = _mm_add_pd(x, magic);
    const __m128d up = _mm_cmpgt_pd(_mm_sub_pd(shifted, magic), x);
    const __m128i k = _mm_add_epi64(
        _mm_sub_epi64(_mm_castpd_si128(shifted), _mm_castpd_si128(magic)), _mm_castpd_si128(up));
    *first = _mm_cvtsi128_si64(k);
    *second = _mm_cvtsi128_si64(_mm_unpackhi_epi64(k, k));
#else
    *first = floor_to_int(f * p[0] + 0.5);
    *second = floor_to_int(f * p[1] + 0.5);
#endif
}

// Carries the rounded coefficients through digits m - 1 down to 1, from carry (the carry into
// digit m - 1, in its units); returns the carry into digit 0. Each coefficient is rounded on its
// own, so that work does not wait on the carry, and two digits are taken at a time as one digit
// in base radix^2: the carry chain is one addition and one division by a constant per two
// digits. The running sum is kept offset by a multiple of the divisor so the division is of a
// non-negative number and floors; the offsets leave room for sums up to 2^36 radix^2 and
// 2^48 radix in magnitude, far above what products of digits below radix reach.
template <typename Radix>
int64_t carry_digits(Radix radix, int32_t m, int32_t g, double f, const double* in, int16_t* digits,
                     int64_t carry) {
    const uint64_t r = static_cast<uint64_t>(radix);
    const uint64_t rr = r * r;
    constexpr uint64_t pair_units = uint64_t{1} << 36;
    const uint64_t pair_offset = pair_units * rr;
    int32_t d = m - 1;
    for (; d >= 2; d -= 2) {
        int64_t high = 0;
        int64_t low = 0;
        floor_pair(f, in + d - g, &high, &low);
        const uint64_t sum = static_cast<uint64_t>(low) + static_cast<uint64_t>(high) * r +
                             pair_offset + static_cast<uint64_t>(carry);
        const uint64_t q = sum / rr;
        const auto pair = static_cast<uint32_t>(sum - q * rr);
        const uint32_t upper = pair / static_cast<uint32_t>(r);
        digits[d] = static_cast<int16_t>(pair - upper * static_cast<uint32_t>(r));
        digits[d - 1] = static_cast<int16_t>(upper);
        carry = static_cast<int64_t>(q - pair_units);
    }
    if (d == 1) {
        constexpr uint64_t units = uint64_t{1} << 48;
        const int64_t c = floor_to_int(f * in[2 - g] + 0.5);
        const uint64_t sum = static_cast<uint64_t>(c) + units * r + static_cast<uint64_t>(carry);
        const uint64_t q = sum / r;
        digits[1] = static_cast<int16_t>(sum - q * r);
        carry = static_cast<int64_t>(q - units);
    }
    return carry;
}

template <int32_t R> struct fixed_radix {
    constexpr operator int32_t() const { return R; }
};

} // namespace

// Every coefficient is an integer plus transform error; adding 0.5 and flooring
// rounds it. The rounded coefficients are then carried exactly in 64-bit
// integers, which gives the same digits as carrying in doubles and rounding
// each digit, at a fraction of the latency per digit. The base-radix digits of
// the sum are unique, so the result does not depend on how the carries are
// split. Needs n >= 1.
void mp_mul_d2i(int32_t n, int32_t radix, int32_t nfft, double* in, mp_number* out) {
    const double r = radix;
    const double f = 2.0 / nfft;
    const double r1 = 1.0 / r;
    const double r2 = r1 * r1;
    int16_t* digits = mp_digits(out);

    // Unfold the leading coefficient, which the cyclic convolution added to
    // coefficient nfft.
    const double e = in[nfft + 1];
    const double mag = std::fabs(e);
    const double lead = (nfft * 0.5) * mag;
    in[nfft + 1] = in[1] - lead;
    in[1] = lead;

    // With g = 1 the leading coefficient needs two digits: digit d takes
    // coefficient d - g.
    int32_t g = mag + 0.5 >= r ? 1 : 0;
    const int32_t m = std::min(n, nfft + g + 1);
    for (int32_t d = m; d < n; ++d) digits[d] = 0;

    // The coefficients that do not fit, rounded half up into the last kept digit:
    // u is the carry into digit m - 1 and t the one into digit m - 2.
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

    // The division by the radix is by a constant for the four bases the program
    // uses.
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
