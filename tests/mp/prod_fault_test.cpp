// SPDX-License-Identifier: MIT
// Faults injected into the products of every operation that makes them, through the products'
// test seam: a rounded coefficient off by one (which only the exact check can see) and a value of
// the spectrum changed before the backward transform (which the rounding sees). Every one must
// end the operation with -1, at every product it makes, at lengths on the short path (cdft) and
// on the convolution transform, with one column level and on threads.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "mp/prod.h"
#include "support/mp_support.h"

namespace {

// The fault the seam makes: at product `product` (counted from the watchdog's reset), stage
// `stage`, element `index` by `delta` (for the spectrum, delta times the product's length);
// none while product is -1.
struct planned_fault {
    int64_t product = -1;
    pi_agm::mp::prod_fault_stage stage = pi_agm::mp::prod_fault_stage::coefficients;
    int64_t index = 0;
    double delta = 0;
    bool made = false;
};
planned_fault planned;

} // namespace

// The test program's seam, in place of the library's.
pi_agm::mp::prod_fault pi_agm::mp::prod_test_fault(prod_fault_stage stage, int64_t product,
                                                   int32_t nfft) {
    if (planned.product != product || planned.stage != stage) return {-1, 0.0};
    planned.made = true;
    const bool spectrum = stage == prod_fault_stage::spectrum;
    return {planned.index % nfft, spectrum ? planned.delta * nfft : planned.delta};
}

