// SPDX-License-Identifier: MIT
// The table the run is sized from against the error test it stands for, at every length it holds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/driver.h"

namespace {

// The base the error test picks at nfft = 2^log2_nfft, run as the program runs it (base 10,
// n = nfft + 2), is the table's.
void expect_table_agrees(int32_t log2_nfft) {
    const int32_t nfft = int32_t{1} << log2_nfft;
    std::vector<double> d(mp_array_doubles(static_cast<std::size_t>(nfft)));
    const mp_radix_choice choice =
        mp_radix_select(nfft + 2, mp_mul_radix_test(nfft + 2, 10, nfft, d.data()));
    EXPECT_EQ(choice.log10_radix, kRadixTable.log10_radix[log2_nfft]) << "nfft 2^" << log2_nfft;
}

TEST(RadixTable, AgreesWithTheErrorTestUpTo2To22) {
    for (int32_t k = 1; k <= 22; ++k) expect_table_agrees(k);
}

// One length a case from 2^23 on: each costs twice the one before, and the longest take
// arrays of up to 4 GiB (tests/CMakeLists.txt leaves those out of `make test`).
class RadixTableAt : public testing::TestWithParam<int32_t> {};

TEST_P(RadixTableAt, AgreesWithTheErrorTest) {
    expect_table_agrees(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Lengths, RadixTableAt, testing::Range(23, kMaxLog2Nfft + 1),
                         [](const testing::TestParamInfo<int32_t>& info) {
                             return "nfft2to" + std::to_string(info.param);
                         });

// Base 10000 up to 2^24 points, 1000 beyond: what the product's exactness rule says.
TEST(RadixTable, Base10000ThenBase1000) {
    for (int32_t k = 1; k <= kMaxLog2Nfft; ++k) {
        EXPECT_EQ(kRadixTable.log10_radix[k], k <= 24 ? 4 : 3) << k;
    }
}

} // namespace
