// SPDX-License-Identifier: MIT
// The blocked bit reversal in SSE2 form, one complex point per register; every x86-64 processor
// runs it.
#if defined(__x86_64__)
#define PI_AGM_FORM_TARGET
#define PI_AGM_FORM_NAME sse2
#include "fft/bitrev_blocked.h"
#endif
