// SPDX-License-Identifier: MIT
// Square root with its reciprocal, against exact integer square roots.
#include <algorithm>

#include "support/mp_support.h"
#include "support/newton_reference.h"

namespace {

// mp_sqrt_full's root lies within this many units of its last digit.
constexpr double full_tolerance_ulps = 2.0;

// Both roots: mp_sqrt and mp_sqrt_full.
constexpr bool both[] = {false, true};

// Holds the records and work arrays one root call needs, sized together: nfft + 2 digits for each
// record and nfft doubles for each array. A test sets a, calls one of the two root methods, then
// reads the root from x and its reciprocal from y.
struct Roots {
    explicit Roots(int32_t nfft_)
        : nfft(nfft_), n(nfft_ + 2), a(n), x(n), y(n), tmp(n), d1(mp_array(nfft)),
          d2(mp_array(nfft)) {}
    // mp_sqrt_full, with what it leaves below x's last digit.
    double sqrt_rem(int32_t radix) {
        // Starts at a value the exact cases do not expect, so a call that never stores the
        // remainder cannot pass for one that left 0.
        double rem = -1;
        // A fatal assertion would not compile in a function that returns a value, so a failure is
        // recorded and the remainder is still returned.
        EXPECT_EQ(mp_sqrt_full(n, radix, a.get(), x.get(), y.get(), tmp.get(), nfft, d1.data(),
                               d2.data(), &rem),
                  0);
        return rem;
    }
    // Returns the status for the caller to check, and passes no place for the remainder to the
    // full variant.
    int32_t sqrt(int32_t radix, bool full = false) {
        return full ? mp_sqrt_full(n, radix, a.get(), x.get(), y.get(), tmp.get(), nfft, d1.data(),
                                   d2.data(), nullptr)
                    : mp_sqrt(n, radix, a.get(), x.get(), y.get(), tmp.get(), nfft, d1.data(),
                              d2.data());
    }
    // Members are initialised in this order, so nfft and n must stay ahead of the buffers and
    // arrays sized from them.
    int32_t nfft, n;
    mp_buffer a, x, y, tmp;
    std::vector<double> d1, d2;
};

// |x - sqrt(a)| in units of x's last digit.
double sqrt_error(Roots& t, int32_t radix) {
    mpq_holder value;
    // Reads a after the root was taken, so the measure relies on the call having left a unchanged.
    mp_to_mpq(t.n, radix, t.a.get(), value);
    return mp_ulps_from_sqrt(t.n, radix, t.x.get(), value);
}

// |x y - 1| in units of radix^(-digits).
double reciprocal_error(Roots& t, int32_t radix, int32_t digits) {
    // Works in exact rationals and goes to double only at the end, so cancellation in x y - 1
    // loses nothing. With radix 10 and 3 digits, a product of 1.0005 gives 0.0005 * 1000 = 0.5.
    mpq_holder xv, yv, one;
    mp_to_mpq(t.n, radix, t.x.get(), xv);
    mp_to_mpq(t.n, radix, t.y.get(), yv);
    mpq_mul(xv, xv, yv);
    mpq_set_ui(one, 1, 1);
    mpq_sub(xv, xv, one);
    mpq_abs(xv, xv);
    mpz_t scale;
    mpz_init(scale);
    mpz_ui_pow_ui(scale, static_cast<unsigned long>(radix), static_cast<unsigned long>(digits));
    // From here one holds the scale radix^digits, no longer the number 1.
    mpq_set_z(one, scale);
    mpq_mul(xv, xv, one);
    mpz_clear(scale);
    return mpq_get_d(xv);
}

TEST(Sqrt, OfOneIsExactlyOne) {
    for (const bool full : both)
        for (int32_t radix : {10, 10000}) {
            Roots t(64);
            mp_set(t.a.get(), t.n, 1, 0, {1});
            EXPECT_EQ(t.sqrt(radix, full), 0);
            // Comparing with the operand demands a 1 followed by zeros in all 66 digits.
            EXPECT_EQ(mp_describe(t.x.get(), t.n), mp_describe(t.a.get(), t.n));
            EXPECT_EQ(t.y->sign, 1);
            EXPECT_EQ(t.y->exponent, 0);
            // Only the leading digits of y are compared, as the reciprocal is not carried to the
            // full length of x.
            EXPECT_EQ(mp_digit_vector(t.y.get(), 2), (std::vector<int>{1, 0}));
        }
}

// Zero has a root but no reciprocal, so the call succeeds, writes x and leaves y alone.
TEST(Sqrt, OfZeroIsExactZeroAndKeepsTheReciprocal) {
    for (const bool full : both) {
        Roots t(16);
        mp_set(t.a.get(), t.n, 0, 0, {});
        // A nonzero x, filled to its end, makes sure the zero is really written and was not there
        // before.
        mp_set(t.x.get(), t.n, 1, 4, {5, 6, 7}, 3);
        mp_set(t.y.get(), t.n, -1, 2, {8, 9});
        const std::string y_before = mp_describe(t.y.get(), t.n);
        EXPECT_EQ(t.sqrt(10000, full), 0);
        EXPECT_TRUE(mp_record_ok(t.n, 10000, t.x.get()));
        EXPECT_EQ(t.x->sign, 0);
        EXPECT_EQ(mp_describe(t.y.get(), t.n), y_before);
    }
}

TEST(Sqrt, OfANegativeNumberIsRejectedAndChangesNothing) {
    for (const bool full : both) {
        Roots t(16);
        // The magnitude 4 has an exact root, so a call that ignored the sign would succeed and
        // change x.
        mp_set(t.a.get(), t.n, -1, 0, {4});
        mp_set(t.x.get(), t.n, 1, 4, {5, 6, 7});
        mp_set(t.y.get(), t.n, -1, 2, {8, 9});
        const std::string x_before = mp_describe(t.x.get(), t.n);
        const std::string y_before = mp_describe(t.y.get(), t.n);
        EXPECT_EQ(t.sqrt(10000, full), -1);
        EXPECT_EQ(mp_describe(t.x.get(), t.n), x_before);
        EXPECT_EQ(mp_describe(t.y.get(), t.n), y_before);
    }
}

TEST(Sqrt, PerfectSquaresWithOddAndNegativeExponents) {
    // 10^k at radix 10 for odd and even k, and 0.25 at radix 100 (exponent -1).
    struct Case {
        int32_t radix, exponent;
        std::vector<int> digits;
    };
    // An odd exponent cannot simply be halved. At radix 10000 the digits 1 4400 with exponent -3
    // are 1.44e-12; the root 1.2e-6 is the digit 120 at exponent -2.
    const Case table[] = {{10, 1, {1}},       {10, -1, {1}},        {10, -3, {1}},
                          {10, 4, {1}},       {100, -1, {25}},      {10000, -3, {1, 4400}},
                          {10000, 1, {1, 0}}, {1000, -5, {15, 129}}};
    for (const bool full : both)
        for (const Case& c : table) {
            Roots t(32);
            mp_set(t.a.get(), t.n, 1, c.exponent, c.digits);
            // Stops here on failure, since measuring the error of an x that was not computed would
            // mean nothing.
            ASSERT_EQ(t.sqrt(c.radix, full), 0);
            ASSERT_TRUE(mp_record_ok(t.n, c.radix, t.x.get()));
            EXPECT_LE(sqrt_error(t, c.radix),
                      full ? full_tolerance_ulps : newton_tolerance_ulps(c.radix))
                << "radix " << c.radix << " a " << mp_describe(t.a.get(), t.n) << " x "
                << mp_describe(t.x.get(), t.n);
        }
}

// One size to test: records have nfft + 2 digits, and trials falls as the length grows to limit
// the exact arithmetic.
struct SizeCase {
    int32_t radix, nfft, trials;
};

class SqrtRandom : public testing::TestWithParam<SizeCase> {};

TEST_P(SqrtRandom, SqrtWithinAFewUnitsAndItsReciprocalToHalfTheDigits) {
    const SizeCase c = GetParam();
    // Each radix and length gets its own repeatable sequence of operands.
    std::mt19937_64 rng(static_cast<uint64_t>(c.radix) * 7919u + c.nfft);
    for (int trial = 0; trial < c.trials; ++trial) {
        Roots t(c.nfft);
        mp_random(t.n, c.radix, rng, t.a.get(), -5, 5, false);
        // Both variants run on the same operand, and the second starts with the first one's
        // results still in x, y and the work arrays.
        for (const bool full : both) {
            ASSERT_EQ(t.sqrt(c.radix, full), 0);
            ASSERT_TRUE(mp_record_ok(t.n, c.radix, t.x.get()));
            ASSERT_TRUE(mp_record_ok(t.n, c.radix, t.y.get()));
            // mp_sqrt's last digit is a guard digit; mp_sqrt_full's is right to a unit or so.
            EXPECT_LE(sqrt_error(t, c.radix),
                      full ? full_tolerance_ulps : newton_tolerance_ulps(c.radix))
                << (full ? "mp_sqrt_full" : "mp_sqrt") << " a " << mp_describe(t.a.get(), t.n);
            // y carries about half the digits of x.
            EXPECT_LE(reciprocal_error(t, c.radix, t.n / 2 - 2), 1.0)
                << "a " << mp_describe(t.a.get(), t.n);
        }
    }
}

// What mp_sqrt_full reports as left below x's last digit is sqrt(a) - x, to a hundredth of a unit
// (from nfft 4 on: a single step from the seed leaves more than the second-order terms).
TEST_P(SqrtRandom, FullRootReportsWhatItLeavesBelowItsLastDigit) {
    const SizeCase c = GetParam();
    if (c.nfft < 4) GTEST_SKIP() << "one step from the seed";
    std::mt19937_64 rng(static_cast<uint64_t>(c.radix) * 104729u + c.nfft);
    for (int trial = 0; trial < c.trials; ++trial) {
        Roots t(c.nfft);
        mp_random(t.n, c.radix, rng, t.a.get(), -5, 5, false);
        const double rem = t.sqrt_rem(c.radix);
        mpq_holder value;
        mp_to_mpq(t.n, c.radix, t.a.get(), value);
        // The comparison keeps the sign: a root 0.4 units above x must be reported as about 0.4,
        // and one below x as a negative amount.
        EXPECT_NEAR(mp_signed_ulps_from_sqrt(t.n, c.radix, t.x.get(), value), rem, 0.01)
            << "a " << mp_describe(t.a.get(), t.n);
    }
}

TEST(Sqrt, FullRootOfOneAndOfZeroLeaveNothing) {
    Roots t(64);
    mp_set(t.a.get(), t.n, 1, 0, {1});
    EXPECT_EQ(t.sqrt_rem(10000), 0.0);
    EXPECT_EQ(mp_describe(t.x.get(), t.n), mp_describe(t.a.get(), t.n));
    // x still holds the root of one from the call before, so the sign check shows that the zero
    // was stored.
    mp_set(t.a.get(), t.n, 0, 0, {});
    EXPECT_EQ(t.sqrt_rem(10000), 0.0);
    EXPECT_EQ(t.x->sign, 0);
}

// Each entry runs both random tests, except that the two with nfft 2 skip the remainder check.
INSTANTIATE_TEST_SUITE_P(EveryRadix, SqrtRandom,
                         testing::Values(SizeCase{10, 2, 20}, SizeCase{10, 16, 20},
                                         SizeCase{10, 512, 8}, SizeCase{10, 4096, 3},
                                         SizeCase{100, 8, 20}, SizeCase{100, 2048, 4},
                                         SizeCase{1000, 32, 20}, SizeCase{1000, 1024, 5},
                                         SizeCase{10000, 2, 20}, SizeCase{10000, 4, 20},
                                         SizeCase{10000, 128, 10}, SizeCase{10000, 1024, 5},
                                         SizeCase{10000, 16384, 4}));

} // namespace
