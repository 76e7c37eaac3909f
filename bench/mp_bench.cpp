// SPDX-License-Identifier: MIT
// Time of the Newton operations on n = nfft + 2 digit numbers in base 10000, from nfft 2^10 to
// 2^20: the square root with its reciprocal (mp_sqrt, and mp_sqrt_full with the second-order
// terms and the remainder, as each AGM iteration runs it), the reciprocal (mp_inv) and the
// inverse square root of 8 (mp_invisqrt). The products they are built
// of are timed by mp_mul_bench.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "bench_support.h"
#include "mp/mp.h"

namespace {

constexpr int32_t radix = 10000;

// The storage of one Newton call: the operand, two results, two work records and two transform
// arrays, all of n = nfft + 2 digits, as the program lends them.
struct newton_storage {
    explicit newton_storage(int32_t nfft)
        : nfft(nfft), n(nfft + 2), words(5 * record_words(n)), d1(mp_array_doubles(nfft), 0),
          d2(mp_array_doubles(nfft), 1024) {
        // The operand: a random mantissa around 2, like the AGM's x * y.
        std::mt19937 rng(static_cast<uint32_t>(nfft));
        std::uniform_int_distribution<int32_t> digit(0, radix - 1);
        int16_t* a = mp_digits(record(0));
        a[0] = 2;
        for (int32_t i = 1; i < n; ++i) a[i] = static_cast<int16_t>(digit(rng));
        record(0)->sign = 1;
        record(0)->exponent = 0;
    }
    static std::size_t record_words(int32_t n) {
        return (mp_record_bytes(static_cast<std::size_t>(n)) + 7) / 8;
    }
    mp_number* record(int32_t i) {
        return reinterpret_cast<mp_number*>(words.data() + i * record_words(n));
    }
    int32_t nfft, n;
    std::vector<uint64_t> words;
    product_array d1, d2;
};

// Times one Newton operation, called as op(storage) on fresh storage of the state's length.
template <typename Op> void run(benchmark::State& state, Op op) {
    newton_storage s(static_cast<int32_t>(state.range(0)));
    for (auto _ : state) {
        op(s);
        benchmark::ClobberMemory();
    }
    state.counters["digits"] = s.n;
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * s.n);
}

void square_root(benchmark::State& state) {
    run(state, [](newton_storage& s) {
        mp_sqrt(s.n, radix, s.record(0), s.record(1), s.record(2), s.record(3), s.nfft, s.d1.data(),
                s.d2.data());
    });
}

void square_root_full(benchmark::State& state) {
    run(state, [](newton_storage& s) {
        double rem = 0;
        mp_sqrt_full(s.n, radix, s.record(0), s.record(1), s.record(2), s.record(3), s.nfft,
                     s.d1.data(), s.d2.data(), &rem);
        benchmark::DoNotOptimize(rem);
    });
}

void reciprocal(benchmark::State& state) {
    run(state, [](newton_storage& s) {
        mp_inv(s.n, radix, s.record(0), s.record(1), s.record(2), s.record(3), s.nfft, s.d1.data(),
               s.d2.data());
    });
}

void inverse_square_root(benchmark::State& state) {
    run(state, [](newton_storage& s) {
        mp_invisqrt(s.n, radix, 8, s.record(1), s.record(2), s.record(3), s.nfft, s.d1.data(),
                    s.d2.data());
    });
}

BENCHMARK(square_root)->RangeMultiplier(4)->Range(1 << 10, 1 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK(square_root_full)
    ->RangeMultiplier(4)
    ->Range(1 << 10, 1 << 20)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(reciprocal)->RangeMultiplier(4)->Range(1 << 10, 1 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK(inverse_square_root)
    ->RangeMultiplier(4)
    ->Range(1 << 10, 1 << 20)
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
