// SPDX-License-Identifier: MIT
// The digit count argument and the sizes derived from it.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "driver/driver.h"

namespace {
struct ParseCase {
    const char* text;
    int64_t value;
};

class ParseCount : public testing::TestWithParam<ParseCase> {};

TEST_P(ParseCount, AcceptsTheSyntaxOfAtoi) {
    EXPECT_EQ(driver_parse_count(GetParam().text), GetParam().value);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ParseCount,
    testing::Values(ParseCase{"1000", 1000}, ParseCase{"  \t\n42", 42}, ParseCase{"+17", 17},
                    ParseCase{"-5", -5}, ParseCase{"12abc", 12}, ParseCase{"abc", 0},
                    ParseCase{"", 0}, ParseCase{"- 5", 0}, ParseCase{"--5", 0}, ParseCase{"1e6", 1},
                    ParseCase{"0x10", 0}, ParseCase{"007", 7}, ParseCase{"2147483647", 2147483647},
                    ParseCase{"2147483648", 2147483648LL},
                    ParseCase{"99999999999999999999999999", int64_t{1} << 40},
                    ParseCase{"-99999999999999999999999999", -(int64_t{1} << 40)}));

struct SizeCase {
    int64_t requested;
    int32_t nfft;
    int32_t log10_radix;
};

class SizeRun : public testing::TestWithParam<SizeCase> {};

// Every request that base 10000 serves keeps the length of a quarter of it (so every file name
// stays); beyond 2^24 points the base is 1000 and the length doubles until it holds at least the
// decimals asked, 4 * (requested / 4).
TEST_P(SizeRun, NfftIsTheSmallestPowerOfTwoThatHoldsTheRequest) {
    run_size size{};
    ASSERT_TRUE(driver_size_run(GetParam().requested, kRadixTable, &size));
    EXPECT_EQ(size.nfft, GetParam().nfft);
    EXPECT_EQ(size.n, GetParam().nfft + 2);
    EXPECT_EQ(size.log10_radix, GetParam().log10_radix);
    EXPECT_GE(run_decimals(size), GetParam().requested / 4 * 4);
}

constexpr int32_t p2(int k) {
    return int32_t{1} << k;
}

INSTANTIATE_TEST_SUITE_P(
    Table, SizeRun,
    testing::Values(SizeCase{0, 2, 4}, SizeCase{11, 2, 4}, SizeCase{12, 4, 4}, SizeCase{40, 16, 4},
                    SizeCase{1000, 256, 4}, SizeCase{1024, 256, 4}, SizeCase{1027, 256, 4},
                    SizeCase{1028, 512, 4}, SizeCase{-1, 2, 4}, SizeCase{-(int64_t{1} << 40), 2, 4},
                    // The largest lengths base 10000 serves.
                    SizeCase{16777216, p2(22), 4}, SizeCase{67108864, p2(24), 4},
                    SizeCase{67108867, p2(24), 4},
                    // Base 1000: 3 * 2^25 = 100663296 decimals at 2^25 points.
                    SizeCase{67108868, p2(25), 3}, SizeCase{100000000, p2(25), 3},
                    SizeCase{100663296, p2(25), 3}, SizeCase{100663299, p2(25), 3},
                    SizeCase{100663300, p2(26), 3}, SizeCase{134217728, p2(26), 3},
                    SizeCase{201326592, p2(26), 3}, SizeCase{268435456, p2(27), 3},
                    SizeCase{402653184, p2(27), 3}, SizeCase{402653188, p2(28), 3},
                    SizeCase{1073741824, p2(29), 3}, SizeCase{1610612736, p2(29), 3},
                    SizeCase{1610612739, p2(29), 3}));

TEST(SizeRun, CountsBeyondTheLargestLengthAreRefused) {
    run_size size{};
    // 3 * 2^29 + 4 decimals would need 2^30 points.
    EXPECT_FALSE(driver_size_run(1610612740, kRadixTable, &size));
    EXPECT_FALSE(driver_size_run(std::numeric_limits<int32_t>::max(), kRadixTable, &size));
    EXPECT_FALSE(
        driver_size_run(int64_t{std::numeric_limits<int32_t>::max()} + 1, kRadixTable, &size));
    EXPECT_FALSE(driver_size_run(int64_t{1} << 40, kRadixTable, &size));
}

// --exact: the size of the request without it wherever that computes as many decimals as asked,
// else the next length, which does; never fewer than asked.
TEST(SizeRun, ExactRunsHoldEveryDecimalAsked) {
    const SizeCase table[] = {{1, 2, 4},
                              {8, 2, 4},
                              {9, 4, 4},
                              {11, 4, 4},
                              {12, 4, 4},
                              {1024, 256, 4},
                              {1025, 512, 4},
                              {1027, 512, 4},
                              {1028, 512, 4},
                              {1000000, p2(18), 4},
                              {67108864, p2(24), 4},
                              {67108865, p2(25), 3},
                              {100663296, p2(25), 3},
                              {100663297, p2(26), 3},
                              {100663299, p2(26), 3},
                              {1610612736, p2(29), 3}};
    for (const SizeCase& c : table) {
        run_size size{};
        ASSERT_TRUE(driver_size_exact_run(c.requested, kRadixTable, &size)) << c.requested;
        EXPECT_EQ(size.nfft, c.nfft) << c.requested;
        EXPECT_EQ(size.log10_radix, c.log10_radix) << c.requested;
        EXPECT_GE(run_decimals(size), c.requested);
        run_size plain{};
        ASSERT_TRUE(driver_size_run(c.requested, kRadixTable, &plain));
        if (run_decimals(plain) >= c.requested) {
            EXPECT_EQ(plain.nfft, size.nfft) << c.requested;
        }
    }
    run_size size{};
    EXPECT_FALSE(driver_size_exact_run(1610612737, kRadixTable, &size));
    EXPECT_FALSE(driver_size_exact_run(std::numeric_limits<int32_t>::max(), kRadixTable, &size));
}

// A table that says otherwise, as the error test would make the run follow it: the base it gives
// at a length decides whether that length holds the request.
TEST(SizeRun, FollowsTheTableItIsGiven) {
    radix_table table = kRadixTable;
    table.log10_radix[10] = 3; // 1024 points hold 3072 decimals only
    run_size size{};
    ASSERT_TRUE(driver_size_run(4096, table, &size));
    EXPECT_EQ(size.nfft, 2048);
    EXPECT_EQ(size.log10_radix, 4);
    ASSERT_TRUE(driver_size_run(3072, table, &size));
    EXPECT_EQ(size.nfft, 1024);
    EXPECT_EQ(size.log10_radix, 3);
    table.log10_radix[kMaxLog2Nfft] = 4; // 2^29 points of base 10000: 2^31 decimals
    ASSERT_TRUE(driver_size_run(std::numeric_limits<int32_t>::max(), table, &size));
    EXPECT_EQ(size.nfft, p2(29));
}
} // namespace
