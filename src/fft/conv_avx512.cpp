// SPDX-License-Identifier: MIT
// The convolution transform's passes in the AVX-512 form: a vector of 8 doubles in one register.
// GCC 12's vectorisers take complex products (the scalar steps of row 0) for fused
// multiply-subtract-adds in AVX-512 code despite -ffp-contract=off, so they are off here
// (base/isa.h): every vector of the passes is written out.
#if defined(__x86_64__)
#include "base/isa.h"
#define PI_AGM_FORM_TARGET __attribute__((PI_AGM_AVX512_UNVECTORISED))
#define PI_AGM_FORM_NAME avx512
#include "fft/conv_kernels.h"
#endif
