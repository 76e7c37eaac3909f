// SPDX-License-Identifier: MIT
// The convolution transform's passes in the AVX2 form: a vector of 8 doubles in two registers.
#if defined(__x86_64__)
#include "base/isa.h"
#define PI_AGM_FORM_TARGET __attribute__((PI_AGM_AVX2))
#define PI_AGM_FORM_NAME avx2
#include "fft/conv_kernels.h"
#endif
