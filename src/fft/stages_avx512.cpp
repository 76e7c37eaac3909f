// The radix-4 stages in AVX-512 form: four neighbouring points per register in the main loop. The
// twiddle sequences still advance two at a time in 256-bit registers (their recurrences are
// serial, one value after the other, as in the scalar form); two such steps make the factors of
// four points. Only called where the processor runs AVX-512 F, DQ, BW and VL.
#if defined(__x86_64__)

#define PI_AGM_FORM_TARGET __attribute__((target("avx512f,avx512dq,avx512bw,avx512vl")))
#include "fft/stages_wide.h"

namespace pi_agm::fft {
namespace {

// (lower, upper) halves of a 512-bit register. (The compiler's own shuffles here and in swap:
// the intrinsics read an undefined register that GCC 12 warns of.)
STAGE_TARGET inline __m512d join(__m256d lower, __m256d upper) {
    return __builtin_shufflevector(lower, upper, 0, 1, 2, 3, 4, 5, 6, 7);
}

struct four_points {
    using vec = __m512d;
    static constexpr int points = 4;
    STAGE_TARGET static vec load(const double* p) { return _mm512_loadu_pd(p); }
    STAGE_TARGET static void store(double* p, vec x) { _mm512_storeu_pd(p, x); }
    STAGE_TARGET static vec add(vec x, vec y) { return _mm512_add_pd(x, y); }
    STAGE_TARGET static vec sub(vec x, vec y) { return _mm512_sub_pd(x, y); }
    STAGE_TARGET static vec mul(vec x, vec y) { return _mm512_mul_pd(x, y); }
    // (re, im) -> (im, re) in every point.
    STAGE_TARGET static vec swap(vec x) {
        return __builtin_shufflevector(x, x, 1, 0, 3, 2, 5, 4, 7, 6);
    }
    STAGE_TARGET static vec neg_re(vec x) {
        return _mm512_xor_pd(x, _mm512_set_pd(0.0, -0.0, 0.0, -0.0, 0.0, -0.0, 0.0, -0.0));
    }
    STAGE_TARGET static vec neg_im(vec x) {
        return _mm512_xor_pd(x, _mm512_set_pd(-0.0, 0.0, -0.0, 0.0, -0.0, 0.0, -0.0, 0.0));
    }
    struct factor {
        vec re;
        vec im;
    };
    // The factors of two points in the lower half and of two more in the upper half.
    STAGE_TARGET static factor make(const two_points::factor& lower,
                                    const two_points::factor& upper) {
        return {join(lower.re, upper.re), join(lower.im, upper.im)};
    }
};

// The step of four points k .. k + 3 and their mirrors M - k - 3 .. M - k: the values at
// k, k + 1 (x) and at k + 2, k + 3 (y) of each pair of sequences; the mirrors of the upper two
// points come first.
struct four_step {
    static constexpr int points = 4;
    template <bool Conj>
    STAGE_TARGET static void plain(double* a, int k, int m, int q, seq_pair& wv, __m256d mult) {
        using O = ops<four_points>;
        using F = four_points;
        const pair_values x = take_two(wv, mult);
        advance(wv, mult);
        const pair_values y = take_two(wv, mult);
        O::template butterfly1<Conj, true>(a, 2 * k, q, F::make(at<kLower>(x), at<kLower>(y)),
                                           F::make(at<kUpper>(x), at<kUpper>(y)));
        O::template butterfly1<Conj, true>(
            a, 2 * (m - k - 3), q, F::make(i_conj_at<kLower>(y), i_conj_at<kLower>(x)),
            F::make(minus_i_conj_at<kUpper>(y), minus_i_conj_at<kUpper>(x)));
        advance(wv, mult);
    }
    STAGE_TARGET static void twisted(double* a, int k, int m, int q, seq_pair& wr, seq_pair& vu,
                                     __m256d mw, __m256d mv) {
        using O = ops<four_points>;
        using F = four_points;
        const pair_values x = take_two(wr, mw);
        const pair_values y = take_two(vu, mv);
        advance(wr, mw);
        advance(vu, mv);
        const pair_values x2 = take_two(wr, mw);
        const pair_values y2 = take_two(vu, mv);
        O::butterfly2(a, 2 * k, q, F::make(at<kLower>(x), at<kLower>(x2)),
                      F::make(at<kUpper>(x), at<kUpper>(x2)),
                      F::make(at<kLower>(y), at<kLower>(y2)),
                      F::make(at<kUpper>(y), at<kUpper>(y2)));
        // Mirrors: w' = i conj(r), r' = i conj(w), v' = -i conj(u), u' = -i conj(v).
        O::butterfly2(a, 2 * (m - k - 3), q, F::make(i_conj_at<kUpper>(x2), i_conj_at<kUpper>(x)),
                      F::make(i_conj_at<kLower>(x2), i_conj_at<kLower>(x)),
                      F::make(minus_i_conj_at<kUpper>(y2), minus_i_conj_at<kUpper>(y)),
                      F::make(minus_i_conj_at<kLower>(y2), minus_i_conj_at<kLower>(y)));
        advance(wr, mw);
        advance(vu, mv);
    }
};

} // namespace

namespace avx512 {

STAGE_TARGET void cftmdl1(int n, double* a) {
    plain_stage_wide<four_step, false>(n, a);
}

STAGE_TARGET void cftb1st(int n, double* a) {
    plain_stage_wide<four_step, true>(n, a);
}

STAGE_TARGET void cftmdl2(int n, double* a) {
    twisted_stage_wide<four_step>(n, a);
}

} // namespace avx512
} // namespace pi_agm::fft

#endif
