// SPDX-License-Identifier: MIT
// Signed addition and subtraction and their digit routines, against GMP.
#include <algorithm>
#include <array>
#include <climits>

#include "support/mp_support.h"

namespace {

// Fixed-size digits keep the table a plain aggregate; only the first count of them are used.
struct Operand {
    int32_t sign, exponent;
    std::array<int, 4> digits;
};

struct AddCase {
    const char* name;
    char op; // '+' or '-'
    int32_t count;
    Operand a, b, z;
};

std::vector<int> digits_of(const Operand& value, int32_t count) {
    return std::vector<int>(value.digits.begin(), value.digits.begin() + count);
}

void set(mp_buffer& buffer, int32_t n, int32_t count, const Operand& value) {
    mp_set(buffer.get(), n, value.sign, value.exponent, digits_of(value, count));
}

int32_t apply(char op, int32_t count, int32_t radix, const mp_number* a, const mp_number* b,
              mp_number* z) {
    return op == '+' ? mp_add(count, radix, a, b, z) : mp_sub(count, radix, a, b, z);
}

void PrintTo(const AddCase& c, std::ostream* os) {
    *os << c.name;
}

class AddSubTable : public testing::TestWithParam<AddCase> {};

TEST_P(AddSubTable, MatchesListedResultInEveryAliasing) {
    const AddCase& c = GetParam();
    constexpr int32_t radix = 10000;
    const int32_t n = c.count + 2; // two guard digits that must stay as they are
    mp_buffer a(n), b(n), z(n);
    set(a, n, c.count, c.a);
    set(b, n, c.count, c.b);
    mp_set(z.get(), n, 1, 99, {}, 77);
    EXPECT_EQ(apply(c.op, c.count, radix, a.get(), b.get(), z.get()), 0);
    EXPECT_EQ(z->sign, c.z.sign) << mp_describe(z.get(), c.count);
    EXPECT_EQ(z->exponent, c.z.exponent) << mp_describe(z.get(), c.count);
    EXPECT_EQ(mp_digit_vector(z.get(), c.count), digits_of(c.z, c.count));
    EXPECT_EQ(mp_digits(z.get())[c.count], 77);
    EXPECT_TRUE(mp_record_ok(c.count, radix, z.get()));

    // The same result written over the first operand and over the second.
    apply(c.op, c.count, radix, a.get(), b.get(), a.get());
    EXPECT_EQ(mp_describe(a.get(), c.count), mp_describe(z.get(), c.count)) << "z = a";
    set(a, n, c.count, c.a);
    apply(c.op, c.count, radix, a.get(), b.get(), b.get());
    EXPECT_EQ(mp_describe(b.get(), c.count), mp_describe(z.get(), c.count)) << "z = b";
}

const Operand zero4{0, 0, {0, 0, 0, 0}};
const Operand y4{-1, -2, {17, 0, 9999, 3}};

std::vector<AddCase> add_cases() {
    return {

        AddCase{"CarryThroughEveryDigit",
                '+',
                4,
                {1, 0, {9999, 9999, 9999, 9999}},
                {1, -3, {1, 0, 0, 0}},
                {1, 1, {1, 0, 0, 0}}},
        AddCase{"FastPathLowCarryOnly",
                '+',
                4,
                {1, 0, {5000, 0, 0, 1}},
                {1, 0, {5000, 0, 0, 9999}},
                {1, 1, {1, 0, 0, 1}}},
        AddCase{"ShiftedDigitsDropped",
                '+',
                4,
                {1, 0, {1, 2, 3, 4}},
                {1, -2, {5, 6, 7, 8}},
                {1, 0, {1, 2, 8, 10}}},
        AddCase{"DroppedSubtrahendDigitLeavesZeros",
                '-',
                4,
                {1, 0, {1, 0, 0, 0}},
                {1, -1, {9999, 9999, 9999, 9999}},
                {1, -3, {1, 0, 0, 0}}},
        AddCase{
            "XMinusX", '-', 4, {1, 5, {3, 1415, 9265, 3589}}, {1, 5, {3, 1415, 9265, 3589}}, zero4},
        AddCase{"XPlusMinusX", '+', 4, {-1, -5, {3, 1, 4, 1}}, {1, -5, {3, 1, 4, 1}}, zero4},
        AddCase{"ZeroPlusY", '+', 4, zero4, y4, y4}, AddCase{"YPlusZero", '+', 4, y4, zero4, y4},
        AddCase{"ZeroMinusY", '-', 4, zero4, y4, {1, -2, {17, 0, 9999, 3}}},
        AddCase{"YMinusZero", '-', 4, y4, zero4, y4},
        AddCase{"ZeroMinusZero", '-', 4, zero4, zero4, zero4},
        AddCase{"ShiftOfCountAddsNothing",
                '+',
                4,
                {1, 4, {1, 2, 3, 4}},
                {1, 0, {9, 9, 9, 9}},
                {1, 4, {1, 2, 3, 4}}},
        AddCase{"ShiftBeyondCountSubtractsNothing",
                '-',
                4,
                {1, 0, {1, 2, 3, 4}},
                {1, -9, {9, 9, 9, 9}},
                {1, 0, {1, 2, 3, 4}}},
        AddCase{"SmallerMinusLargerFlipsSign",
                '-',
                4,
                {1, 0, {1, 0, 0, 0}},
                {1, 0, {1, 0, 0, 1}},
                {-1, -3, {1, 0, 0, 0}}},
        AddCase{"NegativePlusNegative",
                '+',
                3,
                {-1, 2, {9999, 9999, 1}},
                {-1, 2, {1, 0, 0}},
                {-1, 3, {1, 0, 9999}}},
        AddCase{"OppositeSignsSubtractAdds",
                '-',
                3,
                {-1, 0, {5, 0, 0}},
                {1, 1, {7, 0, 0}},
                {-1, 1, {7, 5, 0}}},
        AddCase{"CountOne", '+', 1, {1, 0, {9}}, {1, 0, {9999}}, {1, 1, {1}}},
        // Exponents at the ends of the exponent range: the gap between them is worked out
        // without overflow, and a result one place beyond the range is exact (the next operation
        // refuses it).
        AddCase{"ExtremeExponentGap",
                '+',
                2,
                {1, kMpExponentLimit, {5, 0}},
                {1, -kMpExponentLimit, {5, 0}},
                {1, kMpExponentLimit, {5, 0}}},
        AddCase{"CarryPastTheTopIsExact",
                '+',
                2,
                {1, kMpExponentLimit, {9999, 1}},
                {1, kMpExponentLimit, {1, 0}},
                {1, kMpExponentLimit + 1, {1, 0}}},
        AddCase{"CancellationPastTheBottomIsExact",
                '-',
                2,
                {1, -kMpExponentLimit, {5, 7}},
                {1, -kMpExponentLimit, {5, 0}},
                {1, -kMpExponentLimit - 1, {7, 0}}}};
}

INSTANTIATE_TEST_SUITE_P(Listed, AddSubTable, testing::ValuesIn(add_cases()),
                         [](const testing::TestParamInfo<AddCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(AddSub, DoublingInPlace) {
    mp_buffer x(5);
    mp_set(x.get(), 5, -1, 3, {6000, 1, 2, 3, 9999});
    // The dropped last digit sum 19998 still passes its carry up.
    mp_add(5, 10000, x.get(), x.get(), x.get());
    EXPECT_EQ(mp_describe(x.get(), 5), "(-1, 4, 1 2000 2 4 7)");
    mp_sub(5, 10000, x.get(), x.get(), x.get());
    EXPECT_EQ(mp_describe(x.get(), 5), "(0, 0, 0 0 0 0 0)");
}

// The digit routines report what the records are built from: the carry out of the top digit and
// the number of leading zeros removed.
TEST(UnexpAddSub, CarryAndNormalisationCount) {
    const std::vector<int16_t> a{9999, 0, 5};
    const std::vector<int16_t> b{1, 0, 5};
    std::vector<int16_t> z(3);
    EXPECT_EQ(mp_unexp_add(3, 10000, 0, a.data(), b.data(), z.data()), 1);
    EXPECT_EQ(z, (std::vector<int16_t>{1, 0, 0}));
    EXPECT_EQ(mp_unexp_add(3, 10000, 2, a.data(), b.data(), z.data()), 0);
    EXPECT_EQ(z, (std::vector<int16_t>{9999, 0, 6}));
    EXPECT_EQ(mp_unexp_sub(3, 10000, 0, a.data(), b.data(), z.data()), 0);
    EXPECT_EQ(z, (std::vector<int16_t>{9998, 0, 0}));
    const std::vector<int16_t> c{1, 0, 7};
    EXPECT_EQ(mp_unexp_sub(3, 10000, 0, c.data(), b.data(), z.data()), 2);
    EXPECT_EQ(z, (std::vector<int16_t>{2, 0, 0}));
    EXPECT_EQ(mp_unexp_sub(3, 10000, 0, c.data(), c.data(), z.data()), 3);
    EXPECT_EQ(z, (std::vector<int16_t>{0, 0, 0}));
}

// The leading zeros of a difference are counted and moved out wherever the first non-zero digit
// lies: inside or at the edges of the blocks of 32 and of 4 digits the count skips at a time.
TEST(UnexpAddSub, LeadingZerosAtEveryBlockEdge) {
    constexpr int32_t kCount = 200;
    for (const int32_t first : {0, 1, 3, 4, 5, 31, 32, 33, 35, 36, 63, 64, 65, 100, 197, 199}) {
        std::vector<int16_t> a(kCount, 0), b(kCount, 0), z(kCount, -1);
        for (int32_t j = 0; j < kCount; ++j) a[static_cast<std::size_t>(j)] = 4321;
        b = a;
        // a - b is 7 at digit `first`, 1234 at the last digit.
        b[static_cast<std::size_t>(first)] = static_cast<int16_t>(4321 - 7);
        b[kCount - 1] = static_cast<int16_t>(4321 - 1234);
        if (first == kCount - 1) b[kCount - 1] = static_cast<int16_t>(4321 - 7);
        EXPECT_EQ(mp_unexp_sub(kCount, 10000, 0, a.data(), b.data(), z.data()), first) << first;
        std::vector<int16_t> expected(kCount, 0);
        expected[0] = 7;
        if (first != kCount - 1) expected[static_cast<std::size_t>(kCount - 1 - first)] = 1234;
        EXPECT_EQ(z, expected) << first;
    }
    // A zero difference: every digit counted.
    const std::vector<int16_t> a(kCount, 4321);
    std::vector<int16_t> z(kCount, -1);
    EXPECT_EQ(mp_unexp_sub(kCount, 10000, 0, a.data(), a.data(), z.data()), kCount);
    EXPECT_EQ(z, std::vector<int16_t>(kCount, 0));
}

// Exact reference: the operand with the lower exponent loses the digits that fall below the last
// of the count places of the other before the two are added, exactly as the digit routines align
// them; the result is that exact sum truncated toward zero to count digits. (A zero operand is
// added unshifted.) This makes the result the exact difference under cancellation, which can
// exceed the exactly truncated a - b by almost one unit of the last place.
void reference(char op, int32_t count, int32_t radix, const mp_number* a, const mp_number* b,
               mp_number* out) {
    mpq_holder qa, qb, unit, sum;
    mp_to_mpq(count, radix, a, qa);
    mp_to_mpq(count, radix, b, qb);
    if (a->sign != 0 && b->sign != 0 && a->exponent != b->exponent) {
        const bool a_low = a->exponent < b->exponent;
        const int32_t top = a_low ? b->exponent : a->exponent;
        mpq_ptr low = a_low ? static_cast<mpq_ptr>(qa) : static_cast<mpq_ptr>(qb);
        // low = trunc(low / radix^(top - count + 1)) * radix^(top - count + 1)
        mpz_t scale, q;
        mpz_inits(scale, q, nullptr);
        const int64_t p = int64_t{top} - count + 1;
        mpz_ui_pow_ui(scale, static_cast<unsigned long>(radix),
                      static_cast<unsigned long>(p < 0 ? -p : p));
        mpq_set_z(unit, scale);
        if (p < 0) mpq_inv(unit, unit);
        mpq_div(low, low, unit);
        mpz_tdiv_q(q, mpq_numref(low), mpq_denref(low));
        mpq_set_z(low, q);
        mpq_mul(low, low, unit);
        mpz_clears(scale, q, nullptr);
    }
    if (op == '+') {
        mpq_add(sum, qa, qb);
    } else {
        mpq_sub(sum, qa, qb);
    }
    mp_from_mpq(count, radix, sum, out);
}

class AddSubRandom : public testing::TestWithParam<int32_t> {};

TEST_P(AddSubRandom, EqualsExactSumOfAlignedDigitsInEveryAliasing) {
    const int32_t radix = GetParam();
    std::mt19937_64 rng(static_cast<uint64_t>(radix) * 7919);
    for (int32_t count : {1, 2, 3, 5, 8, 17, 40}) {
        mp_buffer a(count), b(count), z(count), expected(count), alias(count);
        for (int trial = 0; trial < 150; ++trial) {
            mp_random(count, radix, rng, a.get(), -3, 3);
            mp_random(count, radix, rng, b.get(), -3, 3);
            const uint64_t shape = rng() % 8;
            if (shape == 0) mp_load_0(count, radix, a.get());
            if (shape == 1) mp_load_0(count, radix, b.get());
            if (shape == 2 || shape == 3) {
                // Heavy cancellation: b shares a leading part of a, with a random tail.
                b->exponent = a->exponent;
                const int32_t keep = static_cast<int32_t>(rng() % static_cast<uint64_t>(count + 1));
                std::copy(a.digits(), a.digits() + keep, b.digits());
                if (shape == 3) b->sign = -b->sign;
            }
            for (char op : {'+', '-'}) {
                reference(op, count, radix, a.get(), b.get(), expected.get());
                apply(op, count, radix, a.get(), b.get(), z.get());
                const std::string want = mp_describe(expected.get(), count);
                ASSERT_EQ(mp_describe(z.get(), count), want)
                    << mp_describe(a.get(), count) << " " << op << " "
                    << mp_describe(b.get(), count) << " radix " << radix;
                ASSERT_TRUE(mp_record_ok(count, radix, z.get()));
                std::copy(a.words.begin(), a.words.end(), alias.words.begin());
                apply(op, count, radix, alias.get(), b.get(), alias.get());
                ASSERT_EQ(mp_describe(alias.get(), count), want) << "z = a";
                std::copy(b.words.begin(), b.words.end(), alias.words.begin());
                apply(op, count, radix, a.get(), alias.get(), alias.get());
                ASSERT_EQ(mp_describe(alias.get(), count), want) << "z = b";
            }
            // z = a = b: the doubling and the difference with itself.
            reference('+', count, radix, a.get(), a.get(), expected.get());
            std::copy(a.words.begin(), a.words.end(), alias.words.begin());
            mp_add(count, radix, alias.get(), alias.get(), alias.get());
            ASSERT_EQ(mp_describe(alias.get(), count), mp_describe(expected.get(), count));
            std::copy(a.words.begin(), a.words.end(), alias.words.begin());
            mp_sub(count, radix, alias.get(), alias.get(), alias.get());
            EXPECT_EQ(alias->sign, 0);
            EXPECT_TRUE(mp_record_ok(count, radix, alias.get()));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EveryRadix, AddSubRandom, testing::Values(10, 100, 1000, 10000));

} // namespace
