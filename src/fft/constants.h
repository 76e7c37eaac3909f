// SPDX-License-Identifier: MIT
// Constants of the transform package shared by several of its files.
#ifndef PI_AGM_FFT_CONSTANTS_H
#define PI_AGM_FFT_CONSTANTS_H

#include <numbers>

namespace pi_agm::fft {

// pi/2 and cos(pi/4) = sqrt(2)/2; halving is exact, so these are the doubles nearest the values.
constexpr double kHalfPi = std::numbers::pi / 2;
constexpr double kCos4 = std::numbers::sqrt2 / 2;

// The twiddle recurrences restart from sin_cos every kRunPoints points in the radix-4 stages and
// every kRotationRunElements elements in the rotation steps of the cosine and sine transforms, so
// that rounding never accumulates over more than one run. Both are part of the transforms'
// definition: they change the bits of every result.
constexpr int kRunPoints = 64;
constexpr int kRotationRunElements = 128;

} // namespace pi_agm::fft

#endif
