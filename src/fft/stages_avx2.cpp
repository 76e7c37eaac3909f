// SPDX-License-Identifier: MIT
// The radix-4 stages in AVX2 form: two neighbouring points per register in the main loop, and
// the twiddle sequences advanced two at a time. Only called where the processor runs AVX2.
#if defined(__x86_64__)

#define PI_AGM_FORM_TARGET __attribute__((target("avx2")))
#include "fft/stages_wide.h"

namespace pi_agm::fft::avx2 {

STAGE_TARGET void cftmdl1(int n, double* a) {
    plain_stage_wide<false>(n, single_block{a});
}

STAGE_TARGET void cftb1st(int n, double* a) {
    plain_stage_wide<true>(n, single_block{a});
}

STAGE_TARGET void cftmdl1_part(int n, double* a, int part, int parts) {
    plain_stage_wide<false>(n, single_block{a}, part, parts);
}

STAGE_TARGET void cftb1st_part(int n, double* a, int part, int parts) {
    plain_stage_wide<true>(n, single_block{a}, part, parts);
}

STAGE_TARGET void cftmdl2(int n, double* a) {
    twisted_stage_wide(n, single_block{a});
}

STAGE_TARGET void cftmdl2_part(int n, double* a, int part, int parts) {
    twisted_stage_wide(n, single_block{a}, part, parts);
}

STAGE_TARGET void cftmdl1_blocks(int n, double* a, const int* offsets, int count) {
    plain_stage_wide<false>(n, block_set{a, offsets, count});
}

STAGE_TARGET void cftmdl2_blocks(int n, double* a, const int* offsets, int count) {
    twisted_stage_wide(n, block_set{a, offsets, count});
}

} // namespace pi_agm::fft::avx2

#endif
