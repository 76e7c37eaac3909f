// SPDX-License-Identifier: MIT
// The carry recovery's check of an inverse-transformed array on several threads: an array with one
// element that cannot be converted (a NaN, an infinity, a coefficient past the bound, an exponent
// out of range) fails for every thread count wherever that element lies, at the edges of every
// thread's part too, on both sides of the threaded cut-off; a clean array passes.
#include <limits>
#include <set>
#include <vector>

#include "mp/checks.h"
#include "mp/parallel_copy.h"
#include "mp/tuning.h"
#include "support/mp_support.h"

namespace {

using pi_agm::mp::mp_coefficients_ok_threads;

// Every element at the first and last place of each thread's part, the ends of the array, and
// the exponent element, for the counts the threaded operations are compared at.
std::set<int64_t> spoiled_places(int32_t nfft) {
    const int64_t count = int64_t{nfft} + 1; // coefficients 1 .. nfft + 1
    std::set<int64_t> places{0, 1, 2, nfft, int64_t{nfft} + 1};
    for (const int32_t t : mp_thread_counts()) {
        for (int32_t k = 1; k < t; ++k) {
            const int64_t start = pi_agm::mp::mp_part_start(count, t, k);
            places.insert(start); // the last element of part k - 1
            places.insert(start + 1);
        }
    }
    return places;
}

TEST(CoefficientsCheck, OneBadElementFailsOnEveryThreadCount) {
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    constexpr double kInf = std::numeric_limits<double>::infinity();
    for (const int32_t nfft :
         {pi_agm::tuning::kThreadedCarryFrom / 2, pi_agm::tuning::kThreadedCarryFrom}) {
        std::vector<double> d = mp_array(nfft);
        for (std::size_t j = 0; j < d.size(); ++j) d[j] = static_cast<double>(j % 977) * nfft;
        std::vector<int32_t> counts = mp_thread_counts();
        counts.push_back(1);
        for (const int32_t threads : counts) {
            EXPECT_TRUE(mp_coefficients_ok_threads(nfft, d.data(), threads))
                << nfft << " " << threads;
        }
        for (const int64_t place : spoiled_places(nfft)) {
            const auto at = static_cast<std::size_t>(place);
            const double saved = d[at];
            const double past = place == 0 ? 0x1p31 : 0x1p50 * nfft;
            for (const double spoiled : {kNaN, kInf, -kInf, past, -past}) {
                d[at] = spoiled;
                for (const int32_t threads : counts) {
                    EXPECT_FALSE(mp_coefficients_ok_threads(nfft, d.data(), threads))
                        << "nfft " << nfft << ", element " << place << " = " << spoiled << ", "
                        << threads << " threads";
                }
            }
            // Just below the bound passes.
            d[at] = place == 0 ? 0x1p31 - 5 : 0x1p50 * nfft - nfft;
            for (const int32_t threads : counts) {
                EXPECT_TRUE(mp_coefficients_ok_threads(nfft, d.data(), threads))
                    << "nfft " << nfft << ", element " << place << ", " << threads << " threads";
            }
            d[at] = saved;
        }
    }
}

} // namespace
