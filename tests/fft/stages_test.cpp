// SPDX-License-Identifier: MIT
// The radix-4 stages of every instruction-set form: their generated twiddles read back, and their
// butterflies.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>
#include <numbers>
#include <string>
#include <tuple>
#include <vector>

#include "every_form.h"
#include "fft/fft_internal.h"
#include "support/dft_reference.h"

namespace {

using namespace pi_agm::fft;

constexpr double kTwiddleBound = 2e-15;
constexpr long double kPi = std::numbers::pi_v<long double>;

// max over k < M of |block point (quarter, k) - scale exp(i angle k)|.
long double twiddle_error(const std::vector<double>& a, int quarter, long double angle,
                          long double offset = 0, long double scale = 1) {
    const int m = static_cast<int>(a.size() / 8);
    long double worst = 0;
    for (int k = 0; k < m; ++k) {
        const std::size_t j = static_cast<std::size_t>(2 * (quarter * m + k));
        const long double phase = angle * k + offset;
        worst = std::fmax(worst, std::fabs(a[j] - scale * cosl(phase)));
        worst = std::fmax(worst, std::fabs(a[j + 1] - scale * sinl(phase)));
    }
    return worst;
}

// A block with ones (real) in the given quarter and zeros elsewhere.
std::vector<double> ones_in_quarter(int n, int quarter) {
    std::vector<double> a(static_cast<std::size_t>(n), 0.0);
    const int m = n / 8;
    for (int k = 0; k < m; ++k) a[static_cast<std::size_t>(2 * (quarter * m + k))] = 1.0;
    return a;
}

class StageLength : public testing::TestWithParam<std::tuple<int, pi_agm::isa_form>> {};

// Ones in quarter 0: cftmdl1 leaves ones, ones, w_k, v_k (theta = 2 pi/N).
TEST_P(StageLength, PlainStageTwiddlesReadBack) {
    const int n = std::get<0>(GetParam());
    PI_AGM_FORMS_OR_SKIP(std::get<1>(GetParam()), t);
    const long double theta = 4 * kPi / n;
    for (void (*stage)(int, double*) : {t.cftmdl1, t.cftb1st}) {
        std::vector<double> a = ones_in_quarter(n, 0);
        stage(n, a.data());
        EXPECT_EQ(twiddle_error(a, 0, 0), 0) << "n=" << n;
        EXPECT_EQ(twiddle_error(a, 1, 0), 0) << "n=" << n;
        EXPECT_LE(twiddle_error(a, 2, theta), kTwiddleBound) << "n=" << n;
        EXPECT_LE(twiddle_error(a, 3, 3 * theta), kTwiddleBound) << "n=" << n;
    }
}

// cftmdl2 (theta = pi/N): ones in quarter 0 give w, w, v, v; ones in quarter 1 give r, -r, u, -u
// with r = exp(i pi/4) w and u = exp(3 i pi/4) v.
TEST_P(StageLength, TwiddledStageTwiddlesReadBack) {
    const int n = std::get<0>(GetParam());
    PI_AGM_FORMS_OR_SKIP(std::get<1>(GetParam()), t);
    const long double theta = 2 * kPi / n;
    std::vector<double> a = ones_in_quarter(n, 0);
    t.cftmdl2(n, a.data());
    EXPECT_LE(twiddle_error(a, 0, theta), kTwiddleBound) << "n=" << n;
    EXPECT_LE(twiddle_error(a, 1, theta), kTwiddleBound) << "n=" << n;
    EXPECT_LE(twiddle_error(a, 2, 3 * theta), kTwiddleBound) << "n=" << n;
    EXPECT_LE(twiddle_error(a, 3, 3 * theta), kTwiddleBound) << "n=" << n;
    a = ones_in_quarter(n, 1);
    t.cftmdl2(n, a.data());
    EXPECT_LE(twiddle_error(a, 0, theta, kPi / 4), kTwiddleBound) << "n=" << n;
    EXPECT_LE(twiddle_error(a, 1, theta, kPi / 4, -1), kTwiddleBound) << "n=" << n;
    EXPECT_LE(twiddle_error(a, 2, 3 * theta, 3 * kPi / 4), kTwiddleBound) << "n=" << n;
    EXPECT_LE(twiddle_error(a, 3, 3 * theta, 3 * kPi / 4, -1), kTwiddleBound) << "n=" << n;
}

// The butterflies on random data, against the stage equations with exact twiddles.
TEST_P(StageLength, ButterfliesFollowTheStageEquations) {
    const int n = std::get<0>(GetParam());
    PI_AGM_FORMS_OR_SKIP(std::get<1>(GetParam()), t);
    if (n > 8192) GTEST_SKIP() << "the twiddle read-back covers the long blocks";
    const int m = n / 8;
    const std::vector<double> x = dft_random_points(n, 77u + static_cast<unsigned>(n));
    for (bool twiddled : {false, true}) {
        std::vector<double> y = x;
        (twiddled ? t.cftmdl2 : t.cftmdl1)(n, y.data());
        const long double theta = (twiddled ? 2 : 4) * kPi / n;
        long double worst = 0;
        for (int k = 0; k < m; ++k) {
            using cplx = std::complex<long double>;
            cplx p[4];
            for (int q = 0; q < 4; ++q) {
                const std::size_t j = static_cast<std::size_t>(2 * (q * m + k));
                p[q] = cplx(x[j], x[j + 1]);
            }
            const cplx i(0, 1);
            const cplx w = std::polar(1.0L, theta * k), v = std::polar(1.0L, 3 * theta * k);
            cplx want[4];
            if (twiddled) {
                const cplx r = std::polar(1.0L, theta * k + kPi / 4);
                const cplx u = std::polar(1.0L, 3 * theta * k + 3 * kPi / 4);
                want[0] = w * (p[0] + i * p[2]) + r * (p[1] + i * p[3]);
                want[1] = w * (p[0] + i * p[2]) - r * (p[1] + i * p[3]);
                want[2] = v * (p[0] - i * p[2]) + u * (p[1] - i * p[3]);
                want[3] = v * (p[0] - i * p[2]) - u * (p[1] - i * p[3]);
            } else {
                want[0] = (p[0] + p[2]) + (p[1] + p[3]);
                want[1] = (p[0] + p[2]) - (p[1] + p[3]);
                want[2] = w * ((p[0] - p[2]) + i * (p[1] - p[3]));
                want[3] = v * ((p[0] - p[2]) - i * (p[1] - p[3]));
            }
            for (int q = 0; q < 4; ++q) {
                const std::size_t j = static_cast<std::size_t>(2 * (q * m + k));
                worst = std::fmax(worst, std::abs(cplx(y[j], y[j + 1]) - want[q]));
            }
        }
        EXPECT_LE(worst, 1e-14) << "n=" << n << " twiddled=" << twiddled;
    }
}

// cftb1st is cftmdl1 on the conjugated input; on real input the two agree.
TEST_P(StageLength, BackwardFirstStageIsPlainStageOfConjugate) {
    const int n = std::get<0>(GetParam());
    PI_AGM_FORMS_OR_SKIP(std::get<1>(GetParam()), t);
    const std::vector<double> x = dft_random_points(n, 3u + static_cast<unsigned>(n));
    std::vector<double> got = x, want = x;
    for (int j = 1; j < n; j += 2) want[j] = -want[j];
    t.cftb1st(n, got.data());
    t.cftmdl1(n, want.data());
    EXPECT_EQ(dft_max_deviation(got, std::vector<long double>(want.begin(), want.end())), 0)
        << "n=" << n;

    std::vector<double> real = x;
    for (int j = 1; j < n; j += 2) real[j] = 0.0;
    got = real;
    want = real;
    t.cftb1st(n, got.data());
    t.cftmdl1(n, want.data());
    EXPECT_EQ(got, want) << "n=" << n;
}

// Ranges of a stage's steps, run one after the other, give the bits of the whole stage: ranges
// that start at step 0 or end at the last step, single runs of the twiddles and single steps,
// empty ones, ranges that start and end inside a run and inside a pair of points, in any order,
// and on several blocks at once.
TEST_P(StageLength, StepRangesMakeTheWholeStage) {
    const int n = std::get<0>(GetParam());
    PI_AGM_FORMS_OR_SKIP(std::get<1>(GetParam()), t);
    if (n < 64) GTEST_SKIP() << "the stages take 64 doubles and more";
    const int steps = n / 16 + 1;
    const struct {
        const char* name;
        block_routine whole;
        range_routine range;
    } routines[] = {
        {"cftmdl1", t.cftmdl1, t.cftmdl1_range},
        {"cftb1st", t.cftb1st, t.cftb1st_range},
        {"cftmdl2", t.cftmdl2, t.cftmdl2_range},
    };
    // Cuts of [0, steps): each list splits it into the ranges between consecutive cuts.
    const std::vector<std::vector<int>> cut_lists = {
        {0, steps},
        {0, 0, 1, steps, steps},
        {0, 1, 2, 3, steps - 2, steps - 1, steps},
        {0, 64, 65, 129, steps},
        {0, 63, 64, 66, 127, 200, steps},
        {0, steps / 3, steps / 2 + 1, steps},
        {0, 1, 64, 65, 128, 129, 192, 193, steps},
    };
    constexpr int kBlocks = 3;
    const std::vector<double> x = dft_random_points(kBlocks * n, 19u + static_cast<unsigned>(n));
    const int offsets[kBlocks] = {2 * n, 0, n};
    for (const auto& r : routines) {
        std::vector<double> want = x;
        for (const int offset : offsets) r.whole(n, want.data() + offset);
        for (const auto& cuts : cut_lists) {
            for (const bool reversed : {false, true}) {
                std::vector<double> got = x;
                const int ranges = static_cast<int>(cuts.size()) - 1;
                for (int i = 0; i < ranges; ++i) {
                    const int c = reversed ? ranges - 1 - i : i;
                    const int lo = std::clamp(cuts[c], 0, steps);
                    const int hi = std::clamp(cuts[c + 1], lo, steps);
                    r.range(n, got.data(), offsets, kBlocks, lo, hi);
                }
                EXPECT_EQ(std::memcmp(got.data(), want.data(), want.size() * sizeof(double)), 0)
                    << r.name << " n " << n << " cuts from " << cuts[1] << " reversed " << reversed;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(PowersOfTwo, StageLength,
                         testing::Combine(testing::ValuesIn(dft_lengths(32, 65536)),
                                          testing::ValuesIn(every_form())),
                         [](const testing::TestParamInfo<StageLength::ParamType>& info) {
                             return std::string(pi_agm::isa_name(std::get<1>(info.param))) + "_" +
                                    std::to_string(std::get<0>(info.param));
                         });

} // namespace
