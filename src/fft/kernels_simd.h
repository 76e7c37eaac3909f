// SPDX-License-Identifier: MIT
// The fixed-size kernels of 8 and 16 points and the two dispatchers that finish 32- and 64-point
// blocks with them, written once over the one-point register of point.h; kernels_scalar.cpp,
// kernels_sse2.cpp and kernels_avx2.cpp compile them for their forms. Everything here has internal
// linkage.
//
// Point j of an array is (a[2j], a[2j + 1]), real part first. w_M = exp(+2 pi i / M). The 8- and
// 16-point kernels leave their results in bit-reversed order: position r holds frequency rev(r).
#ifndef PI_AGM_FFT_KERNELS_SIMD_H
#define PI_AGM_FFT_KERNELS_SIMD_H

#include "fft/constants.h"
#include "fft/forms.h"
#include "fft/point.h"

#define KERNEL_TARGET PI_AGM_FORM_TARGET

namespace pi_agm::fft {
namespace {

constexpr double kCos8 = 0.9238795325112867;   // cos(pi/8)
constexpr double kSin8 = 0.3826834323650898;   // sin(pi/8)
constexpr double kCos16 = 0.9807852804032304;  // cos(pi/16)
constexpr double kSin16 = 0.19509032201612828; // sin(pi/16)
constexpr double kCos316 = 0.8314696123025452; // cos(3 pi/16)
constexpr double kSin316 = 0.5555702330196022; // sin(3 pi/16)

// One complex point per register, real part in the low lane. Each value is formed with the
// operations of the scalar formulas: x - y as x + (-y) only where IEEE arithmetic makes them the
// same bits, and no product fused with a sum.
using pt = point;

// i v = (-Im v, Re v).
KERNEL_TARGET inline pt times_i(pt v) {
    return neg_re(swap(v));
}

// x <- x * (c + i s): (c xr - s xi, s xr + c xi) as (c, c) x + (-s, s) swap(x).
KERNEL_TARGET inline void rotate(double* x, double c, double s) {
    const pt v = load(x);
    store(x, add(mul(splat(c), v), mul(make_point(-s, s), swap(v))));
}

// x <- x * exp(i pi/4), with two multiplications: ((xr - xi) h, (xr + xi) h).
KERNEL_TARGET inline void rotate_pi4(double* x) {
    const pt v = load(x);
    const pt sums = add(dup_re(v), neg_re(dup_im(v)));
    store(x, mul(sums, splat(kCos4)));
}

// x <- x * exp(3 i pi/4), with two multiplications: (-(xr + xi) h, (xr - xi) h).
KERNEL_TARGET inline void rotate_3pi4(double* x) {
    const pt v = load(x);
    const pt sums = add(dup_re(v), neg_im(dup_im(v)));
    store(x, mul(neg_re(sums), splat(kCos4)));
}

// (x, y) <- (x + y, x - y).
KERNEL_TARGET inline void sum_diff(double* x, double* y) {
    const pt vx = load(x);
    const pt vy = load(y);
    store(x, add(vx, vy));
    store(y, sub(vx, vy));
}

// One column of the split-radix step over the points p0, p1, p2, p3 (a quarter apart):
// p0 <- p0 + p2 and p1 <- p1 + p3 (the even half), p2 <- (p0 - p2) + i (p1 - p3) and
// p3 <- (p0 - p2) - i (p1 - p3) (the odd quarters, not yet rotated).
KERNEL_TARGET inline void split_column(double* p0, double* p1, double* p2, double* p3) {
    const pt x0 = load(p0);
    const pt x1 = load(p1);
    const pt x2 = load(p2);
    const pt x3 = load(p3);
    const pt d = sub(x0, x2);
    const pt ie = times_i(sub(x1, x3));
    store(p0, add(x0, x2));
    store(p1, add(x1, x3));
    store(p2, add(d, ie));
    store(p3, sub(d, ie));
}

// One column of the twiddled step over points x and y half a block apart:
// x <- x + i y, y <- x - i y.
KERNEL_TARGET inline void twist_column(double* x, double* y) {
    const pt vx = load(x);
    const pt iy = times_i(load(y));
    store(x, add(vx, iy));
    store(y, sub(vx, iy));
}

// Plain 4-point transform, positive exponent, in bit-reversed order: Y(0), Y(2), Y(1), Y(3).
KERNEL_TARGET inline void plain4_reversed(double* a) {
    const pt x0 = load(a);
    const pt x1 = load(a + 2);
    const pt x2 = load(a + 4);
    const pt x3 = load(a + 6);
    const pt s0 = add(x0, x2);
    const pt d0 = sub(x0, x2);
    const pt s1 = add(x1, x3);
    const pt id1 = times_i(sub(x1, x3));
    store(a, add(s0, s1));
    store(a + 2, sub(s0, s1));
    store(a + 4, add(d0, id1));
    store(a + 6, sub(d0, id1));
}

// Plain 8-point transform in bit-reversed order.
KERNEL_TARGET inline void plain8_reversed(double* a) {
    split_column(a, a + 4, a + 8, a + 12);
    split_column(a + 2, a + 6, a + 10, a + 14);
    rotate_pi4(a + 10);  // w_8
    rotate_3pi4(a + 14); // w_8^3
    plain4_reversed(a);
    sum_diff(a + 8, a + 10);
    sum_diff(a + 12, a + 14);
}

KERNEL_TARGET inline void kernel_f081(double* a) {
    plain8_reversed(a);
}

KERNEL_TARGET inline void kernel_f082(double* a) {
    // t+(j) = x(j) + i x(j+4) times w_16^j into points 0..3; t-(j) = x(j) - i x(j+4) times
    // w_16^(3j) into points 4..7.
    twist_column(a, a + 8);
    twist_column(a + 2, a + 10);
    twist_column(a + 4, a + 12);
    twist_column(a + 6, a + 14);
    rotate(a + 2, kCos8, kSin8);    // w_16
    rotate_pi4(a + 4);              // w_16^2
    rotate(a + 6, kSin8, kCos8);    // w_16^3
    rotate(a + 10, kSin8, kCos8);   // w_16^3
    rotate_3pi4(a + 12);            // w_16^6
    rotate(a + 14, -kCos8, -kSin8); // w_16^9
    plain4_reversed(a);
    plain4_reversed(a + 8);
}

KERNEL_TARGET inline void kernel_f161(double* a) {
    // Even half u(j) = x(j) + x(j+8) stays in points 0..7; the odd quarters go to 8..11 and
    // 12..15, rotated by w_16^j and w_16^(3j).
    split_column(a, a + 8, a + 16, a + 24);
    split_column(a + 2, a + 10, a + 18, a + 26);
    split_column(a + 4, a + 12, a + 20, a + 28);
    split_column(a + 6, a + 14, a + 22, a + 30);
    rotate(a + 18, kCos8, kSin8);   // w_16
    rotate_pi4(a + 20);             // w_16^2
    rotate(a + 22, kSin8, kCos8);   // w_16^3
    rotate(a + 26, kSin8, kCos8);   // w_16^3
    rotate_3pi4(a + 28);            // w_16^6
    rotate(a + 30, -kCos8, -kSin8); // w_16^9
    plain8_reversed(a);
    plain4_reversed(a + 16);
    plain4_reversed(a + 24);
}

KERNEL_TARGET inline void kernel_f162(double* a) {
    // t+(j) = x(j) + i x(j+8) times w_32^j into points 0..7; t-(j) = x(j) - i x(j+8) times
    // w_32^(3j) into points 8..15.
    twist_column(a, a + 16);
    twist_column(a + 2, a + 18);
    twist_column(a + 4, a + 20);
    twist_column(a + 6, a + 22);
    twist_column(a + 8, a + 24);
    twist_column(a + 10, a + 26);
    twist_column(a + 12, a + 28);
    twist_column(a + 14, a + 30);
    rotate(a + 2, kCos16, kSin16);      // w_32
    rotate(a + 4, kCos8, kSin8);        // w_32^2
    rotate(a + 6, kCos316, kSin316);    // w_32^3
    rotate_pi4(a + 8);                  // w_32^4
    rotate(a + 10, kSin316, kCos316);   // w_32^5
    rotate(a + 12, kSin8, kCos8);       // w_32^6
    rotate(a + 14, kSin16, kCos16);     // w_32^7
    rotate(a + 18, kCos316, kSin316);   // w_32^3
    rotate(a + 20, kSin8, kCos8);       // w_32^6
    rotate(a + 22, -kSin16, kCos16);    // w_32^9
    rotate_3pi4(a + 24);                // w_32^12
    rotate(a + 26, -kCos16, kSin16);    // w_32^15
    rotate(a + 28, -kCos8, -kSin8);     // w_32^18
    rotate(a + 30, -kSin316, -kCos316); // w_32^21
    plain8_reversed(a);
    plain8_reversed(a + 16);
}

KERNEL_TARGET inline void kernels_fx41(int n, double* a) {
    if (n == 128) {
        kernel_f161(a);
        kernel_f162(a + 32);
        kernel_f161(a + 64);
        kernel_f161(a + 96);
    } else {
        kernel_f081(a);
        kernel_f082(a + 16);
        kernel_f081(a + 32);
        kernel_f081(a + 48);
    }
}

KERNEL_TARGET inline void kernels_fx42(int n, double* a) {
    if (n == 128) {
        kernel_f161(a);
        kernel_f162(a + 32);
        kernel_f161(a + 64);
        kernel_f162(a + 96);
    } else {
        kernel_f081(a);
        kernel_f082(a + 16);
        kernel_f081(a + 32);
        kernel_f082(a + 48);
    }
}

} // namespace

// The form's routines, in the namespace the including file names (PI_AGM_FORM_NAME).
#ifdef PI_AGM_FORM_NAME
namespace PI_AGM_FORM_NAME {

KERNEL_TARGET void cftf081(double* a) {
    kernel_f081(a);
}
KERNEL_TARGET void cftf082(double* a) {
    kernel_f082(a);
}
KERNEL_TARGET void cftf161(double* a) {
    kernel_f161(a);
}
KERNEL_TARGET void cftf162(double* a) {
    kernel_f162(a);
}
KERNEL_TARGET void cftfx41(int n, double* a) {
    kernels_fx41(n, a);
}
KERNEL_TARGET void cftfx42(int n, double* a) {
    kernels_fx42(n, a);
}

} // namespace PI_AGM_FORM_NAME
#endif

} // namespace pi_agm::fft

#endif
