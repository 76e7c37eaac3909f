// SPDX-License-Identifier: MIT
// Packing digits into transform arrays.
#include <algorithm>
#include <cmath>

#include "mp/mul_internal.h"
#include "mp/transform_arrays.h"
#include "mp/tuning.h"

#include "support/mp_support.h"

using pi_agm::mp::mp_mul_i2d;

namespace {

std::vector<double> pack(int32_t n, int32_t radix, int32_t nfft, int32_t shift,
                         const mp_number* x) {
    std::vector<double> d = mp_array(nfft);
    for (double& v : d) v = 12345.0; // every element must be written
    mp_mul_i2d(n, radix, nfft, shift, x, d.data());
    return d;
}

TEST(Pack, BalancesFromTheThirdDigitAndCarriesIntoTheSecond) {
    mp_buffer x(3);
    mp_set(x.get(), 3, -1, 4, {3, 7, 5});
    const std::vector<double> d = pack(3, 10, 4, 0, x.get());
    EXPECT_EQ(d, (std::vector<double>{4, 3, 8, -5, 0, -3}));
}

TEST(Pack, ZeroOperandPacksToZeros) {
    mp_buffer x(8);
    mp_load_0(8, 10000, x.get());
    const std::vector<double> d = pack(8, 10000, 8, 0, x.get());
    EXPECT_EQ(d, std::vector<double>(10, 0.0));
}

TEST(Pack, ShiftAtOrBeyondTheDigitCountPacksNothing) {
    mp_buffer x(6);
    mp_set(x.get(), 6, 1, 2, {1, 2, 3, 4, 5, 6});
    for (int32_t shift : {6, 7, 40}) {
        const std::vector<double> d = pack(6, 10, 8, shift, x.get());
        EXPECT_EQ(d[0], 2 - shift);
        for (std::size_t j = 1; j < d.size(); ++j) EXPECT_EQ(d[j], 0.0) << "shift " << shift;
    }
}

TEST(Pack, OneDigitLeft) {
    mp_buffer x(6);
    mp_set(x.get(), 6, -1, 0, {1, 2, 3, 4, 5, 9});
    const std::vector<double> d = pack(6, 10, 8, 5, x.get());
    EXPECT_EQ(d, (std::vector<double>{-5, 9, 0, 0, 0, 0, 0, 0, 0, -9}));
}

TEST(Pack, PacksAtMostHalfTheLengthPlusOne) {
    mp_buffer x(10);
    mp_set(x.get(), 10, 1, 0, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1});
    const std::vector<double> d = pack(10, 10, 8, 0, x.get());
    EXPECT_EQ(d, (std::vector<double>{0, 1, 1, 1, 1, 1, 0, 0, 0, 1}));
}

// The packed sequence keeps the value exactly, stays in its ranges and carries the sign only in
// the last element.
TEST(Pack, KeepsTheValueOfRandomDigits) {
    std::mt19937_64 rng(7);
    for (int32_t radix : {10, 100, 1000, 10000}) {
        for (int32_t nfft : {2, 4, 8, 64}) {
            for (int round = 0; round < 20; ++round) {
                const int32_t n = nfft + 2;
                mp_buffer x(n);
                mp_random(n, radix, rng, x.get());
                if (round % 4 == 0) {
                    for (int32_t i = 1; i < n; ++i) x.digits()[i] = static_cast<int16_t>(radix - 1);
                }
                const int32_t shift = static_cast<int32_t>(rng() % static_cast<uint64_t>(n));
                const std::vector<double> d = pack(n, radix, nfft, shift, x.get());
                const int32_t len = std::min(n - shift, nfft / 2 + 1);
                // Value of the packed digits, and of the sequence, as exact integers.
                mpz_t want, got;
                mpz_inits(want, got, nullptr);
                for (int32_t j = 0; j < len; ++j) {
                    mpz_mul_ui(want, want, static_cast<unsigned long>(radix));
                    mpz_add_ui(want, want, static_cast<unsigned long>(x.digits()[shift + j]));
                    mpz_mul_ui(got, got, static_cast<unsigned long>(radix));
                    const double v = d[static_cast<std::size_t>(j + 1)];
                    if (v >= 0) {
                        mpz_add_ui(got, got, static_cast<unsigned long>(v));
                    } else {
                        mpz_sub_ui(got, got, static_cast<unsigned long>(-v));
                    }
                    if (j == 0) {
                        EXPECT_EQ(v, x.digits()[shift]);
                    }
                    if (j == 1) {
                        EXPECT_TRUE(v >= 0 && v <= radix);
                    }
                    if (j >= 2) {
                        EXPECT_TRUE(v >= -radix / 2 && v < radix / 2) << v;
                    }
                }
                EXPECT_EQ(mpz_cmp(want, got), 0) << "radix " << radix << " nfft " << nfft;
                mpz_clears(want, got, nullptr);
                for (int32_t j = len + 1; j <= nfft; ++j)
                    EXPECT_EQ(d[static_cast<std::size_t>(j)], 0);
                EXPECT_EQ(d[0], x->exponent - shift);
                EXPECT_EQ(d[static_cast<std::size_t>(nfft + 1)], x->sign * x.digits()[shift]);
            }
        }
    }
}

