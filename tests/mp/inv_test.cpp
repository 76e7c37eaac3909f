// SPDX-License-Identifier: MIT
// Reciprocal by Newton's iteration, against exact rational arithmetic.
#include <algorithm>

#include "support/mp_support.h"
#include "support/newton_reference.h"

namespace {

// A record set with its transform arrays for one (radix, nfft) pair, n = nfft + 2 as the driver
// has it.
struct Newton {
    // Sizes the four records to n digits and the two arrays for transforms of length nfft, so nfft
    // = 16 gives 18 digits. The records and arrays are reused by repeated calls of inv on the same
    // object.
    explicit Newton(int32_t nfft_)
        : nfft(nfft_), n(nfft_ + 2), a(n), x(n), tmp1(n), tmp2(n), d1(mp_array(nfft)),
          d2(mp_array(nfft)) {}
    // Returns mp_inv's status, which the tests below expect to be 0 on success and -1 for a zero
    // operand. inv_error reads a again afterwards, so the operand has to survive the call.
    int32_t inv(int32_t radix) {
        return mp_inv(n, radix, a.get(), x.get(), tmp1.get(), tmp2.get(), nfft, d1.data(),
                      d2.data());
    }
    // These stay ahead of the records: members are initialised in declaration order, and the
    // records take their size from n.
    int32_t nfft, n;
    mp_buffer a, x, tmp1, tmp2;
    std::vector<double> d1, d2;
};

// |x - 1/a| in units of x's last digit.
double inv_error(Newton& t, int32_t radix) {
    // The reciprocal is taken as an exact rational, so the only error measured is that of x. The
    // operand must not be zero, since mpq_inv would then divide by zero; callers assert that inv
    // returned 0 first.
    mpq_holder exact;
    mp_to_mpq(t.n, radix, t.a.get(), exact);
    mpq_inv(exact, exact);
    return mp_ulps_from(t.n, radix, t.x.get(), exact);
}

TEST(Inv, OneStaysExactlyOne) {
    for (int32_t radix : {10, 10000}) {
        Newton t(64);
        mp_set(t.a.get(), t.n, 1, 0, {1});
        EXPECT_EQ(t.inv(radix), 0);
        EXPECT_EQ(mp_describe(t.x.get(), t.n), mp_describe(t.a.get(), t.n));
    }
}

TEST(Inv, ZeroIsRejectedAndLeavesTheResultAlone) {
    Newton t(16);
    mp_set(t.a.get(), t.n, 0, 0, {});
    // A recognisable old value, described before the call, so that a write to x on the rejected
    // path shows up.
    mp_set(t.x.get(), t.n, -1, 5, {7, 7, 7});
    const std::string before = mp_describe(t.x.get(), t.n);
    EXPECT_EQ(t.inv(10000), -1);
    EXPECT_EQ(mp_describe(t.x.get(), t.n), before);
}

// With a = -(100^7) the reciprocal is -(100^-7): the digit 1 and the sign stay, and the exponent
// changes from 7 to -7.
TEST(Inv, ExactPowersOfTheRadixAndTheirSign) {
    Newton t(32);
    mp_set(t.a.get(), t.n, -1, 7, {1});
    EXPECT_EQ(t.inv(100), 0);
    mp_buffer expected(t.n);
    mp_set(expected.get(), t.n, -1, -7, {1});
    EXPECT_EQ(mp_describe(t.x.get(), t.n), mp_describe(expected.get(), t.n));
}

TEST(Inv, NegativeOperandGivesNegativeReciprocal) {
    Newton t(32);
    // The value is -3.14159265 * 10000^-2. Its reciprocal is about -3183.1 * 10000, hence the
    // leading digit 3183 and the exponent 1 expected below.
    mp_set(t.a.get(), t.n, -1, -2, {3, 1415, 9265});
    ASSERT_EQ(t.inv(10000), 0);
    EXPECT_TRUE(mp_record_ok(t.n, 10000, t.x.get()));
    EXPECT_EQ(t.x->sign, -1);
    EXPECT_EQ(t.x->exponent, 1); // 1 / 3.14e-8 = 3.18e7
    EXPECT_LE(inv_error(t, 10000), newton_tolerance_ulps(10000));
}

// Transform lengths up to and below the first step length: a single step, which must converge
// on its own.
TEST(Inv, ShortRecordsTakeASingleStep) {
    std::mt19937_64 rng(7);
    for (int32_t radix : {10, 10000}) {
        for (int32_t nfft : {2, 4, 8}) {
            for (int trial = 0; trial < 20; ++trial) {
                Newton t(nfft);
                mp_random(t.n, radix, rng, t.a.get());
                ASSERT_EQ(t.inv(radix), 0);
                ASSERT_TRUE(mp_record_ok(t.n, radix, t.x.get()));
                EXPECT_LE(inv_error(t, radix), newton_tolerance_ulps(radix))
                    << "radix " << radix << " nfft " << nfft << " a " << mp_describe(t.a.get(), t.n)
                    << " x " << mp_describe(t.x.get(), t.n);
            }
        }
    }
}

struct SizeCase {
    int32_t radix, nfft, trials;
};

class InvRandom : public testing::TestWithParam<SizeCase> {};

TEST_P(InvRandom, WithinAFewUnitsOfTheLastDigits) {
    const SizeCase c = GetParam();
    // The seed depends on radix and length, so each case draws its own operands and repeats them
    // on every run.
    std::mt19937_64 rng(static_cast<uint64_t>(c.radix) * 1000003u + c.nfft);
    double worst = 0;
    for (int trial = 0; trial < c.trials; ++trial) {
        Newton t(c.nfft);
        mp_random(t.n, c.radix, rng, t.a.get(), -5, 5);
        // Some operands with a run of zeros past the middle, so the low part starts later.
        if (trial % 3 == 1) {
            // For nfft = 16 this clears digits 9, 10 and 11 of 18. The leading digit is never
            // touched, so the operand stays normalised.
            for (int32_t i = c.nfft / 2 + 1; i < c.nfft / 2 + 4 && i < t.n; ++i)
                t.a.digits()[i] = 0;
        }
        ASSERT_EQ(t.inv(c.radix), 0);
        ASSERT_TRUE(mp_record_ok(t.n, c.radix, t.x.get()));
        EXPECT_EQ(t.x->sign, t.a->sign);
        const double err = inv_error(t, c.radix);
        worst = std::max(worst, err);
        EXPECT_LE(err, newton_tolerance_ulps(c.radix)) << "a " << mp_describe(t.a.get(), t.n);
    }
    // Only reported, not checked: the bound is enforced per trial above.
    RecordProperty("worst_ulps", std::to_string(worst));
}

// Longer lengths get fewer trials, but at least three, so trial 1 with its run of zeros occurs in
// every case.
INSTANTIATE_TEST_SUITE_P(EveryRadix, InvRandom,
                         testing::Values(SizeCase{10, 16, 20}, SizeCase{10, 256, 10},
                                         SizeCase{10, 4096, 3}, SizeCase{100, 64, 20},
                                         SizeCase{100, 2048, 4}, SizeCase{1000, 32, 20},
                                         SizeCase{1000, 1024, 5}, SizeCase{10000, 16, 20},
                                         SizeCase{10000, 128, 10}, SizeCase{10000, 1024, 5}));

} // namespace
