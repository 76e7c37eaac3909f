// Time of the FFT products of n = nfft + 2 digit numbers in base 10000, from nfft 2^8 to 2^22:
// the full product (mp_mul, and mp_mul_rem with what it leaves below its last digit), the full
// square, the half-length square, and the error test of a run.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "bench_support.h"
#include "mp/mp.h"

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

} // namespace

BENCHMARK_MAIN();
