// SPDX-License-Identifier: MIT
// The fixed-size kernels of 2 and 4 points, in plain scalar code (they are only reached by
// transforms of 4 and 8 doubles); the 8- and 16-point kernels and the dispatchers have forms of
// their own (kernels_simd.h).
//
// Point j of an array is (a[2j], a[2j + 1]), real part first.
#include "fft/fft_internal.h"

namespace pi_agm::fft {
namespace {

// The 4-point combination shared by both directions: s0 = x0 + x2, d0 = x0 - x2, s1 = x1 + x3,
// d1 = x1 - x3; positions 0 and 2 get s0 + s1 and s0 - s1. Returns d0 and d1 through the last
// four arguments for the direction-dependent positions 1 and 3.
inline void radix4_head(double* a, double& d0r, double& d0i, double& d1r, double& d1i) {
    const double s0r = a[0] + a[4];
    const double s0i = a[1] + a[5];
    const double s1r = a[2] + a[6];
    const double s1i = a[3] + a[7];
    d0r = a[0] - a[4];
    d0i = a[1] - a[5];
    d1r = a[2] - a[6];
    d1i = a[3] - a[7];
    a[0] = s0r + s1r;
    a[1] = s0i + s1i;
    a[4] = s0r - s1r;
    a[5] = s0i - s1i;
}

} // namespace

void cftx020(double* a) {
    const double x0r = a[0];
    const double x0i = a[1];
    a[0] = x0r + a[2];
    a[1] = x0i + a[3];
    a[2] = x0r - a[2];
    a[3] = x0i - a[3];
}

void cftf040(double* a) {
    double d0r, d0i, d1r, d1i;
    radix4_head(a, d0r, d0i, d1r, d1i);
    a[2] = d0r - d1i; // d0 + i d1
    a[3] = d0i + d1r;
    a[6] = d0r + d1i; // d0 - i d1
    a[7] = d0i - d1r;
}

void cftb040(double* a) {
    double d0r, d0i, d1r, d1i;
    radix4_head(a, d0r, d0i, d1r, d1i);
    a[2] = d0r + d1i; // d0 - i d1
    a[3] = d0i - d1r;
    a[6] = d0r - d1i; // d0 + i d1
    a[7] = d0i + d1r;
}

} // namespace pi_agm::fft
