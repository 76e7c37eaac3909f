// SPDX-License-Identifier: MIT
// The radix-4 stages of the AVX2 form (two points per 256-bit register) compiled for AVX-512
// processors: the same instructions, with AVX-512VL's 32 vector registers, which hold the
// factors of a step while it runs over several blocks. Only called where the processor runs
// AVX-512. GCC 12's straight-line vectoriser fuses multiplications and additions into FMA
// instructions in AVX-512 code despite -ffp-contract=off, so it is off here.
#if defined(__x86_64__)
#if defined(__clang__)
// clang keeps -ffp-contract=off here too and has no optimize attribute.
#define PI_AGM_FORM_TARGET __attribute__((target("avx512f,avx512dq,avx512bw,avx512vl")))
#else
#define PI_AGM_FORM_TARGET                                                                         \
    __attribute__((target("avx512f,avx512dq,avx512bw,avx512vl"), optimize("no-tree-slp-"           \
                                                                          "vectorize")))
#endif
#define PI_AGM_WIDE_FORM_NAME avx512
#include "fft/stages_wide.h"
#endif
