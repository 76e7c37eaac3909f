// SPDX-License-Identifier: MIT
// Sine and cosine from additions and multiplications alone (see trig.h).
#include "base/trig.h"

#include <array>
#include <bit>
#include <cstdint>
#include <numbers>

namespace pi_agm {

namespace {

// pi/2 in two parts: the first has 33 significant bits, so k times it is exact for |k| < 2^20,
// and the second is the rest, rounded.
constexpr double kHalfPiHigh = 0x1.921fb544p+0;
constexpr double kHalfPiLow = 0x1.0b4611a626331p-34;
constexpr double kTwoOverPi = 0x1.45f306dc9c883p-1;
constexpr double kQuarterPi = std::numbers::pi / 4;

// sin y and cos y for |y| <= pi/4 from their Taylor series, cut where the next term is below
// 10^-18 of the result. The polynomials in z = y^2 are evaluated in Estrin's order, pairs of
// terms first, which shortens the chain of dependent operations to about a third of Horner's.
constexpr double sin_kernel(double y) {
    const double z = y * y;
    const double z2 = z * z;
    const double z4 = z2 * z2;
    const double p01 = -1.6666666666666666e-01 + z * 8.3333333333333333e-03;
    const double p23 = -1.9841269841269841e-04 + z * 2.7557319223985893e-06;
    const double p45 = -2.5052108385441720e-08 + z * 1.6059043836821613e-10;
    const double p67 = -7.6471637318198164e-13 + z * 2.8114572543455206e-15;
    const double p = (p01 + z2 * p23) + z4 * (p45 + z2 * p67);
    return y + y * z * p;
}

constexpr double cos_kernel(double y) {
    const double z = y * y;
    const double z2 = z * z;
    const double z4 = z2 * z2;
    const double p01 = 4.1666666666666664e-02 + z * -1.3888888888888889e-03;
    const double p23 = 2.4801587301587302e-05 + z * -2.7557319223985888e-07;
    const double p45 = 2.0876756987868100e-09 + z * -1.1470745597729725e-11;
    const double p67 = 4.7794773323873853e-14 + z * -1.5619206968586225e-16;
    const double p = (p01 + z2 * p23) + z4 * (p45 + z2 * p67);
    const double h = 0.5 * z;
    const double w = 1.0 - h;
    // 1 - h rounded is w; ((1 - w) - h) is what the rounding took off, exactly.
    return w + (((1.0 - w) - h) + z2 * p);
}

constexpr void series_sin_cos(double x, double* s, double* c) {
    // The transforms ask for angles up to pi/2, most of them up to pi/4, which need no reduction.
    if (x >= -kQuarterPi && x <= kQuarterPi) {
        *s = sin_kernel(x);
        *c = cos_kernel(x);
        return;
    }
    // x = k pi/2 + y with |y| <= pi/4 (k is rounded, not floored; exact for |k| < 2^20).
    const double t = x * kTwoOverPi;
    const auto k = static_cast<long long>(t + (t < 0 ? -0.5 : 0.5));
    const auto kd = static_cast<double>(k);
    const double y = (x - kd * kHalfPiHigh) - kd * kHalfPiLow;
    const double sy = sin_kernel(y);
    const double cy = cos_kernel(y);
    switch (k & 3) {
    case 0:
        *s = sy;
        *c = cy;
        break;
    case 1:
        *s = cy;
        *c = -sy;
        break;
    case 2:
        *s = -sy;
        *c = -cy;
        break;
    default:
        *s = -cy;
        *c = sy;
        break;
    }
}

// sin and cos of pi/2, pi/4, pi/8, ...: the step angles of every stage and of the real
// transform's and the products' twiddle walks, which are asked for far more often than any other
// angle (every short stage starts with one). Computed while compiling, by the same operations as
// at run time, so a value from the table has the bits the series would give.
struct sin_cos_pair {
    double s, c;
};
constexpr int kHalvings = 64;
constexpr std::array<sin_cos_pair, kHalvings> kHalvedQuarterTurn = [] {
    std::array<sin_cos_pair, kHalvings> t{};
    double x = std::numbers::pi / 2;
    for (sin_cos_pair& p : t) {
        series_sin_cos(x, &p.s, &p.c);
        x *= 0.5;
    }
    return t;
}();

constexpr std::uint64_t kMantissaBits = (std::uint64_t{1} << 52) - 1;
constexpr std::uint64_t kQuarterTurnBits = std::bit_cast<std::uint64_t>(std::numbers::pi / 2);

} // namespace

void sin_cos(double x, double* s, double* c) {
    // x = (pi/2) 2^-j: the same significand as pi/2, and the exponent tells j (a negative x has
    // its sign bit above the exponent, which puts j out of range).
    const auto bits = std::bit_cast<std::uint64_t>(x);
    if ((bits & kMantissaBits) == (kQuarterTurnBits & kMantissaBits)) {
        const auto j = static_cast<std::int64_t>(kQuarterTurnBits >> 52) -
                       static_cast<std::int64_t>(bits >> 52);
        if (j >= 0 && j < kHalvings) {
            *s = kHalvedQuarterTurn[static_cast<std::size_t>(j)].s;
            *c = kHalvedQuarterTurn[static_cast<std::size_t>(j)].c;
            return;
        }
    }
    series_sin_cos(x, s, c);
}

void sin_cos_series(double x, double* s, double* c) {
    series_sin_cos(x, s, c);
}

} // namespace pi_agm
