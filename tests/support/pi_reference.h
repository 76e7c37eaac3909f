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

// How far from pi, in units of the last decimal, the program's decimals stay at the sizes tested
// (up to millions of decimals): the last five decimals may be off. Every operation keeps a
// single guard digit, and once the scaled means of the last iterations outgrow the radix, the
// errors of their last digits reach the last printed decimals.
constexpr int64_t pi_last_decimals_tolerance = 100000;

// Whether got, a string of decimals of pi, lies within units of the last decimal of the
// reference of the same length (both read as integers).
testing::AssertionResult pi_decimals_within(const std::string& got, int64_t units);

#endif
