// Sine and cosine from additions and multiplications alone, so that the twiddle factors, and with
// them every transform and product, come out the same bits on every machine: the math library's
// sin and cos differ in their last bit between libraries and between the forms one library picks
// for a processor. Within about an ulp of the exact values for |x| <= 2^19 pi.
#ifndef PI_AGM_FFT_TRIG_H
#define PI_AGM_FFT_TRIG_H

#include <numbers>

namespace pi_agm {

// s = sin x and c = cos x. Out of line: the stages call it once every 64 points from inside
// their main loop, where an inlined copy would crowd the loop's registers.
void sin_cos(double x, double* s, double* c);

namespace trig {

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

// What sin_cos computes, as a constant expression: tables made at compile time hold the bits
// that sin_cos gives at run time (each operation is the same IEEE operation, rounded the same).
constexpr void sin_cos_value(double x, double* s, double* c) {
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

} // namespace trig

} // namespace pi_agm

#endif
