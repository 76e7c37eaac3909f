// Sine and cosine from additions and multiplications alone, so that the twiddle factors, and with
// them every transform and product, come out the same bits on every machine: the math library's
// sin and cos differ in their last bit between libraries and between the forms one library picks
// for a processor. Within about an ulp of the exact values for |x| <= 2^19 pi.
#ifndef PI_AGM_FFT_TRIG_H
#define PI_AGM_FFT_TRIG_H

#include <cmath>

namespace pi_agm {

namespace trig_detail {

// pi/2 in two parts: the first has 33 significant bits, so k times it is exact for |k| < 2^20,
// and the second is the rest, rounded.
constexpr double kHalfPiHigh = 0x1.921fb544p+0;
constexpr double kHalfPiLow = 0x1.0b4611a626331p-34;
constexpr double kTwoOverPi = 0x1.45f306dc9c883p-1;

// sin y and cos y for |y| <= pi/4 from their Taylor series, cut where the next term is below
// 10^-19 of the result.
inline double sin_kernel(double y) {
    const double z = y * y;
    const double p =
        -1.6666666666666666e-01 +
        z * (8.3333333333333333e-03 +
             z * (-1.9841269841269841e-04 +
                  z * (2.7557319223985893e-06 +
                       z * (-2.5052108385441720e-08 +
                            z * (1.6059043836821613e-10 +
                                 z * (-7.6471637318198164e-13 + z * 2.8114572543455206e-15))))));
    return y + y * z * p;
}

inline double cos_kernel(double y) {
    const double z = y * y;
    const double p =
        4.1666666666666664e-02 +
        z * (-1.3888888888888889e-03 +
             z * (2.4801587301587302e-05 +
                  z * (-2.7557319223985888e-07 +
                       z * (2.0876756987868100e-09 +
                            z * (-1.1470745597729725e-11 +
                                 z * (4.7794773323873853e-14 + z * -1.5619206968586225e-16))))));
    const double h = 0.5 * z;
    const double w = 1.0 - h;
    // 1 - h rounded is w; ((1 - w) - h) is what the rounding took off, exactly.
    return w + (((1.0 - w) - h) + z * z * p);
}

} // namespace trig_detail

// s = sin x and c = cos x.
inline void sin_cos(double x, double* s, double* c) {
    using namespace trig_detail;
    const double k = std::floor(x * kTwoOverPi + 0.5);
    const double y = (x - k * kHalfPiHigh) - k * kHalfPiLow;
    const double sy = sin_kernel(y);
    const double cy = cos_kernel(y);
    switch (static_cast<long long>(k) & 3) {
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

inline double sine(double x) {
    double s, c;
    sin_cos(x, &s, &c);
    return s;
}

inline double cosine(double x) {
    double s, c;
    sin_cos(x, &s, &c);
    return c;
}

} // namespace pi_agm

#endif
