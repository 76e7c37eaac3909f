// SPDX-License-Identifier: MIT
// A frozen copy of the complex transform as it was first written: plain scalar code, one double
// at a time, with a frozen copy of the sine and cosine its twiddles come from. The vectorised
// transform of the library must give the same bits as this copy for every input, so its output
// here is the oracle of the bit-identity tests. Do not change it.
#ifndef PI_AGM_TESTS_FFT_SCALAR_CDFT_H
#define PI_AGM_TESTS_FFT_SCALAR_CDFT_H

namespace scalar_cdft {

// ---- the sine and cosine
// sin x and cos x for 0 <= x <= pi/4, the only angles the stages ask for (the step angle, at most
// pi/8, and the start of each run of 64 points, below pi/4): Taylor series in z = x^2 evaluated in
// Estrin's order, pairs of terms first.
inline void sin_cos(double x, double* s, double* c) {
    const double z = x * x;
    const double z2 = z * z;
    const double z4 = z2 * z2;
    const double sp01 = -1.6666666666666666e-01 + z * 8.3333333333333333e-03;
    const double sp23 = -1.9841269841269841e-04 + z * 2.7557319223985893e-06;
    const double sp45 = -2.5052108385441720e-08 + z * 1.6059043836821613e-10;
    const double sp67 = -7.6471637318198164e-13 + z * 2.8114572543455206e-15;
    const double sp = (sp01 + z2 * sp23) + z4 * (sp45 + z2 * sp67);
    *s = x + x * z * sp;
    const double cp01 = 4.1666666666666664e-02 + z * -1.3888888888888889e-03;
    const double cp23 = 2.4801587301587302e-05 + z * -2.7557319223985888e-07;
    const double cp45 = 2.0876756987868100e-09 + z * -1.1470745597729725e-11;
    const double cp67 = 4.7794773323873853e-14 + z * -1.5619206968586225e-16;
    const double cp = (cp01 + z2 * cp23) + z4 * (cp45 + z2 * cp67);
    const double h = 0.5 * z;
    const double w = 1.0 - h;
    // 1 - h rounded is w; ((1 - w) - h) is what the rounding took off, exactly.
    *c = w + (((1.0 - w) - h) + z2 * cp);
}

inline void cftrec1(int n, double* a);
inline void cftrec2(int n, double* a);
inline void cftexp1(int n, double* a);
inline void cftexp2(int n, double* a);
inline void cftfsub(int n, double* a);
inline void cftbsub(int n, double* a);

// ---- from the stages routines
// Radix-4 decimation-in-frequency stages over a whole block, with twiddle factors generated
// while they run: one cosine and one sine for the step angle, one more pair at the start of
// every further run of 64 points, and three-term recurrences in between.
//
// A block of n doubles holds N = n/2 points read as four quarters of M = N/4 points; for point
// k < M the butterfly combines the points k, k + M, k + 2M and k + 3M. The recurrences run over
// the points 1 .. N/8 - 2 only; the points M - k reuse the twiddles of k by symmetry, and the
// three middle points N/8 - 1, N/8, N/8 + 1 are served last.

constexpr double kHalfPi = 1.5707963267948966;
constexpr double kCos4 = 0.7071067811865476; // cos(pi/4)
constexpr int kRunPoints = 64;

// A twiddle sequence keeps its two latest values: z[0..1] = z_(k-1), z[2..3] = z_k.
// advance() moves it on by one point: z_(k+1) = z_(k-1) + i m z_k, with m = 2 sin(step).
inline void advance(double* z, double m) {
    const double re = z[0] - m * z[3];
    const double im = z[1] + m * z[2];
    z[0] = z[2];
    z[1] = z[3];
    z[2] = re;
    z[3] = im;
}

// cos 3x and sin 3x from cos x and sin x, without a library call.
inline void triple_angle(double c, double s, double& c3, double& s3) {
    const double d = 4 * s * c;
    c3 = c - s * d;
    s3 = -(s - c * d);
}

// Seeds of the run of 64 points that starts at point 64b (double index 128b): w_(64b) from the
// library, w_(64b+1) = w_(64b) (c1 + i s1), and v = w^3 of both by the triple-angle rule.
inline void seed_run(int b, double delta, double c1, double s1, double* w, double* v) {
    const double alpha = static_cast<double>(2 * kRunPoints * b) * delta;
    double sb, cb;
    sin_cos(alpha, &sb, &cb);
    w[0] = cb;
    w[1] = sb;
    w[2] = c1 * cb - s1 * sb;
    w[3] = s1 * cb + c1 * sb;
    triple_angle(w[0], w[1], v[0], v[1]);
    triple_angle(w[2], w[3], v[2], v[3]);
}

// r = w exp(i pi/4) and u = v exp(3 i pi/4), for both values a sequence keeps.
inline void seed_eighth(const double* w, const double* v, double* r, double* u) {
    for (int p = 0; p < 4; p += 2) {
        r[p] = (w[p] - w[p + 1]) * kCos4;
        r[p + 1] = (w[p] + w[p + 1]) * kCos4;
        u[p] = -(v[p] + v[p + 1]) * kCos4;
        u[p + 1] = (v[p] - v[p + 1]) * kCos4;
    }
}

// z <- z * (wr + i wi).
inline void twiddle(double* z, double wr, double wi) {
    const double zr = z[0];
    const double zi = z[1];
    z[0] = wr * zr - wi * zi;
    z[1] = wr * zi + wi * zr;
}

// Butterfly of the plain-kind stage at double index j of a block with quarters q doubles apart:
// y0 = (x0 + x2) + (x1 + x3), y1 = (x0 + x2) - (x1 + x3), y2 = (x0 - x2) + i (x1 - x3) and
// y3 = (x0 - x2) - i (x1 - x3), y2 and y3 not yet multiplied by their twiddles. With Conj the
// inputs enter conjugated: every imaginary part with the opposite sign.
template <bool Conj> inline void butterfly1(double* a, int j, int q) {
    double* p0 = a + j;
    double* p1 = p0 + q;
    double* p2 = p1 + q;
    double* p3 = p2 + q;
    const double sr = p0[0] + p2[0];
    const double si = p0[1] + p2[1];
    const double dr = p0[0] - p2[0];
    const double di = p0[1] - p2[1];
    const double tr = p1[0] + p3[0];
    const double ti = p1[1] + p3[1];
    const double er = p1[0] - p3[0];
    const double ei = p1[1] - p3[1];
    p0[0] = sr + tr;
    p1[0] = sr - tr;
    if constexpr (Conj) {
        p0[1] = -si - ti;
        p1[1] = ti - si;
        p2[0] = dr + ei;
        p2[1] = er - di;
        p3[0] = dr - ei;
        p3[1] = -di - er;
    } else {
        p0[1] = si + ti;
        p1[1] = si - ti;
        p2[0] = dr - ei;
        p2[1] = di + er;
        p3[0] = dr + ei;
        p3[1] = di - er;
    }
}

template <bool Conj>
inline void point1(double* a, int j, int q, double wr, double wi, double vr, double vi) {
    butterfly1<Conj>(a, j, q);
    twiddle(a + j + 2 * q, wr, wi);
    twiddle(a + j + 3 * q, vr, vi);
}

// The plain-kind stage: cftmdl1 (Conj false) and cftb1st (Conj true, the stage on the
// conjugated input). Step angle 2 pi/N; w_k = exp(i k theta), v_k = exp(3 i k theta).
template <bool Conj> inline void plain_stage(int n, double* a) {
    const int q = n >> 2;   // quarter length in doubles
    const int m = n >> 3;   // points per quarter
    const int mid = n >> 4; // N/8
    const double delta = kHalfPi / q;
    const double theta = delta + delta;
    double s1, c1;
    sin_cos(theta, &s1, &c1);
    double c3, s3;
    triple_angle(c1, s1, c3, s3);
    const double ew = 2 * s1;
    const double ev = 2 * s3;
    double w[4] = {1, 0, c1, s1};
    double v[4] = {1, 0, c3, s3};

    butterfly1<Conj>(a, 0, q);
    for (int k = 1; k + 1 <= mid - 2; k += 2) {
        const double wkr = w[2], wki = w[3], vkr = v[2], vki = v[3];
        advance(w, ew);
        advance(v, ev);
        point1<Conj>(a, 2 * k, q, wkr, wki, vkr, vki);
        point1<Conj>(a, 2 * k + 2, q, w[2], w[3], v[2], v[3]);
        point1<Conj>(a, 2 * (m - k), q, wki, wkr, -vki, -vkr);
        point1<Conj>(a, 2 * (m - k - 1), q, w[3], w[2], -v[3], -v[2]);
        advance(w, ew);
        advance(v, ev);
        if ((k + 1) % kRunPoints == 0 && k + 2 <= mid - 2) {
            seed_run((k + 1) / kRunPoints, delta, c1, s1, w, v);
        }
    }
    // Middle points: N/8 - 1 with the current values, its mirror N/8 + 1, and N/8 from one
    // more recurrence step of the real part of w (an approximation of cos(pi/4)).
    point1<Conj>(a, 2 * (mid - 1), q, w[2], w[3], v[2], v[3]);
    point1<Conj>(a, 2 * (mid + 1), q, w[3], w[2], -v[3], -v[2]);
    const double g = w[0] - ew * w[3];
    point1<Conj>(a, 2 * mid, q, g, g, -g, g);
}

// The twiddled-kind butterfly in three steps. twisted_sums() forms, from the points p0 .. p3 a
// quarter apart, t = {A, C, B, D} with A = x0 + i x2, C = x1 + i x3, B = x0 - i x2 and
// D = x1 - i x3; the caller multiplies A, C, B, D by w, r, v, u; twisted_store() writes
// y0 = wA + rC, y1 = wA - rC, y2 = vB + uD and y3 = vB - uD.
inline void twisted_sums(const double* p0, const double* p1, const double* p2, const double* p3,
                         double* t) {
    t[0] = p0[0] - p2[1];
    t[1] = p0[1] + p2[0];
    t[2] = p1[0] - p3[1];
    t[3] = p1[1] + p3[0];
    t[4] = p0[0] + p2[1];
    t[5] = p0[1] - p2[0];
    t[6] = p1[0] + p3[1];
    t[7] = p1[1] - p3[0];
}

inline void twisted_store(double* p0, double* p1, double* p2, double* p3, const double* t) {
    p0[0] = t[0] + t[2];
    p0[1] = t[1] + t[3];
    p1[0] = t[0] - t[2];
    p1[1] = t[1] - t[3];
    p2[0] = t[4] + t[6];
    p2[1] = t[5] + t[7];
    p3[0] = t[4] - t[6];
    p3[1] = t[5] - t[7];
}

// The butterfly at double index j of a block with quarters q doubles apart.
inline void butterfly2(double* a, int j, int q, const double* w, const double* r, const double* v,
                       const double* u) {
    double* p0 = a + j;
    double* p1 = p0 + q;
    double* p2 = p1 + q;
    double* p3 = p2 + q;
    double t[8];
    twisted_sums(p0, p1, p2, p3, t);
    twiddle(t, w[0], w[1]);
    twiddle(t + 2, r[0], r[1]);
    twiddle(t + 4, v[0], v[1]);
    twiddle(t + 6, u[0], u[1]);
    twisted_store(p0, p1, p2, p3, t);
}

// Point 0: w = v = 1 (no multiplication), r = (h, h) and u = (-h, h) with two multiplications.
inline void butterfly2_first(double* a, int q) {
    double* p0 = a;
    double* p1 = p0 + q;
    double* p2 = p1 + q;
    double* p3 = p2 + q;
    double t[8];
    twisted_sums(p0, p1, p2, p3, t);
    const double cr = t[2], ci = t[3], dr = t[6], di = t[7];
    t[2] = (cr - ci) * kCos4;
    t[3] = (cr + ci) * kCos4;
    t[6] = -(dr + di) * kCos4;
    t[7] = (dr - di) * kCos4;
    twisted_store(p0, p1, p2, p3, t);
}

// The same butterfly at the mirror point M - k, with the twiddles of point k given in w, r, v,
// u (M theta = pi/4): w_(M-k) = i conj(r_k), r_(M-k) = i conj(w_k), v_(M-k) = -i conj(u_k),
// u_(M-k) = -i conj(v_k).
inline void butterfly2_mirror(double* a, int j, int q, const double* w, const double* r,
                              const double* v, const double* u) {
    const double mw[2] = {r[1], r[0]};
    const double mr[2] = {w[1], w[0]};
    const double mv[2] = {-u[1], -u[0]};
    const double mu[2] = {-v[1], -v[0]};
    butterfly2(a, j, q, mw, mr, mv, mu);
}

inline void cftmdl1(int n, double* a) {
    plain_stage<false>(n, a);
}

inline void cftb1st(int n, double* a) {
    plain_stage<true>(n, a);
}

// The twiddled-kind stage. Step angle pi/N; besides w and v it runs r_k = exp(i pi/4) w_k and
// u_k = exp(3 i pi/4) v_k as sequences of their own, so the loop never multiplies by exp(i pi/4).
inline void cftmdl2(int n, double* a) {
    const int q = n >> 2;
    const int m = n >> 3;
    const int mid = n >> 4;
    const double delta = kHalfPi / (n >> 1);
    const double theta = delta + delta;
    double s1, c1;
    sin_cos(theta, &s1, &c1);
    double c3, s3;
    triple_angle(c1, s1, c3, s3);
    const double ew = 2 * s1;
    const double ev = 2 * s3;
    double w[4] = {1, 0, c1, s1};
    double v[4] = {1, 0, c3, s3};
    double r[4], u[4];
    seed_eighth(w, v, r, u);

    butterfly2_first(a, q);
    for (int k = 1; k + 1 <= mid - 2; k += 2) {
        const double wk[2] = {w[2], w[3]};
        const double rk[2] = {r[2], r[3]};
        const double vk[2] = {v[2], v[3]};
        const double uk[2] = {u[2], u[3]};
        advance(w, ew);
        advance(r, ew);
        advance(v, ev);
        advance(u, ev);
        butterfly2(a, 2 * k, q, wk, rk, vk, uk);
        butterfly2(a, 2 * k + 2, q, w + 2, r + 2, v + 2, u + 2);
        butterfly2_mirror(a, 2 * (m - k), q, wk, rk, vk, uk);
        butterfly2_mirror(a, 2 * (m - k - 1), q, w + 2, r + 2, v + 2, u + 2);
        advance(w, ew);
        advance(r, ew);
        advance(v, ev);
        advance(u, ev);
        if ((k + 1) % kRunPoints == 0 && k + 2 <= mid - 2) {
            seed_run((k + 1) / kRunPoints, delta, c1, s1, w, v);
            seed_eighth(w, v, r, u);
        }
    }
    // Middle points: N/8 - 1 with the current values and its mirror N/8 + 1; N/8 takes w from
    // one more recurrence step (an approximation of exp(i pi/8)), r = v = i conj(w), u = -w.
    butterfly2(a, 2 * (mid - 1), q, w + 2, r + 2, v + 2, u + 2);
    butterfly2_mirror(a, 2 * (mid + 1), q, w + 2, r + 2, v + 2, u + 2);
    const double wm[2] = {w[0] - ew * w[3], w[1] + ew * w[2]};
    const double rm[2] = {wm[1], wm[0]};
    const double um[2] = {-wm[0], -wm[1]};
    butterfly2(a, 2 * mid, q, wm, rm, rm, um);
}

// ---- from the kernels routines
// Fixed-size kernels of the complex transform: straight-line transforms of 2, 4, 8 and 16 points
// and the two dispatchers that finish 32- and 64-point blocks with them.
//
// Point j of an array is (a[2j], a[2j + 1]), real part first. w_M = exp(+2 pi i / M). The 8- and
// 16-point kernels leave their results in bit-reversed order: position r holds frequency rev(r).

constexpr double kCos8 = 0.9238795325112867;   // cos(pi/8)
constexpr double kSin8 = 0.3826834323650898;   // sin(pi/8)
constexpr double kCos16 = 0.9807852804032304;  // cos(pi/16)
constexpr double kSin16 = 0.19509032201612828; // sin(pi/16)
constexpr double kCos316 = 0.8314696123025452; // cos(3 pi/16)
constexpr double kSin316 = 0.5555702330196022; // sin(3 pi/16)

// x <- x * (c + i s).
inline void rotate(double* x, double c, double s) {
    const double xr = x[0];
    const double xi = x[1];
    x[0] = c * xr - s * xi;
    x[1] = s * xr + c * xi;
}

// x <- x * exp(i pi/4), with two multiplications.
inline void rotate_pi4(double* x) {
    const double xr = x[0];
    const double xi = x[1];
    x[0] = (xr - xi) * kCos4;
    x[1] = (xr + xi) * kCos4;
}

// x <- x * exp(3 i pi/4), with two multiplications.
inline void rotate_3pi4(double* x) {
    const double xr = x[0];
    const double xi = x[1];
    x[0] = -(xr + xi) * kCos4;
    x[1] = (xr - xi) * kCos4;
}

// (x, y) <- (x + y, x - y).
inline void sum_diff(double* x, double* y) {
    const double xr = x[0];
    const double xi = x[1];
    x[0] = xr + y[0];
    x[1] = xi + y[1];
    y[0] = xr - y[0];
    y[1] = xi - y[1];
}

// One column of the split-radix step over the points p0, p1, p2, p3 (a quarter apart):
// p0 <- p0 + p2 and p1 <- p1 + p3 (the even half), p2 <- (p0 - p2) + i (p1 - p3) and
// p3 <- (p0 - p2) - i (p1 - p3) (the odd quarters, not yet rotated).
inline void split_column(double* p0, double* p1, double* p2, double* p3) {
    const double dr = p0[0] - p2[0];
    const double di = p0[1] - p2[1];
    const double er = p1[0] - p3[0];
    const double ei = p1[1] - p3[1];
    p0[0] += p2[0];
    p0[1] += p2[1];
    p1[0] += p3[0];
    p1[1] += p3[1];
    p2[0] = dr - ei;
    p2[1] = di + er;
    p3[0] = dr + ei;
    p3[1] = di - er;
}

// One column of the twiddled step over points x and y half a block apart:
// x <- x + i y, y <- x - i y.
inline void twist_column(double* x, double* y) {
    const double xr = x[0];
    const double xi = x[1];
    const double yr = y[0];
    const double yi = y[1];
    x[0] = xr - yi;
    x[1] = xi + yr;
    y[0] = xr + yi;
    y[1] = xi - yr;
}

// Plain 4-point transform, positive exponent, in bit-reversed order: Y(0), Y(2), Y(1), Y(3).
inline void plain4_reversed(double* a) {
    const double s0r = a[0] + a[4];
    const double s0i = a[1] + a[5];
    const double d0r = a[0] - a[4];
    const double d0i = a[1] - a[5];
    const double s1r = a[2] + a[6];
    const double s1i = a[3] + a[7];
    const double d1r = a[2] - a[6];
    const double d1i = a[3] - a[7];
    a[0] = s0r + s1r;
    a[1] = s0i + s1i;
    a[2] = s0r - s1r;
    a[3] = s0i - s1i;
    a[4] = d0r - d1i;
    a[5] = d0i + d1r;
    a[6] = d0r + d1i;
    a[7] = d0i - d1r;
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

inline void cftx020(double* a) {
    sum_diff(a, a + 2);
}

inline void cftf040(double* a) {
    double d0r, d0i, d1r, d1i;
    radix4_head(a, d0r, d0i, d1r, d1i);
    a[2] = d0r - d1i; // d0 + i d1
    a[3] = d0i + d1r;
    a[6] = d0r + d1i; // d0 - i d1
    a[7] = d0i - d1r;
}

inline void cftb040(double* a) {
    double d0r, d0i, d1r, d1i;
    radix4_head(a, d0r, d0i, d1r, d1i);
    a[2] = d0r + d1i; // d0 - i d1
    a[3] = d0i - d1r;
    a[6] = d0r - d1i; // d0 + i d1
    a[7] = d0i + d1r;
}

inline void cftf081(double* a) {
    plain8_reversed(a);
}

inline void cftf082(double* a) {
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

inline void cftf161(double* a) {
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

inline void cftf162(double* a) {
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

inline void cftfx41(int n, double* a) {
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

inline void cftfx42(int n, double* a) {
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

// ---- from the bitrev routines
// Bit-reversal permutations that put the results of the butterfly stages into natural order.
//
// The general routines walk two counters in reversed bit order (no index table); all their
// indices are even double indices of real parts, element k sitting at 2k.

// One step of a counter that counts in reversed bit order: adds one to r counted from its top
// bit nh (the double index of element N/2) downwards.
inline int reversed_next(int r, int nh) {
    int b = nh;
    r ^= b;
    while (b > r) {
        b >>= 1;
        r ^= b;
    }
    return r;
}

inline void swap_points(double* a, int x, int y) {
    const double xr = a[x];
    const double xi = a[x + 1];
    a[x] = a[y];
    a[x + 1] = a[y + 1];
    a[y] = xr;
    a[y + 1] = xi;
}

// Swap, storing both moved imaginary parts negated.
inline void swap_points_conj(double* a, int x, int y) {
    const double xr = a[x];
    const double xi = a[x + 1];
    a[x] = a[y];
    a[x + 1] = -a[y + 1];
    a[y] = xr;
    a[y + 1] = -xi;
}

inline void negate_imag(double* a, int x) {
    a[x + 1] = -a[x + 1];
}

// Splits the double index range: m x l = n/2, with m = l when N = n/2 is an even power of two
// and m = 2l otherwise. Returns m and whether m == l.
inline int split_index(int n, bool& square) {
    int m = 2;
    int l = n >> 2;
    while (m < l) {
        l >>= 1;
        m <<= 1;
    }
    square = m == l;
    return m;
}

// The general permutation, with or without conjugation of every element on the way.
template <bool Conj> inline void reverse_points(int n, double* a) {
    bool square = false;
    const int m = split_index(n, square);
    const int nh = n >> 1;
    const auto swap = [a](int x, int y) {
        if constexpr (Conj) {
            swap_points_conj(a, x, y);
        } else {
            swap_points(a, x, y);
        }
    };
    if (square) {
        int j0 = 0;
        for (int k = 0; k < m; k += 2) {
            int kk = k;
            for (int j = j0; j < j0 + k; j += 2) {
                swap(j, kk);
                swap(j + m, kk + 2 * m);
                swap(j + 2 * m, kk + m);
                swap(j + 3 * m, kk + 3 * m);
                kk = reversed_next(kk, nh);
            }
            if constexpr (Conj) negate_imag(a, j0 + k);
            swap(j0 + k + m, j0 + k + 2 * m);
            if constexpr (Conj) negate_imag(a, j0 + k + 3 * m);
            j0 = reversed_next(j0, nh);
        }
    } else {
        if constexpr (Conj) {
            negate_imag(a, 0);
            negate_imag(a, m);
        }
        int j0 = 0;
        for (int k = 2; k < m; k += 2) {
            j0 = reversed_next(j0, nh);
            int kk = k;
            for (int j = j0; j < j0 + k; j += 2) {
                swap(j, kk);
                swap(j + m, kk + m);
                kk = reversed_next(kk, nh);
            }
            if constexpr (Conj) {
                negate_imag(a, j0 + k);
                negate_imag(a, j0 + k + m);
            }
        }
    }
}

inline void bitrv2(int n, double* a) {
    reverse_points<false>(n, a);
}

inline void bitrv2conj(int n, double* a) {
    reverse_points<true>(n, a);
}

inline void bitrv216(double* a) {
    // Exchanges the element pairs (1, 8), (2, 4), (3, 12), (5, 10), (7, 14), (11, 13).
    const double x1r = a[2], x1i = a[3];
    const double x2r = a[4], x2i = a[5];
    const double x3r = a[6], x3i = a[7];
    const double x4r = a[8], x4i = a[9];
    const double x5r = a[10], x5i = a[11];
    const double x7r = a[14], x7i = a[15];
    const double x8r = a[16], x8i = a[17];
    const double x10r = a[20], x10i = a[21];
    const double x11r = a[22], x11i = a[23];
    const double x12r = a[24], x12i = a[25];
    const double x13r = a[26], x13i = a[27];
    const double x14r = a[28], x14i = a[29];
    a[2] = x8r;
    a[3] = x8i;
    a[4] = x4r;
    a[5] = x4i;
    a[6] = x12r;
    a[7] = x12i;
    a[8] = x2r;
    a[9] = x2i;
    a[10] = x10r;
    a[11] = x10i;
    a[14] = x14r;
    a[15] = x14i;
    a[16] = x1r;
    a[17] = x1i;
    a[20] = x5r;
    a[21] = x5i;
    a[22] = x13r;
    a[23] = x13i;
    a[24] = x3r;
    a[25] = x3i;
    a[26] = x11r;
    a[27] = x11i;
    a[28] = x7r;
    a[29] = x7i;
}

inline void bitrv216neg(double* a) {
    // New element k from input element rev((16 - k) mod 16):
    // k: 1  2 3  4 5  6 7 8 9  10 11 12 13 14 15
    // s: 15 7 11 3 13 5 9 1 14 6  10 2  12 4  8
    const double x1r = a[2], x1i = a[3];
    const double x2r = a[4], x2i = a[5];
    const double x3r = a[6], x3i = a[7];
    const double x4r = a[8], x4i = a[9];
    const double x5r = a[10], x5i = a[11];
    const double x6r = a[12], x6i = a[13];
    const double x7r = a[14], x7i = a[15];
    const double x8r = a[16], x8i = a[17];
    const double x9r = a[18], x9i = a[19];
    const double x10r = a[20], x10i = a[21];
    const double x11r = a[22], x11i = a[23];
    const double x12r = a[24], x12i = a[25];
    const double x13r = a[26], x13i = a[27];
    const double x14r = a[28], x14i = a[29];
    const double x15r = a[30], x15i = a[31];
    a[2] = x15r;
    a[3] = x15i;
    a[4] = x7r;
    a[5] = x7i;
    a[6] = x11r;
    a[7] = x11i;
    a[8] = x3r;
    a[9] = x3i;
    a[10] = x13r;
    a[11] = x13i;
    a[12] = x5r;
    a[13] = x5i;
    a[14] = x9r;
    a[15] = x9i;
    a[16] = x1r;
    a[17] = x1i;
    a[18] = x14r;
    a[19] = x14i;
    a[20] = x6r;
    a[21] = x6i;
    a[22] = x10r;
    a[23] = x10i;
    a[24] = x2r;
    a[25] = x2i;
    a[26] = x12r;
    a[27] = x12i;
    a[28] = x4r;
    a[29] = x4i;
    a[30] = x8r;
    a[31] = x8i;
}

inline void bitrv208(double* a) {
    // Exchanges the element pairs (1, 4) and (3, 6).
    const double x1r = a[2], x1i = a[3];
    const double x3r = a[6], x3i = a[7];
    const double x4r = a[8], x4i = a[9];
    const double x6r = a[12], x6i = a[13];
    a[2] = x4r;
    a[3] = x4i;
    a[6] = x6r;
    a[7] = x6i;
    a[8] = x1r;
    a[9] = x1i;
    a[12] = x3r;
    a[13] = x3i;
}

inline void bitrv208neg(double* a) {
    // New element k from input element rev((8 - k) mod 8):
    // k: 1 2 3 4 5 6 7
    // s: 7 3 5 1 6 2 4
    const double x1r = a[2], x1i = a[3];
    const double x2r = a[4], x2i = a[5];
    const double x3r = a[6], x3i = a[7];
    const double x4r = a[8], x4i = a[9];
    const double x5r = a[10], x5i = a[11];
    const double x6r = a[12], x6i = a[13];
    const double x7r = a[14], x7i = a[15];
    a[2] = x7r;
    a[3] = x7i;
    a[4] = x3r;
    a[5] = x3i;
    a[6] = x5r;
    a[7] = x5i;
    a[8] = x1r;
    a[9] = x1i;
    a[10] = x6r;
    a[11] = x6i;
    a[12] = x2r;
    a[13] = x2i;
    a[14] = x4r;
    a[15] = x4i;
}

// ---- from the recursion routines
// Recursive decomposition of long transforms: depth first, one radix-4 stage per level, until a
// block has 512 doubles or fewer; such a block is finished by the expansion routines, which run
// the next stage on each quarter and hand the quarters to the kernel dispatchers.
//
// After a plain-kind stage (cftmdl1, cftb1st) quarters 0, 2 and 3 need plain transforms and
// quarter 1 a twiddled one; after the twiddled-kind stage (cftmdl2) quarters 0 and 2 need plain
// transforms and quarters 1 and 3 twiddled ones.

constexpr int kLeafLength = 512; // doubles; a block this short is finished in one go

inline void cftrec1(int n, double* a) {
    cftmdl1(n, a);
    if (n > kLeafLength) {
        const int q = n >> 2;
        cftrec1(q, a);
        cftrec2(q, a + q);
        cftrec1(q, a + 2 * q);
        cftrec1(q, a + 3 * q);
    } else {
        cftexp1(n, a);
    }
}

inline void cftrec2(int n, double* a) {
    cftmdl2(n, a);
    if (n > kLeafLength) {
        const int q = n >> 2;
        cftrec1(q, a);
        cftrec2(q, a + q);
        cftrec1(q, a + 2 * q);
        cftrec2(q, a + 3 * q);
    } else {
        cftexp2(n, a);
    }
}

inline void cftexp1(int n, double* a) {
    const int q = n >> 2;
    cftmdl1(q, a);
    cftfx41(q, a);
    cftmdl2(q, a + q);
    cftfx42(q, a + q);
    cftmdl1(q, a + 2 * q);
    cftfx41(q, a + 2 * q);
    cftmdl1(q, a + 3 * q);
    cftfx41(q, a + 3 * q);
}

inline void cftexp2(int n, double* a) {
    const int q = n >> 2;
    cftmdl1(q, a);
    cftfx41(q, a);
    cftmdl1(q, a + 2 * q);
    cftfx41(q, a + 2 * q);
    cftmdl2(q, a + q);
    cftfx42(q, a + q);
    cftmdl2(q, a + 3 * q);
    cftfx42(q, a + 3 * q);
}

// ---- from the cdft routines
// Complex DFT entry and the two drivers that choose, by length, between the fixed-size kernels,
// the radix-4 stages and the recursive decomposition, and end with the bit-reversal permutation.

// After the first stage over the whole array (n > 32): finish the four quarters.
inline void finish_quarters(int n, double* a) {
    if (n > kLeafLength) {
        const int q = n >> 2;
        cftrec1(q, a);
        cftrec2(q, a + q);
        cftrec1(q, a + 2 * q);
        cftrec1(q, a + 3 * q);
    } else if ((n >> 2) > 32) {
        cftexp1(n, a);
    } else {
        cftfx41(n, a);
    }
}

inline void cdft(int n, int isgn, double* a) {
    // Lengths outside the contract (not a power of two, or below 2) leave the array untouched
    // rather than letting the stages index past its end.
    if (n < 2 || (n & (n - 1)) != 0) return;
    if (isgn >= 0) {
        cftfsub(n, a);
    } else {
        cftbsub(n, a);
    }
}

inline void cftfsub(int n, double* a) {
    if (n > 32) {
        cftmdl1(n, a);
        finish_quarters(n, a);
        bitrv2(n, a);
    } else if (n > 8) {
        if (n == 32) {
            cftf161(a);
            bitrv216(a);
        } else {
            cftf081(a);
            bitrv208(a);
        }
    } else if (n == 8) {
        cftf040(a);
    } else if (n == 4) {
        cftx020(a);
    }
}

// The backward transform is the conjugate of the forward transform of the conjugated input
// (64 doubles and more), or the forward transform read at the negated frequency (16 and 32).
inline void cftbsub(int n, double* a) {
    if (n > 32) {
        cftb1st(n, a);
        finish_quarters(n, a);
        bitrv2conj(n, a);
    } else if (n > 8) {
        if (n == 32) {
            cftf161(a);
            bitrv216neg(a);
        } else {
            cftf081(a);
            bitrv208neg(a);
        }
    } else if (n == 8) {
        cftb040(a);
    } else if (n == 4) {
        cftx020(a);
    }
}

} // namespace scalar_cdft

#endif
