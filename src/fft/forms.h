// SPDX-License-Identifier: MIT
// The instruction-set forms of the transform package's vectorised routines: the radix-4 stages,
// the 8- and 16-point kernels with their dispatchers, and the blocked bit reversal, listed once
// (base/forms.h says what the lists make). A table per form holds one routine of each; a form
// without a routine of its own takes the best one of lower rank. The calls below go through the
// table of the form the process chose (base/isa.h); tests and benchmarks can take any form's
// table directly.
#ifndef PI_AGM_FFT_FORMS_H
#define PI_AGM_FFT_FORMS_H

#include <array>

#include "base/forms.h"
#include "base/isa.h"

// The radix-4 stages with computed twiddles (stages_simd.h, stages_wide.h).
// - cftmdl1, cftmdl2, cftb1st: a whole stage.
// - cftmdl1_blocks, cftmdl2_blocks: cftmdl1 (cftmdl2) on `count` blocks of n doubles at
//   a + offsets[i], with the twiddles made once for all of them.
// - cftmdl1_range, cftb1st_range, cftmdl2_range: steps [lo, hi) of the stage on `count` blocks of
//   n doubles (n >= 64) at a + offsets[i]: step j, for j in [0, n/16], is the butterfly at point j
//   of the blocks' quarters and the one at its mirror n/8 - j. Ranges that cover the steps once
//   each, in any order, make the whole stage, every value computed as in it.
#define PI_AGM_FFT_STAGES(R, X)                                                                    \
    R(X, void, cftmdl1, (int n, double* a), (n, a))                                                \
    R(X, void, cftmdl2, (int n, double* a), (n, a))                                                \
    R(X, void, cftb1st, (int n, double* a), (n, a))                                                \
    R(X, void, cftmdl1_blocks, (int n, double* a, const int* offsets, int count),                  \
      (n, a, offsets, count))                                                                      \
    R(X, void, cftmdl2_blocks, (int n, double* a, const int* offsets, int count),                  \
      (n, a, offsets, count))                                                                      \
    R(X, void, cftmdl1_range, (int n, double* a, const int* offsets, int count, int lo, int hi),   \
      (n, a, offsets, count, lo, hi))                                                              \
    R(X, void, cftb1st_range, (int n, double* a, const int* offsets, int count, int lo, int hi),   \
      (n, a, offsets, count, lo, hi))                                                              \
    R(X, void, cftmdl2_range, (int n, double* a, const int* offsets, int count, int lo, int hi),   \
      (n, a, offsets, count, lo, hi))
// The fixed-size kernels and their dispatchers (kernels_simd.h).
#define PI_AGM_FFT_KERNELS(R, X)                                                                   \
    R(X, void, cftf081, (double* a), (a))                                                          \
    R(X, void, cftf082, (double* a), (a))                                                          \
    R(X, void, cftf161, (double* a), (a))                                                          \
    R(X, void, cftf162, (double* a), (a))                                                          \
    R(X, void, cftfx41, (int n, double* a), (n, a))                                                \
    R(X, void, cftfx42, (int n, double* a), (n, a))
// The exchange of B x B blocks behind bitrv2 and bitrv2conj for long arrays (bitrev_blocked.h);
// the _part routines do part `part` of `parts`: the parts exchange disjoint points, and all of
// them together make bitrv2_blocked (bitrv2conj_blocked).
#define PI_AGM_FFT_BITREV(R, X)                                                                    \
    R(X, void, bitrv2_blocked, (int n, double* a), (n, a))                                         \
    R(X, void, bitrv2conj_blocked, (int n, double* a), (n, a))                                     \
    R(X, void, bitrv2_blocked_part, (int n, double* a, int part, int parts), (n, a, part, parts))  \
    R(X, void, bitrv2conj_blocked_part, (int n, double* a, int part, int parts),                   \
      (n, a, part, parts))
#define PI_AGM_FFT_ROUTINES(R, X)                                                                  \
    PI_AGM_FFT_STAGES(R, X) PI_AGM_FFT_KERNELS(R, X) PI_AGM_FFT_BITREV(R, X)

