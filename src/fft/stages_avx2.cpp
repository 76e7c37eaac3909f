// SPDX-License-Identifier: MIT
// The radix-4 stages in AVX2 form: two neighbouring points per register in the main loop, and
// the twiddle sequences advanced two at a time. Only called where the processor runs AVX2.
#if defined(__x86_64__)
#include "base/isa.h"
#define PI_AGM_FORM_TARGET __attribute__((PI_AGM_AVX2))
#define PI_AGM_WIDE_FORM_NAME avx2
#include "fft/stages_wide.h"
#endif
