// SPDX-License-Identifier: MIT
// Time of the FFT products of n = nfft + 2 digit numbers in base 10000, from nfft 2^8 to 2^22:
// the full product (mp_mul, and mp_mul_rem with what it leaves below its last digit), the full
// square, the half-length square, and the error test of a run. Then the vectorised routines in
// each instruction-set form that runs here: the spectral pair steps of a square and of a product
// with a saved transform, packing, carry recovery and the digit carries of an addition and a
// subtraction, at nfft 2^16 and 2^19 (the length of a run of 10^6 decimals).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "base/isa.h"
#include "bench_support.h"
#include "mp/forms.h"
#include "mp/mp.h"
#include "mp/transform_arrays.h"

using pi_agm::mp::mp_mul_csqu;
using pi_agm::mp::mp_mul_i2d;

namespace {

// A record of n random digits in base 10000, in storage owned by the benchmark.
struct record {
    explicit record(int32_t n) : words((mp_record_bytes(static_cast<std::size_t>(n)) + 7) / 8) {
        std::mt19937_64 rng(static_cast<uint64_t>(n));
        std::uniform_int_distribution<int> digit(0, 9999);
        int16_t* d = mp_digits(get());
        for (int32_t i = 0; i < n; ++i) d[i] = static_cast<int16_t>(digit(rng));
        d[0] = 3;
        get()->sign = 1;
        get()->exponent = 0;
    }
    mp_number* get() { return reinterpret_cast<mp_number*>(words.data()); }
    std::vector<uint64_t> words;
};

struct operands {
    explicit operands(int32_t nfft)
        : nfft(nfft), n(nfft + 2), x(n), y(n), out(n), tmp(n), d1(mp_array_doubles(nfft), 0),
          d2(mp_array_doubles(nfft), 1024), d3(mp_array_doubles(nfft), 2048) {}
    int32_t nfft, n;
    record x, y, out, tmp;
    product_array d1, d2, d3;
};

void report(benchmark::State& state, int32_t n) {
    state.counters["digits"] = n;
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * n);
}

void mul(benchmark::State& state) {
    operands o(static_cast<int32_t>(state.range(0)));
    for (auto _ : state) {
        mp_mul(o.n, 10000, o.x.get(), o.y.get(), o.out.get(), o.tmp.get(), o.nfft, o.d1.data(),
               o.d2.data(), o.d3.data());
        benchmark::ClobberMemory();
    }
    report(state, o.n);
}

// The product with what it leaves below its last digit, as each AGM iteration takes it.
void mul_rem(benchmark::State& state) {
    operands o(static_cast<int32_t>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(mp_mul_rem(o.n, 10000, o.x.get(), o.y.get(), o.out.get(),
                                            o.tmp.get(), o.nfft, o.d1.data(), o.d2.data(),
                                            o.d3.data()));
        benchmark::ClobberMemory();
    }
    report(state, o.n);
}

void squ(benchmark::State& state) {
    operands o(static_cast<int32_t>(state.range(0)));
    for (auto _ : state) {
        mp_squ(o.n, 10000, o.x.get(), o.out.get(), o.tmp.get(), o.nfft, o.d1.data(), o.d2.data());
        benchmark::ClobberMemory();
    }
    report(state, o.n);
}

void squh(benchmark::State& state) {
    operands o(static_cast<int32_t>(state.range(0)));
    for (auto _ : state) {
        mp_squh(o.n, 10000, o.x.get(), o.out.get(), o.nfft, o.d1.data());
        benchmark::ClobberMemory();
    }
    report(state, o.n);
}

void radix_test(benchmark::State& state) {
    operands o(static_cast<int32_t>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(mp_mul_radix_test(o.n, 10, o.nfft, o.d1.data()));
    }
    report(state, o.n);
}

BENCHMARK(mul)->RangeMultiplier(4)->Range(1 << 8, 1 << 22)->Unit(benchmark::kMicrosecond);
BENCHMARK(mul_rem)->RangeMultiplier(4)->Range(1 << 8, 1 << 22)->Unit(benchmark::kMicrosecond);
BENCHMARK(squ)->RangeMultiplier(4)->Range(1 << 8, 1 << 22)->Unit(benchmark::kMicrosecond);
BENCHMARK(squh)->RangeMultiplier(4)->Range(1 << 8, 1 << 22)->Unit(benchmark::kMicrosecond);
BENCHMARK(radix_test)->RangeMultiplier(4)->Range(1 << 8, 1 << 22)->Unit(benchmark::kMicrosecond);

// The table of a form, or a skipped benchmark where the form does not run here.
const pi_agm::mp::mp_forms* forms_or_skip(benchmark::State& state, pi_agm::isa_form f) {
    if (!pi_agm::isa_runs(f)) {
        state.SkipWithError("the form does not run on this processor");
        return nullptr;
    }
    return &pi_agm::mp::mp_forms_of(f);
}

// A transform array holding random values in [-1, 1).
void fill_random(product_array& a, int32_t nfft, uint64_t seed) {
    const std::vector<double> v = bench_random(mp_array_doubles(nfft), seed);
    std::memcpy(a.data(), v.data(), sizeof(double) * v.size());
}

