// SPDX-License-Identifier: MIT
// Decimal digits of pi from MPFR, independent of the program's own arithmetic.
#ifndef PI_AGM_TESTS_PI_REFERENCE_H
#define PI_AGM_TESTS_PI_REFERENCE_H

#include <cstdint>
#include <string>

#include <gtest/gtest.h>

// Whether the reference is available (MPFR was found when the tests were built).
bool pi_reference_available();

// The first count decimals of pi after the point, truncated (not rounded); empty when the
// reference is not available.
std::string pi_reference_decimals(int64_t count);

// Whether got, a string of decimals of pi, is right: equal to the reference of the same length,
// or one unit lower in its last decimal (every operation truncates, so the last decimal of a
// computed value may be one unit low).
testing::AssertionResult pi_decimals_match(const std::string& got);

#endif
