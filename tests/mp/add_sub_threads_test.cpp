// SPDX-License-Identifier: MIT
// mp_add_threads and mp_sub_threads give exactly the records of one thread for
// every thread count, on both sides of the threaded carries' cut-off: operands with equal and with
// distant exponents, carries and borrows that run through every thread's part, differences of
// nearly equal numbers (long leading-zero moves), and results written over either operand; over
// the lower operand, which then moves into digits still to be read, also the same as into a third
// record.
#include <cstring>
#include <random>
#include <vector>

#include "mp/tuning.h"
#include "support/mp_support.h"

namespace {

constexpr int32_t kRadix = 10000;

// How the operands are made.
enum class operands {
    random_same_exponent, // shift 0
    random_near,          // b two places below a
    random_far,           // b more than half the digits below a
    random_half,          // b just under half the digits below a (in place over b: 2 blocks)
    random_third,         // a third (3 blocks)
    random_eighth,        // just over an eighth (8 blocks)
    random_ninth,         // a ninth (too many blocks: one pass on one thread)
    carry_through,        // 1 9999 ... 9999 + 1 0 ... 0 1: one carry through every digit
    borrow_through,       // 2 0 ... 0 - 1 0 ... 0 1: one borrow through every digit
    nearly_equal_short,   // a - b with b = a but for digits from place 5 on
    nearly_equal_long,    // the same from place 3/4 of the count on
};

struct add_sub_case {
    const char* name;
    operands kind;
};

constexpr add_sub_case kCases[] = {
    {"random, equal exponents", operands::random_same_exponent},
    {"random, b two places below", operands::random_near},
    {"random, b far below", operands::random_far},
    {"random, b just under half the digits below", operands::random_half},
    {"random, b a third of the digits below", operands::random_third},
    {"random, b just over an eighth of the digits below", operands::random_eighth},
    {"random, b a ninth of the digits below", operands::random_ninth},
    {"a carry through every digit", operands::carry_through},
    {"a borrow through every digit", operands::borrow_through},
    {"nearly equal, 5 places agree", operands::nearly_equal_short},
    {"nearly equal, 3/4 of the places agree", operands::nearly_equal_long},
};

void make(operands kind, int32_t n, std::mt19937_64& rng, mp_buffer& a, mp_buffer& b) {
    mp_random(n, kRadix, rng, a.get(), 0, 0, false);
    mp_random(n, kRadix, rng, b.get(), 0, 0, false);
    switch (kind) {
    case operands::random_same_exponent:
        break;
    case operands::random_near:
        b->exponent = -2;
        break;
    case operands::random_far:
        b->exponent = -(n / 2 + 7);
        break;
    case operands::random_half:
        b->exponent = -(n / 2 - 1);
        break;
    case operands::random_third:
        b->exponent = -(n / 3);
        break;
    case operands::random_eighth:
        b->exponent = -(n / 8 + 1);
        break;
    case operands::random_ninth:
        b->exponent = -(n / 9);
        break;
    case operands::carry_through:
        mp_set(a.get(), n, 1, 0, {1}, kRadix - 1);
        mp_set(b.get(), n, 1, 0, {1}, 0);
        b.digits()[n - 1] = 1;
        break;
    case operands::borrow_through:
        mp_set(a.get(), n, 1, 0, {2}, 0);
        mp_set(b.get(), n, 1, 0, {1}, 0);
        b.digits()[n - 1] = 1;
        break;
    case operands::nearly_equal_short:
    case operands::nearly_equal_long: {
        const int32_t k = kind == operands::nearly_equal_short ? 5 : n / 4 * 3;
        std::memcpy(b.digits(), a.digits(), sizeof(int16_t) * static_cast<std::size_t>(k));
        if (a.digits()[k] == 0) a.digits()[k] = 1;
        b.digits()[k] = static_cast<int16_t>(a.digits()[k] - 1);
        break;
    }
    }
}

using op = int32_t (*)(int32_t, int32_t, const mp_number*, const mp_number*, mp_number*, int32_t);

// z = a op b into a third record, over a and over b.
std::vector<mp_buffer> results(int32_t n, op f, const mp_buffer& a, const mp_buffer& b,
                               int32_t threads) {
    std::vector<mp_buffer> out(3, mp_buffer(n));
    EXPECT_EQ(f(n, kRadix, a.get(), b.get(), out[0].get(), threads), 0);
    out[1] = a;
    EXPECT_EQ(f(n, kRadix, out[1].get(), b.get(), out[1].get(), threads), 0);
    out[2] = b;
    EXPECT_EQ(f(n, kRadix, a.get(), out[2].get(), out[2].get(), threads), 0);
    return out;
}

class AddSubThreads : public testing::TestWithParam<int32_t> {};

TEST_P(AddSubThreads, EveryCountGivesTheOneThreadRecords) {
    const int32_t n = GetParam();
    const std::size_t bytes = mp_record_bytes(static_cast<std::size_t>(n));
    std::mt19937_64 rng(static_cast<uint64_t>(n));
    for (const add_sub_case& c : kCases) {
        mp_buffer a(n), b(n);
        make(c.kind, n, rng, a, b);
        for (const op f : {op{mp_add_threads}, op{mp_sub_threads}}) {
            for (const int32_t sb : {1, -1}) {
                b->sign = sb;
                const std::vector<mp_buffer> one = results(n, f, a, b, 1);
                for (const mp_buffer& r : one) EXPECT_TRUE(mp_record_ok(n, kRadix, r.get()));
                // Written over b, b shifted into its own digits, against a third record.
                EXPECT_EQ(std::memcmp(one[2].get(), one[0].get(), bytes), 0)
                    << c.name << ", over b, sign of b " << sb;
                for (const int32_t t : mp_thread_counts()) {
                    const std::vector<mp_buffer> many = results(n, f, a, b, t);
                    for (std::size_t i = 0; i < one.size(); ++i) {
                        EXPECT_EQ(std::memcmp(many[i].get(), one[i].get(), bytes), 0)
                            << c.name << ", " << (f == op{mp_add_threads} ? "sum" : "difference")
                            << ", sign of b " << sb << ", " << t << " threads, result " << i;
                    }
                }
            }
        }
    }
}

// mp_add_d_threads gives mp_add_d's record and what it leaves over on every count: values within
// the last digits (with a carry through every digit of x, and a borrow through them), one far
// above them and one below the last digit.
TEST_P(AddSubThreads, AddingADoubleGivesTheOneThreadRecord) {
    const int32_t n = GetParam();
    const std::size_t bytes = mp_record_bytes(static_cast<std::size_t>(n));
    std::mt19937_64 rng(static_cast<uint64_t>(n) + 1);
    struct added {
        double m;
        int64_t e; // places below x's exponent, from x's last digit up
    };
    for (const add_sub_case& c : {kCases[0], kCases[3], kCases[4]}) {
        mp_buffer a(n), b(n);
        make(c.kind, n, rng, a, b);
        const int64_t unit = int64_t{a->exponent} - n + 1;
        for (const added v : {added{1.25, unit}, added{-1.75, unit}, added{-3.5e5, unit + 2},
                              added{7.0, int64_t{a->exponent} + 3}, added{-0.5, unit - 1}}) {
            mp_buffer x = a, tmp(n);
            const double left = mp_add_d(n, kRadix, v.m, v.e, x.get(), tmp.get());
            for (const int32_t t : mp_thread_counts()) {
                mp_buffer y = a, tmp_t(n);
                const double left_t =
                    mp_add_d_threads(n, kRadix, v.m, v.e, y.get(), tmp_t.get(), t);
                EXPECT_EQ(std::memcmp(&left_t, &left, sizeof left), 0) << c.name << " " << t;
                EXPECT_EQ(std::memcmp(y.get(), x.get(), bytes), 0)
                    << c.name << ", " << v.m << " radix^" << v.e << ", " << t << " threads";
            }
        }
    }
}

// A sum whose carry runs out of the top digit moves all its digits one place down, on the threads
// from a record long enough for the threaded moves: 9999 ... 9999 plus a last-place 1 two places
// below, into a third record and over either operand.
TEST(AddSubThreadsCarryOut, ASumThatOutgrowsItsTopDigitGivesTheOneThreadRecords) {
    const int32_t n = pi_agm::tuning::kThreadedCopyFromBytes / 2 + 5;
    const std::size_t bytes = mp_record_bytes(static_cast<std::size_t>(n));
    mp_buffer a(n), b(n);
    mp_set(a.get(), n, 1, 0, {}, kRadix - 1);
    mp_set(b.get(), n, 1, -2, {}, 0);
    b.digits()[n - 3] = 1;
    const std::vector<mp_buffer> one = results(n, op{mp_add_threads}, a, b, 1);
    ASSERT_EQ(one[0].get()->exponent, 1) << "the carry did not run out of the top";
    for (const mp_buffer& r : one) EXPECT_EQ(std::memcmp(r.get(), one[0].get(), bytes), 0);
    for (const int32_t t : mp_thread_counts()) {
        const std::vector<mp_buffer> many = results(n, op{mp_add_threads}, a, b, t);
        for (std::size_t i = 0; i < one.size(); ++i) {
            EXPECT_EQ(std::memcmp(many[i].get(), one[i].get(), bytes), 0)
                << t << " threads, result " << i;
        }
    }
}

// Digit counts below, at and above the threaded carries' cut-off; the largest also passes the
// cut-off of the threaded moves with its long leading-zero runs, and the last that of the
// threaded search for the first non-zero digit of a difference.
INSTANTIATE_TEST_SUITE_P(Lengths, AddSubThreads,
                         testing::Values(pi_agm::tuning::kThreadedDigitCarryFrom / 2,
                                         pi_agm::tuning::kThreadedDigitCarryFrom,
                                         4 * pi_agm::tuning::kThreadedDigitCarryFrom + 17,
                                         pi_agm::tuning::kThreadedCopyFromBytes / 2 + 33));

} // namespace
