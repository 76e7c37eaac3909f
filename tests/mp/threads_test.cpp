// SPDX-License-Identifier: MIT
// The _threads entries of the number library give exactly the records of their one-thread
// functions for every thread count, at transform lengths on both sides of the threaded
// transform's cut-off; and they leave the transform arrays as those do where a later call reads
// them (the saved transforms), reading nothing of them they did not write.
#include <algorithm>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "fft/tuning.h"
#include "mp/tuning.h"
#include "support/mp_support.h"

namespace {

constexpr int32_t kRadix = 10000;

bool same_record(int32_t n, const mp_number* a, const mp_number* b) {
    return std::memcmp(a, b, mp_record_bytes(static_cast<std::size_t>(n))) == 0;
}

bool same_array(const std::vector<double>& a, const std::vector<double>& b) {
    return std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}

// One operation's inputs, outputs and work storage for transform length nfft. The transform
// arrays start as NaN: a product packs its factors without their zero upper halves, and a read
// of anything it did not write would reach the carry recovery, which refuses NaN (status -1).
struct workspace {
    explicit workspace(int32_t nfft)
        : n(nfft + 2), out(n), tmp(n), tmp2(n), d1(mp_array(nfft)), d2(mp_array(nfft)),
          d3(mp_array(nfft)) {
        for (std::vector<double>* d : {&d1, &d2, &d3}) {
            std::fill(d->begin(), d->end(), std::numeric_limits<double>::quiet_NaN());
        }
    }
    int32_t n;
    mp_buffer out, tmp, tmp2;
    std::vector<double> d1, d2, d3;
};

class MpThreads : public testing::TestWithParam<int32_t> {
  protected:
    void SetUp() override {
        std::mt19937_64 rng(static_cast<uint64_t>(GetParam()));
        mp_random(n, kRadix, rng, x.get(), -3, 3, false);
        mp_random(n, kRadix, rng, y.get(), -3, 3, false);
    }
    int32_t nfft = GetParam();
    int32_t n = GetParam() + 2;
    mp_buffer x{n}, y{n};
};

// Runs op on one thread and on each count, and compares what it leaves.
template <typename Op> void expect_same_for_every_count(int32_t nfft, Op op) {
    workspace one(nfft);
    op(one, 1);
    for (const int32_t threads : mp_thread_counts()) {
        workspace w(nfft);
        op(w, threads);
        EXPECT_TRUE(same_record(w.n, w.out.get(), one.out.get())) << threads << " threads";
        EXPECT_TRUE(same_array(w.d1, one.d1)) << threads << " threads";
    }
}

TEST_P(MpThreads, ProductsGiveTheOneThreadRecords) {
    expect_same_for_every_count(nfft, [&](workspace& w, int32_t t) {
        EXPECT_EQ(mp_mul_threads(n, kRadix, x.get(), y.get(), w.out.get(), w.tmp.get(), nfft,
                                 w.d1.data(), w.d2.data(), w.d3.data(), t),
                  0);
    });
    expect_same_for_every_count(nfft, [&](workspace& w, int32_t t) {
        const double rem = mp_mul_rem_threads(n, kRadix, x.get(), y.get(), w.out.get(), w.tmp.get(),
                                              nfft, w.d1.data(), w.d2.data(), w.d3.data(), t);
        w.d1[0] = rem; // compared with the array
    });
    expect_same_for_every_count(nfft, [&](workspace& w, int32_t t) {
        EXPECT_EQ(mp_squh_threads(n, kRadix, x.get(), w.out.get(), nfft, w.d1.data(), t), 0);
    });
    expect_same_for_every_count(nfft, [&](workspace& w, int32_t t) {
        EXPECT_EQ(mp_mulhf_threads(n, kRadix, x.get(), y.get(), w.out.get(), w.tmp.get(), nfft,
                                   w.d1.data(), w.d2.data(), t),
                  0);
        // d1 holds the saved transform of x's high part, which the square below reads.
        EXPECT_EQ(mp_squhf_use_infft_threads(n, kRadix, w.d1.data(), x.get(), w.tmp2.get(),
                                             w.tmp.get(), nfft, w.d2.data(), t),
                  0);
        mp_add(n, kRadix, w.out.get(), w.tmp2.get(), w.out.get());
    });
}

// The twins of the remaining products against the functions without the suffix (the reference
// run, count 1, calls those).
TEST_P(MpThreads, EveryProductTwinGivesThePlainRecords) {
    expect_same_for_every_count(nfft, [&](workspace& w, int32_t t) {
        EXPECT_EQ(t == 1 ? mp_squ(n, kRadix, x.get(), w.out.get(), w.tmp.get(), nfft, w.d1.data(),
                                  w.d2.data())
                         : mp_squ_threads(n, kRadix, x.get(), w.out.get(), w.tmp.get(), nfft,
                                          w.d1.data(), w.d2.data(), t),
                  0);
    });
    expect_same_for_every_count(nfft, [&](workspace& w, int32_t t) {
        // mp_mulh leaves x's high part saved in d1, which the use_in1fft products read.
        EXPECT_EQ(t == 1 ? mp_mulh(n, kRadix, x.get(), y.get(), w.out.get(), nfft, w.d1.data(),
                                   w.d2.data())
                         : mp_mulh_threads(n, kRadix, x.get(), y.get(), w.out.get(), nfft,
                                           w.d1.data(), w.d2.data(), t),
                  0);
        EXPECT_EQ(t == 1 ? mp_mulh_use_in1fft(n, kRadix, w.d1.data(), nfft / 2 + 1, y.get(),
                                              w.tmp.get(), nfft, w.d2.data())
                         : mp_mulh_use_in1fft_threads(n, kRadix, w.d1.data(), nfft / 2 + 1, y.get(),
                                                      w.tmp.get(), nfft, w.d2.data(), t),
                  0);
        mp_add(n, kRadix, w.out.get(), w.tmp.get(), w.out.get());
        EXPECT_EQ(t == 1 ? mp_mulhf_use_in1fft(n, kRadix, w.d1.data(), y.get(), w.tmp.get(),
                                               w.tmp2.get(), nfft, w.d2.data())
                         : mp_mulhf_use_in1fft_threads(n, kRadix, w.d1.data(), y.get(), w.tmp.get(),
                                                       w.tmp2.get(), nfft, w.d2.data(), t),
                  0);
        mp_add(n, kRadix, w.out.get(), w.tmp.get(), w.out.get());
    });
    expect_same_for_every_count(nfft, [&](workspace& w, int32_t t) {
        EXPECT_EQ(t == 1 ? mp_squh_save_infft(n, kRadix, x.get(), w.out.get(), nfft, w.d1.data(),
                                              w.d2.data())
                         : mp_squh_save_infft_threads(n, kRadix, x.get(), w.out.get(), nfft,
                                                      w.d1.data(), w.d2.data(), t),
                  0);
        EXPECT_EQ(t == 1 ? mp_squh_use_in1fft(n, kRadix, w.d1.data(), w.tmp.get(), nfft)
                         : mp_squh_use_in1fft_threads(n, kRadix, w.d1.data(), w.tmp.get(), nfft, t),
                  0);
        EXPECT_TRUE(same_record(n, w.out.get(), w.tmp.get()));
    });
}

// The digit operations' twins against the functions without the suffix, on records long enough
// for their threaded parts.
TEST(MpThreadsDigits, EveryDigitTwinGivesThePlainRecords) {
    constexpr int32_t n = 1 << 20;
    std::mt19937_64 rng(7);
    mp_buffer a(n), b(n), want(n), got(n);
    mp_random(n, kRadix, rng, a.get(), -3, 3, false);
    const auto copy = [](const mp_number* from, mp_number* to) {
        std::memcpy(to, from, mp_record_bytes(n));
    };
    copy(a.get(), b.get());
    mp_digits(b.get())[n - 5] = static_cast<int16_t>((mp_digits(b.get())[n - 5] + 1) % kRadix);
    for (const int32_t t : mp_thread_counts()) {
        EXPECT_EQ(mp_cmp_threads(n, kRadix, a.get(), b.get(), t),
                  mp_cmp(n, kRadix, a.get(), b.get()));
        EXPECT_EQ(mp_unsgn_cmp_threads(n, b.get(), a.get(), t), mp_unsgn_cmp(n, b.get(), a.get()));
        const auto same_as = [&](auto plain, auto twin) {
            copy(a.get(), want.get());
            copy(a.get(), got.get());
            EXPECT_EQ(twin(got.get()), plain(want.get()));
            EXPECT_TRUE(same_record(n, got.get(), want.get())) << t << " threads";
        };
        same_as([&](mp_number* z) { return mp_load_0(n, kRadix, z); },
                [&](mp_number* z) { return mp_load_0_threads(n, kRadix, z, t); });
        same_as([&](mp_number* z) { return mp_load_1(n, kRadix, z); },
                [&](mp_number* z) { return mp_load_1_threads(n, kRadix, z, t); });
        same_as([&](mp_number* z) { return mp_round(n, kRadix, n / 3, z); },
                [&](mp_number* z) { return mp_round_threads(n, kRadix, n / 3, z, t); });
        same_as(
            [&](mp_number* z) { return mp_unsgn_imul(n, kRadix, a.get(), 98765.0, z); },
            [&](mp_number* z) { return mp_unsgn_imul_threads(n, kRadix, a.get(), 98765.0, z, t); });
        same_as(
            [&](mp_number* z) { return mp_unsgn_idiv(n, kRadix, a.get(), 98765.0, z); },
            [&](mp_number* z) { return mp_unsgn_idiv_threads(n, kRadix, a.get(), 98765.0, z, t); });
    }
}

TEST_P(MpThreads, NewtonOperationsGiveTheOneThreadRecords) {
    expect_same_for_every_count(nfft, [&](workspace& w, int32_t t) {
        EXPECT_EQ(mp_inv_threads(n, kRadix, x.get(), w.out.get(), w.tmp.get(), w.tmp2.get(), nfft,
                                 w.d1.data(), w.d2.data(), t),
                  0);
    });
    expect_same_for_every_count(nfft, [&](workspace& w, int32_t t) {
        double rem = 0;
        EXPECT_EQ(mp_sqrt_full_threads(n, kRadix, x.get(), w.out.get(), w.tmp2.get(), w.tmp.get(),
                                       nfft, w.d1.data(), w.d2.data(), &rem, t),
                  0);
        w.d1[0] = rem;
    });
    expect_same_for_every_count(nfft, [&](workspace& w, int32_t t) {
        EXPECT_EQ(mp_sqrt_threads(n, kRadix, x.get(), w.out.get(), w.tmp2.get(), w.tmp.get(), nfft,
                                  w.d1.data(), w.d2.data(), t),
                  0);
    });
    expect_same_for_every_count(nfft, [&](workspace& w, int32_t t) {
        EXPECT_EQ(mp_invisqrt_threads(n, kRadix, 8, w.out.get(), w.tmp.get(), w.tmp2.get(), nfft,
                                      w.d1.data(), w.d2.data(), t),
                  0);
    });
}

// A product whose conversion carries out of the top digit moves all its digits one place down
// (on the threads from a long enough record): 0.9999... times 1.000...01 in base 10000 reaches the
// next power of the base only through the carries from below.
TEST(MpThreadsCarry, CarryOutOfTheTopMovesTheDigitsAsOneThreadDoes) {
    constexpr int32_t nfft = 1 << 18;
    constexpr int32_t n = nfft + 2;
    mp_buffer x(n), y(n);
    mp_set(x.get(), n, 1, 0, {}, kRadix - 1);
    mp_set(y.get(), n, 1, 0, {1}, 0);
    y.digits()[nfft / 2] = 1;
    workspace one(nfft);
    ASSERT_EQ(mp_mul_threads(n, kRadix, x.get(), y.get(), one.out.get(), one.tmp.get(), nfft,
                             one.d1.data(), one.d2.data(), one.d3.data(), 1),
              0);
    ASSERT_EQ(one.out->exponent, 1) << "the carry out of the top did not happen";
    for (const int32_t threads : mp_thread_counts()) {
        workspace w(nfft);
        ASSERT_EQ(mp_mul_threads(n, kRadix, x.get(), y.get(), w.out.get(), w.tmp.get(), nfft,
                                 w.d1.data(), w.d2.data(), w.d3.data(), threads),
                  0);
        EXPECT_TRUE(same_record(n, w.out.get(), one.out.get())) << threads << " threads";
    }
}

// Transform lengths on both sides of every cut-off: nfft 2^14 below all of them, then the pair
// steps' cut-off, the transform's (in doubles, as cdft_threads counts them), one above all, and
// 2^19, where the cleared tail of a low term (half a record) is long enough for the threaded fill.
INSTANTIATE_TEST_SUITE_P(Lengths, MpThreads,
                         testing::Values(pi_agm::tuning::kThreadedPairsFrom / 2,
                                         pi_agm::tuning::kThreadedPairsFrom,
                                         pi_agm::tuning::kThreadedCdftFrom / 2,
                                         pi_agm::tuning::kThreadedCdftFrom,
                                         4 * pi_agm::tuning::kThreadedCdftFrom, 1 << 19));

} // namespace
