// SPDX-License-Identifier: MIT
// Spectral products: exact products of packed operands, and the saved-transform and accumulator
// variants against fresh products.
#include "mp/transform_arrays.h"
#include "support/mp_support.h"

using namespace pi_agm::mp;

namespace {

constexpr int32_t radix = 10000; // the error test picks 10000 up to nfft 2^24

struct Operands {
    explicit Operands(int32_t nfft, uint64_t seed) : nfft(nfft), h(nfft / 2 + 1) {
        std::mt19937_64 rng(seed);
        for (mp_buffer* b : {&x, &y, &w}) {
            *b = mp_buffer(h);
            mp_random(h, radix, rng, b->get());
        }
        // One operand with the largest digits, where the coefficients are largest.
        for (int32_t i = 0; i < h; ++i) w.digits()[i] = radix - 1;
    }
    std::vector<double> packed(const mp_buffer& a) const {
        std::vector<double> d = mp_array(nfft);
        mp_mul_i2d(h, radix, nfft, 0, a.get(), d.data());
        return d;
    }
    // Converts an inverse-transformed product with every digit it has (a sum of products may
    // need one more).
    mp_buffer convert(std::vector<double> d, int32_t extra = 0) const {
        mp_buffer z(nfft + 2 + extra);
        mp_mul_d2i(nfft + 2 + extra, radix, nfft, d.data(), z.get());
        return z;
    }
    int32_t nfft, h;
    mp_buffer x{1}, y{1}, w{1};
};

void expect_exact(const mp_buffer& z, int32_t nfft, const mp_buffer& a, const mp_buffer& b,
                  int32_t h) {
    mpq_holder pa, pb;
    mp_to_mpq(h, radix, a.get(), pa);
    mp_to_mpq(h, radix, b.get(), pb);
    mpq_mul(pa, pa, pb);
    EXPECT_TRUE(mp_record_ok(nfft + 2, radix, z.get()));
    EXPECT_EQ(mp_ulps_from(nfft + 2, radix, z.get(), pa), 0.0)
        << "nfft " << nfft << ": " << mp_describe(z.get(), std::min(nfft + 2, 8));
}

class Spectral : public testing::TestWithParam<int32_t> {};

// Lengths 2 and 4 have no pairs, 8 one, 1024 two blocks of twiddles, 4096 eight.
INSTANTIATE_TEST_SUITE_P(Lengths, Spectral, testing::Values(2, 4, 8, 16, 32, 256, 1024, 4096));

TEST_P(Spectral, ProductsAndSquaresAreExact) {
    const Operands o(GetParam(), 100 + static_cast<uint64_t>(GetParam()));
    const int32_t nfft = o.nfft;
    for (const auto& [a, b] :
         {std::pair{&o.x, &o.y}, std::pair{&o.w, &o.w}, std::pair{&o.w, &o.x}}) {
        std::vector<double> d1 = o.packed(*a), d2 = o.packed(*b);
        mp_mul_cmul(nfft, d1.data(), d2.data());
        expect_exact(o.convert(d2), nfft, *a, *b, o.h);
        std::vector<double> s = o.packed(*a);
        mp_mul_csqu(nfft, s.data());
        expect_exact(o.convert(s), nfft, *a, *a, o.h);
    }
}

TEST_P(Spectral, SavedTransformsGiveTheFreshProducts) {
    const Operands o(GetParam(), 200 + static_cast<uint64_t>(GetParam()));
    const int32_t nfft = o.nfft;
    // mp_mul_cmul leaves the saved transform of x in d1.
    std::vector<double> sx = o.packed(o.x), d2 = o.packed(o.y);
    mp_mul_cmul(nfft, sx.data(), d2.data());
    // ... which mp_mul_cmul_nt_d1 uses for another product, leaving it unchanged.
    const std::vector<double> before = sx;
    std::vector<double> d = o.packed(o.w);
    mp_mul_cmul_nt_d1(nfft, sx.data(), d.data());
    EXPECT_EQ(sx, before);
    expect_exact(o.convert(d), nfft, o.x, o.w, o.h);
    // mp_mul_cmul_nt_d2 takes it as the second operand and leaves the saved transform of w.
    std::vector<double> sw = o.packed(o.w);
    mp_mul_cmul_nt_d2(nfft, sw.data(), sx.data());
    expect_exact(o.convert(sx), nfft, o.w, o.x, o.h);
    d = o.packed(o.y);
    mp_mul_cmul_nt_d1(nfft, sw.data(), d.data());
    expect_exact(o.convert(d), nfft, o.w, o.y, o.h);
    // mp_mul_csqu_save_d1 leaves a saved transform whose square mp_mul_csqu_nt_d1 forms.
    std::vector<double> sy = o.packed(o.y), sq = mp_array(nfft);
    mp_mul_csqu_save_d1(nfft, sy.data(), sq.data());
    expect_exact(o.convert(sq), nfft, o.y, o.y, o.h);
    std::vector<double> fresh = o.packed(o.y);
    mp_mul_csqu(nfft, fresh.data());
    d = sy;
    mp_mul_csqu_nt_d1(nfft, d.data());
    EXPECT_EQ(mp_digit_vector(o.convert(d).get(), nfft + 2),
              mp_digit_vector(o.convert(fresh).get(), nfft + 2));
    // ... and a product with it, too.
    d = o.packed(o.x);
    mp_mul_cmul_nt_d1(nfft, sy.data(), d.data());
    expect_exact(o.convert(d), nfft, o.y, o.x, o.h);
}

// x y + x w in the spectral domain with one backward transform: the sum of the two products, with
// the exponent of the first. The products must share sign and exponent, as the two cross products
// of a full product do.
TEST_P(Spectral, AccumulatorSumsTwoProducts) {
    const int32_t nfft = GetParam();
    Operands o(nfft, 300 + static_cast<uint64_t>(nfft));
    o.w->sign = o.y->sign;
    o.w->exponent = o.y->exponent;
    std::vector<double> d1 = o.packed(o.x), d3 = o.packed(o.y);
    mp_mul_cmul_nt_out(nfft, d1.data(), d3.data()); // d1: saved x, d3: x y
    std::vector<double> d2 = o.packed(o.w);
    mp_mul_cmul_nt_d1_add(nfft, d1.data(), d2.data(), d3.data()); // d3: x y + x w
    EXPECT_EQ(d3[0], o.x->exponent + o.y->exponent);
    const mp_buffer z = o.convert(d3, 1);
    mpq_holder px, py, pw;
    mp_to_mpq(o.h, radix, o.x.get(), px);
    mp_to_mpq(o.h, radix, o.y.get(), py);
    mp_to_mpq(o.h, radix, o.w.get(), pw);
    mpq_add(py, py, pw);
    mpq_mul(px, px, py);
    EXPECT_TRUE(mp_record_ok(nfft + 3, radix, z.get()));
    EXPECT_EQ(mp_ulps_from(nfft + 3, radix, z.get(), px), 0.0) << mp_describe(z.get(), 6);
}

} // namespace
