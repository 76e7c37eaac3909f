// SPDX-License-Identifier: MIT
// Carry recovery, fed with the exact (nfft/2)-scaled linear convolution of two packed operands,
// built here by direct summation, so that no transform takes part.
#include <cmath>

#include "mp/transform_arrays.h"
#include "support/mp_support.h"

using pi_agm::mp::mp_mul_d2i;
using pi_agm::mp::mp_mul_i2d;

namespace {

// The array mp_mul_d2i expects after an exact spectral product of the packed x and y.
std::vector<double> exact_product_array(int32_t n, int32_t radix, int32_t nfft, const mp_number* x,
                                        const mp_number* y) {
    std::vector<double> a = mp_array(nfft), b = mp_array(nfft), c = mp_array(nfft);
    mp_mul_i2d(n, radix, nfft, 0, x, a.data());
    mp_mul_i2d(n, radix, nfft, 0, y, b.data());
    const double scale = nfft / 2;
    for (int32_t p = 0; p < nfft; ++p) {
        for (int32_t q = 0; q < nfft; ++q) {
            const int32_t r = (p + q) % nfft; // cyclic: coefficient nfft folds onto 0
            c[static_cast<std::size_t>(r + 1)] +=
                scale * a[static_cast<std::size_t>(p + 1)] * b[static_cast<std::size_t>(q + 1)];
        }
    }
    c[0] = a[0] + b[0];
    c[static_cast<std::size_t>(nfft + 1)] =
        a[static_cast<std::size_t>(nfft + 1)] * b[static_cast<std::size_t>(nfft + 1)];
    return c;
}

void exact_product(int32_t count, int32_t radix, const mp_number* x, const mp_number* y, mpq_t p) {
    mpq_holder qy;
    mp_to_mpq(count, radix, x, p);
    mp_to_mpq(count, radix, y, qy);
    mpq_mul(p, p, qy);
}

struct Product {
    int32_t radix, nfft, n;
    int32_t sx, ex;
    std::vector<int> dx;
    int32_t sy, ey;
    std::vector<int> dy;
    int32_t sign, exponent;
    std::vector<int> digits; // the first n digits of the result
};

class CarryRecovery : public testing::TestWithParam<Product> {};

TEST_P(CarryRecovery, GivesTheDigits) {
    const Product& c = GetParam();
    const int32_t len = static_cast<int32_t>(std::max(c.dx.size(), c.dy.size()));
    mp_buffer x(len), y(len), z(c.n);
    mp_set(x.get(), len, c.sx, c.ex, c.dx);
    mp_set(y.get(), len, c.sy, c.ey, c.dy);
    mp_set(z.get(), c.n, 7, 7, {}, 7);
    std::vector<double> d = exact_product_array(len, c.radix, c.nfft, x.get(), y.get());
    mp_mul_d2i(c.n, c.radix, c.nfft, d.data(), z.get());
    EXPECT_EQ(z->sign, c.sign);
    EXPECT_EQ(z->exponent, c.exponent);
    EXPECT_EQ(mp_digit_vector(z.get(), c.n), c.digits);
}

INSTANTIATE_TEST_SUITE_P(
    Table, CarryRecovery,
    testing::Values(
        // The leading coefficient needs two digits: 5 times 2.
        Product{10, 4, 6, 1, 3, {5}, 1, -1, {2}, 1, 3, {1, 0, 0, 0, 0, 0}},
        // A carry out of the top although 9 times 1 is below the base: 9.99 times 1.01.
        Product{10, 4, 6, 1, 0, {9, 9, 9}, -1, 0, {1, 0, 1}, -1, 1, {1, 0, 0, 8, 9, 9}},
        // More digits than the product has: zeros from the last coefficient on.
        Product{10, 4, 9, 1, 0, {1, 5}, 1, 0, {1, 5}, 1, 0, {2, 2, 5, 0, 0, 0, 0, 0, 0}},
        // Fewer: rounded half up at the last digit, up and down.
        Product{10, 4, 2, 1, 0, {1, 5}, 1, 0, {1, 5}, 1, 0, {2, 3}},
        Product{10, 4, 2, -1, 0, {1, 4}, 1, 0, {1, 6}, -1, 0, {2, 2}},
        Product{10000, 4, 1, 1, 0, {9999, 9999, 9999}, 1, 0, {9999, 9999, 9999}, 1, 2, {1}},
        // A single kept digit with a two-digit leading coefficient.
        Product{100, 4, 1, 1, 0, {50, 49}, 1, 0, {2}, 1, 1, {1}},
        // Zero times anything is the exact zero form.
        Product{10000, 4, 4, 0, 0, {0, 0, 0}, 1, 5, {12, 34, 56}, 0, 0, {0, 0, 0, 0}},
        Product{10, 2, 3, -1, 2, {7, 3}, 0, 0, {0, 0}, 0, 0, {0, 0, 0}}));

// Random operands of at most nfft/2 + 1 digits: exact with n >= nfft + 2 digits, rounded with
// fewer. The rounding of the cut-off tail adds 0.5 in units of the first dropped digit before it
// rounds the carry, so the bound is half a unit of the last digit plus 0.5 / radix of one (a whole
// unit when a carry runs out of the top and the last digit is dropped).
TEST(CarryRecovery, RandomProductsAgainstExactArithmetic) {
    std::mt19937_64 rng(11);
    for (int32_t radix : {10, 100, 1000, 10000}) {
        for (int32_t nfft : {2, 4, 8, 16, 32}) {
            const int32_t h = nfft / 2 + 1;
            for (int round = 0; round < 40; ++round) {
                mp_buffer x(h), y(h);
                mp_random(h, radix, rng, x.get());
                mp_random(h, radix, rng, y.get());
                if (round % 5 == 0) {
                    for (int32_t i = 0; i < h; ++i) {
                        x.digits()[i] = static_cast<int16_t>(radix - 1);
                        y.digits()[i] = static_cast<int16_t>(radix - 1 - (i == 0 ? round % 3 : 0));
                    }
                }
                mpq_holder p;
                exact_product(h, radix, x.get(), y.get(), p);
                for (int32_t n : {1, 2, nfft / 2, nfft + 1, nfft + 2, nfft + 5}) {
                    if (n < 1) continue;
                    mp_buffer z(n);
                    std::vector<double> d = exact_product_array(h, radix, nfft, x.get(), y.get());
                    mp_mul_d2i(n, radix, nfft, d.data(), z.get());
                    ASSERT_TRUE(mp_record_ok(n, radix, z.get()));
                    const double ulps = mp_ulps_from(n, radix, z.get(), p);
                    if (n >= nfft + 2) {
                        EXPECT_EQ(ulps, 0.0) << radix << " " << nfft << " " << n;
                    } else {
                        const bool two_digit_lead = x.digits()[0] * y.digits()[0] >= radix;
                        const bool top_carry =
                            z->exponent != x->exponent + y->exponent + (two_digit_lead ? 1 : 0);
                        EXPECT_LE(ulps, top_carry ? 1.0 : 0.5 + 0.5 / radix + 1e-9)
                            << radix << " " << nfft << " " << n << " " << mp_describe(z.get(), n);
                    }
                }
            }
        }
    }
}

} // namespace
