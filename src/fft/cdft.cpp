#include "fft/fft_internal.h"

// Placeholder until the complex transform lands.
