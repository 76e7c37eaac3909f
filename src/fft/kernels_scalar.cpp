// SPDX-License-Identifier: MIT
// The 8- and 16-point kernels and their dispatchers in portable form: one complex point per struct
// of two doubles, the same operations lane by lane as the vector forms. Every architecture runs it.
#define PI_AGM_FORM_TARGET
#define PI_AGM_FORM_PORTABLE
#define PI_AGM_FORM_NAME scalar
#include "fft/kernels_simd.h"
