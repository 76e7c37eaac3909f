// SPDX-License-Identifier: MIT
// The complex DFT against directly summed transforms, its edge cases and round trips.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "fft/fft.h"
#include "fft/fft_internal.h"
#include "support/dft_reference.h"

namespace {

using namespace pi_agm::fft;

// Checks an in-place complex transform whose length argument counts doubles, so n values hold n/2
// points, the real part at 2k and the imaginary part at 2k + 1. The shorter lengths are compared
// in full with a reference sum and with inputs whose transform is known in closed form, the longer
// ones by round trip and at single frequencies. The remaining tests pin exact results for one and
// two points, the direction argument, the drivers and refused lengths. Because the transform
// overwrites its input, tests that still need the input or a reference take it before the call.
constexpr double kTolerance = 1e-13; // relative to the largest input

class CdftLength : public testing::TestWithParam<int> {};

TEST_P(CdftLength, BothDirectionsMatchDirectSum) {
    const int n = GetParam();
    for (int sign : {1, -1}) {
        std::vector<double> x = dft_random_points(n, 1000u + static_cast<unsigned>(n));
        // Must be summed before cdft runs, which replaces x with its own result.
        const std::vector<long double> want = dft_direct(x, sign);
        const double scale = dft_max_abs(x);
        cdft(n, sign, x.data());
        EXPECT_LE(dft_max_deviation(x, want), kTolerance * scale) << "n=" << n << " sign=" << sign;
    }
}

TEST_P(CdftLength, ImpulseAtPointOneShowsTheExponentSign) {
    const int n = GetParam();
    // With n = 2 the array ends at x[1], so the impulse at x[2] would be written past its end.
    if (n < 4) GTEST_SKIP() << "one point has no point 1";
    const int points = n / 2;
    for (int sign : {1, -1}) {
        std::vector<double> x(static_cast<std::size_t>(n), 0.0);
        // A lone 1 at point 1 makes output k equal to exp(sign * 2 pi i k / points). With n = 8
        // and k = 1 the angle is pi/2, so x[2] is 0 and x[3] is the sign itself; swapped
        // directions therefore show in the imaginary parts.
        x[2] = 1.0;
        cdft(n, sign, x.data());
        for (int k = 0; k < points; ++k) {
            const double angle = 2 * std::numbers::pi * k / points;
            EXPECT_NEAR(x[2 * k], std::cos(angle), 1e-14) << "n=" << n << " k=" << k;
            EXPECT_NEAR(x[2 * k + 1], sign * std::sin(angle), 1e-14) << "n=" << n << " k=" << k;
        }
    }
}

TEST_P(CdftLength, OnesGiveNAtPointZero) {
    const int n = GetParam();
    const int points = n / 2;
    for (int sign : {1, -1}) {
        std::vector<double> x(static_cast<std::size_t>(n), 0.0);
        // Only the real parts are set. Point 0 then adds up to the number of points, while at
        // every other frequency the roots of unity cancel.
        for (int j = 0; j < points; ++j) x[2 * j] = 1.0;
        cdft(n, sign, x.data());
        EXPECT_NEAR(x[0], points, 1e-12 * points);
        EXPECT_NEAR(x[1], 0.0, 1e-12 * points);
        for (int i = 2; i < n; ++i)
            EXPECT_NEAR(x[i], 0.0, 1e-12 * points) << "n=" << n << " i=" << i;
    }
}

TEST_P(CdftLength, RealInputBackwardIsConjugateOfForward) {
    const int n = GetParam();
    std::vector<double> forward = dft_random_points(n, 7u + static_cast<unsigned>(n));
    // Clearing the odd places makes the input real, the condition under which reversing the
    // exponent's sign merely conjugates the result.
    for (int j = 1; j < n; j += 2) forward[j] = 0.0;
    std::vector<double> backward = forward;
    cdft(n, 1, forward.data());
    cdft(n, -1, backward.data());
    // An absolute bound that grows with n, since each output is a sum over n/2 points.
    const double tolerance = 1e-13 * n;
    for (int k = 0; k < n / 2; ++k) {
        EXPECT_NEAR(backward[2 * k], forward[2 * k], tolerance) << "n=" << n << " k=" << k;
        EXPECT_NEAR(backward[2 * k + 1], -forward[2 * k + 1], tolerance) << "n=" << n << " k=" << k;
    }
}

INSTANTIATE_TEST_SUITE_P(PowersOfTwo, CdftLength, testing::ValuesIn(dft_lengths(2, 4096)));

// Forward then backward (and the other way) returns N times the input; a few frequencies of the
// forward result are checked against directly summed values.
class CdftLongLength : public testing::TestWithParam<int> {};

TEST_P(CdftLongLength, RoundTripsReturnNTimesTheInput) {
    const int n = GetParam();
    const std::vector<double> x = dft_random_points(n, 99u + static_cast<unsigned>(n));
    const double points = n / 2;
    for (int first : {1, -1}) {
        std::vector<double> y = x;
        cdft(n, first, y.data());
        // Neither direction scales, so the pair multiplies by the number of points; the check
        // below divides by that number before comparing with x.
        cdft(n, -first, y.data());
        double worst = 0;
        for (int i = 0; i < n; ++i) worst = std::fmax(worst, std::fabs(y[i] / points - x[i]));
        EXPECT_LE(worst, 1e-14) << "n=" << n << " first=" << first;
    }
}

TEST_P(CdftLongLength, SpotFrequenciesMatchDirectSum) {
    const int n = GetParam();
    const int points = n / 2;
    const std::vector<double> x = dft_random_points(n, 5u + static_cast<unsigned>(n));
    for (int sign : {1, -1}) {
        std::vector<double> y = x;
        cdft(n, sign, y.data());
        // Both ends, the middle and some places between. At n = 8192 there are 4096 points, and
        // the list is 0, 1, 3, 511, 1029, 2048 and 4095. Summing just these avoids the quadratic
        // cost of a full reference.
        for (int k : {0, 1, 3, points / 8 - 1, points / 4 + 5, points / 2, points - 1}) {
            long double re, im;
            dft_direct_at(x, sign, k, re, im);
            EXPECT_NEAR(y[2 * k], static_cast<double>(re), 1e-12) << "n=" << n << " k=" << k;
            EXPECT_NEAR(y[2 * k + 1], static_cast<double>(im), 1e-12) << "n=" << n << " k=" << k;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(PowersOfTwo, CdftLongLength,
                         testing::ValuesIn(dft_lengths(8192, 1 << 17)));

TEST(Cdft, TwoDoublesAreLeftUntouched) {
    // Two doubles are a single point, which is its own transform, so the direction cannot matter,
    // zero included.
    for (int sign : {1, 0, -1}) {
        double a[2] = {0.75, -2.5};
        cdft(2, sign, a);
        EXPECT_EQ(a[0], 0.75);
        EXPECT_EQ(a[1], -2.5);
    }
}

TEST(Cdft, FourDoublesAreSumAndDifferenceInBothDirections) {
    for (int sign : {1, -1}) {
        // Two points need only the factors 1 and -1, the same in both directions: 1.5 + 0.25 =
        // 1.75 and -2 + 3 = 1, then 1.5 - 0.25 = 1.25 and -2 - 3 = -5. All these values are exact
        // in binary, which permits EXPECT_EQ.
        double a[4] = {1.5, -2.0, 0.25, 3.0};
        cdft(4, sign, a);
        EXPECT_EQ(a[0], 1.75);
        EXPECT_EQ(a[1], 1.0);
        EXPECT_EQ(a[2], 1.25);
        EXPECT_EQ(a[3], -5.0);
    }
}

// Only the sign of the direction counts: zero and every positive value are forward.
TEST(Cdft, DirectionIsTakenBySign) {
    for (int n : {8, 32, 64, 1024}) {
        const std::vector<double> x = dft_random_points(n, 3u);
        std::vector<double> forward = x, backward = x;
        cdft(n, 1, forward.data());
        cdft(n, -1, backward.data());
        for (int isgn : {0, 2, 1000}) {
            std::vector<double> y = x;
            cdft(n, isgn, y.data());
            // Exact equality, not a tolerance: the size of isgn must not alter even a rounding.
            EXPECT_EQ(y, forward) << "n=" << n << " isgn=" << isgn;
        }
        for (int isgn : {-2, -1000}) {
            std::vector<double> y = x;
            cdft(n, isgn, y.data());
            EXPECT_EQ(y, backward) << "n=" << n << " isgn=" << isgn;
        }
    }
}

// The drivers are what cdft runs: the real transforms call them directly.
TEST(Cdft, DriversAreTheTwoDirections) {
    for (int n : {4, 16, 128, 2048}) {
        const std::vector<double> x = dft_random_points(n, 11u);
        std::vector<double> a = x, b = x;
        cdft(n, 1, a.data());
        cftfsub(n, b.data());
        EXPECT_EQ(a, b);
        // Both arrays now hold forward results, so they are reloaded before the backward
        // comparison.
        a = x;
        b = x;
        cdft(n, -1, a.data());
        cftbsub(n, b.data());
        EXPECT_EQ(a, b);
    }
}

// Lengths outside the contract leave the array as it was instead of running past its end.
TEST(Cdft, LengthsThatAreNotPowersOfTwoLeaveTheArrayUntouched) {
    for (int n : {-4, 0, 1, 3, 6, 12, 48, 96, 100, 1000}) {
        // The buffer is longer than the largest length tried, 1000, so a write anywhere inside the
        // stated length would land in it and show up in the comparison.
        std::vector<double> x = dft_random_points(1024, 17u);
        const std::vector<double> before = x;
        cdft(n, 1, x.data());
        cdft(n, -1, x.data());
        EXPECT_EQ(x, before) << "n=" << n;
    }
}

} // namespace
