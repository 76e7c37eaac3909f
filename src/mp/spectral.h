// SPDX-License-Identifier: MIT
// The inner layer of the spectral products and squares, in the form this process takes: the
// post-processing of complex transforms into transforms of real sequences, the pointwise product
// or square, and the pre-processing of the result, for every point but point 0. All pointers
// address element 1 of a transform array. From tuning::kThreadedPairsFrom the pairs are split
// into one part a thread, up to `threads` threads (base/threads.h); the parts touch disjoint
// points and compute every value as the whole step does.
#ifndef PI_AGM_MP_SPECTRAL_H
#define PI_AGM_MP_SPECTRAL_H

#include <cstdint>

#include "base/threads.h"
#include "mp/forms.h"
#include "mp/tuning.h"

namespace pi_agm::mp {

// step(part, parts) for each part of a step over transform length nfft, on up to `threads`
// threads.
template <typename Step> inline void mp_spectral_parts(int32_t nfft, int32_t threads, Step step) {
    const int32_t t = pi_agm::base::use_threads(threads, nfft, pi_agm::tuning::kThreadedPairsFrom);
    if (t <= 1) {
        step(0, 1);
        return;
    }
#pragma omp parallel for num_threads(t) schedule(static, 1)
    for (int32_t part = 0; part < t; ++part) step(part, t);
}

// b = a b; a is left post-processed (a saved transform).
inline void mp_mul_rcmul(int32_t nfft, double* a, double* b, int32_t threads) {
    const mp_forms& f = mp_forms_chosen();
    mp_spectral_parts(nfft, threads, [&](int32_t p, int32_t ps) { f.rcmul(nfft, a, b, p, ps); });
}
// b = a b with a a saved transform, read only.
inline void mp_mul_rcmul_nt_in1(int32_t nfft, const double* a, double* b, int32_t threads) {
    const mp_forms& f = mp_forms_chosen();
    mp_spectral_parts(nfft, threads,
                      [&](int32_t p, int32_t ps) { f.rcmul_nt_in1(nfft, a, b, p, ps); });
}
// b = a b with b a saved transform; a is left post-processed.
inline void mp_mul_rcmul_nt_in2(int32_t nfft, double* a, double* b, int32_t threads) {
    const mp_forms& f = mp_forms_chosen();
    mp_spectral_parts(nfft, threads,
                      [&](int32_t p, int32_t ps) { f.rcmul_nt_in2(nfft, a, b, p, ps); });
}
// b = a b left without pre-processing, to be accumulated; a is left post-processed.
inline void mp_mul_rcmul_nt_out(int32_t nfft, double* a, double* b, int32_t threads) {
    const mp_forms& f = mp_forms_chosen();
    mp_spectral_parts(nfft, threads,
                      [&](int32_t p, int32_t ps) { f.rcmul_nt_out(nfft, a, b, p, ps); });
}
// acc = acc + a b, pre-processed, with a a saved transform; b is read, not written.
inline void mp_mul_rcmul_nt_in1_add(int32_t nfft, const double* a, double* b, double* acc,
                                    int32_t threads) {
    const mp_forms& f = mp_forms_chosen();
    mp_spectral_parts(nfft, threads,
                      [&](int32_t p, int32_t ps) { f.rcmul_nt_in1_add(nfft, a, b, acc, p, ps); });
}
// a = a a.
inline void mp_mul_rcsqu(int32_t nfft, double* a, int32_t threads) {
    const mp_forms& f = mp_forms_chosen();
    mp_spectral_parts(nfft, threads, [&](int32_t p, int32_t ps) { f.rcsqu(nfft, a, p, ps); });
}
// b = a a; a is left post-processed (a saved transform).
inline void mp_mul_rcsqu_save(int32_t nfft, double* a, double* b, int32_t threads) {
    const mp_forms& f = mp_forms_chosen();
    mp_spectral_parts(nfft, threads,
                      [&](int32_t p, int32_t ps) { f.rcsqu_save(nfft, a, b, p, ps); });
}
// a = a a with a a saved transform.
inline void mp_mul_rcsqu_nt_in(int32_t nfft, double* a, int32_t threads) {
    const mp_forms& f = mp_forms_chosen();
    mp_spectral_parts(nfft, threads, [&](int32_t p, int32_t ps) { f.rcsqu_nt_in(nfft, a, p, ps); });
}

} // namespace pi_agm::mp

#endif
