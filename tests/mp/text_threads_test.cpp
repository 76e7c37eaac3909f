// SPDX-License-Identifier: MIT
// mp_sprintf_threads writes exactly the text of one thread for every thread count, below, at and
// above its cut-off, for every base and with a leading digit that has leading decimal zeros.
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "mp/tuning.h"
#include "support/mp_support.h"

namespace {

std::string text_of(int32_t n, int32_t log10_radix, const mp_number* a, int32_t threads) {
    std::string text(
        mp_sprintf_bytes(static_cast<std::size_t>(n), static_cast<std::size_t>(log10_radix)), '#');
    const int32_t e = mp_sprintf_threads(n, log10_radix, a, text.data(), threads);
    EXPECT_GT(e, 0);
    return text;
}

class TextThreads : public testing::TestWithParam<int32_t> {};

TEST_P(TextThreads, EveryCountWritesTheOneThreadText) {
    const int32_t n = GetParam();
    std::mt19937_64 rng(static_cast<uint64_t>(n));
    for (const int32_t log10_radix : {1, 2, 3, 4}) {
        int32_t radix = 1;
        for (int32_t i = 0; i < log10_radix; ++i) radix *= 10;
        mp_buffer a(n);
        mp_random(n, radix, rng, a.get());
        a.digits()[0] = 1; // leading decimal zeros in the first digit for every base but 10
        const std::string one = text_of(n, log10_radix, a.get(), 1);
        EXPECT_EQ(one.substr(0, 2), a->sign < 0 ? "-1" : "1.");
        for (const int32_t t : mp_thread_counts()) {
            EXPECT_EQ(text_of(n, log10_radix, a.get(), t), one) << log10_radix << ", " << t;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Lengths, TextThreads,
                         testing::Values(pi_agm::tuning::kThreadedTextFrom / 2,
                                         pi_agm::tuning::kThreadedTextFrom,
                                         3 * pi_agm::tuning::kThreadedTextFrom + 5));

} // namespace
