// SPDX-License-Identifier: MIT
// The fixed-size kernels of every instruction-set form against directly summed transforms, and the
// quarter dispatchers.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <tuple>
#include <vector>

#include "every_form.h"
#include "fft/fft_internal.h"
#include "support/dft_reference.h"

namespace {

using namespace pi_agm::fft;

struct Kernel {
    const char* name;
    void (*run)(double*);                     // the entry point, which runs the chosen form
    kernel_routine transform_forms::*of_form; // the kernel in a form's table; null: one form only
    int points;
    bool twiddled; // element j is first multiplied by exp(+i pi j / M)
    int sign;      // sign of the exponent
    bool reversed; // output in bit-reversed order
};

const Kernel kKernels[] = {
    {"cftx020", cftx020, nullptr, 2, false, +1, false},
    {"cftf040", cftf040, nullptr, 4, false, +1, false},
    {"cftb040", cftb040, nullptr, 4, false, -1, false},
    {"cftf081", cftf081, &transform_forms::cftf081, 8, false, +1, true},
    {"cftf082", cftf082, &transform_forms::cftf082, 8, true, +1, true},
    {"cftf161", cftf161, &transform_forms::cftf161, 16, false, +1, true},
    {"cftf162", cftf162, &transform_forms::cftf162, 16, true, +1, true},
};

int bits_of(int points) {
    int bits = 0;
    while ((1 << bits) < points) ++bits;
    return bits;
}

class KernelMap : public testing::TestWithParam<std::tuple<Kernel, pi_agm::isa_form>> {};

// The kernel of the test's form.
#define KERNEL_OF_FORM(k, run)                                                                     \
    const Kernel& k = std::get<0>(GetParam());                                                     \
    PI_AGM_FORMS_OR_SKIP(std::get<1>(GetParam()), table);                                          \
    void (*const run)(double*) = k.of_form != nullptr ? table.*k.of_form : k.run

TEST_P(KernelMap, MatchesDirectSumOnRandomInput) {
    KERNEL_OF_FORM(k, run);
    const int n = 2 * k.points;
    for (unsigned seed = 0; seed < 4; ++seed) {
        std::vector<double> x = dft_random_points(n, seed);
        std::vector<long double> want = dft_direct(x, k.sign, k.twiddled);
        if (k.reversed) want = dft_bit_reversed(want);
        run(x.data());
        EXPECT_LE(dft_max_deviation(x, want), 1e-15 * k.points) << k.name;
    }
}

// An impulse at element j gives exp(i pi j / M) exp(sign 2 pi i f j / M) at every position, with
// f the frequency that position holds (and no half step for the plain kernels).
TEST_P(KernelMap, ImpulsesGiveTheirRootsOfUnity) {
    KERNEL_OF_FORM(k, run);
    const int n = 2 * k.points;
    const int bits = bits_of(k.points);
    for (int j = 0; j < k.points; ++j) {
        std::vector<double> x(static_cast<std::size_t>(n), 0.0);
        x[2 * j] = 1.0;
        run(x.data());
        for (int r = 0; r < k.points; ++r) {
            const int f = k.reversed ? dft_reverse_bits(r, bits) : r;
            // The phase in units of pi / M, reduced exactly before the angle is formed.
            const int period = 2 * k.points;
            const int half_steps = (k.twiddled ? j : 0) + 2 * k.sign * f * j;
            const int t = ((half_steps % period) + period) % period;
            const long double angle = std::numbers::pi_v<long double> * t / k.points;
            EXPECT_NEAR(x[2 * r], static_cast<double>(cosl(angle)), 1e-15)
                << k.name << " j=" << j << " r=" << r;
            EXPECT_NEAR(x[2 * r + 1], static_cast<double>(sinl(angle)), 1e-15)
                << k.name << " j=" << j << " r=" << r;
        }
    }
}

// A kernel of M points reads and writes exactly 2M doubles.
TEST_P(KernelMap, TouchesOnlyItsOwnPoints) {
    KERNEL_OF_FORM(k, run);
    const int n = 2 * k.points;
    std::vector<double> x = dft_random_points(n + 16, 21u);
    const std::vector<double> before = x;
    run(x.data());
    for (int i = n; i < n + 16; ++i) EXPECT_EQ(x[i], before[i]) << k.name << " i=" << i;
}

INSTANTIATE_TEST_SUITE_P(All, KernelMap,
                         testing::Combine(testing::ValuesIn(kKernels),
                                          testing::ValuesIn(every_form())),
                         [](const testing::TestParamInfo<KernelMap::ParamType>& info) {
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    pi_agm::isa_name(std::get<1>(info.param));
                         });

TEST(Kernels, OnesGiveMAtPositionZeroForPlainKernels) {
    for (const Kernel& k : kKernels) {
        if (k.twiddled) continue;
        std::vector<double> x(static_cast<std::size_t>(2 * k.points), 0.0);
        for (int j = 0; j < k.points; ++j) x[2 * j] = 1.0;
        k.run(x.data());
        EXPECT_NEAR(x[0], k.points, 1e-14) << k.name;
        for (std::size_t i = 1; i < x.size(); ++i) EXPECT_NEAR(x[i], 0.0, 1e-14) << k.name;
    }
}

TEST(Kernels, FourPointForwardThenBackwardIsFourTimesTheInput) {
    const std::vector<double> x = dft_random_points(8, 5u);
    std::vector<double> y = x;
    cftf040(y.data());
    cftb040(y.data());
    for (int i = 0; i < 8; ++i) EXPECT_NEAR(y[i], 4 * x[i], 1e-15);
}

TEST(Kernels, TwoPointTwiceIsTwiceTheInput) {
    const std::vector<double> x = dft_random_points(4, 6u);
    std::vector<double> y = x;
    cftx020(y.data());
    cftx020(y.data());
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(y[i], 2 * x[i], 1e-15);
}

// After the first stage of its kind, a dispatcher finishes the block: cftmdl1 + cftfx41 is the
// plain transform and cftmdl2 + cftfx42 the twiddled one, both in bit-reversed order.
TEST(Kernels, DispatchersFinishBlocksAfterTheirStage) {
    for (int n : {64, 128}) {
        for (bool twiddled : {false, true}) {
            std::vector<double> x = dft_random_points(n, 40u + static_cast<unsigned>(n));
            const std::vector<long double> want = dft_bit_reversed(dft_direct(x, 1, twiddled));
            if (twiddled) {
                cftmdl2(n, x.data());
                cftfx42(n, x.data());
            } else {
                cftmdl1(n, x.data());
                cftfx41(n, x.data());
            }
            EXPECT_LE(dft_max_deviation(x, want), 1e-14) << "n=" << n << " twiddled=" << twiddled;
        }
    }
}

// Only n = 128 selects the 64-point form; every other value works on 64 doubles.
TEST(Kernels, DispatchersTakeAnyOtherLengthAs64) {
    for (void (*dispatch)(int, double*) : {cftfx41, cftfx42}) {
        const std::vector<double> x = dft_random_points(160, 8u);
        std::vector<double> reference = x;
        dispatch(64, reference.data());
        for (int n : {0, 32, 256, 1024}) {
            std::vector<double> y = x;
            dispatch(n, y.data());
            EXPECT_EQ(y, reference) << "n=" << n;
        }
        for (int i = 64; i < 160; ++i) EXPECT_EQ(reference[i], x[i]) << "i=" << i;
    }
}

} // namespace
