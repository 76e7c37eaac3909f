// SPDX-License-Identifier: MIT
// The comparison of magnitudes on several threads: two records that agree but for one digit
// compare by that digit for every thread count, wherever it lies (in the prefix searched on the
// calling thread, at the edges of every window and every thread's part, the last digit), and
// equal ones compare equal; below the threaded cut-off too.
#include <algorithm>
#include <set>
#include <vector>

#include "mp/parallel_copy.h"
#include "mp/tuning.h"
#include "mp/unchecked.h"
#include "support/mp_support.h"

namespace {

constexpr int32_t kFrom = pi_agm::tuning::kThreadedDigitCarryFrom;

// The places to make the one difference at: the ends, both sides of the serial prefix of kFrom
// digits, and both sides of the first digit of every window (each eight times longer than the one
// before, the first 8 kFrom) and of every part of one, for the counts the tests compare at.
std::set<int32_t> difference_places(int32_t n) {
    std::set<int32_t> places{0, 1, n - 1};
    int64_t window = 8 * int64_t{kFrom};
    for (int64_t lo = kFrom; lo < n; lo += window, window *= 8) {
        const int64_t hi = std::min<int64_t>(n, lo + window);
        places.insert(static_cast<int32_t>(lo - 1));
        places.insert(static_cast<int32_t>(lo));
        for (const int32_t t : mp_thread_counts()) {
            for (int32_t k = 1; k < t; ++k) {
                const int64_t start = lo + pi_agm::mp::mp_part_start(hi - lo, t, k);
                places.insert(static_cast<int32_t>(start - 1));
                places.insert(static_cast<int32_t>(start));
            }
        }
    }
    places.insert(std::min(n - 1, kFrom + 1));
    return places;
}

TEST(CmpThreads, OneDifferentDigitDecidesOnEveryThreadCount) {
    std::vector<int32_t> counts = mp_thread_counts();
    counts.push_back(1);
    for (const int32_t n : {kFrom / 2, kFrom + 100, 4 * kFrom + 17, 9 * kFrom + 5000}) {
        std::vector<int> digits(static_cast<std::size_t>(n));
        for (int32_t j = 0; j < n; ++j) digits[static_cast<std::size_t>(j)] = 1 + (j * 37) % 9000;
        mp_buffer a(n), b(n);
        mp_set(a.get(), n, 1, 3, digits);
        mp_set(b.get(), n, 1, 3, digits);
        for (const int32_t t : counts) {
            EXPECT_EQ(mp_unsgn_cmp_threads(n, a.get(), b.get(), t), 0)
                << n << " digits, " << t << " threads";
        }
        for (const int32_t place : difference_places(n)) {
            int16_t& d = mp_digits(b.get())[place];
            const int16_t saved = d;
            d = static_cast<int16_t>(saved + 1);
            for (const int32_t t : counts) {
                EXPECT_EQ(mp_unsgn_cmp_threads(n, a.get(), b.get(), t), -1)
                    << n << " digits, place " << place << ", " << t << " threads";
                EXPECT_EQ(mp_unsgn_cmp_threads(n, b.get(), a.get(), t), 1)
                    << n << " digits, place " << place << ", " << t << " threads";
            }
            d = saved;
        }
    }
}

} // namespace