// Balancing as a digit-by-digit definition: digit j (from the third) is d + carry from the digit
// below, less radix where that reaches radix/2, which then carries one up.
std::vector<double> balanced_by_definition(int32_t radix, int32_t nfft, const mp_buffer& x,
                                           int32_t len) {
    std::vector<double> out(static_cast<std::size_t>(nfft) + 2, 0.0);
    int32_t carry = 0;
    for (int32_t j = len; j >= 3; --j) {
        const int32_t d = mp_digits(x.get())[j - 1] + carry;
        carry = 2 * d >= radix ? 1 : 0;
        out[static_cast<std::size_t>(j)] = d - carry * radix;
    }
    out[2] = mp_digits(x.get())[1] + carry;
    out[1] = mp_digits(x.get())[0];
    return out;
}

// Digits of radix/2 - 1 pass a carry on: runs of them, within and across blocks of digits, and
// digits on either side of radix/2, give the balancing of the definition at long lengths too.
TEST(Pack, CarriesThroughRunsOfDigitsJustBelowHalf) {
    std::mt19937_64 rng(11);
    for (int32_t radix : {10, 10000}) {
        const int32_t half = radix / 2;
        for (int32_t nfft : {64, 256, 4096}) {
            const int32_t n = nfft + 2;
            const int32_t len = nfft / 2 + 1;
            for (int pattern = 0; pattern < 4; ++pattern) {
                mp_buffer x(n);
                mp_random(n, radix, rng, x.get(), 0, 0, false);
                int16_t* d = x.digits();
                for (int32_t i = 1; i < n; ++i) {
                    const int32_t r = static_cast<int32_t>(rng() % 8);
                    if (pattern == 0) d[i] = static_cast<int16_t>(half - 1); // one long run
                    if (pattern == 1 && r < 4) d[i] = static_cast<int16_t>(half - 1);
                    if (pattern == 2 && r < 2) d[i] = static_cast<int16_t>(half - 1 + r);
                    if (pattern == 3 && i % 9 == 0) d[i] = static_cast<int16_t>(half - 1);
                }
                d[len - 1] = static_cast<int16_t>(half); // a carry into the run from below
                const std::vector<double> got = pack(n, radix, nfft, 0, x.get());
                const std::vector<double> want = balanced_by_definition(radix, nfft, x, len);
                for (int32_t j = 1; j <= len; ++j) {
                    ASSERT_EQ(got[static_cast<std::size_t>(j)], want[static_cast<std::size_t>(j)])
                        << "radix " << radix << " nfft " << nfft << " pattern " << pattern << " j "
                        << j;
                }
            }
        }
    }
}

// Packing on several threads, on both sides of the threaded balancing's cut-off, writes what
// the one-thread packing writes, every element; with short operands and shifts too, whose zeros
// reach into the lower half.
TEST(Pack, EveryThreadCountWritesTheOneThreadArray) {
    std::mt19937_64 rng(13);
    for (const int32_t nfft :
         {2, 8, 64, pi_agm::tuning::kThreadedCarryFrom, 4 * pi_agm::tuning::kThreadedCarryFrom}) {
        const int32_t n = nfft + 2;
        mp_buffer x(n);
        mp_random(n, 10000, rng, x.get());
        for (const int32_t digits : {n, nfft / 4 + 1}) {
            for (const int32_t shift : {0, 1, nfft / 2}) {
                const std::vector<double> want = pack(digits, 10000, nfft, shift, x.get());
                for (const int32_t threads : {1, 3, 15}) {
                    std::vector<double> got = mp_array(nfft);
                    std::fill(got.begin(), got.end(), 12345.0);
                    ASSERT_EQ(pi_agm::mp::mp_mul_i2d_threads(digits, 10000, nfft, shift, x.get(),
                                                             got.data(), threads),
                              0);
                    ASSERT_EQ(got, want) << "nfft " << nfft << " digits " << digits << " shift "
                                         << shift << " threads " << threads;
                }
            }
        }
    }
}

} // namespace