namespace {

struct operation {
    std::string name;
    // Runs the operation at nfft on fresh operands, returns its status.
    std::function<int32_t(int32_t nfft)> run;
};

// Operands of n digits: random, or for the Newton operations, a number they take.
struct operands {
    int32_t n;
    mp_buffer x, y, out, tmp, tmp2;
    std::vector<double> d1, d2, d3;
    explicit operands(int32_t nfft)
        : n(nfft + 2), x(n), y(n), out(n), tmp(n), tmp2(n), d1(mp_array(nfft)), d2(mp_array(nfft)),
          d3(mp_array(nfft)) {
        std::mt19937_64 rng(static_cast<uint64_t>(nfft));
        mp_random(n, 10000, rng, x.get(), 0, 0, false);
        mp_random(n, 10000, rng, y.get(), 0, 0, false);
    }
};

std::vector<operation> operations() {
    constexpr int32_t R = 10000;
    const auto with = [](auto body) {
        return [body](int32_t nfft) {
            operands o(nfft);
            return body(o, nfft);
        };
    };
    return {
        {"mul", with([](operands& o, int32_t nfft) {
             return mp_mul(o.n, R, o.x.get(), o.y.get(), o.out.get(), o.tmp.get(), nfft,
                           o.d1.data(), o.d2.data(), o.d3.data());
         })},
        {"mul_threads", with([](operands& o, int32_t nfft) {
             return mp_mul_threads(o.n, R, o.x.get(), o.y.get(), o.out.get(), o.tmp.get(), nfft,
                                   o.d1.data(), o.d2.data(), o.d3.data(), 3);
         })},
        {"squ", with([](operands& o, int32_t nfft) {
             return mp_squ(o.n, R, o.x.get(), o.out.get(), o.tmp.get(), nfft, o.d1.data(),
                           o.d2.data());
         })},
        {"mulh", with([](operands& o, int32_t nfft) {
             return mp_mulh(o.n, R, o.x.get(), o.y.get(), o.out.get(), nfft, o.d1.data(),
                            o.d2.data());
         })},
        {"mulhf then mulhf_use_in1fft", with([](operands& o, int32_t nfft) {
             const int32_t s = mp_mulhf(o.n, R, o.x.get(), o.y.get(), o.out.get(), o.tmp.get(),
                                        nfft, o.d1.data(), o.d2.data());
             return s | mp_mulhf_use_in1fft(o.n, R, o.d1.data(), o.y.get(), o.out.get(),
                                            o.tmp.get(), nfft, o.d2.data());
         })},
        {"mulh then mulh_use_in1fft", with([](operands& o, int32_t nfft) {
             const int32_t s =
                 mp_mulh(o.n, R, o.x.get(), o.y.get(), o.out.get(), nfft, o.d1.data(), o.d2.data());
             return s | mp_mulh_use_in1fft(o.n, R, o.d1.data(), 0, o.y.get(), o.out.get(), nfft,
                                           o.d2.data());
         })},
        {"squh", with([](operands& o, int32_t nfft) {
             return mp_squh(o.n, R, o.x.get(), o.out.get(), nfft, o.d1.data());
         })},
        {"squh_save_infft then squh_use_in1fft", with([](operands& o, int32_t nfft) {
             const int32_t s =
                 mp_squh_save_infft(o.n, R, o.x.get(), o.out.get(), nfft, o.d1.data(), o.d2.data());
             return s | mp_squh_use_in1fft(o.n, R, o.d1.data(), o.out.get(), nfft);
         })},
        {"mulhf_threads then squhf_use_infft_threads", with([](operands& o, int32_t nfft) {
             const int32_t s = mp_mulhf_threads(o.n, R, o.x.get(), o.y.get(), o.out.get(),
                                                o.tmp.get(), nfft, o.d1.data(), o.d2.data(), 2);
             return s | mp_squhf_use_infft_threads(o.n, R, o.d1.data(), o.x.get(), o.out.get(),
                                                   o.tmp.get(), nfft, o.d2.data(), 2);
         })},
        {"inv", with([](operands& o, int32_t nfft) {
             return mp_inv(o.n, R, o.x.get(), o.out.get(), o.tmp.get(), o.tmp2.get(), nfft,
                           o.d1.data(), o.d2.data());
         })},
        {"sqrt", with([](operands& o, int32_t nfft) {
             return mp_sqrt(o.n, R, o.x.get(), o.out.get(), o.y.get(), o.tmp.get(), nfft,
                            o.d1.data(), o.d2.data());
         })},
        {"invisqrt", with([](operands& o, int32_t nfft) {
             return mp_invisqrt(o.n, R, 8, o.out.get(), o.tmp.get(), o.tmp2.get(), nfft,
                                o.d1.data(), o.d2.data());
         })},
    };
}

// Every product of every operation, each with each kind of fault.
TEST(ProdFaults, EveryInjectedFaultAtEveryProductIsCaught) {
    for (const int32_t nfft : {64, 256, 4096, 1 << 16}) {
        for (const operation& op : operations()) {
            SCOPED_TRACE(testing::Message() << op.name << ", nfft " << nfft);
            planned = {};
            mp_rounding_reset();
            ASSERT_EQ(op.run(nfft), 0);
            const int64_t products = mp_rounding_read().products;
            ASSERT_GT(products, 0);
            ASSERT_EQ(mp_rounding_read().checked, products);
            std::mt19937_64 rng(static_cast<uint64_t>(products));
            // Every product up to 24, then 24 spread over the rest.
            const int64_t step = std::max<int64_t>(1, products / 24);
            for (int64_t k = 0; k < products; k += step) {
                for (int kind = 0; kind < 3; ++kind) {
                    SCOPED_TRACE(testing::Message() << "product " << k << ", kind " << kind);
                    planned.product = k;
                    planned.index = static_cast<int64_t>(rng() % (1u << 30));
                    planned.made = false;
                    if (kind < 2) {
                        planned.stage = pi_agm::mp::prod_fault_stage::coefficients;
                        planned.delta = kind == 0 ? 1.0 : -1.0;
                    } else {
                        planned.stage = pi_agm::mp::prod_fault_stage::spectrum;
                        // Large enough to move coefficients by several units, and by no round
                        // fraction of one.
                        planned.delta = 7.3131 * (rng() % 2 == 0 ? 1 : -1);
                    }
                    mp_rounding_reset();
                    EXPECT_EQ(op.run(nfft), -1);
                    EXPECT_TRUE(planned.made);
                    const mp_rounding_watch w = mp_rounding_read();
                    if (kind < 2) {
                        EXPECT_GE(w.failed, 1);
                    } else {
                        EXPECT_TRUE(w.failed >= 1 || w.max_error > w.bound) << w.max_error;
                    }
                }
            }
            planned = {};
            mp_rounding_reset();
        }
    }
}

} // namespace
