// SPDX-License-Identifier: MIT
// The threaded operations with a small integer, mp_imul_threads, mp_idiv_threads and
// mp_idiv_2_threads, give exactly the records of one thread for every thread count, below, at and
// above their cut-off: carries that run through every thread's part and grow the product by a
// digit, factors and divisors up to 2^31 - 1, quotients that bring down the dividend's digits from
// further on, halvings that move the quotient one place down, and results written over the
// operand.
#include <cstring>
#include <random>
#include <vector>

#include "mp/tuning.h"
#include "support/mp_support.h"

namespace {

constexpr int32_t kRadix = 10000;

// An operation on a into z with a thread count, compared with one thread into a third record and
// over the operand.
template <typename Op> void expect_one_thread_records(int32_t n, const mp_buffer& a, Op op) {
    const std::size_t bytes = mp_record_bytes(static_cast<std::size_t>(n));
    mp_buffer one(n), over_one(a);
    EXPECT_EQ(op(a.get(), one.get(), 1), 0);
    EXPECT_EQ(op(over_one.get(), over_one.get(), 1), 0);
    EXPECT_EQ(std::memcmp(over_one.get(), one.get(), bytes), 0);
    EXPECT_TRUE(mp_record_ok(n, kRadix, one.get()));
    for (const int32_t t : mp_thread_counts()) {
        mp_buffer many(n), over(a);
        EXPECT_EQ(op(a.get(), many.get(), t), 0);
        EXPECT_EQ(op(over.get(), over.get(), t), 0);
        EXPECT_EQ(std::memcmp(many.get(), one.get(), bytes), 0) << t << " threads";
        EXPECT_EQ(std::memcmp(over.get(), one.get(), bytes), 0) << t << " threads, over a";
    }
}

class SmallIntThreads : public testing::TestWithParam<int32_t> {};

struct imul_case {
    const char* name;
    bool ripple; // 3333 ... 3333 3334 times 3: one carry through every digit, one digit more
    int32_t k;
};

constexpr imul_case kImulCases[] = {
    {"random times 3", false, 3},
    {"random times the radix", false, kRadix},
    {"random times 2^31 - 1", false, 2147483647},
    {"random times -7", false, -7},
    {"a carry through every digit", true, 3},
};

TEST_P(SmallIntThreads, ProductsGiveTheOneThreadRecords) {
    const int32_t n = GetParam();
    std::mt19937_64 rng(static_cast<uint64_t>(n));
    for (const imul_case& c : kImulCases) {
        SCOPED_TRACE(c.name);
        mp_buffer a(n);
        mp_random(n, kRadix, rng, a.get());
        if (c.ripple) {
            mp_set(a.get(), n, 1, 0, {3333}, 3333);
            a.digits()[n - 1] = 3334;
        }
        expect_one_thread_records(n, a, [&](const mp_number* x, mp_number* z, int32_t t) {
            return mp_imul_threads(n, kRadix, x, c.k, z, t);
        });
    }
}

// Divisors below and above the radix: from those above, the quotient's digit j brings down digit
// j + 1 or later of the dividend, which the part of digit j's neighbour overwrites over a.
TEST_P(SmallIntThreads, QuotientsGiveTheOneThreadRecords) {
    const int32_t n = GetParam();
    std::mt19937_64 rng(static_cast<uint64_t>(n) + 2);
    for (const int32_t k : {3, 7777, kRadix, 1 << 22, 2147483647, -7}) {
        SCOPED_TRACE(k);
        for (const int lead : {1, 9999}) {
            mp_buffer a(n);
            mp_random(n, kRadix, rng, a.get());
            a.digits()[0] = static_cast<int16_t>(lead);
            expect_one_thread_records(n, a, [&](const mp_number* x, mp_number* z, int32_t t) {
                return mp_idiv_threads(n, kRadix, x, k, z, t);
            });
        }
    }
}

TEST_P(SmallIntThreads, HalvingGivesTheOneThreadRecords) {
    const int32_t n = GetParam();
    const std::size_t bytes = mp_record_bytes(static_cast<std::size_t>(n));
    std::mt19937_64 rng(static_cast<uint64_t>(n) + 1);
    // A leading digit of 1 moves the quotient one place down; an odd digit at every part's edge
    // would carry half the radix into the next part's first digit.
    for (const int lead : {1, 2, 7777}) {
        mp_buffer a(n);
        mp_random(n, kRadix, rng, a.get());
        a.digits()[0] = static_cast<int16_t>(lead);
        mp_buffer one(n), over_one(a);
        EXPECT_EQ(mp_idiv_2_threads(n, kRadix, a.get(), one.get(), 1), 0);
        EXPECT_EQ(mp_idiv_2_threads(n, kRadix, over_one.get(), over_one.get(), 1), 0);
        for (const int32_t t : mp_thread_counts()) {
            mp_buffer many(n), over(a);
            EXPECT_EQ(mp_idiv_2_threads(n, kRadix, a.get(), many.get(), t), 0);
            EXPECT_EQ(mp_idiv_2_threads(n, kRadix, over.get(), over.get(), t), 0);
            EXPECT_EQ(std::memcmp(many.get(), one.get(), bytes), 0) << lead << ", " << t;
            EXPECT_EQ(std::memcmp(over.get(), over_one.get(), bytes), 0) << lead << ", " << t;
        }
        EXPECT_EQ(std::memcmp(over_one.get(), one.get(), bytes), 0) << lead;
    }
}

// The last length also passes the cut-off of the threaded move that makes room for the product's
// new digit.
INSTANTIATE_TEST_SUITE_P(Lengths, SmallIntThreads,
                         testing::Values(pi_agm::tuning::kThreadedDigitCarryFrom / 2,
                                         pi_agm::tuning::kThreadedDigitCarryFrom,
                                         4 * pi_agm::tuning::kThreadedDigitCarryFrom + 17,
                                         pi_agm::tuning::kThreadedCopyFromBytes + 17));

} // namespace
