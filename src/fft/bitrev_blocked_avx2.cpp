// SPDX-License-Identifier: MIT
// The blocked bit reversal in AVX2 form: the 8 x 8 exchanges two points a register, the others
// as in the SSE2 form. Only called where the processor runs AVX2.
#if defined(__x86_64__)
#include "base/isa.h"
#define PI_AGM_FORM_TARGET __attribute__((PI_AGM_AVX2))
#define PI_AGM_FORM_NAME avx2
#define PI_AGM_BITREV_PAIRS
#include "fft/bitrev_blocked.h"
#endif
