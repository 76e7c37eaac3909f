// SPDX-License-Identifier: MIT
// The pieces shared by the Newton iterations: first step length, double <-> digit string
// conversions and the double-precision seeds.
#include <cmath>

#include "mp/newton.h"
#include "support/mp_support.h"

namespace {

using namespace pi_agm::mp;

TEST(NfftInit, ReachesDoublePrecisionButNotBeyondNfft) {
    struct Case {
        int32_t radix, nfft, expected;
    };
    const Case table[] = {
        {10, 1 << 20, 16}, {100, 1 << 20, 8}, {1000, 1 << 20, 8}, {10000, 1 << 20, 4},
        {10, 16, 16},      {10, 8, 8},        {10, 2, 2},         {100, 4, 4},
        {10000, 4, 4},     {10000, 2, 2},     {1000, 8, 8},       {10, 32, 16},
    };
    for (const Case& c : table) {
        EXPECT_EQ(mp_get_nfft_init(c.radix, c.nfft), c.expected)
            << "radix " << c.radix << " nfft " << c.nfft;
    }
}

TEST(UnexpConversion, DigitsToDouble) {
    const int16_t digits[] = {3, 1415, 9265, 3589};
    EXPECT_DOUBLE_EQ(mp_unexp_mp2d(4, 10000, digits), 3.141592653589);
    EXPECT_DOUBLE_EQ(mp_unexp_mp2d(1, 10000, digits), 3.0);
    EXPECT_EQ(mp_unexp_mp2d(0, 10000, digits), 0.0);
    const int16_t tens[] = {7, 0, 5};
    EXPECT_DOUBLE_EQ(mp_unexp_mp2d(3, 10, tens), 7.05);
}

TEST(UnexpConversion, DoubleToDigits) {
    int16_t digits[6] = {-1, -1, -1, -1, -1, -1};
    mp_unexp_d2mp(3, 10000, 3.14159265, digits);
    EXPECT_EQ(digits[0], 3);
    EXPECT_EQ(digits[1], 1415);
    EXPECT_NEAR(digits[2], 9265, 1);
    EXPECT_EQ(digits[3], -1) << "digits beyond n are not written";

    // A value that reaches the radix becomes all digits radix - 1.
    int16_t nines[5];
    mp_unexp_d2mp(5, 10, 10.0, nines);
    for (int16_t d : nines) EXPECT_EQ(d, 9);
    mp_unexp_d2mp(3, 10000, 12345.0, nines);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(nines[i], 9999);

    int16_t untouched[2] = {42, 42};
    mp_unexp_d2mp(0, 10, 5.5, untouched);
    EXPECT_EQ(untouched[0], 42);
}

TEST(UnexpConversion, ValuesOutsideTheRangeStillGiveValidDigits) {
    // A seed taken from a zero operand is infinite or not a number; the digits stay in range.
    for (double v : {double{INFINITY}, double{NAN}, -double{INFINITY}, -3.5}) {
        int16_t digits[4];
        mp_unexp_d2mp(4, 10000, v, digits);
        for (int16_t d : digits) {
            EXPECT_GE(d, 0) << v;
            EXPECT_LT(d, 10000) << v;
        }
    }
}

TEST(InvSeed, ExponentFollowsTheMantissa) {
    constexpr int32_t n = 6;
    mp_buffer a(n), x(n);
    // Mantissa exactly 1: the seed is exact, exponent -E.
    mp_set(a.get(), n, 1, 3, {1});
    mp_inv_init(n, 10000, a.get(), x.get());
    EXPECT_EQ(mp_describe(x.get(), n), "(1, -3, 1 0 0 0 0 0)");
    mp_set(a.get(), n, 1, -2, {1});
    mp_inv_init(n, 10000, a.get(), x.get());
    EXPECT_EQ(x->exponent, 2);
    EXPECT_EQ(mp_digit_vector(x.get(), 2), (std::vector<int>{1, 0}));
    // Any other mantissa: exponent -E - 1 and a mantissa in [1, radix); the sign is copied.
    mp_set(a.get(), n, -1, 3, {4});
    mp_inv_init(n, 10000, a.get(), x.get());
    EXPECT_EQ(x->sign, -1);
    EXPECT_EQ(x->exponent, -4);
    EXPECT_EQ(mp_digit_vector(x.get(), 2), (std::vector<int>{2500, 0}));
    mp_set(a.get(), n, 1, 0, {3});
    mp_inv_init(n, 10, a.get(), x.get());
    EXPECT_EQ(x->exponent, -1);
    EXPECT_EQ(mp_digit_vector(x.get(), 4), (std::vector<int>{3, 3, 3, 3}));
}

TEST(SqrtSeed, OddAndNegativeExponents) {
    constexpr int32_t n = 6;
    mp_buffer a(n), x(n), y(n);
    // a = 10 at radix 10: sqrt(10) = 3.16..., 1/sqrt(10) = 0.316...
    mp_set(a.get(), n, 1, 1, {1});
    mp_sqrt_init(n, 10, a.get(), x.get(), y.get());
    EXPECT_EQ(x->sign, 1);
    EXPECT_EQ(x->exponent, 0);
    EXPECT_EQ(mp_digit_vector(x.get(), 4), (std::vector<int>{3, 1, 6, 2}));
    EXPECT_EQ(y->sign, 1);
    EXPECT_EQ(y->exponent, -1);
    EXPECT_EQ(mp_digit_vector(y.get(), 4), (std::vector<int>{3, 1, 6, 2}));
    // Exponent -1: E becomes -2, the root has exponent -1.
    mp_set(a.get(), n, 1, -1, {25});
    mp_sqrt_init(n, 100, a.get(), x.get(), y.get());
    EXPECT_EQ(x->exponent, -1);
    EXPECT_EQ(mp_digit_vector(x.get(), 2), (std::vector<int>{50, 0}));
    EXPECT_EQ(y->exponent, 0);
    EXPECT_EQ(mp_digit_vector(y.get(), 2), (std::vector<int>{2, 0}));
    // An even negative exponent halves exactly: 4e-4 at radix 10 has root 2e-2.
    mp_set(a.get(), n, 1, -4, {4});
    mp_sqrt_init(n, 10, a.get(), x.get(), y.get());
    EXPECT_EQ(x->exponent, -2);
    EXPECT_EQ(mp_digit_vector(x.get(), 2), (std::vector<int>{2, 0}));
    EXPECT_EQ(y->exponent, 1);
    EXPECT_EQ(mp_digit_vector(y.get(), 2), (std::vector<int>{5, 0}));
    // An odd negative exponent: 9e-3 = 90e-4 at radix 10, root 9.48...e-2.
    mp_set(a.get(), n, 1, -3, {9});
    mp_sqrt_init(n, 10, a.get(), x.get(), y.get());
    EXPECT_EQ(x->exponent, -2);
    EXPECT_EQ(mp_digit_vector(x.get(), 3), (std::vector<int>{9, 4, 8}));
    // One: both seeds exactly one.
    mp_set(a.get(), n, 1, 0, {1});
    mp_sqrt_init(n, 10000, a.get(), x.get(), y.get());
    EXPECT_EQ(mp_describe(x.get(), n), "(1, 0, 1 0 0 0 0 0)");
    EXPECT_EQ(mp_describe(y.get(), n), "(1, 0, 1 0 0 0 0 0)");
}

TEST(InvisqrtSeed, OneAndEight) {
    constexpr int32_t n = 6;
    mp_buffer y(n);
    mp_invisqrt_init(n, 10000, 1, y.get());
    EXPECT_EQ(mp_describe(y.get(), n), "(1, 0, 1 0 0 0 0 0)");
    // sqrt(0.125) = 0.35355339059327...
    mp_invisqrt_init(n, 10000, 8, y.get());
    EXPECT_EQ(y->sign, 1);
    EXPECT_EQ(y->exponent, -1);
    EXPECT_EQ(mp_digit_vector(y.get(), 3), (std::vector<int>{3535, 5339, 593}));
    mp_invisqrt_init(n, 10, 8, y.get());
    EXPECT_EQ(y->exponent, -1);
    EXPECT_EQ(mp_digit_vector(y.get(), 4), (std::vector<int>{3, 5, 3, 5}));
}

} // namespace
