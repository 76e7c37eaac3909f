// SPDX-License-Identifier: MIT
#include "mp/mp.h"

// The mantissa sum of digits[i] * radix^(-i), evaluated from the last digit up (Horner).
double mp_unexp_mp2d(int32_t n, int32_t radix, const int16_t* digits) {
    const double r = 1.0 / radix;
    double v = 0;
    for (int32_t i = n - 1; i >= 0; --i) v = v * r + digits[i];
    return v;
}
