// Speed of the real DFT, the cosine and sine transforms and the type-I transforms over lengths
// 2^6 .. 2^20. Every iteration restores the input before transforming (a copy of n doubles), so
// values never grow towards overflow; the copy is a small part of the measured time.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "fft/fft.h"

namespace {

std::vector<double> random_input(std::size_t count) {
    std::mt19937_64 rng(20261222);
    std::uniform_real_distribution<double> uniform(-1.0, 1.0);
    std::vector<double> x(count);
    for (double& v : x) v = uniform(rng);
    return x;
}

// Runs transform(n, work) on a fresh copy of the input each iteration; extra is the number of
// doubles beyond n that the transform uses (dfct works on n + 1).
template <typename Transform>
void run(benchmark::State& state, std::size_t extra, Transform transform) {
    const int n = static_cast<int>(state.range(0));
    const std::vector<double> input = random_input(static_cast<std::size_t>(n) + extra);
    std::vector<double> work(input.size());
    for (auto _ : state) {
        std::copy(input.begin(), input.end(), work.begin());
        transform(n, work.data());
        benchmark::DoNotOptimize(work.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(n));
    state.counters["n"] = n;
}

void BM_rdft_forward(benchmark::State& state) {
    run(state, 0, [](int n, double* a) { rdft(n, 1, a); });
}
void BM_rdft_inverse(benchmark::State& state) {
    run(state, 0, [](int n, double* a) { rdft(n, -1, a); });
}
void BM_ddct_forward(benchmark::State& state) {
    run(state, 0, [](int n, double* a) { ddct(n, 1, a); });
}
void BM_ddct_inverse(benchmark::State& state) {
    run(state, 0, [](int n, double* a) { ddct(n, -1, a); });
}
void BM_ddst_forward(benchmark::State& state) {
    run(state, 0, [](int n, double* a) { ddst(n, 1, a); });
}
void BM_dfct(benchmark::State& state) {
    run(state, 1, dfct);
}
void BM_dfst(benchmark::State& state) {
    run(state, 0, dfst);
}

} // namespace

BENCHMARK(BM_rdft_forward)->RangeMultiplier(4)->Range(1 << 6, 1 << 20);
BENCHMARK(BM_rdft_inverse)->RangeMultiplier(4)->Range(1 << 6, 1 << 20);
BENCHMARK(BM_ddct_forward)->RangeMultiplier(4)->Range(1 << 6, 1 << 20);
BENCHMARK(BM_ddct_inverse)->RangeMultiplier(4)->Range(1 << 6, 1 << 20);
BENCHMARK(BM_ddst_forward)->RangeMultiplier(4)->Range(1 << 6, 1 << 20);
BENCHMARK(BM_dfct)->RangeMultiplier(4)->Range(1 << 6, 1 << 20);
BENCHMARK(BM_dfst)->RangeMultiplier(4)->Range(1 << 6, 1 << 20);

BENCHMARK_MAIN();
