// SPDX-License-Identifier: MIT
// The single-double bit reversal against reversed indices computed bit by bit.
#include <gtest/gtest.h>

#include <vector>

#include "fft/fft_internal.h"
#include "real_reference.h"

namespace {

using namespace pi_agm::fft;

int reversed(int k, int bits) {
    int r = 0;
    for (int b = 0; b < bits; ++b) r |= ((k >> b) & 1) << (bits - 1 - b);
    return r;
}

class Bitrv1Length : public testing::TestWithParam<int> {};

// a[k] = k + 0.5 makes every moved value name the place it came from; the guards show any write
// at or beyond n (or before 0).
TEST_P(Bitrv1Length, PlacesEachElementAtItsReversedIndex) {
    const int bits = GetParam();
    const int n = 1 << bits;
    std::vector<double> x(n);
    for (int k = 0; k < n; ++k) x[k] = k + 0.5;
    real_reference::guarded a(x);
    bitrv1(n, a.data());
    int wrong = 0;
    for (int k = 0; k < n; ++k) wrong += a[k] != reversed(k, bits) + 0.5;
    EXPECT_EQ(wrong, 0);
    EXPECT_TRUE(a.guards_intact());
    bitrv1(n, a.data());
    for (int k = 0; k < n; ++k) wrong += a[k] != x[k];
    EXPECT_EQ(wrong, 0) << "applied twice";
    EXPECT_TRUE(a.guards_intact());
}

INSTANTIATE_TEST_SUITE_P(Bits, Bitrv1Length, testing::Range(0, 19));

} // namespace
