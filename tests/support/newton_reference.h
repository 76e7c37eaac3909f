// SPDX-License-Identifier: MIT
// References for the Newton iterations: exact square roots through GMP integer square roots, and
// the accuracy the iterations reach.
#ifndef PI_AGM_TESTS_NEWTON_REFERENCE_H
#define PI_AGM_TESTS_NEWTON_REFERENCE_H

#include <gmp.h>

#include <cstdint>

#include "mp/mp.h"

// How far the first count digits of a non-zero x lie from sqrt(value), value > 0, in units of the
// last of those digits: |x / u - sqrt(value) / u| with u = radix^(x.exponent - count + 1),
// measured against the integer square root, so exact to within one unit.
double mp_ulps_from_sqrt(int32_t count, int32_t radix, const mp_number* x, const mpq_t value);

// (sqrt(value) - x) in units of x's last digit, signed, to within 2^-30 of a unit.
double mp_signed_ulps_from_sqrt(int32_t count, int32_t radix, const mp_number* x,
                                const mpq_t value);

// The error a Newton result of n digits may carry, in units of its last digit. The last step
// starts from the approximation rounded to half the digits plus one, so the last digit of the
// result is a guard digit, off by up to about radix / mantissa units; the result is within a few
// units of the digit before it.
constexpr double newton_tolerance_ulps(int32_t radix) {
    return 4.0 * radix;
}

#endif
