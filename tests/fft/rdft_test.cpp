// SPDX-License-Identifier: MIT
// The real DFT against directly summed transforms, its inverse property, its small and special
// cases, and the twiddles that the split and join stages generate.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "fft/fft_internal.h"
#include "real_reference.h"

namespace {

using namespace pi_agm::fft;

using namespace real_reference;

constexpr double accuracy = 1e-13; // relative to the largest input

class RdftLength : public testing::TestWithParam<int> {};

TEST_P(RdftLength, ForwardMatchesDirectSum) {
    const int n = GetParam();
    const std::vector<double> x = random_values(n, 100 + n);
    guarded a(x);
    rdft(n, 1, a.data());
    EXPECT_LE(largest_difference(a.data(), rdft_forward(x)), accuracy * largest_magnitude(x));
    EXPECT_TRUE(a.guards_intact());
}

TEST_P(RdftLength, InverseMatchesDirectSum) {
    const int n = GetParam();
    const std::vector<double> p = random_values(n, 200 + n);
    guarded a(p);
    rdft(n, -1, a.data());
    EXPECT_LE(largest_difference(a.data(), rdft_inverse(p)), accuracy * largest_magnitude(p));
    EXPECT_TRUE(a.guards_intact());
}

INSTANTIATE_TEST_SUITE_P(PowersOfTwo, RdftLength, testing::ValuesIn(powers_of_two(2, 4096)));

// Forward then inverse gives n/2 times the input; the long lengths run many restarts of the
// twiddle recurrence, so a drifting twiddle would show here.
class RdftRoundTrip : public testing::TestWithParam<int> {};

TEST_P(RdftRoundTrip, InverseOfForwardIsHalfLengthTimesInput) {
    const int n = GetParam();
    const std::vector<double> x = random_values(n, 300 + n);
    std::vector<double> a = x;
    rdft(n, 1, a.data());
    rdft(n, -1, a.data());
    const double scale = 0.5 * n;
    double worst = 0.0;
    for (int j = 0; j < n; ++j) worst = std::fmax(worst, std::fabs(a[j] - scale * x[j]));
    EXPECT_LE(worst, 1e-14 * scale);
}

INSTANTIATE_TEST_SUITE_P(PowersOfTwo, RdftRoundTrip, testing::ValuesIn(powers_of_two(2, 1 << 20)));

TEST(Rdft, TwoValues) {
    double a[2] = {3.0, 5.0};
    rdft(2, 1, a);
    EXPECT_EQ(a[0], 8.0);
    EXPECT_EQ(a[1], -2.0);
    double b[2] = {3.0, 5.0};
    rdft(2, -1, b);
    EXPECT_EQ(b[0], 4.0);
    EXPECT_EQ(b[1], -1.0);
}

TEST(Rdft, FourValues) {
    double a[4] = {1.0, 2.0, 4.0, 8.0};
    rdft(4, 1, a);
    EXPECT_EQ(a[0], 15.0);      // R(0)
    EXPECT_EQ(a[1], -5.0);      // R(2) = 1 - 2 + 4 - 8
    EXPECT_EQ(a[2], 1.0 - 4.0); // R(1)
    EXPECT_EQ(a[3], 2.0 - 8.0); // I(1), with the plus sign of the exponent
}

TEST(Rdft, OnlyTheSignOfTheDirectionCounts) {
    for (int n : {2, 4, 8, 64, 1024}) {
        const std::vector<double> x = random_values(n, 400 + n);
        std::vector<double> zero = x, one = x, big = x, minus_one = x, minus_big = x;
        rdft(n, 0, zero.data());
        rdft(n, 1, one.data());
        rdft(n, 17, big.data());
        rdft(n, -1, minus_one.data());
        rdft(n, -9, minus_big.data());
        EXPECT_EQ(zero, one) << n;
        EXPECT_EQ(big, one) << n;
        EXPECT_EQ(minus_big, minus_one) << n;
    }
}

TEST(Rdft, OnesTransformToAnImpulse) {
    for (int n : {2, 4, 8, 16, 512, 1024, 4096}) {
        std::vector<double> a(n, 1.0);
        rdft(n, 1, a.data());
        EXPECT_LE(largest_difference(a.data(), impulse(n, n)), 1e-13 * n) << n;
    }
}

// With a[j] = 1 at j = 2, 4, .., n/2 - 2 and zeros elsewhere, each butterfly sees xr = 1, xi = 0,
// so the stage writes its twiddle exactly: a[n-j] = wr and a[n-j+1] = -wi (forward) or +wi.
class RftTwiddles : public testing::TestWithParam<int> {};

TEST_P(RftTwiddles, StayWithinAFewUnitsOfTheLastPlace) {
    const int n = GetParam();
    constexpr double unit = std::numeric_limits<double>::epsilon() / 2; // ulp of 0.5
    for (const bool forward : {true, false}) {
        std::vector<double> a(n, 0.0);
        for (int j = 2; j < n / 2; j += 2) a[j] = 1.0;
        forward ? rftfsub(n, a.data()) : rftbsub(n, a.data());
        double worst = 0.0;
        for (int j = 2; j < n / 2; j += 2) {
            const long double angle = pi * j / n;
            const long double wr = 0.5L - 0.5L * std::sin(angle);
            const long double wi = 0.5L * std::cos(angle);
            const double wi_seen = forward ? -a[n - j + 1] : a[n - j + 1];
            worst = std::fmax(worst, static_cast<double>(std::fabs(a[n - j] - wr)));
            worst = std::fmax(worst, static_cast<double>(std::fabs(wi_seen - wi)));
        }
        // Measured: at most 7 units up to 2^22; one recurrence across the whole length, without
        // the restarts, drifts past 80 units at 2^20.
        EXPECT_LE(worst, 8 * unit) << (forward ? "rftfsub" : "rftbsub");
    }
}

INSTANTIATE_TEST_SUITE_P(Lengths, RftTwiddles,
                         testing::Values(8, 16, 512, 1024, 2048, 1 << 16, 1 << 20));

TEST(RftStages, LeaveTheFourFixedElementsUnreadAndUnchanged) {
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    for (int n : {8, 16, 1024, 4096}) {
        for (const bool forward : {true, false}) {
            std::vector<double> a = random_values(n, 500 + n);
            for (int i : {0, 1, n / 2, n / 2 + 1}) a[i] = nan;
            forward ? rftfsub(n, a.data()) : rftbsub(n, a.data());
            for (int i = 0; i < n; ++i) {
                const bool fixed = i == 0 || i == 1 || i == n / 2 || i == n / 2 + 1;
                EXPECT_EQ(std::isnan(a[i]), fixed) << n << " at " << i;
            }
        }
    }
}

} // namespace
