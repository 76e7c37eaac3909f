// SPDX-License-Identifier: MIT
// The instruction-set forms of the transform package's vectorised routines: the radix-4 stages,
// the 8- and 16-point kernels with their dispatchers, and the blocked bit reversal. A table per
// form holds one routine of each; a form without a routine of its own takes the best one of lower
// rank. The entry points of fft_internal.h go through the table of the form the process chose
// (base/isa.h); tests and benchmarks can take any form's table directly.
#ifndef PI_AGM_FFT_FORMS_H
#define PI_AGM_FFT_FORMS_H

#include "base/isa.h"

namespace pi_agm::fft {

using block_routine = void (*)(int n, double* a);
using kernel_routine = void (*)(double* a);
using part_routine = void (*)(int n, double* a, int part, int parts);
using blocks_routine = void (*)(int n, double* a, const int* offsets, int count);
using range_routine = void (*)(int n, double* a, const int* offsets, int count, int lo, int hi);
using lower_range_routine = void (*)(int n, double* a, int lo, int hi);

struct transform_forms {
    isa_form form; // the form the table is for
    block_routine cftmdl1;
    block_routine cftmdl2;
    block_routine cftb1st;
    // cftmdl1 and cftmdl2 on `count` blocks of n doubles at a + offsets[i], the twiddles made once
    // for all of them.
    blocks_routine cftmdl1_blocks;
    blocks_routine cftmdl2_blocks;
    // Steps [lo, hi) of cftmdl1, cftb1st and cftmdl2 on `count` blocks of n doubles at
    // a + offsets[i] (n >= 64): step j, for j in [0, N/8], is the butterfly at point j of the
    // quarters and the one at its mirror M - j; ranges that cover the steps once make the stage.
    range_routine cftmdl1_range;
    range_routine cftb1st_range;
    range_routine cftmdl2_range;
    // cftmdl1, and its steps [lo, hi), on an array whose upper half is zero but for a[n/2]: the
    // upper half is not read.
    block_routine cftmdl1_lower;
    lower_range_routine cftmdl1_lower_range;
    kernel_routine cftf081;
    kernel_routine cftf082;
    kernel_routine cftf161;
    kernel_routine cftf162;
    block_routine cftfx41;
    block_routine cftfx42;
    block_routine bitrv2_blocked;
    block_routine bitrv2conj_blocked;
    // One of `parts` disjoint parts of the blocked reversal (bitrv2_blocked is all of them).
    part_routine bitrv2_blocked_part;
    part_routine bitrv2conj_blocked_part;
};

// The table of form f, which must be one that runs here (isa_runs).
const transform_forms& forms_of(isa_form f);

// The table of isa_chosen(), looked up once per process.
const transform_forms& chosen_forms();

// The routines of each form, as their files define them; the x86 forms exist only on x86-64.
#define PI_AGM_FFT_STAGES_OF_FORM                                                                  \
    void cftmdl1(int n, double* a);                                                                \
    void cftmdl2(int n, double* a);                                                                \
    void cftb1st(int n, double* a);                                                                \
    void cftmdl1_blocks(int n, double* a, const int* offsets, int count);                          \
    void cftmdl2_blocks(int n, double* a, const int* offsets, int count);                          \
    void cftmdl1_range(int n, double* a, const int* offsets, int count, int lo, int hi);           \
    void cftb1st_range(int n, double* a, const int* offsets, int count, int lo, int hi);           \
    void cftmdl2_range(int n, double* a, const int* offsets, int count, int lo, int hi);           \
    void cftmdl1_lower(int n, double* a);                                                          \
    void cftmdl1_lower_range(int n, double* a, int lo, int hi);
#define PI_AGM_FFT_KERNELS_OF_FORM                                                                 \
    void cftf081(double* a);                                                                       \
    void cftf082(double* a);                                                                       \
    void cftf161(double* a);                                                                       \
    void cftf162(double* a);                                                                       \
    void cftfx41(int n, double* a);                                                                \
    void cftfx42(int n, double* a);
#define PI_AGM_FFT_BITREV_OF_FORM                                                                  \
    void bitrv2_blocked(int n, double* a);                                                         \
    void bitrv2conj_blocked(int n, double* a);                                                     \
    void bitrv2_blocked_part(int n, double* a, int part, int parts);                               \
    void bitrv2conj_blocked_part(int n, double* a, int part, int parts);

namespace scalar {
PI_AGM_FFT_STAGES_OF_FORM
PI_AGM_FFT_KERNELS_OF_FORM
PI_AGM_FFT_BITREV_OF_FORM
} // namespace scalar

#if defined(__x86_64__)
namespace sse2 {
PI_AGM_FFT_STAGES_OF_FORM
PI_AGM_FFT_KERNELS_OF_FORM
PI_AGM_FFT_BITREV_OF_FORM
} // namespace sse2
namespace avx2 {
PI_AGM_FFT_STAGES_OF_FORM
PI_AGM_FFT_KERNELS_OF_FORM
PI_AGM_FFT_BITREV_OF_FORM
} // namespace avx2
namespace avx512 {
PI_AGM_FFT_STAGES_OF_FORM
} // namespace avx512
#endif

#undef PI_AGM_FFT_STAGES_OF_FORM
#undef PI_AGM_FFT_KERNELS_OF_FORM
#undef PI_AGM_FFT_BITREV_OF_FORM

} // namespace pi_agm::fft

#endif
