// Radix-4 decimation-in-frequency stages over a whole block, with twiddle factors generated
// while they run: one cosine and one sine for the step angle, one more pair at the start of
// every further run of 64 points, and three-term recurrences in between.
//
// A block of n doubles holds N = n/2 points read as four quarters of M = N/4 points; for point
// k < M the butterfly combines the points k, k + M, k + 2M and k + 3M. The recurrences run over
// the points 1 .. N/8 - 2 only; the points M - k reuse the twiddles of k by symmetry, and the
// three middle points N/8 - 1, N/8, N/8 + 1 are served last.
#include <cmath>

#include "fft/fft_internal.h"

namespace {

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
    const double cb = std::cos(alpha);
    const double sb = std::sin(alpha);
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
template <bool Conj> void plain_stage(int n, double* a) {
    const int q = n >> 2;   // quarter length in doubles
    const int m = n >> 3;   // points per quarter
    const int mid = n >> 4; // N/8
    const double delta = kHalfPi / q;
    const double theta = delta + delta;
    const double c1 = std::cos(theta);
    const double s1 = std::sin(theta);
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

} // namespace

void cftmdl1(int n, double* a) {
    plain_stage<false>(n, a);
}

void cftb1st(int n, double* a) {
    plain_stage<true>(n, a);
}

// The twiddled-kind stage. Step angle pi/N; besides w and v it runs r_k = exp(i pi/4) w_k and
// u_k = exp(3 i pi/4) v_k as sequences of their own, so the loop never multiplies by exp(i pi/4).
void cftmdl2(int n, double* a) {
    const int q = n >> 2;
    const int m = n >> 3;
    const int mid = n >> 4;
    const double delta = kHalfPi / (n >> 1);
    const double theta = delta + delta;
    const double c1 = std::cos(theta);
    const double s1 = std::sin(theta);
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
