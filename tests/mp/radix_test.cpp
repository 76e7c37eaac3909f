// SPDX-License-Identifier: MIT
// The error test and the choice of the digit base.
#include <cmath>
#include <cstring>

#include "fft/tuning.h"
#include "mp/mul_internal.h"
#include "mp/transform_arrays.h"
#include "support/mp_support.h"

namespace {

constexpr double eps = 2.220446049250313e-16;

struct Selection {
    double measured; // test result at base 10, before the margin of 25 n eps
    int32_t radix, log10_radix;
    double scale; // error_margin / E
};

class RadixSelection : public testing::TestWithParam<Selection> {};

// The boundaries of the table: E exactly at 0.4 / 100^k and a relative 1e-12 beside it. n = 0
// leaves E as it is. At the boundary itself the loop's comparison 100 E < 0.4 decides, in double
// arithmetic.
TEST_P(RadixSelection, PicksTheLargestBaseBelowTheBound) {
    const Selection& s = GetParam();
    const mp_radix_choice c = mp_radix_select(0, s.measured);
    EXPECT_EQ(c.radix, s.radix);
    EXPECT_EQ(c.log10_radix, s.log10_radix);
    double e = s.measured;
    for (int32_t r = 10; r < s.radix; r *= 10) e *= 100.0;
    EXPECT_EQ(c.error_margin, e);
    EXPECT_DOUBLE_EQ(c.error_margin, s.measured * s.scale);
}

double below(double v) {
    return v * (1 - 1e-12);
}
double above(double v) {
    return v * (1 + 1e-12);
}

INSTANTIATE_TEST_SUITE_P(
    Table, RadixSelection,
    testing::Values(Selection{0.5, 10, 1, 1}, Selection{0.4 / 100, 10, 1, 1},
                    Selection{above(0.4 / 100), 10, 1, 1}, Selection{below(0.4 / 100), 100, 2, 1e2},
                    Selection{0.4 / 1e4, 100, 2, 1e2}, Selection{above(0.4 / 1e4), 100, 2, 1e2},
                    Selection{below(0.4 / 1e4), 1000, 3, 1e4}, Selection{0.4 / 1e6, 1000, 3, 1e4},
                    Selection{above(0.4 / 1e6), 1000, 3, 1e4},
                    Selection{below(0.4 / 1e6), 10000, 4, 1e6}, Selection{1e-30, 10000, 4, 1e6},
                    Selection{0.0, 10000, 4, 1e6}));

TEST(RadixSelection, AddsAMarginOfTwentyFiveTimesTheDigitCount) {
    // 25 n eps alone stays below 0.4 / 100^3 up to n = 72057594, where 10000 gives way to 1000;
    // 100 n overflows 32 bits there.
    EXPECT_EQ(mp_radix_select(72057594, 0.0).radix, 10000);
    EXPECT_EQ(mp_radix_select(72057595, 0.0).radix, 1000);
    const mp_radix_choice c = mp_radix_select(1000, 1e-12);
    EXPECT_DOUBLE_EQ(c.error_margin, (1e-12 + 25000 * eps) * 1e6);
    const mp_radix_choice big = mp_radix_select(2000000000, 0.0);
    EXPECT_EQ(big.radix, 1000);
    EXPECT_DOUBLE_EQ(big.error_margin, 50000000000.0 * eps * 1e4);
}

TEST(RadixTest, WritesTheWorstOperandAndMeasuresItsSquare) {
    // With H < 3 no balanced positions are written. nfft = 2 or n = 2: H = 2.
    for (const auto& [n, nfft] : {std::pair{4, 2}, std::pair{2, 8}, std::pair{10, 8}}) {
        std::vector<double> d = mp_array(nfft);
        for (double& v : d) v = 77.0;
        const double result = mp_mul_radix_test(n, 10, nfft, d.data());
        EXPECT_GE(result, 0.0);
        EXPECT_LT(result, 1e-12);
        // The array now holds the square of 9, 10, 5, 5, ... (signs 1): its coefficients, scaled
        // by nfft/2, up to rounding; coefficient nfft unfolded into the last element.
        const int32_t h = std::min(n, nfft / 2 + 1);
        std::vector<double> x(static_cast<std::size_t>(nfft) + 1, 0.0);
        x[0] = 9;
        x[1] = 10;
        for (int32_t j = 2; j < h; ++j) x[static_cast<std::size_t>(j)] = 5;
        for (int32_t p = 1; p <= nfft; ++p) {
            double c = 0;
            for (int32_t q = 0; q <= p; ++q)
                c += x[static_cast<std::size_t>(q)] * x[static_cast<std::size_t>(p - q)];
            const double got = p == nfft ? d[static_cast<std::size_t>(nfft + 1)]
                                         : d[static_cast<std::size_t>(p + 1)];
            EXPECT_NEAR(got, c * nfft / 2, 1e-6) << "n " << n << " nfft " << nfft << " p " << p;
        }
    }
}

// The measured error grows with the length; at the lengths of this suite it stays far below the
// 0.4 / 100^3 that allows base 10000.
TEST(RadixTest, ChoosesBase10000AtModerateLengths) {
    double last = 0.0;
    for (int32_t nfft = 2; nfft <= 65536; nfft *= 4) {
        std::vector<double> d = mp_array(nfft);
        const double t = mp_mul_radix_test(nfft + 2, 10, nfft, d.data());
        EXPECT_GT(t, 0.0);
        EXPECT_GE(t, last * 0.5) << nfft;
        last = t;
        const mp_radix_choice c = mp_radix_select(nfft + 2, t);
        EXPECT_EQ(c.radix, 10000) << nfft;
        EXPECT_EQ(c.log10_radix, 4);
        EXPECT_LT(c.error_margin, 0.01);
    }
}

// On several threads the test gives the one-thread result and array, bit for bit: on both sides
// of the threaded transform's cut-off, with the operand filling the array's first half or only a
// few places of it.
TEST(RadixTest, ThreadsGiveTheOneThreadBits) {
    constexpr int32_t kFrom = pi_agm::tuning::kThreadedCdftFrom;
    for (const int32_t nfft : {kFrom / 2, kFrom, 2 * kFrom}) {
        for (const int32_t n : {nfft + 2, 10}) {
            std::vector<double> one = mp_array(nfft);
            const double expected = mp_mul_radix_test(n, 10, nfft, one.data());
            for (const int32_t threads : mp_thread_counts()) {
                std::vector<double> d = mp_array(nfft);
                for (double& v : d) v = 77.0;
                const double got = mp_mul_radix_test_threads(n, 10, nfft, d.data(), threads);
                EXPECT_EQ(std::memcmp(&got, &expected, sizeof got), 0)
                    << "nfft " << nfft << ", n " << n << ", " << threads << " threads";
                EXPECT_EQ(std::memcmp(d.data(), one.data(), d.size() * sizeof(double)), 0)
                    << "nfft " << nfft << ", n " << n << ", " << threads << " threads";
            }
        }
    }
}

// The measurement's chain in parts gives the one chain's result and array whatever the parts and
// however well they guess where they start: an overlap of 0 starts every part from a zero state,
// which is wrong for nearly every part and makes each run again from its neighbour's end; parts
// of no coefficient at all (more parts than a short array has) pass the state through.
TEST(RadixTest, PartsGiveTheOneChainBits) {
    for (const int32_t radix : {10, 10000}) {
        for (const int32_t nfft : {8, 64, 4096, 1 << 16}) {
            std::vector<double> square = mp_array(nfft);
            for (double& v : square) v = 0.0;
            square[static_cast<std::size_t>(nfft) + 1] = radix - 1;
            for (int32_t j = 3; j <= nfft / 2 + 1; ++j) {
                square[static_cast<std::size_t>(j)] = static_cast<double>((radix + 1) / 2);
            }
            square[2] = radix;
            square[1] = radix - 1;
            pi_agm::mp::mp_mul_csqu_threads(nfft, square.data(), 1);
            std::vector<double> one = square;
            const double expected = pi_agm::mp::mp_mul_d2i_test(radix, nfft, one.data());
            EXPECT_GT(expected, 0.0);
            for (const int32_t parts : {2, 3, 7, 16}) {
                for (const int32_t overlap : {0, 1, 32}) {
                    std::vector<double> d = square;
                    const double got =
                        pi_agm::mp::mp_mul_d2i_test_parts(radix, nfft, d.data(), parts, overlap);
                    EXPECT_EQ(std::memcmp(&got, &expected, sizeof got), 0)
                        << "radix " << radix << ", nfft " << nfft << ", " << parts
                        << " parts, overlap " << overlap;
                    EXPECT_EQ(d, one);
                }
            }
        }
    }
}

} // namespace
