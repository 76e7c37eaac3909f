// Radix-4 decimation-in-frequency stages over a whole block, with twiddle factors generated
// while they run (stages_simd.h): the SSE2 forms, which every x86-64 processor runs, and the
// entry points that take the AVX2 forms (stages_avx2.cpp) where the processor has them.
#define STAGE_TARGET
#include "fft/stages_simd.h"

#include "fft/fft_internal.h"
#include "fft/stages_isa.h"

bool cft_have_avx2() {
    return __builtin_cpu_supports("avx2");
}

void cftmdl1_sse2(int n, double* a) {
    plain_stage<sse2, false>(n, a);
}

void cftb1st_sse2(int n, double* a) {
    plain_stage<sse2, true>(n, a);
}

void cftmdl2_sse2(int n, double* a) {
    twisted_stage<sse2>(n, a);
}

void cftmdl1(int n, double* a) {
    if (cft_have_avx2()) {
        cftmdl1_avx2(n, a);
    } else {
        cftmdl1_sse2(n, a);
    }
}

void cftb1st(int n, double* a) {
    if (cft_have_avx2()) {
        cftb1st_avx2(n, a);
    } else {
        cftb1st_sse2(n, a);
    }
}

void cftmdl2(int n, double* a) {
    if (cft_have_avx2()) {
        cftmdl2_avx2(n, a);
    } else {
        cftmdl2_sse2(n, a);
    }
}
