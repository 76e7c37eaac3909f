// SPDX-License-Identifier: MIT
#include "fft/fft.h"

// Returns the version text fixed when this source was compiled, whichever header callers include.
const char* pi_agm_fft_version() {
    return PI_AGM_FFT_VERSION;
}
