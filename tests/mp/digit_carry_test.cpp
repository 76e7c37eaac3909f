// SPDX-License-Identifier: MIT
// Long digit strings through mp_unexp_add and mp_unexp_sub, whose carries and borrows are worked
// out 32 digits at a time: runs of radix - 1 and of 0 that carry across block edges, every shift
// class around the block size, and every aliasing, each checked against exact GMP integers.
#include <gmp.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "mp/mp.h"

namespace {

using digit_string = std::vector<int16_t>;

void to_mpz(const digit_string& d, int32_t radix, mpz_t out) {
    mpz_set_ui(out, 0);
    for (int16_t v : d) {
        mpz_mul_ui(out, out, static_cast<unsigned long>(radix));
        mpz_add_ui(out, out, static_cast<unsigned long>(v));
    }
}

// The count lowest base-radix digits of v, most significant first.
digit_string from_mpz(const mpz_t v, int32_t radix, int32_t count) {
    digit_string d(static_cast<std::size_t>(count));
    mpz_t rest;
    mpz_init_set(rest, v);
    for (int32_t i = count - 1; i >= 0; --i) {
        d[static_cast<std::size_t>(i)] =
            static_cast<int16_t>(mpz_fdiv_q_ui(rest, rest, static_cast<unsigned long>(radix)));
    }
    mpz_clear(rest);
    return d;
}

struct expected_result {
    digit_string z;
    int32_t returned;
};

// a + b radix^(-shift) with b's digits below the last place dropped, cut to count digits (one
// place down, with the carry returned, when the sum outgrows them); or a - b radix^(-shift)
// normalised, returning the leading zeros removed. Nothing when the difference would be negative.
bool exact(char op, int32_t radix, int32_t shift, const digit_string& a, const digit_string& b,
           expected_result* out) {
    const auto count = static_cast<int32_t>(a.size());
    mpz_t x, y, bound;
    mpz_inits(x, y, bound, nullptr);
    to_mpz(a, radix, x);
    to_mpz(b, radix, y);
    mpz_ui_pow_ui(bound, static_cast<unsigned long>(radix), static_cast<unsigned long>(shift));
    mpz_fdiv_q(y, y, bound);
    bool ok = true;
    if (op == '+') {
        mpz_add(x, x, y);
        mpz_ui_pow_ui(bound, static_cast<unsigned long>(radix), static_cast<unsigned long>(count));
        out->returned = mpz_cmp(x, bound) >= 0 ? 1 : 0;
        if (out->returned == 1) mpz_fdiv_q_ui(x, x, static_cast<unsigned long>(radix));
        out->z = from_mpz(x, radix, count);
    } else if (mpz_cmp(x, y) < 0) {
        ok = false;
    } else {
        mpz_sub(x, x, y);
        const digit_string d = from_mpz(x, radix, count);
        int32_t k = 0;
        while (k < count && d[static_cast<std::size_t>(k)] == 0) ++k;
        out->returned = k;
        out->z.assign(static_cast<std::size_t>(count), 0);
        for (int32_t i = k; i < count; ++i) {
            out->z[static_cast<std::size_t>(i - k)] = d[static_cast<std::size_t>(i)];
        }
    }
    mpz_clears(x, y, bound, nullptr);
    return ok;
}

// Digit patterns: 0 random; 1 a mostly radix - 1 and b mostly 0 (carries run on); 2 a a one
// followed mostly by zeros and b mostly radix - 1 (borrows run on); 3 b a copy of a with a few
// digits changed (long cancellation, then normalisation).
void fill(int32_t pattern, int32_t radix, std::mt19937_64& rng, digit_string* a, digit_string* b) {
    std::uniform_int_distribution<int32_t> any(0, radix - 1);
    const auto rare = [&] { return rng() % 23 == 0; };
    for (std::size_t i = 0; i < a->size(); ++i) {
        int32_t x = any(rng);
        int32_t y = any(rng);
        if (pattern == 1) {
            x = rare() ? any(rng) : radix - 1;
            y = rare() ? 1 : 0;
        } else if (pattern == 2) {
            x = rare() ? any(rng) : 0;
            y = rare() ? any(rng) : radix - 1;
        } else if (pattern == 3) {
            y = x;
        }
        (*a)[i] = static_cast<int16_t>(x);
        (*b)[i] = static_cast<int16_t>(y);
    }
    if (pattern == 2) (*a)[0] = 1;
    if (pattern == 3) {
        for (int32_t changes = 0; changes < 3; ++changes) {
            (*b)[static_cast<std::size_t>(rng() % a->size())] = static_cast<int16_t>(any(rng));
        }
    }
}

int32_t apply(char op, int32_t radix, int32_t shift, const int16_t* a, const int16_t* b, int16_t* z,
              int32_t count) {
    return op == '+' ? mp_unexp_add(count, radix, shift, a, b, z)
                     : mp_unexp_sub(count, radix, shift, a, b, z);
}

class DigitCarry : public testing::TestWithParam<int32_t> {};

TEST_P(DigitCarry, LongStringsMatchExactArithmeticInEveryAliasing) {
    const int32_t radix = GetParam();
    std::mt19937_64 rng(static_cast<uint64_t>(radix) * 7919);
    int32_t checked = 0;
    for (int32_t count : {31, 32, 33, 64, 65, 96, 97, 160, 257}) {
        for (int32_t pattern = 0; pattern < 4; ++pattern) {
            digit_string a(static_cast<std::size_t>(count)), b = a;
            fill(pattern, radix, rng, &a, &b);
            for (int32_t shift :
                 {0, 1, 7, 31, 32, 33, 64, count / 2, count - 1, count, count + 5}) {
                for (char op : {'+', '-'}) {
                    expected_result want;
                    if (!exact(op, radix, shift, a, b, &want)) continue;
                    const std::string where =
                        std::string(1, op) + " count " + std::to_string(count) + " pattern " +
                        std::to_string(pattern) + " shift " + std::to_string(shift);
                    for (int32_t alias = 0; alias < 3; ++alias) {
                        digit_string x = a, y = b, z(a.size(), 77);
                        int16_t* out = alias == 0 ? z.data() : alias == 1 ? x.data() : y.data();
                        const int32_t got = apply(op, radix, shift, x.data(), y.data(), out, count);
                        ASSERT_EQ(got, want.returned) << where << " alias " << alias;
                        ASSERT_EQ(digit_string(out, out + count), want.z)
                            << where << " alias " << alias;
                        ++checked;
                    }
                }
            }
        }
    }
    EXPECT_GT(checked, 600);
}

INSTANTIATE_TEST_SUITE_P(EveryRadix, DigitCarry, testing::Values(10, 100, 1000, 10000));

// The sum written one place down (the first digits add up to radix or more, shift 0): the
// carries of a run that crosses every block edge still arrive.
TEST(DigitCarry, SumOnePlaceDownCarriesThroughEveryBlock) {
    for (int32_t count : {33, 64, 100}) {
        digit_string a(static_cast<std::size_t>(count), 9999), b(a.size(), 0);
        a[0] = 5000;
        b[0] = 5000;
        b[static_cast<std::size_t>(count - 1)] = 1;
        expected_result want;
        ASSERT_TRUE(exact('+', 10000, 0, a, b, &want));
        ASSERT_EQ(want.returned, 1);
        EXPECT_EQ(mp_unexp_add(count, 10000, 0, a.data(), b.data(), a.data()), 1);
        EXPECT_EQ(a, want.z) << count;
    }
}

} // namespace
