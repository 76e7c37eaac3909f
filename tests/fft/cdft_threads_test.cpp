// SPDX-License-Identifier: MIT
// cdft_threads gives exactly the bits of cdft for every thread count, at lengths on both sides of
// the cut-off from which it uses threads, of the task block length and of each fused level, in
// both directions; and lengths outside the contract leave the array alone as cdft does. The
// parts of the blocked bit reversal that it deals out to its threads, run one after the other,
// give the bits of the whole routine for every form, with more parts than blocks too (empty
// parts).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

#include "every_form.h"
#include "fft/fft.h"
#include "fft/fft_internal.h"
#include "fft/tuning.h"

namespace {

using pi_agm::isa_form;
using pi_agm::fft::block_routine;
using pi_agm::fft::part_routine;
using pi_agm::tuning::kTaskBlockDoubles;
using pi_agm::tuning::kThreadedCdftFrom;

std::vector<double> inputs(int n, uint32_t seed) {
    std::mt19937_64 gen(seed);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    std::vector<double> x(static_cast<std::size_t>(n));
    for (double& v : x) v = u(gen);
    return x;
}

bool same_bits(const std::vector<double>& a, const std::vector<double>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}

// The thread counts tried: a few small ones, an odd one, and the machine's fifteen (fewer where
// there are fewer processors: the count is capped there).
constexpr int kThreadCounts[] = {1, 2, 3, 4, 7, 15};

// cdft of random points in direction isgn against the threaded driver on every thread count.
void expect_one_thread_bits(int n, int isgn, void (*threaded)(int, int, double*, int)) {
    const std::vector<double> x = inputs(n, static_cast<uint32_t>(n + isgn));
    std::vector<double> want = x;
    cdft(n, isgn, want.data());
    for (const int threads : kThreadCounts) {
        std::vector<double> got = x;
        threaded(n, isgn, got.data(), threads);
        EXPECT_TRUE(same_bits(got, want))
            << "n " << n << " isgn " << isgn << " threads " << threads;
    }
}

TEST(CdftThreads, SameBitsAsOneThread) {
    // Below and at the cut-off; twice it, where the deepest fused level's steps make several
    // pieces a thread on few threads; and the blocks after the fused levels at, above and twice
    // above the task block length (the tasks then none, one and two levels deep).
    constexpr int kAfterFused = (1 << (2 * pi_agm::tuning::kFusedLevels)) * kTaskBlockDoubles;
    const int lengths[] = {kThreadedCdftFrom / 2, kThreadedCdftFrom, 2 * kThreadedCdftFrom,
                           kAfterFused,           4 * kAfterFused,   16 * kAfterFused};
    for (const int n : lengths) {
        for (const int isgn : {1, -1}) expect_one_thread_bits(n, isgn, cdft_threads);
    }
}

// The threaded driver itself below the cut-off, where it fuses fewer levels (the blocks after
// them would be shorter than the recursion's leaves): each count of levels from one to
// kFusedLevels at its shortest length and twice that.
TEST(CdftThreads, FusedLevelsGiveTheOneThreadBits) {
    constexpr int kLeaf = pi_agm::tuning::kLeafLength;
    for (int levels = 1; levels <= pi_agm::tuning::kFusedLevels; ++levels) {
        for (const int n : {kLeaf << (2 * levels), kLeaf << (2 * levels + 1)}) {
            for (const int isgn : {1, -1}) {
                expect_one_thread_bits(n, isgn, pi_agm::fft::cftsub_threads);
            }
        }
    }
}

TEST(CdftThreads, LengthsOutsideTheContractLeaveTheArray) {
    for (const int n : {0, 1, 3, kThreadedCdftFrom + 2}) {
        std::vector<double> x = inputs(kThreadedCdftFrom + 2, 7);
        const std::vector<double> before = x;
        cdft_threads(n, 1, x.data(), 4);
        EXPECT_TRUE(same_bits(x, before)) << n;
    }
}

// Several caller threads, each transforming its own array on several threads.
TEST(CdftThreads, CallsFromSeveralThreadsStayIndependent) {
    constexpr int n = 4 * kThreadedCdftFrom;
    const std::vector<double> x = inputs(n, 11);
    std::vector<double> want = x;
    cdft(n, 1, want.data());
    std::vector<std::vector<double>> got(3, x);
    std::vector<std::thread> callers;
    for (auto& g : got) callers.emplace_back([&g] { cdft_threads(n, 1, g.data(), 3); });
    for (auto& c : callers) c.join();
    for (const auto& g : got) EXPECT_TRUE(same_bits(g, want));
}

class ReversalParts : public testing::TestWithParam<isa_form> {};

TEST_P(ReversalParts, AllPartsMakeTheWholeRoutine) {
    PI_AGM_FORMS_OR_SKIP(GetParam(), t);
    const struct {
        const char* name;
        block_routine whole;
        part_routine part;
        int from; // the shortest length the routine takes
    } routines[] = {
        {"bitrv2_blocked", t.bitrv2_blocked, t.bitrv2_blocked_part, 8},
        {"bitrv2conj_blocked", t.bitrv2conj_blocked, t.bitrv2conj_blocked_part, 8},
    };
    for (const auto& r : routines) {
        for (const int n : {64, 128, 1024, 4096, 1 << 14, 1 << 17, 1 << 20}) {
            if (n < r.from) continue;
            const std::vector<double> x = inputs(n, static_cast<uint32_t>(n));
            std::vector<double> want = x;
            r.whole(n, want.data());
            for (const int parts : {1, 2, 3, 7, 16, 300}) {
                std::vector<double> got = x;
                for (int p = 0; p < parts; ++p) r.part(n, got.data(), p, parts);
                EXPECT_EQ(std::memcmp(got.data(), want.data(), want.size() * sizeof(double)), 0)
                    << r.name << " n " << n << " parts " << parts;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EveryForm, ReversalParts, testing::ValuesIn(every_form()), form_name);

} // namespace