void pair_steps_square(benchmark::State& state, pi_agm::isa_form f) {
    const auto* t = forms_or_skip(state, f);
    if (t == nullptr) return;
    const auto nfft = static_cast<int32_t>(state.range(0));
    product_array a(mp_array_doubles(nfft), 0);
    fill_random(a, nfft, 1);
    for (auto _ : state) {
        t->rcsqu_save(nfft, a.data() + 1, a.data() + 1, 0, 1);
        benchmark::ClobberMemory();
    }
    bench_report(state, nfft, "nfft");
}

void pair_steps_product(benchmark::State& state, pi_agm::isa_form f) {
    const auto* t = forms_or_skip(state, f);
    if (t == nullptr) return;
    const auto nfft = static_cast<int32_t>(state.range(0));
    product_array a(mp_array_doubles(nfft), 0);
    product_array b(mp_array_doubles(nfft), 1024);
    fill_random(a, nfft, 1);
    fill_random(b, nfft, 2);
    for (auto _ : state) {
        t->rcmul_nt_in1(nfft, a.data() + 1, b.data() + 1, 0, 1);
        benchmark::ClobberMemory();
    }
    bench_report(state, nfft, "nfft");
}

void packing(benchmark::State& state, pi_agm::isa_form f) {
    const auto* t = forms_or_skip(state, f);
    if (t == nullptr) return;
    const auto nfft = static_cast<int32_t>(state.range(0));
    const int32_t n = nfft / 2 + 1;
    record x(n);
    product_array a(mp_array_doubles(nfft), 0);
    for (auto _ : state) {
        t->i2d(n, 10000, nfft, 0, x.get(), a.data(), 1);
        benchmark::ClobberMemory();
    }
    bench_report(state, n, "digits");
}

// The inverse-transformed square of a random number, its two elements that the carry recovery
// rewrites put back before every call.
void carry_recovery(benchmark::State& state, pi_agm::isa_form f) {
    const auto* t = forms_or_skip(state, f);
    if (t == nullptr) return;
    const auto nfft = static_cast<int32_t>(state.range(0));
    const int32_t n = nfft / 2 + 1;
    record x(n);
    record out(nfft + 2);
    product_array a(mp_array_doubles(nfft), 0);
    mp_mul_i2d(n, 10000, nfft, 0, x.get(), a.data());
    mp_mul_csqu(nfft, a.data());
    const double first = a.data()[1];
    const double last = a.data()[nfft + 1];
    for (auto _ : state) {
        a.data()[1] = first;
        a.data()[nfft + 1] = last;
        t->d2i(nfft + 2, 10000, nfft, a.data(), out.get(), 1);
        benchmark::ClobberMemory();
    }
    bench_report(state, nfft + 2, "digits");
}

template <bool subtract> void digit_carries(benchmark::State& state, pi_agm::isa_form f) {
    const auto* t = forms_or_skip(state, f);
    if (t == nullptr) return;
    const auto n = static_cast<int32_t>(state.range(0));
    record x(n);
    record y(n + 1);
    record z(n);
    const int16_t* a = mp_digits(x.get());
    const int16_t* b = mp_digits(y.get());
    int16_t* c = mp_digits(z.get());
    for (auto _ : state) {
        benchmark::DoNotOptimize(subtract ? t->carry_sub(10000, n, a, b, c, 0)
                                          : t->carry_add(10000, n, a, b, c, 0));
        benchmark::ClobberMemory();
    }
    bench_report(state, n, "digits");
}

#define PI_AGM_FORM_BENCH(fn)                                                                      \
    BENCHMARK_CAPTURE(fn, scalar, pi_agm::isa_form::scalar) PI_AGM_FORM_SIZES;                     \
    BENCHMARK_CAPTURE(fn, sse2, pi_agm::isa_form::sse2) PI_AGM_FORM_SIZES;                         \
    BENCHMARK_CAPTURE(fn, avx2, pi_agm::isa_form::avx2) PI_AGM_FORM_SIZES;                         \
    BENCHMARK_CAPTURE(fn, avx512, pi_agm::isa_form::avx512) PI_AGM_FORM_SIZES
#define PI_AGM_FORM_SIZES ->Arg(1 << 16)->Arg(1 << 19)->Unit(benchmark::kMicrosecond)

PI_AGM_FORM_BENCH(pair_steps_square);
PI_AGM_FORM_BENCH(pair_steps_product);
PI_AGM_FORM_BENCH(packing);
PI_AGM_FORM_BENCH(carry_recovery);
void addition_carries(benchmark::State& state, pi_agm::isa_form f) {
    digit_carries<false>(state, f);
}
void subtraction_borrows(benchmark::State& state, pi_agm::isa_form f) {
    digit_carries<true>(state, f);
}
PI_AGM_FORM_BENCH(addition_carries);
PI_AGM_FORM_BENCH(subtraction_borrows);

} // namespace

BENCHMARK_MAIN();