// The groups each form has of its own; the x86 forms exist only on x86-64.
//
// AVX2: two points per register in the stages; the kernels are the one-point code in VEX
// encoding (three-operand instructions, no register copies: 5-7 % faster than SSE2 in cftfx41 and
// cftfx42). The blocked bit reversal moves two points a register in its 8 x 8 exchanges (up to
// 2^19 doubles), regrouping 128-bit halves: the round trip against FFTW_ESTIMATE went from
// 1.03-1.05 to 0.99-1.00 at 2^17 doubles and from 1.03-1.04 to 0.98-0.99 at 2^18 (AVX-512 form,
// 3 runs each). The same one-point code in VEX encoding had measured no faster than SSE2 (0.45-0.48
// against 0.49-0.51 ns a point at 2^18 doubles), and so are the buffered 16 x 16 exchanges beyond
// 2^19 (SSE2 code in VEX encoding).
//
// AVX-512: the two-point stages of the AVX2 form compiled for AVX-512VL, whose 32 registers hold
// a step's factors while the step runs over the blocks of a level (level_order.cpp): the round
// trip against FFTW_ESTIMATE went from 1.09 to 1.03 at 2^17 doubles and from 1.08 to 1.03 at
// 2^18. Four points per 512-bit register did not pay: not over single blocks (0.32 ns a point in
// cftmdl1, 0.54 in cftmdl2 from 4096 to 2^20 doubles, the same as two points; also with two runs
// of the recurrences side by side, round trip 238 against 219 us at 2^16 doubles), where the
// shuffles that build each point's factors from the serial recurrences cost as much a point as
// with two, nor over the blocks of a level, where the factors are shared (round trip 1.04 and 1.07
// against 1.04 and 1.04 times FFTW_ESTIMATE at 2^17 doubles, 1.04 and 1.03 against 1.04 and 1.03
// at 2^18). The kernels compiled for AVX-512 were slower than in VEX encoding (1.07-1.08 against
// 1.04-1.05 times FFTW_ESTIMATE at 2^17), and so was a bit reversal moving four points a register
// (a 4 x 4 transposition of 128-bit halves: 1.00-1.01 against 0.97-0.99 at 2^18), so its kernels
// and bit reversal are those of AVX2.
// clang-format off
#if defined(__x86_64__)
#define PI_AGM_FFT_OWN(G)                                                                          \
    G(scalar, PI_AGM_FFT_STAGES) G(scalar, PI_AGM_FFT_KERNELS) G(scalar, PI_AGM_FFT_BITREV)        \
    G(sse2, PI_AGM_FFT_STAGES) G(sse2, PI_AGM_FFT_KERNELS) G(sse2, PI_AGM_FFT_BITREV)              \
    G(avx2, PI_AGM_FFT_STAGES) G(avx2, PI_AGM_FFT_KERNELS) G(avx2, PI_AGM_FFT_BITREV)              \
    G(avx512, PI_AGM_FFT_STAGES)
#else
#define PI_AGM_FFT_OWN(G)                                                                          \
    G(scalar, PI_AGM_FFT_STAGES) G(scalar, PI_AGM_FFT_KERNELS) G(scalar, PI_AGM_FFT_BITREV)
#endif
// clang-format on

namespace pi_agm::fft {

using block_routine = void (*)(int n, double* a);
using kernel_routine = void (*)(double* a);
using part_routine = void (*)(int n, double* a, int part, int parts);
using blocks_routine = void (*)(int n, double* a, const int* offsets, int count);
using range_routine = void (*)(int n, double* a, const int* offsets, int count, int lo, int hi);

PI_AGM_FFT_OWN(PI_AGM_FORMS_DECLARE)

PI_AGM_FORM_TABLE(transform_forms, PI_AGM_FFT_ROUTINES, PI_AGM_FFT_OWN)

inline constexpr std::array<transform_forms, isa_form_count> kTransformForms =
    base::form_tables(own_transform_forms());

// The table of form f, which must be one that runs here (isa_runs).
constexpr const transform_forms& forms_of(isa_form f) {
    return base::form_table(kTransformForms, f);
}

// The table of isa_chosen().
inline const transform_forms& chosen_forms() {
    return forms_of(isa_chosen());
}

PI_AGM_FFT_ROUTINES(PI_AGM_FORM_CALL, chosen_forms)

} // namespace pi_agm::fft

#endif
