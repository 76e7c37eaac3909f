// SPDX-License-Identifier: MIT
// The products' steps: packing (its values and exact sums), the carries from integer
// coefficients against exact rational arithmetic (GMP), and the exact check, which must refuse
// a product with one coefficient off by one however small the rounding looked.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "mp/prod.h"
#include "mp/rounding_watch.h"
#include "support/mp_support.h"
#include "support/ntt_reference.h"

namespace {

using pi_agm::mp::prod_check;
using pi_agm::mp::prod_op;
using pi_agm::mp::prod_sums;

// The packed values by their rule: x_0 = d_0, x_1 = d_1 + b_2, x_j = d_j - radix b_j + b_(j+1)
// for 2 <= j < len, with b_j = 1 for a digit of radix/2 or more, and zeros from len on.
std::vector<int64_t> packed_by_rule(const std::vector<int>& d, int32_t radix, int64_t size) {
    const auto len = static_cast<int64_t>(d.size());
    std::vector<int64_t> x(static_cast<std::size_t>(size), 0);
    const auto b = [&](int64_t j) { return j >= 2 && j < len && 2 * d[j] >= radix ? 1 : 0; };
    for (int64_t j = 0; j < len && j < size; ++j) {
        x[j] = d[j] + b(j + 1);
        if (j >= 2) x[j] -= radix * b(j);
    }
    return x;
}

std::vector<int> random_digits(int64_t count, int32_t radix, std::mt19937_64& rng) {
    std::vector<int> d(static_cast<std::size_t>(count));
    // Runs of digits near radix/2, where the balancing turns, are as common as the rest.
    std::uniform_int_distribution<int> any(0, radix - 1), near(radix / 2 - 2, radix / 2 + 1),
        pick(0, 1);
    for (int& v : d) v = pick(rng) != 0 ? any(rng) : near(rng);
    d[0] = std::max(d[0], 1);
    return d;
}

// The short lengths leave the values in the array; the convolution transform's are checked
// through their sums (returned, and kept at point 0 of the saved transform).
TEST(ProdPack, ValuesAndSumsFollowTheBalancingRule) {
    std::mt19937_64 rng(31);
    for (const int32_t radix : {10, 10000}) {
        for (const int32_t nfft : {2, 8, 64, 128, 1024, 1 << 16}) {
            for (const int32_t shift : {0, 1, 5}) {
                SCOPED_TRACE(testing::Message()
                             << "radix " << radix << ", nfft " << nfft << ", shift " << shift);
                const int32_t n = nfft + 2;
                const std::vector<int> digits = random_digits(n, radix, rng);
                mp_buffer x(n);
                mp_set(x.get(), n, -1, 3, digits);
                std::vector<double> d = mp_array(nfft), spare = mp_array(nfft);
                const prod_sums s =
                    pi_agm::mp::prod_pack(n, radix, nfft, shift, x.get(), d.data(), 1);
                const int64_t len = shift < n ? std::min<int64_t>(n - shift, nfft / 2 + 1) : 0;
                const std::vector<int> packed(digits.begin() + shift, digits.begin() + shift + len);
                const std::vector<int64_t> want = packed_by_rule(packed, radix, nfft);
                int64_t even = 0, odd = 0;
                for (int64_t j = 0; j < nfft; ++j) (j % 2 == 0 ? even : odd) += want[j];
                EXPECT_EQ(s.even, static_cast<uint64_t>(even));
                EXPECT_EQ(s.odd, static_cast<uint64_t>(odd));
                EXPECT_EQ(d[0], 3 - shift);
                EXPECT_EQ(d[static_cast<std::size_t>(nfft) + 1], len > 0 ? -digits[shift] : 0);
                const prod_sums alone =
                    pi_agm::mp::prod_packed_sums(n, radix, nfft, shift, x.get());
                EXPECT_EQ(alone.even, s.even);
                EXPECT_EQ(alone.odd, s.odd);
                if (nfft < pi_agm::conv::kMinNfft) {
                    for (int64_t j = 0; j < nfft; ++j) EXPECT_EQ(d[j + 1], want[j]) << j;
                } else {
                    pi_agm::mp::prod_rows(nfft, prod_op::square_save, d.data(), spare.data(),
                                          nullptr, s, {}, 1);
                    const prod_sums kept = pi_agm::mp::prod_saved_sums(nfft, d.data());
                    EXPECT_EQ(kept.even, s.even);
                    EXPECT_EQ(kept.odd, s.odd);
                }
            }
        }
    }
}

// The exact value of the sequence's polynomial at 1/radix, sum c_p radix^-p: the integer
// sum c_p radix^(P - p) (P the last index) over radix^P, the integer made by splitting the
// sequence in halves, so that the big multiplications stay few.
void polynomial_value(const std::vector<int64_t>& c, std::size_t lo, std::size_t hi,
                      unsigned long radix, mpz_t out) {
    if (hi - lo == 1) {
        mpz_set_si(out, c[lo]);
        return;
    }
    const std::size_t mid = lo + (hi - lo) / 2;
    mpz_t low, scale;
    mpz_inits(low, scale, nullptr);
    polynomial_value(c, lo, mid, radix, out);
    polynomial_value(c, mid, hi, radix, low);
    mpz_ui_pow_ui(scale, radix, static_cast<unsigned long>(hi - mid));
    mpz_mul(out, out, scale);
    mpz_add(out, out, low);
    mpz_clears(low, scale, nullptr);
}

void value_of(const std::vector<int64_t>& c, int32_t radix, mpq_t out) {
    mpz_t num, den;
    mpz_inits(num, den, nullptr);
    polynomial_value(c, 0, c.size(), static_cast<unsigned long>(radix), num);
    mpz_ui_pow_ui(den, static_cast<unsigned long>(radix), static_cast<unsigned long>(c.size() - 1));
    mpq_set_num(out, num);
    mpq_set_den(out, den);
    mpq_canonicalize(out);
    mpz_clears(num, den, nullptr);
}

// x rounded half up to n digits of radix: the record the carries must make.
void rounded_record(const mpq_t x, int32_t radix, int32_t n, mp_number* out) {
    // The exponent e with radix^e <= x < radix^(e+1), then floor(x radix^(n-1-e) + 1/2).
    mpq_t v, r;
    mpq_inits(v, r, nullptr);
    mpq_set(v, x);
    // Products of numbers in [1, radix) lie in [1, radix^2).
    int64_t e = 0;
    mpq_set_ui(r, static_cast<unsigned long>(radix), 1);
    if (mpq_cmp(v, r) >= 0) {
        mpq_div(v, v, r);
        e = 1;
    }
    // v in [1, radix): scale by radix^(n-1), add a half, floor.
    mpz_t scale, q;
    mpz_inits(scale, q, nullptr);
    mpz_ui_pow_ui(scale, static_cast<unsigned long>(radix), static_cast<unsigned long>(n - 1));
    mpq_set_z(r, scale);
    mpq_mul(v, v, r);
    mpq_set_ui(r, 1, 2);
    mpq_add(v, v, r);
    mpz_fdiv_q(q, mpq_numref(v), mpq_denref(v));
    // q may have grown to radix^n (rounded up to the next power).
    mpz_ui_pow_ui(scale, static_cast<unsigned long>(radix), static_cast<unsigned long>(n));
    if (mpz_cmp(q, scale) >= 0) {
        mpz_fdiv_q_ui(q, q, static_cast<unsigned long>(radix));
        ++e;
    }
    out->sign = 1;
    out->exponent = static_cast<int32_t>(e);
    // The digits of q in base radix = 10^k: its decimal text in groups of k, the first padded.
    int k = 0;
    for (int32_t r10 = radix; r10 > 1; r10 /= 10) ++k;
    char* text = mpz_get_str(nullptr, 10, q);
    const std::string decimal(text);
    void (*release)(void*, std::size_t);
    mp_get_memory_functions(nullptr, nullptr, &release);
    release(text, decimal.size() + 1);
    const std::string padded(static_cast<std::size_t>(n) * k - decimal.size(), '0');
    const std::string all = padded + decimal;
    int16_t* digits = mp_digits(out);
    for (int32_t i = 0; i < n; ++i) {
        digits[i] = static_cast<int16_t>(std::stoi(all.substr(static_cast<std::size_t>(i) * k, k)));
    }
    mpz_clears(scale, q, nullptr);
    mpq_clears(v, r, nullptr);
}

// The coefficients of the product of two random packed numbers: the linear convolution of their
// packed sequences (exact, by the number-theoretic transform), as the carries take them.
struct product_case {
    std::vector<int64_t> linear; // coefficients 0 .. nfft
    int64_t lead;                // x_0 y_0
};

product_case random_product(int32_t radix, int32_t nfft, std::mt19937_64& rng, int kind) {
    const int64_t len = nfft / 2 + 1;
    std::vector<int> dx, dy;
    if (kind == 0) {
        dx = random_digits(len, radix, rng);
        dy = random_digits(len, radix, rng);
    } else if (kind == 1) {
        // Every digit radix - 1: the carries run the whole way.
        dx.assign(static_cast<std::size_t>(len), radix - 1);
        dy.assign(static_cast<std::size_t>(len), radix - 1);
    } else {
        // 1.000... 1 times 9.99...9: a product just below the next power.
        dx.assign(static_cast<std::size_t>(len), 0);
        dx[0] = 1;
        dy.assign(static_cast<std::size_t>(len), radix - 1);
    }
    const auto x = packed_by_rule(dx, radix, 2 * int64_t{nfft});
    const auto y = packed_by_rule(dy, radix, 2 * int64_t{nfft});
    std::vector<int64_t> c = ntt_cyclic_convolution(x, y); // of length 2 nfft: linear
    c.resize(static_cast<std::size_t>(nfft) + 1);
    return {c, x[0] * y[0]};
}

// The carries against the exact value: every kept digit and the rounding of the rest.
TEST(ProdCarry, DigitsAreTheExactProductRoundedHalfUp) {
    std::mt19937_64 rng(7);
    for (const int32_t radix : {10, 100, 1000, 10000}) {
        for (const int32_t nfft : {2, 4, 16, 128, 4096, 1 << 17}) {
            for (int kind = 0; kind < 3; ++kind) {
                const product_case pc = random_product(radix, nfft, rng, kind);
                mpq_holder exact;
                value_of(pc.linear, radix, exact);
                for (const int32_t n : {1, 3, nfft / 2 + 1, nfft + 2, nfft + 9}) {
                    for (const int32_t threads : {1, 3}) {
                        SCOPED_TRACE(testing::Message()
                                     << "radix " << radix << ", nfft " << nfft << ", kind " << kind
                                     << ", n " << n << ", " << threads << " threads");
                        // The array as a backward transform leaves it: coefficient nfft folded
                        // onto 0, the signed leading one in element nfft + 1.
                        std::vector<double> d = mp_array(nfft);
                        d[0] = 0;
                        for (int32_t p = 0; p < nfft; ++p)
                            d[p + 1] = static_cast<double>(pc.linear[p]);
                        d[1] += static_cast<double>(pc.linear[static_cast<std::size_t>(nfft)]);
                        d[static_cast<std::size_t>(nfft) + 1] = -static_cast<double>(pc.lead);
                        mp_buffer got(n), want(n);
                        pi_agm::mp::prod_carry(n, radix, nfft, d.data(), got.get(), threads);
                        rounded_record(exact, radix, n, want.get());
                        EXPECT_TRUE(mp_record_ok(n, radix, got.get()));
                        EXPECT_EQ(got->sign, -1);
                        EXPECT_EQ(got->exponent, want->exponent);
                        EXPECT_EQ(mp_digit_vector(got.get(), n), mp_digit_vector(want.get(), n));
                    }
                }
            }
        }
    }
}

// A product whose coefficients are all exact integers, with one of them moved by one: the
// rounding sees nothing wrong, the sums do.
TEST(ProdCheck, OneCoefficientOffByOneIsAFault) {
    for (const int32_t nfft : {8, 64, 128, 4096, 1 << 16}) {
        for (const int delta : {1, -1}) {
            SCOPED_TRACE(testing::Message() << "nfft " << nfft << ", delta " << delta);
            const int32_t n = nfft + 2;
            std::mt19937_64 rng(nfft);
            mp_buffer x(n), y(n), out(n);
            mp_random(n, 10000, rng, x.get(), 0, 0, false);
            mp_random(n, 10000, rng, y.get(), 0, 0, false);
            std::vector<double> d1 = mp_array(nfft), d2 = mp_array(nfft);
            const prod_sums sx = pi_agm::mp::prod_pack(n, 10000, nfft, 0, x.get(), d1.data(), 1);
            const prod_sums sy = pi_agm::mp::prod_pack(n, 10000, nfft, 0, y.get(), d2.data(), 1);
            prod_check check =
                pi_agm::mp::prod_rows(nfft, prod_op::mul, d1.data(), d2.data(), nullptr, sx, sy, 1);
            std::vector<double> copy = d2;
            mp_rounding_reset();
            ASSERT_EQ(pi_agm::mp::prod_digits(n, 10000, nfft, copy.data(), out.get(), check, 1), 0);
            EXPECT_EQ(mp_rounding_read().checked, 1);
            EXPECT_EQ(mp_rounding_read().failed, 0);
            // The same product expected one unit more at 1 (as a coefficient off by one gives).
            check.at_one += static_cast<uint64_t>(delta);
            copy = d2;
            EXPECT_EQ(pi_agm::mp::prod_digits(n, 10000, nfft, copy.data(), out.get(), check, 1),
                      -1);
            const mp_rounding_watch w = mp_rounding_read();
            EXPECT_EQ(w.checked, 2);
            EXPECT_EQ(w.failed, 1);
            EXPECT_EQ(w.failed_nfft, nfft);
            EXPECT_EQ(out->sign, 0);
            mp_rounding_reset();
        }
    }
}

} // namespace
