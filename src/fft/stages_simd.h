// SPDX-License-Identifier: MIT
// The parts shared by the forms of the radix-4 stages: the twiddle generation, the vector forms,
// the butterflies, the kinds of steps with one complex point per register (the scalar and SSE2
// forms), and the stage driver, which runs any range of a stage's steps; the whole stages are its
// range [0, N/8], and the threaded transform deals out smaller ones. The form of two points per
// register (stages_wide.h) brings kinds of steps of its own to the same driver. Everything here
// has internal linkage, so each file gets its own copy compiled for its own instruction set.
//
// A block of n doubles holds N = n/2 points read as four quarters of M = N/4 points; for point
// k < M the butterfly combines the points k, k + M, k + 2M and k + 3M. The twiddles come from
// three-term recurrences over the points 1 .. N/8 - 2, restarted from sin_cos every kRunPoints
// (64) points; the points M - k reuse the twiddles of k by symmetry, and the three middle points
// N/8 - 1, N/8, N/8 + 1 are served last.
//
// Every value is computed with the same operations as in a plain scalar butterfly: x - y is
// formed as x + (-y) or y's sign is flipped before an addition only where IEEE arithmetic makes
// the two the same bits, and products are never fused with sums.
#ifndef PI_AGM_FFT_STAGES_SIMD_H
#define PI_AGM_FFT_STAGES_SIMD_H

#include "base/trig.h"
#include "fft/constants.h"
#include "fft/forms.h"
#include "fft/point.h"

// The including file defines PI_AGM_FORM_TARGET as the target attribute of its instruction set
// (empty for the baseline), so that every function here is compiled for that set.
#define STAGE_TARGET PI_AGM_FORM_TARGET

