// SPDX-License-Identifier: MIT
// The recursive decomposition: whole block transforms in bit-reversed order.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "fft/fft_internal.h"
#include "support/dft_reference.h"

namespace {

using namespace pi_agm::fft;

constexpr double kTolerance = 1e-13; // inputs are bounded by 1

class RecursionLength : public testing::TestWithParam<int> {};

// cftrec1 then bit reversal is the plain transform; cftrec2 then bit reversal the twiddled one.
TEST_P(RecursionLength, BlockTransformsMatchDirectSums) {
    const int n = GetParam();
    for (bool twiddled : {false, true}) {
        std::vector<double> x = dft_random_points(n, 600u + static_cast<unsigned>(n));
        const std::vector<long double> want = dft_direct(x, 1, twiddled);
        (twiddled ? cftrec2 : cftrec1)(n, x.data());
        EXPECT_LE(dft_max_deviation(dft_bit_reversed(x), want), kTolerance)
            << "n=" << n << " twiddled=" << twiddled;
    }
}

INSTANTIATE_TEST_SUITE_P(PowersOfTwo, RecursionLength, testing::ValuesIn(dft_lengths(256, 8192)));

// On the leaf lengths the recursion is the stage followed by the expansion.
TEST(Recursion, LeafBlocksAreStageThenExpansion) {
    for (int n : {256, 512}) {
        const std::vector<double> x = dft_random_points(n, 9u);
        std::vector<double> a = x, b = x;
        cftmdl1(n, a.data());
        cftexp1(n, a.data());
        cftrec1(n, b.data());
        EXPECT_EQ(a, b) << "n=" << n;
        a = x;
        b = x;
        cftmdl2(n, a.data());
        cftexp2(n, a.data());
        cftrec2(n, b.data());
        EXPECT_EQ(a, b) << "n=" << n;
    }
}

// Blocks are transformed in place at any offset and leave the rest of the array alone.
TEST(Recursion, WorksOnABlockInsideALargerArray) {
    const int n = 1024;
    std::vector<double> big = dft_random_points(3 * n, 12u);
    const std::vector<double> before = big;
    std::vector<double> block(before.begin() + n, before.begin() + 2 * n);
    cftrec2(n, big.data() + n);
    cftrec2(n, block.data());
    EXPECT_TRUE(std::equal(block.begin(), block.end(), big.begin() + n));
    EXPECT_TRUE(std::equal(before.begin(), before.begin() + n, big.begin()));
    EXPECT_TRUE(std::equal(before.begin() + 2 * n, before.end(), big.begin() + 2 * n));
}

} // namespace
