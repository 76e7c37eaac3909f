// SPDX-License-Identifier: MIT
// Loading and comparison of records.
#include "support/mp_support.h"

namespace {
constexpr int32_t radix = 10000;

TEST(Load, ZeroAndOneTouchOnlyTheirCount) {
    mp_buffer a(6);
    mp_set(a.get(), 6, -1, 7, {1, 2, 3, 4, 5, 6});
    mp_load_0(4, radix, a.get());
    EXPECT_EQ(a->sign, 0);
    EXPECT_EQ(a->exponent, 0);
    EXPECT_EQ(mp_digit_vector(a.get(), 6), (std::vector<int>{0, 0, 0, 0, 5, 6}));
    mp_load_1(3, radix, a.get());
    EXPECT_EQ(a->sign, 1);
    EXPECT_EQ(a->exponent, 0);
    EXPECT_EQ(mp_digit_vector(a.get(), 6), (std::vector<int>{1, 0, 0, 0, 5, 6}));
    mp_load_1(1, radix, a.get());
    EXPECT_EQ(mp_digit_vector(a.get(), 2), (std::vector<int>{1, 0}));
    EXPECT_TRUE(mp_record_ok(6, radix, a.get()));
}

struct CmpCase {
    int32_t sa, ea;
    std::vector<int> da;
    int32_t sb, eb;
    std::vector<int> db;
    int32_t count;
    int32_t cmp;       // mp_cmp(a, b)
    int32_t unsgn_cmp; // mp_unsgn_cmp(a, b)
};

class Compare : public testing::TestWithParam<CmpCase> {};

TEST_P(Compare, SignsFirstThenMagnitudes) {
    const CmpCase& c = GetParam();
    mp_buffer a(4), b(4);
    mp_set(a.get(), 4, c.sa, c.ea, c.da);
    mp_set(b.get(), 4, c.sb, c.eb, c.db);
    EXPECT_EQ(mp_cmp(c.count, radix, a.get(), b.get()), c.cmp);
    EXPECT_EQ(mp_cmp(c.count, radix, b.get(), a.get()), -c.cmp);
    EXPECT_EQ(mp_unsgn_cmp(c.count, a.get(), b.get()), c.unsgn_cmp);
    EXPECT_EQ(mp_unsgn_cmp(c.count, b.get(), a.get()), -c.unsgn_cmp);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Compare,
    testing::Values(
        // 0 against 0.5: the zero's exponent 0 makes its magnitude compare greater.
        CmpCase{0, 0, {0, 0, 0, 0}, 1, -1, {5000, 0, 0, 0}, 4, -1, 1},
        // -1 against 0.
        CmpCase{-1, 0, {1, 0, 0, 0}, 0, 0, {0, 0, 0, 0}, 4, -1, 1},
        // -1 against -2: magnitude order reversed.
        CmpCase{-1, 0, {1, 0, 0, 0}, -1, 0, {2, 0, 0, 0}, 4, 1, -1},
        // Equal numbers, and two zeros.
        CmpCase{1, 2, {3, 1415, 9265, 1}, 1, 2, {3, 1415, 9265, 1}, 4, 0, 0},
        CmpCase{0, 0, {0, 0, 0, 0}, 0, 0, {0, 0, 0, 0}, 4, 0, 0},
        // Differences at or beyond the count do not count.
        CmpCase{1, 0, {3, 1415, 9265, 1}, 1, 0, {3, 1415, 9265, 2}, 3, 0, 0},
        CmpCase{1, 0, {3, 1415, 9265, 1}, 1, 0, {3, 1415, 9265, 2}, 4, -1, -1},
        // A count of 0 compares signs and exponents only.
        CmpCase{1, 0, {3, 0, 0, 0}, 1, 0, {9, 0, 0, 0}, 0, 0, 0},
        CmpCase{1, 1, {3, 0, 0, 0}, 1, 0, {9, 0, 0, 0}, 0, 1, 1},
        // Exponents decide before digits; extreme exponents do not overflow.
        CmpCase{1, -2147483647 - 1, {9999, 0, 0, 0}, 1, 2147483647, {1, 0, 0, 0}, 4, -1, -1},
        CmpCase{-1, 3, {1, 0, 0, 0}, -1, 2, {9999, 9999, 0, 0}, 4, -1, 1}));
} // namespace
