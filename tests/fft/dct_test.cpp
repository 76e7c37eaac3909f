// SPDX-License-Identifier: MIT
// The cosine and sine transforms against directly summed transforms in both directions, their
// inverse property, the small cases, and the twiddles of the rotation steps.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "fft/fft_internal.h"
#include "real_reference.h"

namespace {

using namespace pi_agm::fft;

using namespace real_reference;

constexpr double accuracy = 1e-13; // relative to the largest input
constexpr double cos_quarter_pi = 0.70710678118654752440;

using transform = void (*)(int, int, double*);
using reference = std::vector<long double> (*)(const std::vector<double>&, bool);

struct trig_case {
    const char* name;
    transform run;
    reference direct;
};

const trig_case trig_cases[] = {{"ddct", ddct, ddct_direct}, {"ddst", ddst, ddst_direct}};

class TrigLength : public testing::TestWithParam<std::tuple<trig_case, int>> {};

TEST_P(TrigLength, BothDirectionsMatchDirectSums) {
    const auto [c, n] = GetParam();
    for (const int isgn : {1, -1}) {
        const std::vector<double> x = random_values(n, 600 + n - isgn);
        guarded a(x);
        c.run(n, isgn, a.data());
        EXPECT_LE(largest_difference(a.data(), c.direct(x, isgn >= 0)),
                  accuracy * largest_magnitude(x))
            << c.name << " isgn " << isgn;
        EXPECT_TRUE(a.guards_intact()) << c.name << " isgn " << isgn;
    }
}

std::string trig_name(const testing::TestParamInfo<std::tuple<trig_case, int>>& info) {
    return std::string(std::get<0>(info.param).name) + "_" +
           std::to_string(std::get<1>(info.param));
}

INSTANTIATE_TEST_SUITE_P(PowersOfTwo, TrigLength,
                         testing::Combine(testing::ValuesIn(trig_cases),
                                          testing::ValuesIn(powers_of_two(2, 4096))),
                         trig_name);

// Backward, a[0] halved, forward: n/2 times the input, up to lengths where the rotation step and
// the split stage restart their twiddles many times.
class TrigRoundTrip : public testing::TestWithParam<std::tuple<trig_case, int>> {};

TEST_P(TrigRoundTrip, BackwardHalvedForwardIsHalfLengthTimesInput) {
    const auto [c, n] = GetParam();
    const std::vector<double> x = random_values(n, 800 + n);
    std::vector<double> a = x;
    c.run(n, -1, a.data());
    a[0] *= 0.5;
    c.run(n, 1, a.data());
    const double scale = 0.5 * n;
    double worst = 0.0;
    for (int j = 0; j < n; ++j) worst = std::fmax(worst, std::fabs(a[j] - scale * x[j]));
    EXPECT_LE(worst, 1e-14 * scale) << c.name;
}

INSTANTIATE_TEST_SUITE_P(PowersOfTwo, TrigRoundTrip,
                         testing::Combine(testing::ValuesIn(trig_cases),
                                          testing::ValuesIn(powers_of_two(2, 1 << 18))),
                         trig_name);

TEST(Ddct, TwoValues) {
    double back[2] = {3.0, 5.0};
    ddct(2, -1, back);
    EXPECT_EQ(back[0], 8.0);
    EXPECT_DOUBLE_EQ(back[1], cos_quarter_pi * -2.0);
    double fwd[2] = {3.0, 5.0};
    ddct(2, 1, fwd);
    EXPECT_DOUBLE_EQ(fwd[0], 3.0 + cos_quarter_pi * 5.0);
    EXPECT_DOUBLE_EQ(fwd[1], 3.0 - cos_quarter_pi * 5.0);
}

TEST(Ddst, TwoValues) {
    double back[2] = {3.0, 5.0};
    ddst(2, -1, back);
    EXPECT_DOUBLE_EQ(back[1], cos_quarter_pi * 8.0); // sin(pi/4) (a0 + a1)
    EXPECT_EQ(back[0], -2.0);                        // the term of index 2: a0 - a1
    double fwd[2] = {3.0, 5.0};                      // place 1 is 5, place 2 is a[0] = 3
    ddst(2, 1, fwd);
    EXPECT_DOUBLE_EQ(fwd[0], cos_quarter_pi * 5.0 + 3.0);
    EXPECT_DOUBLE_EQ(fwd[1], cos_quarter_pi * 5.0 - 3.0);
}

TEST(Trig, OnlyTheSignOfTheDirectionCounts) {
    for (const trig_case& c : trig_cases) {
        for (int n : {2, 4, 8, 512, 1024}) {
            const std::vector<double> x = random_values(n, 900 + n);
            std::vector<double> zero = x, one = x, big = x, minus_one = x, minus_big = x;
            c.run(n, 0, zero.data());
            c.run(n, 1, one.data());
            c.run(n, 5, big.data());
            c.run(n, -1, minus_one.data());
            c.run(n, -3, minus_big.data());
            EXPECT_EQ(zero, one) << c.name << " " << n;
            EXPECT_EQ(big, one) << c.name << " " << n;
            EXPECT_EQ(minus_big, minus_one) << c.name << " " << n;
        }
    }
}

TEST(Ddct, BackwardOfOnesIsAnImpulse) {
    for (int n : {2, 4, 8, 256, 512, 4096}) {
        std::vector<double> a(n, 1.0);
        ddct(n, -1, a.data());
        EXPECT_LE(largest_difference(a.data(), impulse(n, n)), 1e-13 * n) << n;
    }
}

// With a[j] = 1 for 0 < j <= n/2 and zeros above, each rotation writes its twiddle:
// cosine: a[j] = wr(j), a[n-j] = wi(j); sine: a[j] = -wr(j), a[n-j] = wi(j); a[n/2] = wi(n/2).
class RotationTwiddles : public testing::TestWithParam<int> {};

TEST_P(RotationTwiddles, StayWithinAFewUnitsOfTheLastPlace) {
    const int n = GetParam();
    constexpr double unit = std::numeric_limits<double>::epsilon() / 2; // ulp of 0.5
    for (const bool cosine : {true, false}) {
        std::vector<double> a(n, 0.0);
        a[0] = 7.0;
        for (int j = 1; j <= n / 2; ++j) a[j] = 1.0;
        if (n > 4)
            cosine ? dctsub(n, a.data()) : dstsub(n, a.data());
        else
            cosine ? dctsub4(n, a.data()) : dstsub4(n, a.data());
        const char* name = cosine ? "cosine" : "sine";
        EXPECT_EQ(a[0], 7.0) << name;
        double worst = std::fabs(a[n / 2] - cos_quarter_pi);
        for (int j = 1; j < n / 2; ++j) {
            const long double angle = pi * j / (2 * n);
            const long double wr = 0.5L * (std::cos(angle) - std::sin(angle));
            const long double wi = 0.5L * (std::cos(angle) + std::sin(angle));
            const double wr_seen = cosine ? a[j] : -a[j];
            worst = std::fmax(worst, static_cast<double>(std::fabs(wr_seen - wr)));
            worst = std::fmax(worst, static_cast<double>(std::fabs(a[n - j] - wi)));
        }
        // The recurrence runs at most 64 steps per sequence from exact values; measured at most
        // 26 units up to 2^22 (the maximum over many blocks grows slowly with the length), where
        // one recurrence across the whole length drifts past 380 units at 2^20.
        EXPECT_LE(worst, 32 * unit) << name;
    }
}

INSTANTIATE_TEST_SUITE_P(Lengths, RotationTwiddles,
                         testing::Values(2, 4, 8, 16, 256, 512, 1024, 1 << 16, 1 << 20));

} // namespace
