// SPDX-License-Identifier: MIT
// The routines of one form of the radix-4 stages, every one of them the stage driver
// (stage_steps) over its blocks and steps: a whole stage is its steps [0, N/8]. The including
// file names the form's namespace (PI_AGM_STAGE_FORM_NAME) and defines there the form's kinds of
// steps, plain_steps<Conj, High> and twisted_steps. Included once by each form's file.
#ifndef PI_AGM_FFT_STAGE_ROUTINES_H
#define PI_AGM_FFT_STAGE_ROUTINES_H

namespace pi_agm::fft::PI_AGM_STAGE_FORM_NAME {

STAGE_TARGET void cftmdl1(int n, double* a) {
    stage_steps<plain_steps<false>>(n, single_block{a}, 0, kAllSteps);
}

STAGE_TARGET void cftb1st(int n, double* a) {
    stage_steps<plain_steps<true>>(n, single_block{a}, 0, kAllSteps);
}

STAGE_TARGET void cftmdl2(int n, double* a) {
    stage_steps<twisted_steps>(n, single_block{a}, 0, kAllSteps);
}

STAGE_TARGET void cftmdl1_blocks(int n, double* a, const int* offsets, int count) {
    step_ranges<plain_steps<false>>(n, a, offsets, count, 0, kAllSteps);
}

STAGE_TARGET void cftmdl2_blocks(int n, double* a, const int* offsets, int count) {
    step_ranges<twisted_steps>(n, a, offsets, count, 0, kAllSteps);
}

STAGE_TARGET void cftmdl1_range(int n, double* a, const int* offsets, int count, int lo, int hi) {
    step_ranges<plain_steps<false>>(n, a, offsets, count, lo, hi);
}

STAGE_TARGET void cftb1st_range(int n, double* a, const int* offsets, int count, int lo, int hi) {
    step_ranges<plain_steps<true>>(n, a, offsets, count, lo, hi);
}

STAGE_TARGET void cftmdl2_range(int n, double* a, const int* offsets, int count, int lo, int hi) {
    step_ranges<twisted_steps>(n, a, offsets, count, lo, hi);
}

} // namespace pi_agm::fft::PI_AGM_STAGE_FORM_NAME

#endif
