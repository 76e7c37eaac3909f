// SPDX-License-Identifier: MIT
// The convolution transform's passes in the baseline form (on x86-64 the compiler's vectors of
// the baseline, SSE2; on other machines theirs, such as NEON on aarch64).
#define PI_AGM_FORM_TARGET
#define PI_AGM_FORM_NAME scalar
#include "fft/conv_kernels.h"
