// The radix-4 stages in AVX2 form: two neighbouring points per register in the main loop. Only
// called where cft_have_avx2() is true. No FMA is enabled, so products and sums stay separate
// and the results are the bits of the SSE2 forms.
#define STAGE_TARGET __attribute__((target("avx2")))
#include "fft/stages_simd.h"

#include "fft/stages_isa.h"

namespace {

struct avx2 {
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
    struct factor {
        vec re;
        vec im;
    };
    // The twiddles of the lower point (first) and the upper point (second) of a register:
    // (a0, a0, a1, a1) and (-b0, b0, -b1, b1).
    STAGE_TARGET static vec pair(dup lower, dup upper) {
        return _mm256_insertf128_pd(_mm256_castpd128_pd256(lower.v), upper.v, 1);
    }
    STAGE_TARGET static factor make(tw1 first, tw1 second) {
        return {pair(first.a, second.a), neg_re(pair(first.b, second.b))};
    }
};

} // namespace

STAGE_TARGET void cftmdl1_avx2(int n, double* a) {
    plain_stage<avx2, false>(n, a);
}

STAGE_TARGET void cftb1st_avx2(int n, double* a) {
    plain_stage<avx2, true>(n, a);
}

STAGE_TARGET void cftmdl2_avx2(int n, double* a) {
    twisted_stage<avx2>(n, a);
}
