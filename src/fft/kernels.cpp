// Fixed-size kernels of the complex transform: straight-line transforms of 2, 4, 8 and 16 points
// and the two dispatchers that finish 32- and 64-point blocks with them.
//
// Point j of an array is (a[2j], a[2j + 1]), real part first. w_M = exp(+2 pi i / M). The 8- and
// 16-point kernels leave their results in bit-reversed order: position r holds frequency rev(r).
#include <emmintrin.h>

#include "fft/fft_internal.h"

namespace {

constexpr double kCos4 = 0.7071067811865476;   // cos(pi/4)
constexpr double kCos8 = 0.9238795325112867;   // cos(pi/8)
constexpr double kSin8 = 0.3826834323650898;   // sin(pi/8)
constexpr double kCos16 = 0.9807852804032304;  // cos(pi/16)
constexpr double kSin16 = 0.19509032201612828; // sin(pi/16)
constexpr double kCos316 = 0.8314696123025452; // cos(3 pi/16)
constexpr double kSin316 = 0.5555702330196022; // sin(3 pi/16)

// One complex point per SSE2 register, real part in the low lane. Each value is formed with the
// operations of the scalar formulas: x - y as x + (-y) only where IEEE arithmetic makes them the
// same bits, and no product fused with a sum.
using pt = __m128d;

inline pt load(const double* x) {
    return _mm_loadu_pd(x);
}
inline void store(double* x, pt v) {
    _mm_storeu_pd(x, v);
}
// (re, im) -> (-re, im).
inline pt neg_re(pt v) {
    return _mm_xor_pd(v, _mm_set_pd(0.0, -0.0));
}
// (re, im) -> (re, -im).
inline pt neg_im(pt v) {
    return _mm_xor_pd(v, _mm_set_pd(-0.0, 0.0));
}
// i v = (-Im v, Re v).
inline pt times_i(pt v) {
    return neg_re(_mm_shuffle_pd(v, v, 1));
}

// x <- x * (c + i s): (c xr - s xi, s xr + c xi) as (c, c) x + (-s, s) swap(x).
inline void rotate(double* x, double c, double s) {
    const pt v = load(x);
    store(x, _mm_add_pd(_mm_mul_pd(_mm_set1_pd(c), v),
                        _mm_mul_pd(_mm_set_pd(s, -s), _mm_shuffle_pd(v, v, 1))));
}

// x <- x * exp(i pi/4), with two multiplications: ((xr - xi) h, (xr + xi) h).
inline void rotate_pi4(double* x) {
    const pt v = load(x);
    const pt sums = _mm_add_pd(_mm_unpacklo_pd(v, v), neg_re(_mm_unpackhi_pd(v, v)));
    store(x, _mm_mul_pd(sums, _mm_set1_pd(kCos4)));
}

// x <- x * exp(3 i pi/4), with two multiplications: (-(xr + xi) h, (xr - xi) h).
inline void rotate_3pi4(double* x) {
    const pt v = load(x);
    const pt sums = _mm_add_pd(_mm_unpacklo_pd(v, v), neg_im(_mm_unpackhi_pd(v, v)));
    store(x, _mm_mul_pd(neg_re(sums), _mm_set1_pd(kCos4)));
}

// (x, y) <- (x + y, x - y).
inline void sum_diff(double* x, double* y) {
    const pt vx = load(x);
    const pt vy = load(y);
    store(x, _mm_add_pd(vx, vy));
    store(y, _mm_sub_pd(vx, vy));
}

// One column of the split-radix step over the points p0, p1, p2, p3 (a quarter apart):
// p0 <- p0 + p2 and p1 <- p1 + p3 (the even half), p2 <- (p0 - p2) + i (p1 - p3) and
// p3 <- (p0 - p2) - i (p1 - p3) (the odd quarters, not yet rotated).
inline void split_column(double* p0, double* p1, double* p2, double* p3) {
    const pt x0 = load(p0);
    const pt x1 = load(p1);
    const pt x2 = load(p2);
    const pt x3 = load(p3);
    const pt d = _mm_sub_pd(x0, x2);
    const pt ie = times_i(_mm_sub_pd(x1, x3));
    store(p0, _mm_add_pd(x0, x2));
    store(p1, _mm_add_pd(x1, x3));
    store(p2, _mm_add_pd(d, ie));
    store(p3, _mm_sub_pd(d, ie));
}

// One column of the twiddled step over points x and y half a block apart:
// x <- x + i y, y <- x - i y.
inline void twist_column(double* x, double* y) {
    const pt vx = load(x);
    const pt iy = times_i(load(y));
    store(x, _mm_add_pd(vx, iy));
    store(y, _mm_sub_pd(vx, iy));
}

// Plain 4-point transform, positive exponent, in bit-reversed order: Y(0), Y(2), Y(1), Y(3).
inline void plain4_reversed(double* a) {
    const pt x0 = load(a);
    const pt x1 = load(a + 2);
    const pt x2 = load(a + 4);
    const pt x3 = load(a + 6);
    const pt s0 = _mm_add_pd(x0, x2);
    const pt d0 = _mm_sub_pd(x0, x2);
    const pt s1 = _mm_add_pd(x1, x3);
    const pt id1 = times_i(_mm_sub_pd(x1, x3));
    store(a, _mm_add_pd(s0, s1));
    store(a + 2, _mm_sub_pd(s0, s1));
    store(a + 4, _mm_add_pd(d0, id1));
    store(a + 6, _mm_sub_pd(d0, id1));
}

// Plain 8-point transform in bit-reversed order.
inline void plain8_reversed(double* a) {
    split_column(a, a + 4, a + 8, a + 12);
    split_column(a + 2, a + 6, a + 10, a + 14);
    rotate_pi4(a + 10);  // w_8
    rotate_3pi4(a + 14); // w_8^3
    plain4_reversed(a);
    sum_diff(a + 8, a + 10);
    sum_diff(a + 12, a + 14);
}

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
    sum_diff(a, a + 2);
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

void cftf081(double* a) {
    plain8_reversed(a);
}

void cftf082(double* a) {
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

void cftf161(double* a) {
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

void cftf162(double* a) {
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

void cftfx41(int n, double* a) {
    if (n == 128) {
        cftf161(a);
        cftf162(a + 32);
        cftf161(a + 64);
        cftf161(a + 96);
    } else {
        cftf081(a);
        cftf082(a + 16);
        cftf081(a + 32);
        cftf081(a + 48);
    }
}

void cftfx42(int n, double* a) {
    if (n == 128) {
        cftf161(a);
        cftf162(a + 32);
        cftf161(a + 64);
        cftf162(a + 96);
    } else {
        cftf081(a);
        cftf082(a + 16);
        cftf081(a + 32);
        cftf082(a + 48);
    }
}
