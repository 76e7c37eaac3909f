// SPDX-License-Identifier: MIT
// The radix-4 stages with two neighbouring points per register: the two-point vector form, the
// twiddle sequences advanced two at a time in the halves of a 256-bit register, and the kinds of
// steps that take their pairs of steps that way. Included by stages_avx2.cpp and stages_avx512.cpp
// with their targets; everything but the form's routines at the end has internal linkage. Products
// and sums are separate instructions, never contracted into FMA ones, so the results are the bits
// of the scalar form.
#ifndef PI_AGM_FFT_STAGES_WIDE_H
#define PI_AGM_FFT_STAGES_WIDE_H

#include "fft/stages_simd.h"

namespace pi_agm::fft {
namespace {

// (lower, upper) halves of a register.
STAGE_TARGET inline __m256d join(dup lower, dup upper) {
    return _mm256_insertf128_pd(_mm256_castpd128_pd256(lower.v), upper.v, 1);
}

struct two_points {
    using vec = __m256d;
    static constexpr int points = 2;
    STAGE_TARGET static vec load(const double* p) { return _mm256_loadu_pd(p); }
    STAGE_TARGET static void store(double* p, vec x) { _mm256_storeu_pd(p, x); }
    STAGE_TARGET static vec add(vec x, vec y) { return _mm256_add_pd(x, y); }
    STAGE_TARGET static vec sub(vec x, vec y) { return _mm256_sub_pd(x, y); }
    STAGE_TARGET static vec mul(vec x, vec y) { return _mm256_mul_pd(x, y); }
    STAGE_TARGET static vec swap(vec x) { return _mm256_permute_pd(x, 5); }
    STAGE_TARGET static vec neg_re(vec x) {
        return _mm256_xor_pd(x, _mm256_set_pd(0.0, -0.0, 0.0, -0.0));
    }
    STAGE_TARGET static vec neg_im(vec x) {
        return _mm256_xor_pd(x, _mm256_set_pd(-0.0, 0.0, -0.0, 0.0));
    }
    // The twiddles of the lower point (first) and the upper point (second) of a register:
    // (a0, a0, a1, a1) and (b0, b0, b1, b1).
    struct factor {
        vec re;
        vec im;
    };
    STAGE_TARGET static factor make(tw1 first, tw1 second) {
        return {join(first.a, second.a), join(first.b, second.b)};
    }
    // z (a + i b) = (a zr - b zi, a zi + b zr): the one-point form's a zr + (-b) zi with the
    // sign taken by the subtraction of addsub (x + (-y) and x - y are the same in IEEE
    // arithmetic, and so are (-b) zi and -(b zi)), which spares the factor a sign flip.
    STAGE_TARGET static vec twiddle(vec z, const factor& w) {
        return _mm256_addsub_pd(mul(w.re, z), mul(w.im, swap(z)));
    }
};

// Two twiddle sequences advanced together, one in each half of a register, each value in both
// lanes of its half: re = (x_re, x_re, y_re, y_re) and im likewise, for the values at k - 1
// (prev) and at k (cur). Lane by lane the recurrence is the scalar one.
struct seq_pair {
    __m256d prev_re, prev_im, cur_re, cur_im;
};

STAGE_TARGET inline dup lower_half(__m256d x) {
    return {_mm256_castpd256_pd128(x)};
}
STAGE_TARGET inline dup upper_half(__m256d x) {
    return {_mm256_extractf128_pd(x, 1)};
}

// x and y hold z_(k-1) and z_k as {re, im, re, im} (the layout of the scalar sequences).
STAGE_TARGET inline seq_pair pack(const dup* x, const dup* y) {
    return {join(x[0], y[0]), join(x[1], y[1]), join(x[2], y[2]), join(x[3], y[3])};
}
STAGE_TARGET inline void unpack(const seq_pair& s, dup* x, dup* y) {
    const __m256d parts[4] = {s.prev_re, s.prev_im, s.cur_re, s.cur_im};
    for (int p = 0; p < 4; ++p) {
        x[p] = lower_half(parts[p]);
        y[p] = upper_half(parts[p]);
    }
}

// z_(k+1) = z_(k-1) + i m z_k for both sequences, m = (mx, mx, my, my).
STAGE_TARGET inline void advance(seq_pair& s, __m256d m) {
    const __m256d re = _mm256_sub_pd(s.prev_re, _mm256_mul_pd(m, s.cur_im));
    const __m256d im = _mm256_add_pd(s.prev_im, _mm256_mul_pd(m, s.cur_re));
    s.prev_re = s.cur_re;
    s.prev_im = s.cur_im;
    s.cur_re = re;
    s.cur_im = im;
}

// The value of one sequence at two consecutive points, taken from the pair at k (re0, im0) and
// at k + 1 (re1, im1). Half selects the sequence: kLower (0x20) the first, kUpper (0x31) the
// second. Factors as two_points::make builds them.
constexpr int kLower = 0x20;
constexpr int kUpper = 0x31;

// Points k (lower) and k + 1 (upper): (a, a) and (b, b) with a + i b = z.
template <int Half>
STAGE_TARGET inline two_points::factor at(__m256d re0, __m256d im0, __m256d re1, __m256d im1) {
    return {_mm256_permute2f128_pd(re0, re1, Half), _mm256_permute2f128_pd(im0, im1, Half)};
}
// Mirror points M - k - 1 (lower, from k + 1) and M - k (upper, from k) of i conj(z):
// a = Im z, b = Re z.
template <int Half>
STAGE_TARGET inline two_points::factor i_conj_at(__m256d re0, __m256d im0, __m256d re1,
                                                 __m256d im1) {
    return {_mm256_permute2f128_pd(im1, im0, Half), _mm256_permute2f128_pd(re1, re0, Half)};
}
// Mirror points of -i conj(z): a = -Im z, b = -Re z.
template <int Half>
STAGE_TARGET inline two_points::factor minus_i_conj_at(__m256d re0, __m256d im0, __m256d re1,
                                                       __m256d im1) {
    const __m256d all = _mm256_set1_pd(-0.0);
    return {_mm256_xor_pd(_mm256_permute2f128_pd(im1, im0, Half), all),
            _mm256_xor_pd(_mm256_permute2f128_pd(re1, re0, Half), all)};
}

// The values of the pair of sequences s at two consecutive points k (re0, im0) and k + 1 (re1,
// im1); s moves on to k + 1. (The step after that is left to the caller, after its butterflies:
// taken here it would keep two more registers live through them, which the loop then spills.)
struct pair_values {
    __m256d re0, im0, re1, im1;
};
STAGE_TARGET inline pair_values take_two(seq_pair& s, __m256d m) {
    pair_values x;
    x.re0 = s.cur_re;
    x.im0 = s.cur_im;
    advance(s, m);
    x.re1 = s.cur_re;
    x.im1 = s.cur_im;
    return x;
}

// Factors of the points k, k + 1 (at) and of their mirrors M - k - 1, M - k, from a pair_values.
template <int Half> STAGE_TARGET inline two_points::factor at(const pair_values& x) {
    return at<Half>(x.re0, x.im0, x.re1, x.im1);
}
template <int Half> STAGE_TARGET inline two_points::factor i_conj_at(const pair_values& x) {
    return i_conj_at<Half>(x.re0, x.im0, x.re1, x.im1);
}
template <int Half> STAGE_TARGET inline two_points::factor minus_i_conj_at(const pair_values& x) {
    return minus_i_conj_at<Half>(x.re0, x.im0, x.re1, x.im1);
}

// The step of two points k, k + 1 and their mirrors M - k - 1, M - k. Plain kind: (w, v) in one
// pair of sequences. Twiddled kind: (w, r) and (v, u).
struct two_step {
    template <bool Conj, class Blocks>
    STAGE_TARGET static void plain(const Blocks& blocks, int k, int m, int q, seq_pair& wv,
                                   __m256d mult) {
        using O = ops<two_points>;
        const pair_values x = take_two(wv, mult);
        const two_points::factor w = at<kLower>(x);
        const two_points::factor v = at<kUpper>(x);
        const two_points::factor w_mirror = i_conj_at<kLower>(x);
        const two_points::factor v_mirror = minus_i_conj_at<kUpper>(x);
        blocks.each([&](double* a) STAGE_TARGET {
            O::template butterfly1<Conj, true>(a, 2 * k, q, w, v);
            O::template butterfly1<Conj, true>(a, 2 * (m - k - 1), q, w_mirror, v_mirror);
        });
        advance(wv, mult);
    }
    template <class Blocks>
    STAGE_TARGET static void twisted(const Blocks& blocks, int k, int m, int q, seq_pair& wr,
                                     seq_pair& vu, __m256d mw, __m256d mv) {
        using O = ops<two_points>;
        const pair_values x = take_two(wr, mw);
        const pair_values y = take_two(vu, mv);
        const two_points::factor w = at<kLower>(x);
        const two_points::factor r = at<kUpper>(x);
        const two_points::factor v = at<kLower>(y);
        const two_points::factor u = at<kUpper>(y);
        // Mirrors: w' = i conj(r), r' = i conj(w), v' = -i conj(u), u' = -i conj(v).
        const two_points::factor w_mirror = i_conj_at<kUpper>(x);
        const two_points::factor r_mirror = i_conj_at<kLower>(x);
        const two_points::factor v_mirror = minus_i_conj_at<kUpper>(y);
        const two_points::factor u_mirror = minus_i_conj_at<kLower>(y);
        blocks.each([&](double* a) STAGE_TARGET {
            O::butterfly2(a, 2 * k, q, w, r, v, u);
            O::butterfly2(a, 2 * (m - k - 1), q, w_mirror, r_mirror, v_mirror, u_mirror);
        });
        advance(wr, mw);
        advance(vu, mv);
    }
};

// The steps of a stage as stage_steps takes them, the pairs two points a register.
template <bool Conj> struct plain_steps_wide : plain_steps_one<Conj> {
    using plain_steps_one<Conj>::plain_steps_one;
    template <class Blocks> STAGE_TARGET void pairs(const Blocks& blocks, int from, int to) {
        auto& t = this->t;
        const __m256d mult = join(t.ew, t.ev);
        seq_pair wv = pack(t.w, t.v);
        const int m = this->m;
        const int q = this->q;
        for (int k = from; k < to; k += 2) two_step::plain<Conj>(blocks, k, m, q, wv, mult);
        unpack(wv, t.w, t.v);
    }
    // Steps N/8 - 1 and N/8: the points N/8 - 1 and N/8 in one register, then N/8 + 1.
    template <class Blocks> STAGE_TARGET void last_steps(const Blocks& blocks) const {
        using O = ops<two_points>;
        using O1 = ops<one_point>;
        const auto& t = this->t;
        const auto z = this->at_middle();
        const two_points::factor w = two_points::make(value(t.w + 2), z.w);
        const two_points::factor v = two_points::make(value(t.v + 2), z.v);
        const one_point::factor w_mirror = one_point::make(i_conj(t.w + 2));
        const one_point::factor v_mirror = one_point::make(minus_i_conj(t.v + 2));
        const int q = this->q;
        const int mid = this->mid;
        blocks.each([&](double* a) STAGE_TARGET {
            O::template butterfly1<Conj, true>(a, 2 * (mid - 1), q, w, v);
            O1::template butterfly1<Conj, true>(a, 2 * (mid + 1), q, w_mirror, v_mirror);
        });
    }
};

struct twisted_steps_wide : twisted_steps_one {
    using twisted_steps_one::twisted_steps_one;
    // A function of its own: inlined into the driver, whose values then compete for the 16
    // registers of AVX2, the loop kept fewer constants in registers and cftmdl2 took 4-5 % more
    // time at 512 to 2048 points.
    template <class Blocks>
    STAGE_TARGET __attribute__((noinline)) void pairs(Blocks blocks, int from, int to) {
        const __m256d mw = join(t.ew, t.ew);
        const __m256d mv = join(t.ev, t.ev);
        seq_pair wr = pack(t.w, r);
        seq_pair vu = pack(t.v, u);
        const int quarter_points = m;
        const int quarter = q;
        for (int k = from; k < to; k += 2)
            two_step::twisted(blocks, k, quarter_points, quarter, wr, vu, mw, mv);
        unpack(wr, t.w, r);
        unpack(vu, t.v, u);
    }
    template <class Blocks> STAGE_TARGET void last_steps(const Blocks& blocks) const {
        using O = ops<two_points>;
        using S = one_point;
        const middle_twiddles z = at_middle();
        const two_points::factor w = two_points::make(value(t.w + 2), z.w);
        const two_points::factor rr = two_points::make(value(r + 2), z.r);
        const two_points::factor v = two_points::make(value(t.v + 2), z.v);
        const two_points::factor uu = two_points::make(value(u + 2), z.u);
        const S::factor w_mirror = S::make(i_conj(r + 2));
        const S::factor r_mirror = S::make(i_conj(t.w + 2));
        const S::factor v_mirror = S::make(minus_i_conj(u + 2));
        const S::factor u_mirror = S::make(minus_i_conj(t.v + 2));
        blocks.each([&](double* a) STAGE_TARGET {
            O::butterfly2(a, 2 * (mid - 1), q, w, rr, v, uu);
            O1::butterfly2(a, 2 * (mid + 1), q, w_mirror, r_mirror, v_mirror, u_mirror);
        });
    }
};

} // namespace
} // namespace pi_agm::fft

// The routines of a form of two points per register, in the namespace the including file names
// (PI_AGM_WIDE_FORM_NAME).
#ifdef PI_AGM_WIDE_FORM_NAME
namespace pi_agm::fft::PI_AGM_WIDE_FORM_NAME {
template <bool Conj> using plain_steps = plain_steps_wide<Conj>;
using twisted_steps = twisted_steps_wide;
} // namespace pi_agm::fft::PI_AGM_WIDE_FORM_NAME
#define PI_AGM_STAGE_FORM_NAME PI_AGM_WIDE_FORM_NAME
#include "fft/stage_routines.h"
#endif

#endif
