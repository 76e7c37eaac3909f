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
};

class SizeRun : public testing::TestWithParam<SizeCase> {};

TEST_P(SizeRun, NfftIsTheSmallestPowerOfTwoOfAQuarter) {
    run_size size{};
    ASSERT_TRUE(driver_size_run(GetParam().requested, &size));
    EXPECT_EQ(size.nfft, GetParam().nfft);
    EXPECT_EQ(size.n, GetParam().nfft + 2);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SizeRun,
    testing::Values(SizeCase{0, 2}, SizeCase{11, 2}, SizeCase{12, 4}, SizeCase{40, 16},
                    SizeCase{1000, 256}, SizeCase{1024, 256}, SizeCase{1027, 256},
                    SizeCase{1028, 512}, SizeCase{-1, 2}, SizeCase{-(int64_t{1} << 40), 2},
                    SizeCase{std::numeric_limits<int32_t>::max(), int32_t{1} << 29}));

TEST(SizeRun, CountsBeyondThe32BitRangeAreRefused) {
    run_size size{};
    EXPECT_FALSE(driver_size_run(int64_t{std::numeric_limits<int32_t>::max()} + 1, &size));
    EXPECT_FALSE(driver_size_run(int64_t{1} << 40, &size));
}
} // namespace
