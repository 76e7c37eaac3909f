// SPDX-License-Identifier: MIT
// The convolution transform the products run on: its spectra against a directly summed real
// transform in long double, every row operation's product against the exact cyclic convolution
// (a number-theoretic transform modulo a prime), and the same bits in every form, on every
// thread count.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <tuple>
#include <vector>

#include "base/isa.h"
#include "fft/conv.h"
#include "support/dft_reference.h"
#include "support/ntt_reference.h"

namespace {

using pi_agm::isa_form;
using pi_agm::conv::row_op;

// The source of a test: points of a sequence of doubles (x_2p real, x_2p+1 imaginary).
struct sequence_source {
    const double* x;
};
pi_agm::conv::sums fill(const void* context, int64_t first, int64_t stride, int32_t rows,
                        double* tile) {
    const double* x = static_cast<const sequence_source*>(context)->x;
    pi_agm::conv::sums s{0, 0};
    for (int32_t i = 0; i < rows; ++i) {
        for (int32_t l = 0; l < pi_agm::conv::kLanes; ++l) {
            const int64_t p = first + i * stride + l;
            tile[pi_agm::conv::kRowDoubles * i + l] = x[2 * p];
            tile[pi_agm::conv::kRowDoubles * i + pi_agm::conv::kLanes + l] = x[2 * p + 1];
            s.even += static_cast<uint64_t>(static_cast<int64_t>(x[2 * p]));
            s.odd += static_cast<uint64_t>(static_cast<int64_t>(x[2 * p + 1]));
        }
    }
    return s;
}

int64_t reversed(int64_t x, int bits) {
    int64_t r = 0;
    for (int i = 0; i < bits; ++i, x >>= 1) r = (r << 1) | (x & 1);
    return r;
}

// Where frequency q of a saved spectrum lies: the row pass keeps group g of 8 rows as C
// vector-rows of 16 doubles (8 real parts, 8 imaginary parts, a lane a row), and the point in
// place p = row C + column holds frequency rev(p).
std::size_t real_place(const pi_agm::conv::plan& p, int64_t q) {
    const int64_t place = reversed(q, p.log_points);
    const int64_t c = int64_t{1} << p.row_log;
    const int64_t row = place / c;
    const int64_t column = place % c;
    return static_cast<std::size_t>(pi_agm::conv::kRowDoubles * ((row / 8) * c + column) + row % 8);
}

// The n-th roots of unity exp(2 pi i t / n) in long double.
struct roots {
    std::vector<long double> c, s;
    explicit roots(int64_t n) : c(static_cast<std::size_t>(n)), s(static_cast<std::size_t>(n)) {
        for (int64_t t = 0; t < n; ++t) {
            const long double angle =
                2.0L * 3.141592653589793238462643383279502884L * static_cast<long double>(t) / n;
            c[static_cast<std::size_t>(t)] = cosl(angle);
            s[static_cast<std::size_t>(t)] = sinl(angle);
        }
    }
};

// Y_q = sum_j x_j exp(2 pi i j q / n), n = x.size(), in long double.
void direct_at(const std::vector<double>& x, const roots& w, int64_t q, long double& re,
               long double& im) {
    const auto n = static_cast<int64_t>(x.size());
    re = im = 0;
    int64_t t = 0;
    for (int64_t j = 0; j < n; ++j, t = (t + q) & (n - 1)) {
        re += x[static_cast<std::size_t>(j)] * w.c[static_cast<std::size_t>(t)];
        im += x[static_cast<std::size_t>(j)] * w.s[static_cast<std::size_t>(t)];
    }
}

// Integers of the size packing gives (|x| <= 5000 for radix 10000), in the first half and one
// more, zeros above: the factors of a product.
std::vector<double> random_factor(int64_t nfft, uint64_t seed) {
    std::mt19937_64 rng(seed);
    std::uniform_int_distribution<int> u(-5000, 5000);
    std::vector<double> x(static_cast<std::size_t>(nfft), 0.0);
    for (int64_t j = 0; j <= nfft / 2 && j < nfft; ++j) x[static_cast<std::size_t>(j)] = u(rng);
    return x;
}
// The points of such a factor from which all are zero: its values x_j, j <= nfft/2, fill points
// up to nfft/4 (the real part of the last).
int64_t factor_extent(int64_t nfft) {
    return nfft / 4 + 1;
}

std::vector<int64_t> integers(const std::vector<double>& x) {
    return std::vector<int64_t>(x.begin(), x.end());
}

class ConvForm : public testing::TestWithParam<isa_form> {
  protected:
    void SetUp() override {
        if (!pi_agm::isa_runs(GetParam())) GTEST_SKIP() << "form does not run here";
    }
};

// The spectrum a row pass saves holds the transform of the real sequence at every frequency but
// 0 (which holds the sums of the even- and the odd-indexed values), at its place.
TEST_P(ConvForm, SavedSpectrumIsTheRealTransform) {
    const isa_form form = GetParam();
    for (const int32_t nfft : {128, 256, 512, 2048, 8192, 1 << 15}) {
        SCOPED_TRACE(testing::Message() << "nfft " << nfft);
        const pi_agm::conv::plan p = pi_agm::conv::make_plan(nfft);
        const std::vector<double> x = dft_random_points(nfft, static_cast<uint64_t>(nfft));
        std::vector<double> d1(static_cast<std::size_t>(nfft)), d2(d1.size());
        const sequence_source s{x.data()};
        pi_agm::conv::forward(p, d1.data(), fill, &s, nfft / 2, 1, form);
        pi_agm::conv::rows(p, row_op::square_save, d1.data(), d2.data(), nullptr, 1, form);
        const int64_t n = nfft / 2;
        const roots w(nfft);
        long double worst = 0, largest = 0;
        // Every frequency up to 2048 points, beyond that every 13th (a direct sum costs nfft
        // long double products, emulated on some machines).
        const int64_t step = nfft <= 2048 ? 1 : 13;
        for (int64_t q = 1; q < n; q += step) {
            long double re, im;
            direct_at(x, w, q, re, im);
            const std::size_t at = real_place(p, q);
            worst = std::max({worst, fabsl(d1[at] - re), fabsl(d1[at + 8] - im)});
            largest = std::max({largest, fabsl(re), fabsl(im)});
        }
        long double even = 0, odd = 0;
        for (int64_t j = 0; j < nfft; ++j) (j % 2 == 0 ? even : odd) += x[j];
        EXPECT_LT(fabsl(d1[0] - even), 1e-12L * largest);
        EXPECT_LT(fabsl(d1[8] - odd), 1e-12L * largest);
        // A few units of the last place of the largest value, growing with log2 of the length.
        EXPECT_LT(worst / largest, 4e-16L * std::log2(nfft)) << worst << " of " << largest;
    }
}

// Told where its input ends, the forward transform leaves out the zeros beyond it in its first
// stage: the same bits as when it is not told, for operands of a product's length and shorter
// (one point, a part of a tile's rows), at one and two column levels.
TEST_P(ConvForm, KnownZerosGiveTheSameBits) {
    const isa_form form = GetParam();
    for (const int32_t nfft : {128, 2048, 1 << 17, 1 << 24}) {
        const pi_agm::conv::plan p = pi_agm::conv::make_plan(nfft);
        const int64_t n = nfft / 2;
        for (const int64_t extent : {factor_extent(nfft), n / 2, n / 3 + 5, int64_t{1}}) {
            SCOPED_TRACE(testing::Message() << "nfft " << nfft << " extent " << extent);
            std::vector<double> x = random_factor(nfft, static_cast<uint64_t>(extent));
            std::fill(x.begin() + 2 * extent, x.end(), 0.0);
            const sequence_source s{x.data()};
            std::vector<double> told(static_cast<std::size_t>(nfft)), untold(told.size());
            const pi_agm::conv::sums a =
                pi_agm::conv::forward(p, told.data(), fill, &s, extent, 3, form);
            const pi_agm::conv::sums b =
                pi_agm::conv::forward(p, untold.data(), fill, &s, n, 3, form);
            EXPECT_EQ(std::memcmp(told.data(), untold.data(), told.size() * sizeof(double)), 0);
            EXPECT_EQ(a.even, b.even);
            EXPECT_EQ(a.odd, b.odd);
        }
    }
}

// Two column levels (from 2^23 points): frequencies spread over the spectrum, each summed
// directly.
TEST_P(ConvForm, TwoColumnLevelsGiveTheRealTransform) {
    const isa_form form = GetParam();
    constexpr int32_t kNfft = 1 << 24;
    const pi_agm::conv::plan p = pi_agm::conv::make_plan(kNfft);
    ASSERT_EQ(p.levels, 2);
    const std::vector<double> x = dft_random_points(kNfft, 23);
    std::vector<double> d1(kNfft), d2(kNfft);
    const sequence_source s{x.data()};
    pi_agm::conv::forward(p, d1.data(), fill, &s, kNfft / 2, 4, form);
    pi_agm::conv::rows(p, row_op::square_save, d1.data(), d2.data(), nullptr, 4, form);
    const roots w(kNfft);
    for (const int64_t q : {int64_t{1}, int64_t{2}, int64_t{777}, int64_t{1} << 21,
                            (int64_t{1} << 22) + 12345, (int64_t{1} << 23) - 1}) {
        long double re, im;
        direct_at(x, w, q, re, im);
        const std::size_t at = real_place(p, q);
        EXPECT_NEAR(d1[at], static_cast<double>(re), 1e-9) << "q " << q;
        EXPECT_NEAR(d1[at + 8], static_cast<double>(im), 1e-9) << "q " << q;
    }
}

// What every row operation leaves, through the backward transform: products, squares, saved
// transforms used again and an accumulated sum of two products.
struct op_results {
    std::vector<std::vector<double>> arrays; // rounded coefficients, in order
    std::vector<double> distances;
    std::vector<pi_agm::conv::sums> totals;
};

op_results run_every_op(int32_t nfft, isa_form form, int32_t threads) {
    const pi_agm::conv::plan p = pi_agm::conv::make_plan(nfft);
    const std::vector<double> x = random_factor(nfft, 1), y = random_factor(nfft, 2),
                              z = random_factor(nfft, 3), w = random_factor(nfft, 4);
    const sequence_source sx{x.data()}, sy{y.data()}, sz{z.data()}, sw{w.data()};
    std::vector<double> d1(static_cast<std::size_t>(nfft)), d2(d1.size()), d3(d1.size());
    const double scale = 2.0 / nfft;
    op_results r;
    const auto take = [&](std::vector<double>& d) {
        const pi_agm::conv::rounded got = pi_agm::conv::backward(p, d.data(), scale, threads, form);
        r.arrays.push_back(d);
        r.distances.push_back(got.distance);
        r.totals.push_back(got.total);
    };
    const auto fwd = [&](std::vector<double>& d, const sequence_source& s) {
        pi_agm::conv::forward(p, d.data(), fill, &s, factor_extent(nfft), threads, form);
    };
    const auto op = [&](row_op o, std::vector<double>* a, std::vector<double>* b,
                        std::vector<double>* c) {
        pi_agm::conv::rows(p, o, a->data(), b ? b->data() : nullptr, c ? c->data() : nullptr,
                           threads, form);
    };
    fwd(d1, sx);
    fwd(d2, sy);
    op(row_op::mul, &d1, &d2, nullptr); // d1 saved x
    take(d2);                           // x y
    fwd(d2, sy);
    op(row_op::mul_saved1, &d1, &d2, nullptr);
    take(d2); // x y from the saved x
    fwd(d2, sy);
    fwd(d3, sx);
    op(row_op::mul, &d2, &d3, nullptr); // d2 saved y
    fwd(d1, sx);
    op(row_op::mul_saved2, &d1, &d2, nullptr);
    take(d2); // x y from the saved y
    fwd(d1, sx);
    fwd(d2, sy);
    op(row_op::mul_out, &d1, &d2, nullptr); // d2 accumulates x y, d1 saved x
    fwd(d1, sz);
    fwd(d3, sz);
    op(row_op::square_save, &d1, &d3, nullptr); // d1 saved z
    take(d3);                                   // z z
    fwd(d3, sw);
    op(row_op::mul_saved1_add, &d1, &d3, &d2);
    take(d2); // x y + z w
    fwd(d1, sx);
    op(row_op::square, &d1, nullptr, nullptr);
    take(d1); // x x
    fwd(d1, sx);
    op(row_op::square_save, &d1, &d2, nullptr);
    op(row_op::square_saved, &d1, nullptr, nullptr);
    take(d1); // x x from the saved x
    return r;
}

std::vector<std::vector<int64_t>> exact_results(int32_t nfft) {
    const auto x = integers(random_factor(nfft, 1)), y = integers(random_factor(nfft, 2)),
               z = integers(random_factor(nfft, 3)), w = integers(random_factor(nfft, 4));
    const auto xy = ntt_cyclic_convolution(x, y);
    const auto zz = ntt_cyclic_convolution(z, z);
    const auto zw = ntt_cyclic_convolution(z, w);
    const auto xx = ntt_cyclic_convolution(x, x);
    std::vector<int64_t> sum(xy.size());
    for (std::size_t i = 0; i < sum.size(); ++i) sum[i] = xy[i] + zw[i];
    return {xy, xy, xy, zz, sum, xx, xx};
}

TEST_P(ConvForm, EveryRowOperationIsTheExactConvolution) {
    const isa_form form = GetParam();
    for (const int32_t nfft : {128, 256, 512, 1024, 4096, 1 << 15, 1 << 17}) {
        SCOPED_TRACE(testing::Message() << "nfft " << nfft);
        const op_results got = run_every_op(nfft, form, 1);
        const auto want = exact_results(nfft);
        ASSERT_EQ(got.arrays.size(), want.size());
        for (std::size_t k = 0; k < want.size(); ++k) {
            SCOPED_TRACE(testing::Message() << "result " << k);
            int64_t wrong = 0;
            uint64_t at_one = 0, at_minus_one = 0; // modulo 2^64
            for (std::size_t i = 0; i < want[k].size(); ++i) {
                if (got.arrays[k][i] != static_cast<double>(want[k][i])) ++wrong;
                const auto v = static_cast<uint64_t>(want[k][i]);
                at_one += v;
                at_minus_one += i % 2 == 0 ? v : 0 - v;
            }
            EXPECT_EQ(wrong, 0);
            EXPECT_LT(got.distances[k], 0.01);
            const pi_agm::conv::sums t = got.totals[k];
            EXPECT_EQ(t.even + t.odd, at_one);
            EXPECT_EQ(t.even - t.odd, at_minus_one);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EveryForm, ConvForm,
                         testing::Values(isa_form::scalar, isa_form::avx2, isa_form::avx512),
                         [](const testing::TestParamInfo<isa_form>& info) {
                             return std::string(pi_agm::isa_name(info.param));
                         });

// The same bits in every form and on every thread count, on both sides of the threads' cut-off
// and of the second column level.
TEST(ConvBits, EveryFormAndThreadCountGiveTheScalarBits) {
    for (const int32_t nfft : {1 << 15, 1 << 16, 1 << 17}) {
        SCOPED_TRACE(testing::Message() << "nfft " << nfft);
        const op_results one = run_every_op(nfft, isa_form::scalar, 1);
        for (const isa_form form : {isa_form::scalar, isa_form::avx2, isa_form::avx512}) {
            if (!pi_agm::isa_runs(form)) continue;
            for (const int32_t threads : {1, 2, 3, 8}) {
                if (form == isa_form::scalar && threads == 1) continue;
                SCOPED_TRACE(testing::Message()
                             << pi_agm::isa_name(form) << ", " << threads << " threads");
                const op_results got = run_every_op(nfft, form, threads);
                for (std::size_t k = 0; k < one.arrays.size(); ++k) {
                    EXPECT_EQ(std::memcmp(got.arrays[k].data(), one.arrays[k].data(),
                                          one.arrays[k].size() * sizeof(double)),
                              0)
                        << "result " << k;
                    EXPECT_EQ(std::memcmp(&got.distances[k], &one.distances[k], sizeof(double)), 0)
                        << "result " << k;
                }
            }
        }
    }
}

// Two column levels: a product and a square through a saved transform, in the scalar form on one
// thread and in the widest form on three.
TEST(ConvBits, TwoColumnLevelsGiveTheScalarBits) {
    constexpr int32_t kNfft = 1 << 24;
    ASSERT_EQ(pi_agm::conv::make_plan(kNfft).levels, 2);
    const isa_form wide = pi_agm::isa_runs(isa_form::avx512) ? isa_form::avx512 : isa_form::scalar;
    const auto run = [&](isa_form form, int32_t threads) {
        const pi_agm::conv::plan p = pi_agm::conv::make_plan(kNfft);
        const std::vector<double> x = random_factor(kNfft, 5), y = random_factor(kNfft, 6);
        const sequence_source sx{x.data()}, sy{y.data()};
        std::vector<double> d1(kNfft), d2(kNfft);
        pi_agm::conv::forward(p, d1.data(), fill, &sx, factor_extent(kNfft), threads, form);
        pi_agm::conv::forward(p, d2.data(), fill, &sy, factor_extent(kNfft), threads, form);
        pi_agm::conv::rows(p, row_op::mul, d1.data(), d2.data(), nullptr, threads, form);
        pi_agm::conv::rows(p, row_op::square_saved, d1.data(), nullptr, nullptr, threads, form);
        const double a = pi_agm::conv::backward(p, d1.data(), 2.0 / kNfft, threads, form).distance;
        const double b = pi_agm::conv::backward(p, d2.data(), 2.0 / kNfft, threads, form).distance;
        std::vector<double> all = d1;
        all.insert(all.end(), d2.begin(), d2.end());
        all.push_back(a);
        all.push_back(b);
        return all;
    };
    const std::vector<double> one = run(isa_form::scalar, 1);
    const std::vector<double> got = run(wide, 3);
    EXPECT_EQ(std::memcmp(got.data(), one.data(), one.size() * sizeof(double)), 0);
}

} // namespace
