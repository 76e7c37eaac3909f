// SPDX-License-Identifier: MIT
// Constants of the transform package shared by several of its files.
#ifndef PI_AGM_FFT_CONSTANTS_H
#define PI_AGM_FFT_CONSTANTS_H

#include <numbers>

namespace pi_agm::fft {

// pi/2 and cos(pi/4) = sqrt(2)/2; halving is exact, so these are the doubles nearest the values.
constexpr double kHalfPi = std::numbers::pi / 2;
constexpr double kCos4 = std::numbers::sqrt2 / 2;

} // namespace pi_agm::fft

#endif
