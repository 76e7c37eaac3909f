// SPDX-License-Identifier: MIT
// Adding a value given in double precision, against exact rationals.
#include <cmath>

#include "support/mp_support.h"

namespace {

struct AddCase {
    int32_t radix;
    int32_t sign, exponent;
    std::vector<int> digits; // x
    double m;
    int64_t e;
    const char* what;
    bool carry = false;
};

// radix^k as a rational.
void power(int32_t radix, int64_t k, mpq_t out) {
    mpz_ui_pow_ui(mpq_numref(out), static_cast<unsigned long>(radix),
                  static_cast<unsigned long>(k >= 0 ? k : -k));
    mpz_set_ui(mpq_denref(out), 1);
    if (k < 0) mpq_inv(out, out);
}

// (after - before - m radix^e) in units of radix^unit, exactly, then rounded to a double.
double discrepancy(int32_t n, int32_t radix, const mpq_t before, const mp_number* after, double m,
                   int64_t e, int64_t unit) {
    mpq_holder d, v, p;
    mp_to_mpq(n, radix, after, d);
    mpq_sub(d, d, before);
    mpq_set_d(v, m);
    power(radix, e, p);
    mpq_mul(v, v, p);
    mpq_sub(d, d, v);
    power(radix, -unit, p);
    mpq_mul(d, d, p);
    return mpq_get_d(d);
}

TEST(AddD, WholeUnitsGoInAndTheRestIsReturned) {
    constexpr int32_t n = 8;
    const AddCase table[] = {
        {10000, 1, 0, {1, 2, 3, 4, 5, 6, 7, 8}, 3.6, -7, "rounds up into the last digit"},
        {10000, 1, 0, {1, 2, 3, 4, 5, 6, 7, 8}, -3.4, -7, "rounds down, subtracting"},
        {10000, 1, 0, {1, 0, 0, 0, 0, 0, 0, 0}, -1.0, -7, "borrows through every digit"},
        {10000,
         1,
         0,
         {9999, 9999, 9999, 9999, 9999, 9999, 9999, 9999},
         2.0,
         -7,
         "carries out",
         true},
        {10000, 1, 2, {5, 0, 0, 0, 0, 0, 0, 0}, 1234.5678, -4, "a few digits above the unit"},
        {10000, 1, 0, {1, 2, 3, 4, 5, 6, 7, 8}, 0.25, -9, "far below the last digit"},
        {10, -1, 3, {9, 9, 9, 9, 9, 9, 9, 9}, 7.5, -4, "radix 10, negative x"},
    };
    for (const AddCase& c : table) {
        SCOPED_TRACE(c.what);
        mp_buffer x(n), tmp(n);
        mp_set(x.get(), n, c.sign, c.exponent, c.digits);
        const int64_t unit = int64_t{x->exponent} - n + 1;
        mpq_holder before;
        mp_to_mpq(n, c.radix, x.get(), before);
        const double left = mp_add_d(n, c.radix, c.m, c.e, x.get(), tmp.get());
        ASSERT_TRUE(mp_record_ok(n, c.radix, x.get()));
        // x took the value but for what was left out; a carry out of the top also drops x's
        // last digit, which the discrepancy then shows.
        const double d = discrepancy(n, c.radix, before, x.get(), c.m, c.e, unit);
        EXPECT_NEAR(d + left, 0.0, c.carry ? c.radix : 1e-9) << mp_describe(x.get(), n);
        EXPECT_LE(std::fabs(left), 0.5 + 1e-9);
    }
}

TEST(AddD, ToZeroGivesTheValueItself) {
    constexpr int32_t n = 6;
    mp_buffer x(n), tmp(n);
    mp_load_0(n, 10000, x.get());
    EXPECT_EQ(mp_add_d(n, 10000, -2.5, -3, x.get(), tmp.get()), 0.0);
    EXPECT_EQ(mp_describe(x.get(), n), "(-1, -3, 2 5000 0 0 0 0)");
    EXPECT_EQ(mp_add_d(n, 10000, 0.0, 0, x.get(), tmp.get()), 0.0);
    EXPECT_EQ(mp_describe(x.get(), n), "(-1, -3, 2 5000 0 0 0 0)");
}

} // namespace
