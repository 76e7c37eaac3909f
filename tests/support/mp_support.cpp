// SPDX-License-Identifier: MIT
#include "support/mp_support.h"

#include <sstream>

// Fills, checks and prints number records, and converts them to and from GMP rationals so that
// results can be measured against exact values. Digits are stored most significant first, and the
// first one weighs radix^exponent. A record's value is therefore its digits read as one integer,
// times radix^(exponent - count + 1), with the sign applied; both conversions and the error
// measure rest on that scale. The setters store what they are given without checking it, and
// mp_record_ok is the separate test of the invariants.
void mp_set(mp_number* a, int32_t n, int32_t sign, int32_t exponent, const std::vector<int>& digits,
            int fill) {
    a->sign = sign;
    a->exponent = exponent;
    int16_t* d = mp_digits(a);
    for (int32_t i = 0; i < n; ++i) {
        d[i] = static_cast<int16_t>(static_cast<std::size_t>(i) < digits.size() ? digits[i] : fill);
    }
}

void mp_set(mp_number* a, int32_t n, int32_t sign, int32_t exponent,
            std::initializer_list<int> digits, int fill) {
    // The explicit vector selects the other overload; passing the list on would call this one
    // again.
    mp_set(a, n, sign, exponent, std::vector<int>(digits), fill);
}

std::vector<int> mp_digit_vector(const mp_number* a, int32_t count) {
    const int16_t* d = mp_digits(a);
    return std::vector<int>(d, d + count);
}

std::string mp_describe(const mp_number* a, int32_t count) {
    std::ostringstream s;
    s << "(" << a->sign << ", " << a->exponent << ",";
    const int16_t* d = mp_digits(a);
    for (int32_t i = 0; i < count; ++i) s << " " << d[i];
    s << ")";
    return s.str();
}

testing::AssertionResult mp_record_ok(int32_t count, int32_t radix, const mp_number* a) {
    const int16_t* d = mp_digits(a);
    for (int32_t i = 0; i < count; ++i) {
        if (d[i] < 0 || d[i] >= radix) {
            return testing::AssertionFailure()
                   << "digit " << i << " out of range in " << mp_describe(a, count);
        }
    }
    if (a->sign == 0) {
        if (a->exponent != 0) return testing::AssertionFailure() << "zero with non-zero exponent";
        for (int32_t i = 0; i < count; ++i) {
            if (d[i] != 0) {
                return testing::AssertionFailure()
                       << "zero with non-zero digits: " << mp_describe(a, count);
            }
        }
        return testing::AssertionSuccess();
    }
    if (a->sign != 1 && a->sign != -1) return testing::AssertionFailure() << "sign " << a->sign;
    // A zero first digit is refused only here, after the zero record has returned, because zero
    // has no normalised form.
    if (count > 0 && d[0] == 0) {
        return testing::AssertionFailure() << "not normalised: " << mp_describe(a, count);
    }
    return testing::AssertionSuccess();
}

void mp_random(int32_t count, int32_t radix, std::mt19937_64& rng, mp_number* a, int32_t min_exp,
               int32_t max_exp, bool allow_negative) {
    std::uniform_int_distribution<int> digit(0, radix - 1);
    // The first digit is drawn from 1 upward so that the number is normalised; radix must be at
    // least 2.
    std::uniform_int_distribution<int> lead(1, radix - 1);
    std::uniform_int_distribution<int32_t> exponent(min_exp, max_exp);
    int16_t* d = mp_digits(a);
    for (int32_t i = 0; i < count; ++i)
        d[i] = static_cast<int16_t>(i == 0 ? lead(rng) : digit(rng));
    a->exponent = exponent(rng);
    // With allow_negative false the sign draws nothing from rng, so later numbers from the same
    // generator differ between the two settings.
    a->sign = allow_negative && (rng() & 1) ? -1 : 1;
}

namespace {
// out = radix^power as a rational.
void radix_power(int32_t radix, int64_t power, mpq_t out) {
    mpz_t p;
    mpz_init(p);
    mpz_ui_pow_ui(p, static_cast<unsigned long>(radix),
                  static_cast<unsigned long>(power < 0 ? -power : power));
    mpq_set_z(out, p);
    // GMP's power takes an unsigned exponent, so a negative power is raised by its magnitude and
    // then inverted.
    if (power < 0) mpq_inv(out, out);
    mpz_clear(p);
}
} // namespace

