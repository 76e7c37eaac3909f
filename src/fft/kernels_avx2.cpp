// SPDX-License-Identifier: MIT
// The 8- and 16-point kernels and their dispatchers compiled for AVX2 processors: the one-point
// code of the SSE2 form in VEX encoding (three-operand instructions, no register copies).
#if defined(__x86_64__)
#include "base/isa.h"
#define PI_AGM_FORM_TARGET __attribute__((PI_AGM_AVX2))
#define PI_AGM_FORM_NAME avx2
#include "fft/kernels_simd.h"
#endif
