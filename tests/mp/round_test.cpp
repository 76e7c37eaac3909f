// SPDX-License-Identifier: MIT
// Rounding to a shorter length, half away from zero.
#include <climits>

#include "support/mp_support.h"

namespace {

// One row of the table: the `count` digits of `in`, with the given sign and exponent, are rounded
// to `m` digits at radix 10000. `out` must list all `count` digits, dropped places as zeros,
// because the test compares whole vectors. There is no expected sign here, since the test derives
// it.
struct RoundCase {
    const char* name;
    int32_t count, m;
    int32_t sign, exponent;
    std::vector<int> in;
    int32_t out_exponent;
    std::vector<int> out;
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name in a failure
// instead of its raw bytes.
void PrintTo(const RoundCase& c, std::ostream* os) {
    *os << c.name;
}

class RoundTable : public testing::TestWithParam<RoundCase> {};

TEST_P(RoundTable, MatchesListedResult) {
    const RoundCase& c = GetParam();
    // One digit more than is rounded: `mp_set` fills the place that `in` does not list with 55, a
    // guard that shows any write at index `count`.
    mp_buffer a(c.count + 1);
    mp_set(a.get(), c.count + 1, c.sign, c.exponent, c.in, 55);
    mp_round(c.count, 10000, c.m, a.get());
    // A leading 0 in `out` means the row rounds to zero, whose sign must be 0 even when the input
    // was signed, as with {4999, 1, 1} at m = 0.
    const int32_t sign = c.out[0] == 0 ? 0 : c.sign;
    EXPECT_EQ(a->sign, sign);
    EXPECT_EQ(a->exponent, c.out_exponent);
    EXPECT_EQ(mp_digit_vector(a.get(), c.count), c.out);
    EXPECT_EQ(mp_digits(a.get())[c.count], 55) << "a digit beyond the count changed";
    EXPECT_TRUE(mp_record_ok(c.count, 10000, a.get()));
}

std::vector<RoundCase> round_cases() {
    return {

        RoundCase{"CarryPastFirstDigit", 4, 2, 1, 0, {9999, 9999, 5000, 0}, 1, {1, 0, 0, 0}},
        RoundCase{"JustBelowHalf", 4, 2, 1, 0, {1, 2, 4999, 7}, 0, {1, 2, 0, 0}},
        RoundCase{"HalfOfNegativeGoesAway", 4, 2, -1, 3, {1, 2, 5000, 0}, 3, {1, 3, 0, 0}},
        RoundCase{"CarryStopsEarly", 4, 3, 1, 0, {7, 9999, 9999, 6000}, 0, {8, 0, 0, 0}},
        RoundCase{"MAtCountUnchanged", 4, 4, 1, 0, {1, 2, 3, 9999}, 0, {1, 2, 3, 9999}},
        RoundCase{"MBeyondCountUnchanged", 4, 9, 1, 0, {1, 2, 3, 9999}, 0, {1, 2, 3, 9999}},
        RoundCase{"ZeroStaysZero", 4, 1, 0, 0, {0, 0, 0, 0}, 0, {0, 0, 0, 0}},
        // m = 0 rounds to a unit of the place above the first digit: up to it, or down to the
        // exact zero rather than a signed record without digits.
        RoundCase{"NoDigitsKeptRoundsUp", 3, 0, 1, 2, {5000, 1, 1}, 3, {1, 0, 0}},
        RoundCase{"NoDigitsKeptRoundsDown", 3, 0, 1, 2, {4999, 1, 1}, 0, {0, 0, 0}},
        RoundCase{"NegativeMRoundsToZero", 3, -2, 1, 2, {9999, 1, 1}, 0, {0, 0, 0}},
        RoundCase{"CarryAtTopOfRangeIsExact",
                  2,
                  1,
                  1,
                  kMpExponentLimit,
                  {9999, 9000},
                  kMpExponentLimit + 1,
                  {1, 0}}};
}

INSTANTIATE_TEST_SUITE_P(Listed, RoundTable, testing::ValuesIn(round_cases()),
                         [](const testing::TestParamInfo<RoundCase>& info) {
                             // The name becomes part of the test's name, so each row needs a
                             // unique one made of letters and digits.
                             return std::string(info.param.name);
                         });

// Exact reference: |a| / unit + 1/2, floored, times the unit of the m-th digit, with a's sign.
TEST(Round, HalfAwayFromZeroAgainstExactArithmetic) {
    std::mt19937_64 rng(2718);
    for (int32_t radix : {10, 100, 1000, 10000}) {
        for (int32_t count : {2, 3, 6, 13}) {
            mp_buffer a(count), expected(count);
            for (int trial = 0; trial < 200; ++trial) {
                mp_random(count, radix, rng, a.get());
                // Favour the boundary cases: digits of radix - 1 and a dropped half.
                const int32_t m =
                    1 + static_cast<int32_t>(rng() % static_cast<uint64_t>(count - 1));
                // m lies in 1..count - 1, so digit m exists and at least one digit is dropped.
                // With all kept digits at radix - 1, rounding up carries through to a new leading
                // 1.
                if (rng() % 3 == 0) {
                    for (int32_t i = 0; i < m; ++i) a.digits()[i] = static_cast<int16_t>(radix - 1);
                }
                // At radix 10000 this gives 5000, the smallest first dropped digit that rounds up,
                // or 4999, the largest that rounds down.
                if (rng() % 3 == 0) a.digits()[m] = static_cast<int16_t>(radix / 2 - rng() % 2);
                mpq_holder exact, unit, half;
                mp_to_mpq(count, radix, a.get(), exact);
                // The sign is put back at the end: flooring -2.5 + 1/2 would give -2, where half
                // away from zero needs -3.
                mpq_abs(exact, exact);
                mpz_t p, q;
                mpz_inits(p, q, nullptr);
                // The first digit weighs radix^exponent, so digit m weighs radix^(exponent - m +
                // 1): exponent 2 and m = 4 give radix^-1. GMP's power takes an unsigned exponent,
                // hence the inversion below when this is negative.
                const int64_t power = int64_t{a->exponent} - m + 1;
                mpz_ui_pow_ui(p, static_cast<unsigned long>(radix),
                              static_cast<unsigned long>(power < 0 ? -power : power));
                mpq_set_z(unit, p);
                if (power < 0) mpq_inv(unit, unit);
                mpq_div(exact, exact, unit);
                mpq_set_ui(half, 1, 2);
                mpq_add(exact, exact, half);
                mpz_fdiv_q(q, mpq_numref(exact.q), mpq_denref(exact.q));
                mpq_set_z(exact, q);
                mpq_mul(exact, exact, unit);
                if (a->sign < 0) mpq_neg(exact, exact);
                // Released before the assertion, which returns from the test on failure.
                mpz_clears(p, q, nullptr);
                mp_from_mpq(count, radix, exact, expected.get());
                // Taken now because `mp_round` overwrites its operand.
                const std::string before = mp_describe(a.get(), count);
                mp_round(count, radix, m, a.get());
                ASSERT_EQ(mp_describe(a.get(), count), mp_describe(expected.get(), count))
                    << before << " m " << m << " radix " << radix;
            }
        }
    }
}

} // namespace
