// SPDX-License-Identifier: MIT
// The radix-4 stages of the AVX2 form (two points per 256-bit register) compiled for AVX-512
// processors: the same instructions, with AVX-512VL's 32 vector registers, which hold the
// factors of a step while it runs over several blocks. Only called where the processor runs
// AVX-512. The straight-line vectoriser, which would fuse multiplications and additions, is off
// here (base/isa.h).
#if defined(__x86_64__)
#include "base/isa.h"
#define PI_AGM_FORM_TARGET __attribute__((PI_AGM_AVX512_UNFUSED))
#define PI_AGM_WIDE_FORM_NAME avx512
#include "fft/stages_wide.h"
#endif