void mp_to_mpq(int32_t count, int32_t radix, const mp_number* a, mpq_t out) {
    mpz_t mant;
    mpz_init(mant);
    const int16_t* d = mp_digits(a);
    for (int32_t i = 0; i < count; ++i) {
        // Horner's scheme: digits 3 1 4 in radix 10 build 3, 31, 314, and with exponent 0 the
        // scale 10^-2 makes that 3.14.
        mpz_mul_ui(mant, mant, static_cast<unsigned long>(radix));
        if (d[i] >= 0) {
            mpz_add_ui(mant, mant, static_cast<unsigned long>(d[i]));
        } else {
            // A negative digit borrows from those above it: 3, -1 in radix 10 is 29.
            mpz_sub_ui(mant, mant, static_cast<unsigned long>(-d[i]));
        }
    }
    if (a->sign < 0) mpz_neg(mant, mant);
    // Sign 0 means zero here whatever the digits hold.
    if (a->sign == 0) mpz_set_ui(mant, 0);
    mpq_t scale;
    mpq_init(scale);
    radix_power(radix, int64_t{a->exponent} - count + 1, scale);
    mpq_set_z(out, mant);
    mpq_mul(out, out, scale);
    mpq_clear(scale);
    mpz_clear(mant);
}

void mp_from_mpq(int32_t count, int32_t radix, const mpq_t value, mp_number* out) {
    int16_t* d = mp_digits(out);
    const int s = mpq_sgn(value);
    if (s == 0) {
        out->sign = 0;
        out->exponent = 0;
        for (int32_t i = 0; i < count; ++i) d[i] = 0;
        return;
    }
    mpq_t v, p;
    mpq_inits(v, p, nullptr);
    mpq_abs(v, value);
    // Find e with radix^e <= v < radix^(e+1).
    int64_t e = 0;
    radix_power(radix, 0, p);
    mpq_t r;
    mpq_init(r);
    mpq_set_ui(r, static_cast<unsigned long>(radix), 1);
    // p stays equal to radix^e while e steps down. In radix 10, v = 0.05 stops at p = 0.01, e =
    // -2.
    while (mpq_cmp(v, p) < 0) {
        mpq_div(p, p, r);
        --e;
    }
    for (;;) {
        mpq_t next;
        mpq_init(next);
        mpq_mul(next, p, r);
        // Equality moves up too, so an exact power of the radix gets leading digit 1.
        const bool up = mpq_cmp(v, next) >= 0;
        if (up) mpq_set(p, next);
        mpq_clear(next);
        if (!up) break;
        ++e;
    }
    // mantissa = floor(v / radix^(e - count + 1))
    radix_power(radix, e - count + 1, p);
    // The quotient lies in [radix^(count-1), radix^count), so its floor has exactly count digits.
    // For v = 250, radix 10 and count 2, p is 10 and the quotient 25.
    mpq_div(v, v, p);
    mpz_t m, q;
    mpz_inits(m, q, nullptr);
    // v is the absolute value, so the floor truncates toward zero for negative input as well.
    mpz_fdiv_q(m, mpq_numref(v), mpq_denref(v));
    for (int32_t i = count - 1; i >= 0; --i) {
        // The call returns the remainder and leaves the quotient in m, so digits come out last
        // first: 25 gives 5, then 2.
        d[i] = static_cast<int16_t>(mpz_fdiv_q_ui(m, m, static_cast<unsigned long>(radix)));
    }
    out->sign = s;
    out->exponent = static_cast<int32_t>(e);
    mpz_clears(m, q, nullptr);
    mpq_clears(v, p, r, nullptr);
}

double mp_ulps_from(int32_t count, int32_t radix, const mp_number* a, const mpq_t exact) {
    mpq_t v, unit;
    mpq_inits(v, unit, nullptr);
    mp_to_mpq(count, radix, a, v);
    mpq_sub(v, v, exact);
    mpq_abs(v, v);
    // The unit comes from a's exponent, not from exact's. In radix 10 with count 3, 3.14 against
    // 3.1416 is 0.0016 / 0.01 = 0.16.
    radix_power(radix, int64_t{a->sign == 0 ? 0 : a->exponent} - count + 1, unit);
    mpq_div(v, v, unit);
    const double ulps = mpq_get_d(v);
    mpq_clears(v, unit, nullptr);
    return ulps;
}