namespace pi_agm::fft {
namespace {

// ---- Twiddle generation. The recurrences are serial, so each twiddle value is computed once,
// as a scalar would be, but held in both lanes of a register (a "dup"): the butterflies then
// take it without shuffling it out of a scalar first. Lane by lane the arithmetic is the same.
struct dup {
    point v;
};
STAGE_TARGET inline dup dup_of(double x) {
    return {splat(x)};
}
STAGE_TARGET inline dup operator+(dup x, dup y) {
    return {add(x.v, y.v)};
}
STAGE_TARGET inline dup operator-(dup x, dup y) {
    return {sub(x.v, y.v)};
}
STAGE_TARGET inline dup operator*(dup x, dup y) {
    return {mul(x.v, y.v)};
}
STAGE_TARGET inline dup operator-(dup x) {
    return {neg(x.v)};
}

// A twiddle sequence keeps its two latest values: z[0..1] = z_(k-1), z[2..3] = z_k.
// advance() moves it on by one point: z_(k+1) = z_(k-1) + i m z_k, with m = 2 sin(step).
STAGE_TARGET inline void advance(dup* z, dup m) {
    const dup re = z[0] - m * z[3];
    const dup im = z[1] + m * z[2];
    z[0] = z[2];
    z[1] = z[3];
    z[2] = re;
    z[3] = im;
}

// cos 3x and sin 3x from cos x and sin x, without a library call.
STAGE_TARGET inline void triple_angle(dup c, dup s, dup& c3, dup& s3) {
    const dup d = dup_of(4) * s * c;
    c3 = c - s * d;
    s3 = -(s - c * d);
}

// Seeds of the run of 64 points that starts at point 64b (double index 128b): w_(64b) from
// sin_cos, w_(64b+1) = w_(64b) (c1 + i s1), and v = w^3 of both by the triple-angle rule.
STAGE_TARGET inline void seed_run(int b, double delta, dup c1, dup s1, dup* w, dup* v) {
    const double alpha = static_cast<double>(2 * kRunPoints * b) * delta;
    double sin_alpha, cos_alpha;
    pi_agm::sin_cos(alpha, &sin_alpha, &cos_alpha);
    const dup cb = dup_of(cos_alpha);
    const dup sb = dup_of(sin_alpha);
    w[0] = cb;
    w[1] = sb;
    w[2] = c1 * cb - s1 * sb;
    w[3] = s1 * cb + c1 * sb;
    triple_angle(w[0], w[1], v[0], v[1]);
    triple_angle(w[2], w[3], v[2], v[3]);
}

// r = w exp(i pi/4) and u = v exp(3 i pi/4), for both values a sequence keeps.
STAGE_TARGET inline void seed_eighth(const dup* w, const dup* v, dup* r, dup* u) {
    const dup h = dup_of(kCos4);
    for (int p = 0; p < 4; p += 2) {
        r[p] = (w[p] - w[p + 1]) * h;
        r[p + 1] = (w[p] + w[p + 1]) * h;
        u[p] = -(v[p] + v[p + 1]) * h;
        u[p + 1] = (v[p] - v[p + 1]) * h;
    }
}

// The twiddle a + i b of one point. The butterflies multiply by it as
// z (a + i b) = (a, a) z + (-b, b) swap(z): the real part a zr + (-b) zi, which is a zr - b zi,
// and the imaginary part a zi + b zr.
struct tw1 {
    dup a;
    dup b;
};

// Mirrored twiddles. Plain stage (M theta = pi/2): w_(M-k) = i conj(w_k), v_(M-k) = -i conj(v_k).
// Twiddled stage (M theta = pi/4): w_(M-k) = i conj(r_k), r_(M-k) = i conj(w_k),
// v_(M-k) = -i conj(u_k), u_(M-k) = -i conj(v_k). i conj(z) = (Im z, Re z) and
// -i conj(z) = (-Im z, -Re z).
STAGE_TARGET inline tw1 i_conj(const dup* z) {
    return {z[1], z[0]};
}
STAGE_TARGET inline tw1 minus_i_conj(const dup* z) {
    return {-z[1], -z[0]};
}
STAGE_TARGET inline tw1 value(const dup* z) {
    return {z[0], z[1]};
}

// ---- Vector forms. One complex point per register.
struct one_point {
    using vec = point;
    static constexpr int points = 1;
    STAGE_TARGET static vec load(const double* p) { return fft::load(p); }
    STAGE_TARGET static void store(double* p, vec x) { fft::store(p, x); }
    STAGE_TARGET static vec add(vec x, vec y) { return fft::add(x, y); }
    STAGE_TARGET static vec sub(vec x, vec y) { return fft::sub(x, y); }
    STAGE_TARGET static vec mul(vec x, vec y) { return fft::mul(x, y); }
    // (re, im) -> (im, re) in every point.
    STAGE_TARGET static vec swap(vec x) { return fft::swap(x); }
    // Sign flips of the real parts, of the imaginary parts.
    STAGE_TARGET static vec neg_re(vec x) { return fft::neg_re(x); }
    STAGE_TARGET static vec neg_im(vec x) { return fft::neg_im(x); }
    STAGE_TARGET static vec splat(double c) { return fft::splat(c); }
    struct factor {
        vec re;
        vec im;
    };
    // (a, a) and (-b, b).
    STAGE_TARGET static factor make(tw1 w) { return {w.a.v, neg_re(w.b.v)}; }
    // z (a + i b) = (a, a) z + (-b, b) swap(z).
    STAGE_TARGET static vec twiddle(vec z, const factor& w) {
        return add(mul(w.re, z), mul(w.im, swap(z)));
    }
};

template <class V> struct ops {
    using vec = typename V::vec;
    using factor = typename V::factor;
    // i x = (-Im x, Re x).
    STAGE_TARGET static vec times_i(vec x) { return V::neg_re(V::swap(x)); }
    STAGE_TARGET static vec conj(vec x) { return V::neg_im(x); }
    STAGE_TARGET static vec twiddle(vec z, const factor& w) { return V::twiddle(z, w); }

    // Plain-kind butterfly at double index j, quarters q doubles apart: y0 = (x0 + x2) +
    // (x1 + x3), y1 = (x0 + x2) - (x1 + x3), y2 = w ((x0 - x2) + i (x1 - x3)) and
    // y3 = v ((x0 - x2) - i (x1 - x3)). With Conj the inputs enter conjugated: the sums and
    // differences of the raw inputs are conjugated, which flips every imaginary input's sign.
    template <bool Conj, bool Twiddled>
    STAGE_TARGET static void butterfly1(double* a, int j, int q, const factor& w, const factor& v) {
        double* p0 = a + j;
        double* p1 = p0 + q;
        double* p2 = p1 + q;
        double* p3 = p2 + q;
        const vec x0 = V::load(p0);
        const vec x1 = V::load(p1);
        const vec x2 = V::load(p2);
        const vec x3 = V::load(p3);
        vec s = V::add(x0, x2);
        vec d = V::sub(x0, x2);
        vec t = V::add(x1, x3);
        vec e = V::sub(x1, x3);
        if constexpr (Conj) {
            s = conj(s);
            d = conj(d);
            t = conj(t);
            e = conj(e);
        }
        V::store(p0, V::add(s, t));
        V::store(p1, V::sub(s, t));
        const vec ie = times_i(e);
        const vec y2 = V::add(d, ie);
        const vec y3 = V::sub(d, ie);
        if constexpr (Twiddled) {
            V::store(p2, twiddle(y2, w));
            V::store(p3, twiddle(y3, v));
        } else {
            V::store(p2, y2);
            V::store(p3, y3);
        }
    }

    // Twiddled-kind butterfly: A = x0 + i x2, C = x1 + i x3, B = x0 - i x2, D = x1 - i x3;
    // y0 = wA + rC, y1 = wA - rC, y2 = vB + uD, y3 = vB - uD.
    STAGE_TARGET static void butterfly2(double* a, int j, int q, const factor& w, const factor& r,
                                        const factor& v, const factor& u) {
        double* p0 = a + j;
        double* p1 = p0 + q;
        double* p2 = p1 + q;
        double* p3 = p2 + q;
        const vec x0 = V::load(p0);
        const vec x1 = V::load(p1);
        const vec ix2 = times_i(V::load(p2));
        const vec ix3 = times_i(V::load(p3));
        const vec wa = twiddle(V::add(x0, ix2), w);
        const vec rc = twiddle(V::add(x1, ix3), r);
        const vec vb = twiddle(V::sub(x0, ix2), v);
        const vec ud = twiddle(V::sub(x1, ix3), u);
        V::store(p0, V::add(wa, rc));
        V::store(p1, V::sub(wa, rc));
        V::store(p2, V::add(vb, ud));
        V::store(p3, V::sub(vb, ud));
    }
};

// Point 0 of the twiddled stage: w = v = 1 (no multiplication), r = (h, h), u = (-h, h), each
// with two multiplications: r C = ((Re C - Im C) h, (Re C + Im C) h) and
// u D = (-(Re D + Im D) h, (Re D - Im D) h).
STAGE_TARGET inline void butterfly2_first(double* a, int q) {
    using S = one_point;
    using O = ops<S>;
    double* p0 = a;
    double* p1 = p0 + q;
    double* p2 = p1 + q;
    double* p3 = p2 + q;
    const point x0 = S::load(p0);
    const point x1 = S::load(p1);
    const point ix2 = O::times_i(S::load(p2));
    const point ix3 = O::times_i(S::load(p3));
    const point wa = S::add(x0, ix2);
    const point c = S::add(x1, ix3);
    const point vb = S::sub(x0, ix2);
    const point d = S::sub(x1, ix3);
    const point h = S::splat(kCos4);
    // (Re C, Re C) + (-Im C, Im C), then times h.
    const point rc = S::mul(S::add(dup_re(c), S::neg_re(dup_im(c))), h);
    // (Re D, Re D) + (Im D, -Im D), the real part negated, then times h.
    const point ud = S::mul(S::neg_re(S::add(dup_re(d), S::neg_im(dup_im(d)))), h);
    S::store(p0, S::add(wa, rc));
    S::store(p1, S::sub(wa, rc));
    S::store(p2, S::add(vb, ud));
    S::store(p3, S::sub(vb, ud));
}

// The blocks a stage runs over: one, or several of the same length (blocks of one level of the
// recursion), which take the same twiddles: each step's factors are made once and serve them all.
// Every block gets the operations it would get on its own, so the order makes no difference to
// the results.
struct single_block {
    double* a;
    template <class F> STAGE_TARGET void each(F&& f) const { f(a); }
};
struct block_set {
    double* base;
    const int* offsets; // of each block from base, in doubles
    int count;
    template <class F> STAGE_TARGET void each(F&& f) const {
        for (int i = 0; i < count; ++i) f(base + offsets[i]);
    }
};

// The start of every stage: the step angle theta = delta + delta, its cosine and sine from
// sin_cos, the triple angle, the recurrence multipliers 2 sin theta and 2 sin 3 theta, and the
// first two values of w and v (k = 0 and 1).
struct stage_start {
    dup c1, s1, ew, ev;
    dup w[4], v[4];
    STAGE_TARGET explicit stage_start(double delta) {
        const double theta = delta + delta;
        double sin_theta, cos_theta;
        pi_agm::sin_cos(theta, &sin_theta, &cos_theta);
        c1 = dup_of(cos_theta);
        s1 = dup_of(sin_theta);
        dup c3, s3;
        triple_angle(c1, s1, c3, s3);
        ew = dup_of(2) * s1;
        ev = dup_of(2) * s3;
        const dup one = dup_of(1);
        const dup zero = dup_of(0);
        w[0] = one;
        w[1] = zero;
        w[2] = c1;
        w[3] = s1;
        v[0] = one;
        v[1] = zero;
        v[2] = c3;
        v[3] = s3;
    }
};

// ---- The steps of a stage. Step j of a stage, for j in [0, N/8], is the butterfly at point
// j of the quarters and the one at its mirror M - j: step 0 and step N/8 have a single point
// (0 and N/8), and step N/8 - 1 is the middle points N/8 - 1 and N/8 + 1. The steps from 1 to
// N/8 - 1 take their twiddles from the recurrence of their run, step j from the one seeded at
// point 64 ((j - 1) / 64) + 1 and advanced to j, and step N/8 from one more step of it after
// N/8 - 1; so a range of steps seeded and advanced that way gets the values of the same
// recurrences whatever the range, and ranges that cover [0, N/8] once each make the whole stage to
// the bit.

// What the kinds of steps below share: the stage's start, whose sequences w and v are those of
// run 0 at step 1, their seeds at a later run, and the steps in pairs k, k + 1 within one run, one
// point a register (Kind's single and step).
template <class Kind> struct steps_one {
    int q, m, mid;
    double delta;
    stage_start t;
    STAGE_TARGET steps_one(int n, double step_delta)
        : q(n >> 2), m(n >> 3), mid(n >> 4), delta(step_delta), t(step_delta) {}
    STAGE_TARGET void seed_wv(int run) { seed_run(run, delta, t.c1, t.s1, t.w, t.v); }
    template <class Blocks> STAGE_TARGET void pairs(const Blocks& blocks, int from, int to) {
        Kind& kind = static_cast<Kind&>(*this);
        for (int k = from; k < to; k += 2) {
            kind.single(blocks, k);
            kind.step();
            kind.single(blocks, k + 1);
            kind.step();
        }
    }
    // Steps N/8 - 1 and N/8, with the sequences at N/8 - 1.
    template <class Blocks> STAGE_TARGET void last_steps(const Blocks& blocks) const {
        const Kind& kind = static_cast<const Kind&>(*this);
        kind.single(blocks, mid - 1);
        kind.middle(blocks);
    }
};

// The plain-kind stage (Conj: cftb1st, the stage on the conjugated input, else cftmdl1) with one
// point a register: the twiddles at one step and the butterflies there. Step angle 2 pi/N;
// w_k = exp(i k theta), v_k = exp(3 i k theta).
template <bool Conj> struct plain_steps_one : steps_one<plain_steps_one<Conj>> {
    using O1 = ops<one_point>;
    using steps_one<plain_steps_one<Conj>>::q;
    using steps_one<plain_steps_one<Conj>>::m;
    using steps_one<plain_steps_one<Conj>>::mid;
    using steps_one<plain_steps_one<Conj>>::t;
    STAGE_TARGET explicit plain_steps_one(int n)
        : steps_one<plain_steps_one<Conj>>(n, kHalfPi / (n >> 2)) {}
    STAGE_TARGET void seed(int run) { this->seed_wv(run); }
    STAGE_TARGET void step() {
        advance(t.w, t.ew);
        advance(t.v, t.ev);
    }
    template <class Blocks> STAGE_TARGET void first(const Blocks& blocks) const {
        const one_point::factor unit{};
        blocks.each([&](double* a) STAGE_TARGET {
            O1::template butterfly1<Conj, false>(a, 0, q, unit, unit);
        });
    }
    template <class Blocks> STAGE_TARGET void single(const Blocks& blocks, int j) const {
        const one_point::factor w = one_point::make(value(t.w + 2));
        const one_point::factor v = one_point::make(value(t.v + 2));
        const one_point::factor w_mirror = one_point::make(i_conj(t.w + 2));
        const one_point::factor v_mirror = one_point::make(minus_i_conj(t.v + 2));
        blocks.each([&](double* a) STAGE_TARGET {
            O1::template butterfly1<Conj, true>(a, 2 * j, q, w, v);
            O1::template butterfly1<Conj, true>(a, 2 * (m - j), q, w_mirror, v_mirror);
        });
    }
    // The twiddles of step N/8, from the sequences at N/8 - 1: one more recurrence step of w's
    // real part alone (an approximation of cos(pi/4)), g, and w = (g, g), v = (-g, g).
    struct middle_twiddles {
        tw1 w, v;
    };
    STAGE_TARGET middle_twiddles at_middle() const {
        const dup g = t.w[0] - t.ew * t.w[3];
        return {{g, g}, {-g, g}};
    }
    template <class Blocks> STAGE_TARGET void middle(const Blocks& blocks) const {
        const middle_twiddles z = at_middle();
        const one_point::factor wg = one_point::make(z.w);
        const one_point::factor vg = one_point::make(z.v);
        blocks.each([&](double* a) STAGE_TARGET {
            O1::template butterfly1<Conj, true>(a, 2 * mid, q, wg, vg);
        });
    }
};

// The twiddled-kind stage (cftmdl2) with one point a register. Step angle pi/N; besides w and v it
// runs r_k = exp(i pi/4) w_k and u_k = exp(3 i pi/4) v_k as sequences of their own, so the steps
// never multiply by exp(i pi/4).
struct twisted_steps_one : steps_one<twisted_steps_one> {
    using O1 = ops<one_point>;
    dup r[4], u[4];
    STAGE_TARGET explicit twisted_steps_one(int n) : steps_one(n, kHalfPi / (n >> 1)) {
        seed_eighth(t.w, t.v, r, u);
    }
    STAGE_TARGET void seed(int run) {
        seed_wv(run);
        seed_eighth(t.w, t.v, r, u);
    }
    STAGE_TARGET void step() {
        advance(t.w, t.ew);
        advance(r, t.ew);
        advance(t.v, t.ev);
        advance(u, t.ev);
    }
    template <class Blocks> STAGE_TARGET void first(const Blocks& blocks) const {
        blocks.each([&](double* a) STAGE_TARGET { butterfly2_first(a, q); });
    }
    template <class Blocks> STAGE_TARGET void single(const Blocks& blocks, int j) const {
        using S = one_point;
        const S::factor w = S::make(value(t.w + 2));
        const S::factor rr = S::make(value(r + 2));
        const S::factor v = S::make(value(t.v + 2));
        const S::factor uu = S::make(value(u + 2));
        const S::factor w_mirror = S::make(i_conj(r + 2));
        const S::factor r_mirror = S::make(i_conj(t.w + 2));
        const S::factor v_mirror = S::make(minus_i_conj(u + 2));
        const S::factor u_mirror = S::make(minus_i_conj(t.v + 2));
        blocks.each([&](double* a) STAGE_TARGET {
            O1::butterfly2(a, 2 * j, q, w, rr, v, uu);
            O1::butterfly2(a, 2 * (m - j), q, w_mirror, r_mirror, v_mirror, u_mirror);
        });
    }
    // The twiddles of step N/8: w from one more recurrence step (an approximation of
    // exp(i pi/8)), r = v = i conj(w), u = -w.
    struct middle_twiddles {
        tw1 w, r, v, u;
    };
    STAGE_TARGET middle_twiddles at_middle() const {
        const dup wm[2] = {t.w[0] - t.ew * t.w[3], t.w[1] + t.ew * t.w[2]};
        return {value(wm), i_conj(wm), i_conj(wm), {-wm[0], -wm[1]}};
    }
    template <class Blocks> STAGE_TARGET void middle(const Blocks& blocks) const {
        using S = one_point;
        const middle_twiddles z = at_middle();
        const S::factor w = S::make(z.w);
        const S::factor rv = S::make(z.r);
        const S::factor uu = S::make(z.u);
        blocks.each([&](double* a) STAGE_TARGET { O1::butterfly2(a, 2 * mid, q, w, rv, rv, uu); });
    }
};

// The end of a range that takes a stage's steps to its last (stage_steps clips it to N/8 + 1).
constexpr int kAllSteps = 1 << 30;

// The stage driver: steps [lo, hi) of a stage (clipped to [0, N/8]) over the blocks, the stage's
// twiddles and butterflies from Steps (the kinds above, or the wider forms' own). Within a run the
// steps go in pairs k, k + 1, and a run's odd step out alone; which steps share a register changes
// no bit, since every form computes each point as the one-point form does. The blocks come by
// value: a copy of the caller's would be memory that the stores of the vector forms (which may
// alias anything) could change, so the loops would read the blocks' addresses again at every step
// (5 % of cftmdl1's time in the SSE2 form, 4 % in the AVX2 form).
template <class Steps, class Blocks>
STAGE_TARGET void stage_steps(int n, Blocks blocks, int lo, int hi) {
    const int mid = n >> 4;
    lo = lo < 0 ? 0 : lo;
    hi = hi > mid + 1 ? mid + 1 : hi;
    if (lo >= hi) return;
    Steps s(n);
    if (lo == 0) {
        s.first(blocks);
        lo = 1;
    }
    // The sequences hold the twiddles of step `at`, from the seeds of run `seeded`; the steps only
    // go forward, so each run is seeded once at the most.
    int at = 1;
    int seeded = 0;
    const auto move_to = [&](int j) STAGE_TARGET {
        const int run = (j - 1) / kRunPoints;
        if (run != seeded) {
            s.seed(run);
            seeded = run;
            at = run * kRunPoints + 1;
        }
        for (; at < j; ++at) s.step();
    };
    const int loop_end = hi < mid - 1 ? hi : mid - 1;
    for (int j = lo; j < loop_end;) {
        move_to(j);
        const int run_end = ((j - 1) / kRunPoints + 1) * kRunPoints + 1;
        const int end = run_end < loop_end ? run_end : loop_end;
        const int pairs_end = j + ((end - j) & ~1);
        if (j < pairs_end) {
            s.pairs(blocks, j, pairs_end);
            at = pairs_end;
            j = pairs_end;
        }
        if (j < end) {
            s.single(blocks, j++);
            s.step();
            ++at;
        }
    }
    if (hi < mid) return;
    move_to(mid - 1);
    if (lo <= mid - 1 && hi > mid) {
        s.last_steps(blocks);
    } else if (lo <= mid - 1) {
        s.single(blocks, mid - 1);
    } else if (hi > mid) {
        s.middle(blocks);
    }
}

// stage_steps over the blocks at a + offsets[i]; one block as a single_block, whose address the
// loops then keep in a register.
template <class Steps>
STAGE_TARGET void step_ranges(int n, double* a, const int* offsets, int count, int lo, int hi) {
    if (count == 1) {
        stage_steps<Steps>(n, single_block{a + offsets[0]}, lo, hi);
    } else {
        stage_steps<Steps>(n, block_set{a, offsets, count}, lo, hi);
    }
}

} // namespace

} // namespace pi_agm::fft

// The routines of a form of one point per register, in the namespace the including file names
// (PI_AGM_FORM_NAME; the forms of more points per register define their own).
#ifdef PI_AGM_FORM_NAME
namespace pi_agm::fft::PI_AGM_FORM_NAME {
template <bool Conj> using plain_steps = plain_steps_one<Conj>;
using twisted_steps = twisted_steps_one;
} // namespace pi_agm::fft::PI_AGM_FORM_NAME
#define PI_AGM_STAGE_FORM_NAME PI_AGM_FORM_NAME
#include "fft/stage_routines.h"
#endif

#endif
