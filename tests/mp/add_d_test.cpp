// SPDX-License-Identifier: MIT
// Adding a value given in double precision, against exact rationals.
#include <algorithm>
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

// The leading digits a double holds in each radix, as the operation takes them from m.
int32_t lead_digits(int32_t radix) {
    switch (radix) {
    case 10:
        return 17;
    case 100:
        return 9;
    case 1000:
        return 7;
    default:
        return 5;
    }
}

// q truncated toward zero to a multiple of g.
void truncate_to(mpq_t q, const mpq_t g) {
    mpq_holder r;
    mpq_div(r, q, g);
    mpz_tdiv_q(mpq_numref(r.q), mpq_numref(r.q), mpq_denref(r.q));
    mpz_set_ui(mpq_denref(r.q), 1);
    mpq_mul(q, r, g);
}

// The exponent of v's leading digit in radix (v non-zero).
int64_t leading_exponent(int32_t radix, const mpq_t v) {
    mpq_holder a, p;
    mpq_abs(a, v);
    int64_t k = 0;
    power(radix, k, p);
    while (mpq_cmp(a, p) < 0) power(radix, --k, p);
    for (power(radix, k + 1, p); mpq_cmp(a, p) >= 0; power(radix, ++k + 1, p)) {
    }
    return k;
}

struct FitCase {
    int32_t radix, count;
    int32_t sign, exponent;
    std::vector<int> digits; // x
    double m;
    int64_t e;
    const char* what;
};

// What the header promises, worked out exactly: the value v as a whole number of units of x's
// last digit u (the nearest) below 2^52 units, or else its leading digits (as many as a double
// holds, none below u unless x is zero); of that, the leading count digits, truncated; the sum
// truncated to count digits; and v less what was added returned in units of u. The values are
// chosen so that m radix^e in units is a double without rounding, and the sums are of one sign
// or on one grid, where mp_add's truncation is that of the exact sum.
TEST(AddD, WhatFitsInCountGoesInAndTheRestIsReturned) {
    const double below = std::ldexp(18446744.0, -12);   // 10000^3 of it: 2^52 - 17995496 units
    const double above = std::ldexp(18446745.0, -12);   // 2^52 + 226145129 units
    const double d10_below = std::ldexp(147573.0, -15); // 10^15 of it: just below 2^52
    const double d10_above = std::ldexp(147574.0, -15);
    const double four = std::ldexp(295147921.0, -16); // 2^52 units and more, and 1/16 of one
    const FitCase table[] = {
        {10000, 2, 1, 0, {1, 0}, 1.0, 1, "1 + 10000 on two digits"},
        {10, 1, 1, 0, {5}, 1.2345, 4, "5 + 12345 on one digit"},
        {10000, 3, 1, 2, {1, 2, 3}, 5.0625, 2, "value of count digits"},
        {10000, 3, 1, 2, {1, 2, 3}, 5.0625, 3, "count + 1 digits, the last zero"},
        {10000, 3, 1, 2, {1, 2, 3}, 5.062744140625, 3, "count + 1 digits"},
        {10000, 3, 1, 2, {1, 2, 3}, 5.062744140625, 4, "count + 2 digits"},
        {10000, 3, 1, 2, {1, 2, 0}, -5.062744140625, 3, "count + 1 digits, subtracted"},
        {10000, 3, 1, 2, {1, 2, 3}, below, 3, "below 2^52 units, count + 1 digits"},
        {10000, 3, 1, 2, {1, 2, 3}, above, 3, "above 2^52 units, count + 1 digits"},
        {10000, 4, 1, 3, {1, 2, 3, 4}, below, 3, "below 2^52 units, count digits"},
        {10000, 4, 1, 3, {1, 2, 3, 4}, above, 3, "above 2^52 units, count digits"},
        {10000, 8, 1, 4, {1, 2, 3, 4, 5, 6, 7, 8}, below, 0, "below 2^52 units, room"},
        {10000, 8, 1, 4, {1, 2, 3, 4, 5, 6, 7, 8}, above, 0, "above 2^52 units, room"},
        {10000, 8, 1, 4, {1, 2, 3, 4, 5, 6, 7, 8}, four, 0, "above 2^52, a fraction of a unit"},
        {10000, 8, 1, 4, {1, 2, 3, 4, 5, 6, 7, 8}, -above, 0, "above 2^52 units, subtracted"},
        {10, 15, 1, 14, std::vector<int>(15, 1), d10_below, 0, "radix 10 below 2^52, 16 digits"},
        {10, 15, 1, 14, std::vector<int>(15, 1), d10_above, 0, "radix 10 above 2^52, 16 digits"},
        {10, 16, 1, 15, std::vector<int>(16, 1), d10_below, 0, "radix 10 below 2^52, room"},
        {10, 16, 1, 15, std::vector<int>(16, 1), d10_above, 0, "radix 10 above 2^52, room"},
        {10000, 2, 0, 0, {}, 5.062744140625, 0, "to zero, more digits than count"},
        {10000, 6, 0, 0, {}, -5.062744140625, -1, "to zero, with room"},
    };
    for (const FitCase& c : table) {
        SCOPED_TRACE(c.what);
        mp_buffer x(c.count), tmp(c.count);
        mp_set(x.get(), c.count, c.sign, c.exponent, c.digits);
        const int64_t unit = int64_t{c.exponent} - c.count + 1;
        mpq_holder before, v, u, q, added, expected, left_exact, p;
        mp_to_mpq(c.count, c.radix, x.get(), before);
        mpq_set_d(v, c.m);
        power(c.radix, c.e, p);
        mpq_mul(v, v, p);
        power(c.radix, unit, u);
        mpq_div(q, v, u);
        const int64_t top = leading_exponent(c.radix, v);
        if (c.sign != 0 && std::fabs(mpq_get_d(q)) < 0x1p52) {
            // The nearest whole number of units (no case is a tie), then its leading count digits.
            mpq_holder half;
            mpq_set_ui(half, 1, 2);
            if (mpq_sgn(q.q) > 0)
                mpq_add(added, q, half);
            else
                mpq_sub(added, q, half);
            mpq_holder one;
            mpq_set_ui(one, 1, 1);
            truncate_to(added, one);
            mpq_mul(added, added, u);
            const int64_t units_top =
                mpq_sgn(added.q) == 0 ? unit : leading_exponent(c.radix, added);
            power(c.radix, std::max(units_top - c.count + 1, unit), p);
            truncate_to(added, p);
        } else {
            const int64_t kept = std::min(lead_digits(c.radix), c.count);
            int64_t last = top - kept + 1;
            if (c.sign != 0) last = std::max(last, unit);
            mpq_set(added, v);
            power(c.radix, last, p);
            truncate_to(added, p);
        }
        mpq_sub(left_exact, v, added);
        mpq_div(left_exact, left_exact, u);
        mpq_add(expected, before, added);
        mp_buffer want(c.count);
        mp_from_mpq(c.count, c.radix, expected, want.get());

        const double left = mp_add_d(c.count, c.radix, c.m, c.e, x.get(), tmp.get());
        ASSERT_TRUE(mp_record_ok(c.count, c.radix, x.get()));
        EXPECT_EQ(mp_describe(x.get(), c.count), mp_describe(want.get(), c.count));
        const double want_left = mpq_get_d(left_exact);
        EXPECT_NEAR(left, want_left, 1e-9 * std::max(1.0, std::fabs(want_left)));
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
