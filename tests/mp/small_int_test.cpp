// SPDX-License-Identifier: MIT
// Multiplication and division by machine integers, and halving, against GMP.
#include <algorithm>
#include <array>
#include <climits>

#include "support/mp_support.h"

namespace {

// Checks multiplication and division by a machine integer, and halving, in two ways. A table lists
// small operands with their expected records, and its test reaches the three operations through
// one dispatcher. A second test draws operands and factors at random, calls the operations
// directly and compares each result with an exact rational computed by GMP and cut to the same
// digit count. Results are tried both in a separate record and over the operand, except that the
// random test halves only in place. A last test covers the refused division by zero.
enum class Op { imul, idiv, half };

// One row of the table. Only the first count entries of in and out are used, so count may be at
// most 4, and entries left out of a row are zero. Halving ignores k.
struct SmallCase {
    const char* name;
    Op op;
    int32_t radix, count;
    int32_t sign, exponent;
    std::array<int, 4> in;
    int32_t k;
    int32_t out_sign, out_exponent;
    std::array<int, 4> out;
};

// GoogleTest finds this overload by argument type and prints the case's name in its messages
// instead of the raw bytes.
void PrintTo(const SmallCase& c, std::ostream* os) {
    *os << c.name;
}

// Only division reports a status here; the other two yield 0, so the caller can expect 0 from
// every row.
int32_t apply(Op op, int32_t count, int32_t radix, const mp_number* a, int32_t k, mp_number* z) {
    switch (op) {
    case Op::imul:
        mp_imul(count, radix, a, k, z);
        return 0;
    case Op::idiv:
        return mp_idiv(count, radix, a, k, z);
    case Op::half:
        mp_idiv_2(count, radix, a, z);
        return 0;
    }
    return 0;
}

class SmallIntTable : public testing::TestWithParam<SmallCase> {};

TEST_P(SmallIntTable, MatchesListedResultAlsoInPlace) {
    const SmallCase& c = GetParam();
    // One digit more than the operation is told about, so a write past count lands in storage the
    // test can inspect.
    const int32_t n = c.count + 1;
    const std::vector<int> in(c.in.begin(), c.in.begin() + c.count);
    const std::vector<int> out(c.out.begin(), c.out.begin() + c.count);
    mp_buffer a(n), z(n);
    // The extra digit of the operand is 66: an operation that read past count would pick up a
    // nonzero value there.
    mp_set(a.get(), n, c.sign, c.exponent, in, 66);
    // The result starts with exponent 42 and digits of 77, so a field the operation fails to write
    // shows up as a mismatch.
    mp_set(z.get(), n, 1, 42, {}, 77);
    EXPECT_EQ(apply(c.op, c.count, c.radix, a.get(), c.k, z.get()), 0);
    EXPECT_EQ(z->sign, c.out_sign) << mp_describe(z.get(), c.count);
    EXPECT_EQ(z->exponent, c.out_exponent) << mp_describe(z.get(), c.count);
    EXPECT_EQ(mp_digit_vector(z.get(), c.count), out);
    EXPECT_EQ(mp_digits(z.get())[c.count], 77) << "a digit beyond the count changed";
    EXPECT_TRUE(mp_record_ok(c.count, c.radix, z.get()));
    // Overwrites the operand, so it has to follow the checks on the separate result, which then
    // serves as the reference.
    apply(c.op, c.count, c.radix, a.get(), c.k, a.get());
    EXPECT_EQ(mp_describe(a.get(), c.count), mp_describe(z.get(), c.count)) << "in place";
}

std::vector<SmallCase> small_cases() {
    constexpr int32_t r = 10000;
    // In the first row the digits are multiplied from the right: 593 * 3 = 1779, 5339 * 3 = 16017
    // leaves 6017 and carries 1, and 3535 * 3 + 1 = 10606 leaves 606 and carries 1. The carry
    // becomes a new leading digit, so the exponent rises to 1 and 1779 falls off the end.
    return {
        {"CarryOfOneDigit", Op::imul, r, 3, 1, 0, {3535, 5339, 593}, 3, 1, 1, {1, 606, 6017}},
        {"TimesRadix", Op::imul, r, 3, 1, 0, {3535, 5339, 593}, 10000, 1, 1, {3535, 5339, 593}},
        {"CarryOfTwoDigits",
         Op::imul,
         r,
         3,
         1,
         0,
         {3535, 5339, 593},
         123456789,
         1,
         2,
         {4364, 8566, 3426}},
        {"TimesZero", Op::imul, r, 3, -1, 5, {3535, 5339, 593}, 0, 0, 0, {0, 0, 0}},
        {"TimesMinusThree", Op::imul, r, 3, 1, 0, {3535, 5339, 593}, -3, -1, 1, {1, 606, 6017}},
        {"ZeroTimesK", Op::imul, r, 3, 0, 0, {0, 0, 0}, 77, 0, 0, {0, 0, 0}},
        // More factor digits than number digits: the carry's dropped digits are truncated.
        // 9 * 111 = 999 keeps its first digit 9; rounding the dropped 99 up would carry into a
        // new place and leave a first digit of 0.
        {"FactorLongerThanNumber", Op::imul, 10, 1, 1, 0, {9}, 111, 1, 2, {9}},
        {"FactorLongerThanTwoDigits", Op::imul, 10, 2, 1, 0, {9, 9}, 99999, 1, 5, {9, 8}},
        // The most negative factor: its negation is done where it fits.
        {"TimesInt32Min", Op::imul, r, 3, 1, 0, {1, 0, 0}, INT32_MIN, -1, 2, {21, 4748, 3648}},
        {"OneEighth", Op::idiv, r, 3, 1, 0, {1, 0, 0}, 8, 1, -1, {1250, 0, 0}},
        {"OneThird", Op::idiv, r, 3, 1, 0, {1, 0, 0}, 3, 1, -1, {3333, 3333, 3333}},
        {"ZeroOverK", Op::idiv, r, 3, 0, 0, {0, 0, 0}, 7, 0, 0, {0, 0, 0}},
        {"OverMinusSeven", Op::idiv, r, 3, -1, 1, {7, 0, 7}, -7, 1, 1, {1, 0, 1}},
        {"OverInt32Min", Op::idiv, r, 3, 1, 2, {21, 4748, 3648}, INT32_MIN, -1, 0, {1, 0, 0}},
        // The partial dividend runs past the dividend's end: zeros are brought down.
        {"DivisorLongerThanNumber", Op::idiv, 10, 2, 1, 0, {1, 0}, 1000, 1, -3, {1, 0}},
        {"HalfOfOne", Op::half, r, 3, 1, 0, {1, 0, 0}, 0, 1, -1, {5000, 0, 0}},
        {"HalfKeepsLastHalfUnit", Op::half, r, 3, 1, 0, {1, 0, 1}, 0, 1, -1, {5000, 0, 5000}},
        {"HalfDropsLastHalfUnit", Op::half, r, 3, 1, 0, {3, 1415, 9265}, 0, 1, 0, {1, 5707, 9632}},
        {"HalfOfNegative", Op::half, 10, 2, -1, 4, {1, 1}, 0, -1, 3, {5, 5}},
        {"HalfOfZero", Op::half, r, 3, 0, 0, {0, 0, 0}, 0, 0, 0, {0, 0, 0}},
        // Exponents at the ends of the range: a result one place beyond is exact (the next
        // operation refuses it).
        {"HalfAtBottomOfRange",
         Op::half,
         10,
         2,
         1,
         -kMpExponentLimit,
         {1, 0},
         0,
         1,
         -kMpExponentLimit - 1,
         {5, 0}},
        {"ProductAtTopOfRange",
         Op::imul,
         10,
         2,
         1,
         kMpExponentLimit,
         {5, 0},
         4,
         1,
         kMpExponentLimit + 1,
         {2, 0}},
    };
}

INSTANTIATE_TEST_SUITE_P(Listed, SmallIntTable, testing::ValuesIn(small_cases()),
                         [](const testing::TestParamInfo<SmallCase>& info) {
                             // GoogleTest needs parameter names that are unique and free of spaces
                             // and punctuation, which binds the name of every new row.
                             return std::string(info.param.name);
                         });

TEST(Idiv, ByZeroFailsAndLeavesResultUntouched) {
    mp_buffer a(3), z(3);
    mp_set(a.get(), 3, 1, 0, {1, 2, 3});
    mp_set(z.get(), 3, -1, 9, {4, 5, 6});
    EXPECT_EQ(mp_idiv(3, 10000, a.get(), 0, z.get()), -1);
    EXPECT_EQ(mp_describe(z.get(), 3), "(-1, 9, 4 5 6)");
    // In place, the operand itself must survive the refused division.
    EXPECT_EQ(mp_idiv(3, 10000, a.get(), 0, a.get()), -1);
    EXPECT_EQ(mp_describe(a.get(), 3), "(1, 0, 1 2 3)");
}

// Exact reference: a * k, a / k and a / 2 as rationals, truncated toward zero to count digits.
class SmallIntRandom : public testing::TestWithParam<int32_t> {};

TEST_P(SmallIntRandom, EqualsExactResultTruncated) {
    const int32_t radix = GetParam();
    // Seeding from the radix gives each parameter its own repeatable sequence.
    std::mt19937_64 rng(static_cast<uint64_t>(radix) * 104729);
    // These factors take the first eight trials: small values, both sides of the radix, and the
    // two ends of the 32-bit range.
    const std::array<int32_t, 8> fixed{1, 2, 3, 7, radix, radix - 1, INT32_MAX, INT32_MIN};
    // From 4096 digits the product and the quotient work four parts side by side (of unequal
    // lengths at 4133).
    for (int32_t count : {1, 2, 3, 4, 7, 16, 33, 4096, 4133}) {
        mp_buffer a(count), z(count), expected(count), alias(count);
        for (int trial = 0; trial < 120; ++trial) {
            mp_random(count, radix, rng, a.get());
            // Trials 0, 17, 34 and so on use a zero operand.
            if (trial % 17 == 0) mp_load_0(count, radix, a.get());
            int32_t k;
            if (trial < static_cast<int>(fixed.size())) {
                k = fixed[static_cast<std::size_t>(trial)];
            } else {
                // Factors of every length, either sign.
                const int bits = 1 + static_cast<int>(rng() % 31);
                // Keeps the top bits of a 64-bit draw: with bits = 3 the shift is 61 and k lies in
                // 0 to 7. At most 31 bits remain, so k fits and its negation cannot overflow.
                k = static_cast<int32_t>(rng() >> (64 - bits));
                if (rng() & 1) k = -k;
                // A zero factor would also be the divisor below, where GMP's rational division
                // does not allow it.
                if (k == 0) k = 5;
            }
            mpq_holder qa, exact, qk;
            mp_to_mpq(count, radix, a.get(), qa);
            mpq_set_si(qk, k, 1);
            // Built before the halving overwrites a, so a failure there still shows the original
            // operand.
            const std::string operands = mp_describe(a.get(), count) + " k " + std::to_string(k) +
                                         " radix " + std::to_string(radix);

            mpq_mul(exact, qa, qk);
            mp_from_mpq(count, radix, exact, expected.get());
            mp_imul(count, radix, a.get(), k, z.get());
            ASSERT_EQ(mp_describe(z.get(), count), mp_describe(expected.get(), count))
                << "imul " << operands;
            // The in-place runs work on a copy, because a is still needed for the quotient and the
            // half.
            std::copy(a.words.begin(), a.words.end(), alias.words.begin());
            mp_imul(count, radix, alias.get(), k, alias.get());
            ASSERT_EQ(mp_describe(alias.get(), count), mp_describe(expected.get(), count))
                << "imul in place " << operands;

            mpq_div(exact, qa, qk);
            mp_from_mpq(count, radix, exact, expected.get());
            ASSERT_EQ(mp_idiv(count, radix, a.get(), k, z.get()), 0);
            ASSERT_EQ(mp_describe(z.get(), count), mp_describe(expected.get(), count))
                << "idiv " << operands;
            // Refreshed, since the in-place product replaced the earlier copy.
            std::copy(a.words.begin(), a.words.end(), alias.words.begin());
            mp_idiv(count, radix, alias.get(), k, alias.get());
            ASSERT_EQ(mp_describe(alias.get(), count), mp_describe(expected.get(), count))
                << "idiv in place " << operands;

            mpq_set_si(qk, 2, 1);
            mpq_div(exact, qa, qk);
            mp_from_mpq(count, radix, exact, expected.get());
            // Halving can consume a because it comes last and the next trial draws a new operand.
            mp_idiv_2(count, radix, a.get(), a.get());
            ASSERT_EQ(mp_describe(a.get(), count), mp_describe(expected.get(), count))
                << "half in place " << operands;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EveryRadix, SmallIntRandom, testing::Values(10, 100, 1000, 10000));

} // namespace
