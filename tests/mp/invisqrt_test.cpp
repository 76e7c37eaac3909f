// SPDX-License-Identifier: MIT
// Inverse square root of a machine integer, against exact integer square roots.
#include "support/mp_support.h"
#include "support/newton_reference.h"

namespace {

// Runs mp_invisqrt on fresh buffers and checks three outcomes: exactly one for k = 1, a return of
// -1 with the output untouched for k at or below zero, and a bounded error for larger k. A small
// fixture owns the output, scratch records and transform arrays, so each run needs only a radix
// and k.
struct Invisqrt {
    explicit Invisqrt(int32_t nfft_)
        : nfft(nfft_), n(nfft_ + 2), y(n), tmp1(n), tmp2(n), d1(mp_array(nfft)),
          d2(mp_array(nfft)) {}
    int32_t run(int32_t radix, int32_t k) {
        return mp_invisqrt(n, radix, k, y.get(), tmp1.get(), tmp2.get(), nfft, d1.data(),
                           d2.data());
    }
    // These stay declared before the buffers, because members initialize in declaration order and
    // the buffers take their sizes from them.
    int32_t nfft, n;
    mp_buffer y, tmp1, tmp2;
    std::vector<double> d1, d2;
};

TEST(Invisqrt, OfOneIsExactlyOne) {
    Invisqrt t(64);
    EXPECT_EQ(t.run(10000, 1), 0);
    mp_buffer one(t.n);
    mp_set(one.get(), t.n, 1, 0, {1});
    EXPECT_EQ(mp_describe(t.y.get(), t.n), mp_describe(one.get(), t.n));
}

TEST(Invisqrt, NonPositiveIntegersAreRejected) {
    for (int32_t k : {0, -1, -8}) {
        Invisqrt t(16);
        // A recognizable value goes in first, so that any write by the rejected call shows up.
        mp_set(t.y.get(), t.n, 1, 3, {1, 2, 3});
        const std::string before = mp_describe(t.y.get(), t.n);
        EXPECT_EQ(t.run(10000, k), -1) << k;
        EXPECT_EQ(mp_describe(t.y.get(), t.n), before) << k;
    }
}

struct SizeCase {
    int32_t radix, nfft, trials;
};

class InvisqrtRandom : public testing::TestWithParam<SizeCase> {};

TEST_P(InvisqrtRandom, WithinAFewUnitsOfTheLastDigits) {
    const SizeCase c = GetParam();
    // Seeding from the case itself makes every run draw the same integers.
    std::mt19937_64 rng(static_cast<uint64_t>(c.radix) * 104729u + c.nfft);
    std::uniform_int_distribution<int32_t> small(2, 100000);
    std::vector<int32_t> ks = {2, 3, 8, 10, 99, 2147483647};
    for (int trial = 0; trial < c.trials; ++trial) ks.push_back(small(rng));
    for (int32_t k : ks) {
        Invisqrt t(c.nfft);
        ASSERT_EQ(t.run(c.radix, k), 0);
        ASSERT_TRUE(mp_record_ok(t.n, c.radix, t.y.get()));
        mpq_holder value;
        // Since 1/sqrt(k) = sqrt(1/k), the reference starts from the exact rational 1/k and brings
        // in no rounding of its own.
        mpq_set_ui(value, 1, static_cast<unsigned long>(k));
        EXPECT_LE(mp_ulps_from_sqrt(t.n, c.radix, t.y.get(), value), newton_tolerance_ulps(c.radix))
            << "k " << k;
    }
}

// Trials drop as lengths grow: nfft 4096 checks 6 fixed integers plus 2 random ones.
INSTANTIATE_TEST_SUITE_P(EveryRadix, InvisqrtRandom,
                         testing::Values(SizeCase{10, 2, 10}, SizeCase{10, 16, 10},
                                         SizeCase{10, 4096, 2}, SizeCase{100, 8, 10},
                                         SizeCase{100, 2048, 3}, SizeCase{1000, 32, 10},
                                         SizeCase{1000, 1024, 3}, SizeCase{10000, 2, 10},
                                         SizeCase{10000, 4, 10}, SizeCase{10000, 1024, 4}));

} // namespace
