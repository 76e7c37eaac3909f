// SPDX-License-Identifier: MIT
// The threaded move of digits toward the start: for every thread count it leaves what one
// memmove leaves, for shifts moved in one part a thread (up to the longest head a thread saves,
// and just past it), in rounds, and on the calling thread, over arrays below and above the
// threaded copies' cut-off.
#include <cstring>
#include <vector>

#include "mp/parallel_copy.h"
#include "mp/tuning.h"
#include "support/mp_support.h"

namespace {

TEST(MoveDownThreads, EveryCountLeavesWhatOneMemmoveLeaves) {
    constexpr int64_t kFromDigits = pi_agm::tuning::kThreadedCopyFromBytes / sizeof(int16_t);
    constexpr int64_t kHead = pi_agm::mp::kMaxMoveDownHeadBytes / sizeof(int16_t);
    std::vector<int32_t> counts = mp_thread_counts();
    counts.push_back(1);
    for (const int64_t len : {kFromDigits / 2, kFromDigits, 2 * kFromDigits + 77}) {
        for (const int64_t shift : {int64_t{1}, int64_t{5}, int64_t{31}, int64_t{32}, int64_t{33},
                                    int64_t{1000}, kHead, kHead + 1, kFromDigits}) {
            std::vector<int16_t> start(static_cast<std::size_t>(len + shift));
            for (std::size_t j = 0; j < start.size(); ++j) {
                start[j] = static_cast<int16_t>((j * 7919) % 10000);
            }
            std::vector<int16_t> expected = start;
            std::memmove(expected.data(), expected.data() + shift,
                         sizeof(int16_t) * static_cast<std::size_t>(len));
            for (const int32_t threads : counts) {
                std::vector<int16_t> z = start;
                pi_agm::mp::mp_move_down_threads(z.data(), shift, len, threads);
                EXPECT_TRUE(z == expected)
                    << "length " << len << ", shift " << shift << ", " << threads << " threads";
            }
        }
    }
}

} // namespace
