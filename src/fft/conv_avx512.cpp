// SPDX-License-Identifier: MIT
// The convolution transform's passes in the AVX-512 form: a vector of 8 doubles in one register.
// GCC 12's vectorisers take complex products (the scalar steps of row 0) for fused
// multiply-subtract-adds in AVX-512 code despite -ffp-contract=off, so they are off here: every
// vector of the passes is written out (clang keeps the flag and has no optimize attribute).
#if defined(__x86_64__)
#if defined(__clang__)
#define PI_AGM_CONV_TARGET __attribute__((target("avx512f,avx512dq,avx512bw,avx512vl")))
#else
#define PI_AGM_CONV_TARGET                                                                         \
    __attribute__((target("avx512f,avx512dq,avx512bw,avx512vl"), optimize("no-tree-vectorize")))
#endif
#define PI_AGM_CONV_FORM avx512
#include "fft/conv_kernels.h"
#endif
