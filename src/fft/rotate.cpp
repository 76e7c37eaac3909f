// SPDX-License-Identifier: MIT
#include <algorithm>

#include "base/trig.h"
#include "fft/constants.h"
#include "fft/fft_internal.h"

namespace pi_agm::fft {

// The rotation steps that turn a cosine or sine transform of n values into a real DFT. Element j
// is paired with n - j and rotated by wr(j) = 0.5 (cos(j theta) - sin(j theta)),
// wi(j) = 0.5 (cos(j theta) + sin(j theta)), theta = pi / (2n); the middle element is scaled by
// wi(n/2) = cos(pi/4) and element 0 is left alone.
namespace {

// wr(1) and wi(1) for n = 4: 0.5 (cos(pi/8) -/+ sin(pi/8)).
constexpr double kWrEighthPi = 0.2705980500730985;
constexpr double kWiEighthPi = 0.6532814824381883;

struct cosine_rotation {
    static void rotate(double* a, int j, int k, double wr, double wi) {
        const double x = a[j];
        const double y = a[k];
        a[j] = wr * x + wi * y;
        a[k] = wi * x - wr * y;
    }
};

struct sine_rotation {
    static void rotate(double* a, int j, int k, double wr, double wi) {
        const double x = a[j];
        const double y = a[k];
        a[j] = wi * y - wr * x;
        a[k] = wi * x + wr * y;
    }
};

// Twiddles in two interleaved sequences, (wr, wi) for odd elements and (v, u) for even ones, each
// advanced two elements at a time from the other; restarted from sin_cos every
// kRotationRunElements elements.
template <typename Rotation> void rotation_step(int n, double* a) {
    const double theta = kHalfPi / n;
    double sn, cs;
    pi_agm::sin_cos(theta, &sn, &cs);
    double wr = (cs - sn) * 0.5;
    double wi = (cs + sn) * 0.5;
    double v = 0.5;
    double u = 0.5;
    const double d = sn + sn;
    const int e = n / 2;
    int o = 0;
    for (;;) {
        const int end = std::min(e - 2, o + kRotationRunElements);
        for (int i = o + 2; i <= end; i += 2) {
            Rotation::rotate(a, i - 1, n - i + 1, wr, wi);
            v = v - d * wi;
            u = d * wr + u;
            Rotation::rotate(a, i, n - i, v, u);
            wr = wr - d * u;
            wi = d * v + wi;
        }
        if (e == end + 2) break;
        // Restart: (v, u) exactly at element end, (wr, wi) rotated from it to end + 1.
        const double phi = end * theta;
        double s, c;
        pi_agm::sin_cos(phi, &s, &c);
        v = (c - s) * 0.5;
        u = (s + c) * 0.5;
        wr = cs * v - sn * u;
        wi = v * sn + cs * u;
        o = end;
    }
    Rotation::rotate(a, e - 1, n - e + 1, wr, wi);
    a[e] *= d * wr + u;
}

template <typename Rotation> void rotation_step4(int n, double* a) {
    const int m = n / 2;
    if (m == 2) Rotation::rotate(a, 1, 3, kWrEighthPi, kWiEighthPi);
    a[m] *= kCos4;
}

} // namespace

void dctsub(int n, double* a) {
    rotation_step<cosine_rotation>(n, a);
}

void dstsub(int n, double* a) {
    rotation_step<sine_rotation>(n, a);
}

void dctsub4(int n, double* a) {
    rotation_step4<cosine_rotation>(n, a);
}

void dstsub4(int n, double* a) {
    rotation_step4<sine_rotation>(n, a);
}

} // namespace pi_agm::fft
