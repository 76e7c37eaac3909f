// Radix-4 decimation-in-frequency stages over a whole block, with twiddle factors generated
// while they run (stages_simd.h): the SSE2 forms, which every x86-64 processor runs, and the
// entry points that take the AVX2 forms (stages_avx2.cpp) where the processor has them.
#define STAGE_TARGET
#include "fft/stages_simd.h"

#include "fft/fft_internal.h"
#include "fft/stages_isa.h"

namespace {

// The plain-kind stage: cftmdl1 (Conj false) and cftb1st (Conj true, the stage on the
// conjugated input). Step angle 2 pi/N; w_k = exp(i k theta), v_k = exp(3 i k theta).
template <bool Conj> void plain_stage_sse2(int n, double* a) {
    using V = sse2;
    using O = ops<V>;
    const int q = n >> 2;   // quarter length in doubles
    const int m = n >> 3;   // points per quarter
    const int mid = n >> 4; // N/8
    const double delta = kHalfPi / q;
    stage_start t(delta);
    const dup c1 = t.c1;
    const dup s1 = t.s1;
    const dup ew = t.ew;
    const dup ev = t.ev;
    dup* w = t.w;
    dup* v = t.v;

    const sse2::factor unit{};
    O::template butterfly1<Conj, false>(a, 0, q, unit, unit);
    for (int k = 1; k + 1 <= mid - 2; k += 2) {
        const dup wk[2] = {w[2], w[3]};
        const dup vk[2] = {v[2], v[3]};
        advance(w, ew);
        advance(v, ev);
        const dup* wk1 = w + 2;
        const dup* vk1 = v + 2;
        O::template butterfly1<Conj, true>(a, 2 * k, q, V::make(value(wk)), V::make(value(vk)));
        O::template butterfly1<Conj, true>(a, 2 * k + 2, q, V::make(value(wk1)),
                                           V::make(value(vk1)));
        O::template butterfly1<Conj, true>(a, 2 * (m - k), q, V::make(i_conj(wk)),
                                           V::make(minus_i_conj(vk)));
        O::template butterfly1<Conj, true>(a, 2 * (m - k - 1), q, V::make(i_conj(wk1)),
                                           V::make(minus_i_conj(vk1)));
        advance(w, ew);
        advance(v, ev);
        if ((k + 1) % kRunPoints == 0 && k + 2 <= mid - 2) {
            seed_run((k + 1) / kRunPoints, delta, c1, s1, w, v);
        }
    }
    plain_middle<V, Conj>(a, q, mid, w, v, ew);
}

// The twiddled-kind stage. Step angle pi/N; besides w and v it runs r_k = exp(i pi/4) w_k and
// u_k = exp(3 i pi/4) v_k as sequences of their own, so the loop never multiplies by exp(i pi/4).
void twisted_stage_sse2(int n, double* a) {
    using V = sse2;
    using O = ops<V>;
    const int q = n >> 2;
    const int m = n >> 3;
    const int mid = n >> 4;
    const double delta = kHalfPi / (n >> 1);
    stage_start t(delta);
    const dup c1 = t.c1;
    const dup s1 = t.s1;
    const dup ew = t.ew;
    const dup ev = t.ev;
    dup* w = t.w;
    dup* v = t.v;
    dup r[4], u[4];
    seed_eighth(w, v, r, u);

    butterfly2_first(a, q);
    for (int k = 1; k + 1 <= mid - 2; k += 2) {
        const dup wk[2] = {w[2], w[3]};
        const dup rk[2] = {r[2], r[3]};
        const dup vk[2] = {v[2], v[3]};
        const dup uk[2] = {u[2], u[3]};
        advance(w, ew);
        advance(r, ew);
        advance(v, ev);
        advance(u, ev);
        const dup* wk1 = w + 2;
        const dup* rk1 = r + 2;
        const dup* vk1 = v + 2;
        const dup* uk1 = u + 2;
        O::butterfly2(a, 2 * k, q, V::make(value(wk)), V::make(value(rk)), V::make(value(vk)),
                      V::make(value(uk)));
        O::butterfly2(a, 2 * k + 2, q, V::make(value(wk1)), V::make(value(rk1)),
                      V::make(value(vk1)), V::make(value(uk1)));
        O::butterfly2(a, 2 * (m - k), q, V::make(i_conj(rk)), V::make(i_conj(wk)),
                      V::make(minus_i_conj(uk)), V::make(minus_i_conj(vk)));
        O::butterfly2(a, 2 * (m - k - 1), q, V::make(i_conj(rk1)), V::make(i_conj(wk1)),
                      V::make(minus_i_conj(uk1)), V::make(minus_i_conj(vk1)));
        advance(w, ew);
        advance(r, ew);
        advance(v, ev);
        advance(u, ev);
        if ((k + 1) % kRunPoints == 0 && k + 2 <= mid - 2) {
            seed_run((k + 1) / kRunPoints, delta, c1, s1, w, v);
            seed_eighth(w, v, r, u);
        }
    }
    twisted_middle<V>(a, q, mid, w, r, v, u, ew);
}

} // namespace

bool cft_have_avx2() {
    return __builtin_cpu_supports("avx2");
}

void cftmdl1_sse2(int n, double* a) {
    plain_stage_sse2<false>(n, a);
}

void cftb1st_sse2(int n, double* a) {
    plain_stage_sse2<true>(n, a);
}

void cftmdl2_sse2(int n, double* a) {
    twisted_stage_sse2(n, a);
}

void cftmdl1(int n, double* a) {
    (cft_have_avx2() ? cftmdl1_avx2 : cftmdl1_sse2)(n, a);
}

void cftb1st(int n, double* a) {
    (cft_have_avx2() ? cftb1st_avx2 : cftb1st_sse2)(n, a);
}

void cftmdl2(int n, double* a) {
    (cft_have_avx2() ? cftmdl2_avx2 : cftmdl2_sse2)(n, a);
}
