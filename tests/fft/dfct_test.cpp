// SPDX-License-Identifier: MIT
// The type-I cosine and sine transforms against directly summed transforms, their inverse
// property, the small cases, and dfst's handling of a[0].
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "fft/fft.h"
#include "real_reference.h"

namespace {

using namespace real_reference;

// Checks two in-place transforms with different array sizes: for n intervals dfct works on n + 1
// values, both ends included, while dfst works on n values whose place 0 carries no input. Shorter
// lengths are compared with reference sums. Longer ones apply the transform twice and compare with
// the scaled input, and the small cases spell out the formula by hand.
constexpr double accuracy = 1e-13; // relative to the largest input
// Arithmetic on a NaN yields NaN, so an output that used the ignored place would fail its
// comparison.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

class TypeOneLength : public testing::TestWithParam<int> {};

TEST_P(TypeOneLength, DfctMatchesDirectSum) {
    const int n = GetParam();
    const std::vector<double> x = random_values(n + 1, 1000 + n);
    guarded a(x);
    dfct(n, a.data());
    EXPECT_LE(largest_difference(a.data(), dfct_direct(x)), accuracy * largest_magnitude(x));
    EXPECT_TRUE(a.guards_intact());
}

// a[0] comes in as NaN: it must not be read, and it goes out as +0.0.
TEST_P(TypeOneLength, DfstMatchesDirectSumAndIgnoresFirstPlace) {
    const int n = GetParam();
    const std::vector<double> x = random_values(n, 1100 + n);
    guarded a(x);
    // Set only in the transform's array; x keeps an ordinary number there for the reference sum.
    a.data()[0] = nan;
    dfst(n, a.data());
    EXPECT_LE(largest_difference(a.data(), dfst_direct(x), 1), accuracy * largest_magnitude(x));
    EXPECT_EQ(a[0], 0.0);
    // Needed besides the equality above, because -0.0 compares equal to 0.0.
    EXPECT_FALSE(std::signbit(a[0]));
    EXPECT_TRUE(a.guards_intact());
}

INSTANTIATE_TEST_SUITE_P(PowersOfTwo, TypeOneLength, testing::ValuesIn(powers_of_two(2, 4096)));

class TypeOneRoundTrip : public testing::TestWithParam<int> {};

// Twice, with both ends halved before each pass: n/2 times the input.
TEST_P(TypeOneRoundTrip, DfctTwiceIsHalfLengthTimesInput) {
    const int n = GetParam();
    const std::vector<double> x = random_values(n + 1, 1200 + n);
    std::vector<double> a = x;
    for (int pass = 0; pass < 2; ++pass) {
        // The transform counts both ends at full weight, so they are halved to make it its own
        // inverse up to n/2. For n = 2, {1, 2, 4} becomes {0.5, 2, 2} and transforms to {4.5,
        // -1.5, 0.5}; halved again, {2.25, -1.5, 0.25} gives {1, 2, 4}, which is n/2 = 1 times the
        // input.
        a[0] *= 0.5;
        a[n] *= 0.5;
        dfct(n, a.data());
    }
    const double scale = 0.5 * n;
    double worst = 0.0;
    for (int j = 0; j <= n; ++j) worst = std::fmax(worst, std::fabs(a[j] - scale * x[j]));
    EXPECT_LE(worst, 1e-14 * scale);
}

TEST_P(TypeOneRoundTrip, DfstTwiceIsHalfLengthTimesInput) {
    const int n = GetParam();
    const std::vector<double> x = random_values(n, 1300 + n);
    std::vector<double> a = x;
    dfst(n, a.data());
    dfst(n, a.data());
    const double scale = 0.5 * n;
    double worst = 0.0;
    // Starts at 1 because the random x[0] is not carried through; place 0 comes back as zero.
    for (int j = 1; j < n; ++j) worst = std::fmax(worst, std::fabs(a[j] - scale * x[j]));
    EXPECT_LE(worst, 1e-14 * scale);
    EXPECT_EQ(a[0], 0.0);
}

INSTANTIATE_TEST_SUITE_P(PowersOfTwo, TypeOneRoundTrip,
                         testing::ValuesIn(powers_of_two(2, 1 << 18)));

TEST(Dfct, TwoIntervals) {
    double a[3] = {1.0, 2.0, 4.0};
    dfct(2, a);
    EXPECT_EQ(a[0], 7.0);  // a0 + a1 + a2
    EXPECT_EQ(a[1], -3.0); // a0 - a2
    EXPECT_EQ(a[2], 3.0);  // a0 - a1 + a2
}

TEST(Dfct, OnesGiveEvenPlacesOnly) {
    for (int n : {2, 4, 8, 64, 1024, 4096}) {
        std::vector<double> a(n + 1, 1.0);
        dfct(n, a.data());
        EXPECT_NEAR(a[0], n + 1, 1e-12 * n) << n;
        // Places j and n - j cancel for odd k and reinforce for even k, leaving 1. For n = 2 the
        // three ones give 3, 0 and 1.
        for (int k = 1; k <= n; ++k)
            EXPECT_NEAR(a[k], k % 2 == 0 ? 1.0 : 0.0, 1e-13 * n) << n << " at " << k;
    }
}

TEST(Dfst, TwoIntervals) {
    // The one inner place has weight sin(pi/2) = 1, so 5 comes back unchanged.
    double a[2] = {nan, 5.0};
    dfst(2, a);
    EXPECT_EQ(a[0], 0.0);
    EXPECT_FALSE(std::signbit(a[0]));
    EXPECT_EQ(a[1], 5.0);
}

TEST(Dfst, FourIntervals) {
    // This is sin(pi/4), the weight of places 1 and 3 in outputs 1 and 3. In output 2 the middle
    // value has weight sin(pi) = 0, which is why 2.0 is absent there.
    const double s = std::sin(std::acos(-1.0) / 4);
    double a[4] = {nan, 1.0, 2.0, 4.0};
    dfst(4, a);
    EXPECT_EQ(a[0], 0.0);
    EXPECT_FALSE(std::signbit(a[0]));
    EXPECT_NEAR(a[1], s * 1.0 + 2.0 + s * 4.0, 1e-15);
    EXPECT_NEAR(a[2], 1.0 - 4.0, 1e-15);
    EXPECT_NEAR(a[3], s * 1.0 - 2.0 + s * 4.0, 1e-15);
}

} // namespace
