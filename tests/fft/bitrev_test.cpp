// SPDX-License-Identifier: MIT
// Bit-reversal permutations against a naive index reversal.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "fft/fft_internal.h"
#include "support/dft_reference.h"

namespace {

using namespace pi_agm::fft;

// Every double distinct, so any misplaced value shows; imaginary parts of even points are +0.0
// so the sign of a negated zero can be seen.
std::vector<double> coded_points(int n) {
    // The length n counts doubles, so the array holds n / 2 complex points, real part first.
    std::vector<double> a(static_cast<std::size_t>(n));
    for (int k = 0; k < n / 2; ++k) {
        a[2 * k] = k + 0.25;
        a[2 * k + 1] = (k % 2 == 0) ? 0.0 : -(k + 0.5);
    }
    return a;
}

// Bit-exact comparison, telling -0.0 from +0.0.
testing::AssertionResult same_bits(const std::vector<double>& got,
                                   const std::vector<double>& want) {
    for (std::size_t i = 0; i < got.size(); ++i) {
        // The != comparison treats -0.0 and +0.0 as equal, so the sign bits are compared as well.
        // Without that, a lost or doubled negation of a zero would pass.
        if (got[i] != want[i] || std::signbit(got[i]) != std::signbit(want[i])) {
            return testing::AssertionFailure()
                   << "index " << i << ": got " << got[i] << " want " << want[i];
        }
    }
    return testing::AssertionSuccess();
}

// The parameter is the length in doubles, twice the number of points.
class Bitrv2Length : public testing::TestWithParam<int> {};

TEST_P(Bitrv2Length, MatchesNaiveReversal) {
    const int n = GetParam();
    std::vector<double> a = coded_points(n);
    // The expected order is taken first because bitrv2 works in place and overwrites its input.
    const std::vector<double> want = dft_bit_reversed(a);
    bitrv2(n, a.data());
    EXPECT_TRUE(same_bits(a, want)) << "n=" << n;
}

TEST_P(Bitrv2Length, TwiceRestoresTheInput) {
    const int n = GetParam();
    std::vector<double> a = coded_points(n);
    const std::vector<double> before = a;
    bitrv2(n, a.data());
    // Reversing the bits of an index twice gives the index back, so the second call must undo the
    // first exactly.
    bitrv2(n, a.data());
    EXPECT_TRUE(same_bits(a, before)) << "n=" << n;
}

// bitrv2conj = bitrv2 then negating every imaginary part, palindromic points and +0.0 included.
TEST_P(Bitrv2Length, ConjugatingFormNegatesEveryImaginaryPart) {
    const int n = GetParam();
    if (n < 4) GTEST_SKIP() << "bitrv2conj starts at n = 4";
    std::vector<double> a = coded_points(n);
    std::vector<double> want = dft_bit_reversed(a);
    // Unary minus turns +0.0 into -0.0, which same_bits tells apart, so the zeros of the even
    // points must be negated too.
    for (int k = 0; k < n / 2; ++k) want[2 * k + 1] = -want[2 * k + 1];
    bitrv2conj(n, a.data());
    EXPECT_TRUE(same_bits(a, want)) << "n=" << n;
}

INSTANTIATE_TEST_SUITE_P(PowersOfTwo, Bitrv2Length, testing::ValuesIn(dft_lengths(2, 1 << 16)));

TEST(Bitrv2, SmallLengthsAreLeftAlone) {
    // These are one and two points; indices 0 and 1 are their own reversals, so nothing may move.
    for (int n : {2, 4}) {
        std::vector<double> a = coded_points(n);
        const std::vector<double> before = a;
        bitrv2(n, a.data());
        EXPECT_TRUE(same_bits(a, before)) << "n=" << n;
    }
    std::vector<double> a = {1.0, 2.0, 3.0, 0.0};
    bitrv2conj(4, a.data());
    EXPECT_TRUE(same_bits(a, {1.0, -2.0, 3.0, -0.0}));
}

// N = 64 exchanges 28 pairs and keeps its 8 palindromes; N = 32 exchanges 12 pairs.
TEST(Bitrv2, MovesEveryPointButThePalindromes) {
    // A pair exchange moves two points: 128 doubles are 64 points and 2 * 28 = 56 move, 64 doubles
    // are 32 points and 2 * 12 = 24 move.
    for (auto [n, moved] : {std::pair{128, 56}, std::pair{64, 24}}) {
        std::vector<double> a = coded_points(n);
        const std::vector<double> before = a;
        bitrv2(n, a.data());
        int count = 0;
        // Real parts are distinct, so a changed one means that the point at k was replaced by
        // another.
        for (int k = 0; k < n / 2; ++k) count += a[2 * k] != before[2 * k];
        EXPECT_EQ(count, moved) << "n=" << n;
    }
    std::vector<double> a = coded_points(128);
    const std::vector<double> before = a;
    bitrv2(128, a.data());
    // These indices read the same both ways in six bits, for example 12 = 001100 and 45 = 101101.
    for (int k : {0, 12, 18, 30, 33, 45, 51, 63}) EXPECT_EQ(a[2 * k], before[2 * k]) << k;
}

TEST(FixedPermutations, PlainOnesEqualTheGeneralRoutine) {
    std::vector<double> a = coded_points(16), b = a;
    bitrv208(a.data());
    bitrv2(16, b.data());
    EXPECT_TRUE(same_bits(a, b));
    a = coded_points(32);
    b = a;
    bitrv216(a.data());
    bitrv2(32, b.data());
    EXPECT_TRUE(same_bits(a, b));
}

// Element k <- element rev((N - k) mod N); values move unchanged, signs included.
TEST(FixedPermutations, NegOnesReverseTheNegatedIndex) {
    using permutation = void (*)(double*);
    for (auto [points, run] : {std::pair<int, permutation>{8, bitrv208neg},
                               std::pair<int, permutation>{16, bitrv216neg}}) {
        const int bits = points == 8 ? 3 : 4;
        std::vector<double> a = coded_points(2 * points);
        // Steps of 4 doubles reach the real parts of the even points only. Both signs then occur
        // among the real parts, so a routine that changed a sign would show.
        for (int i = 0; i < 2 * points; i += 4) a[i] = -a[i];
        const std::vector<double> before = a;
        run(a.data());
        std::vector<double> want(a.size());
        for (int k = 0; k < points; ++k) {
            // The outer remainder keeps k = 0 at index 0 instead of N. For N = 8, k = 4 gives 8 -
            // 4 = 4 = 100, reversed 001, so output 4 takes input 1; k = 2 gives 6 = 110, reversed
            // 011, so it takes input 3.
            const int s = dft_reverse_bits((points - k) % points, bits);
            want[2 * k] = before[2 * s];
            want[2 * k + 1] = before[2 * s + 1];
        }
        EXPECT_TRUE(same_bits(a, want)) << "N=" << points;
        EXPECT_EQ(a[0], before[0]);
        // Point N/2 starts at double 2 * (N/2) = N, hence the index points, and before[2] is the
        // real part of point 1.
        EXPECT_EQ(a[points], before[2]) << "input element 1 ends at N/2";
    }
}

// The 8- and 16-point forward kernels followed by the plain permutation give the forward
// transform in natural order, and by the neg permutation the backward one.
TEST(FixedPermutations, KernelsThenPermutationGiveBothDirections) {
    struct Case {
        int points;
        void (*kernel)(double*);
        void (*plain)(double*);
        void (*neg)(double*);
    };
    // The kernel leaves its results in bit-reversed order. The backward transform at k equals the
    // forward one at (N - k) mod N, so one kernel serves both directions and only the permutation
    // after it differs.
    for (const Case& c :
         {Case{8, cftf081, bitrv208, bitrv208neg}, Case{16, cftf161, bitrv216, bitrv216neg}}) {
        const std::vector<double> x = dft_random_points(2 * c.points, 31u);
        for (int sign : {1, -1}) {
            // Each direction needs a fresh copy, since kernel and permutation both overwrite their
            // array.
            std::vector<double> y = x;
            c.kernel(y.data());
            (sign > 0 ? c.plain : c.neg)(y.data());
            // The kernel and the direct sum round differently, so this check allows a small
            // deviation where the pure permutations are compared exactly.
            EXPECT_LE(dft_max_deviation(y, dft_direct(x, sign)), 1e-14)
                << "N=" << c.points << " sign=" << sign;
        }
    }
}

} // namespace
