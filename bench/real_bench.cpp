// SPDX-License-Identifier: MIT
// Time of the real DFT, the cosine and sine transforms and the type-I transforms from 2^6 to
// 2^20 values: per transform (the benchmark's own time) and per value ("per_value";
// items_per_second is its inverse). Where FFTW is installed, its real-to-complex, REDFT01 and
// REDFT00 transforms run beside rdft, ddct and dfct as peers.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "bench_support.h"
#include "fft/fft.h"

#ifdef PI_AGM_HAVE_FFTW
#include <fftw3.h>
#endif

namespace {

std::vector<double> random_values(std::size_t count) {
    return bench_random(count, 20261222);
}

void report_values(benchmark::State& state, int values) {
    bench_report(state, values, "values", "per_value");
}

// Applies transform(n, a) over and over to the same array. No transform scales, so the data grow
// with every call; they are restored from the start copy when a[1] leaves 1e100 (or is no longer
// a number), rarely enough that the copy does not show in the time. extra is the number of
// doubles beyond n that the transform uses (dfct works on n + 1, FFTW's in-place r2c on n + 2).
template <typename Transform>
void run(benchmark::State& state, std::size_t extra, Transform transform) {
    const int n = static_cast<int>(state.range(0));
    const std::vector<double> start = random_values(static_cast<std::size_t>(n) + extra);
    std::vector<double> a = start;
    for (auto _ : state) {
        transform(n, a.data());
        benchmark::ClobberMemory();
        if (!(std::fabs(a[1]) < 1e100)) std::memcpy(a.data(), start.data(), start.size() * 8);
    }
    report_values(state, n);
}

void rdft_forward(benchmark::State& state) {
    run(state, 0, [](int n, double* a) { rdft(n, 1, a); });
}
void rdft_inverse(benchmark::State& state) {
    run(state, 0, [](int n, double* a) { rdft(n, -1, a); });
}
void ddct_forward(benchmark::State& state) {
    run(state, 0, [](int n, double* a) { ddct(n, 1, a); });
}
void ddct_inverse(benchmark::State& state) {
    run(state, 0, [](int n, double* a) { ddct(n, -1, a); });
}
void ddst_forward(benchmark::State& state) {
    run(state, 0, [](int n, double* a) { ddst(n, 1, a); });
}
void ddst_inverse(benchmark::State& state) {
    run(state, 0, [](int n, double* a) { ddst(n, -1, a); });
}
void dfct_type_one(benchmark::State& state) {
    run(state, 1, dfct);
}
void dfst_type_one(benchmark::State& state) {
    run(state, 0, dfst);
}

BENCHMARK(rdft_forward)->RangeMultiplier(4)->Range(1 << 6, 1 << 20);
BENCHMARK(rdft_inverse)->RangeMultiplier(4)->Range(1 << 6, 1 << 20);
BENCHMARK(ddct_forward)->RangeMultiplier(4)->Range(1 << 6, 1 << 20);
BENCHMARK(ddct_inverse)->RangeMultiplier(4)->Range(1 << 6, 1 << 20);
BENCHMARK(ddst_forward)->RangeMultiplier(4)->Range(1 << 6, 1 << 20);
BENCHMARK(ddst_inverse)->RangeMultiplier(4)->Range(1 << 6, 1 << 20);
BENCHMARK(dfct_type_one)->RangeMultiplier(4)->Range(1 << 6, 1 << 20);
BENCHMARK(dfst_type_one)->RangeMultiplier(4)->Range(1 << 6, 1 << 20);

#ifdef PI_AGM_HAVE_FFTW
// FFTW plans (FFTW_ESTIMATE, in place) on an FFTW-allocated array of size doubles; the plan runs
// over and over like the transforms above.
template <typename Plan> void run_fftw(benchmark::State& state, std::size_t extra, Plan make_plan) {
    const int n = static_cast<int>(state.range(0));
    const std::vector<double> start = random_values(static_cast<std::size_t>(n) + extra);
    auto* a = static_cast<double*>(fftw_malloc(start.size() * sizeof(double)));
    fftw_plan plan = make_plan(n, a);
    std::memcpy(a, start.data(), start.size() * sizeof(double));
    for (auto _ : state) {
        fftw_execute(plan);
        benchmark::ClobberMemory();
        if (!(std::fabs(a[1]) < 1e100)) std::memcpy(a, start.data(), start.size() * 8);
    }
    fftw_destroy_plan(plan);
    fftw_free(a);
    report_values(state, n);
}

// Real-to-complex DFT of n values, the peer of rdft's forward direction.
void fftw_r2c(benchmark::State& state) {
    run_fftw(state, 2, [](int n, double* a) {
        return fftw_plan_dft_r2c_1d(n, a, reinterpret_cast<fftw_complex*>(a), FFTW_ESTIMATE);
    });
}
// REDFT01: x_0 + 2 sum_j x_j cos(pi j (k + 1/2) / n), the peer of ddct's forward direction.
void fftw_redft01(benchmark::State& state) {
    run_fftw(state, 0, [](int n, double* a) {
        return fftw_plan_r2r_1d(n, a, a, FFTW_REDFT01, FFTW_ESTIMATE);
    });
}
// REDFT00 on n + 1 values, the peer of dfct.
void fftw_redft00(benchmark::State& state) {
    run_fftw(state, 1, [](int n, double* a) {
        return fftw_plan_r2r_1d(n + 1, a, a, FFTW_REDFT00, FFTW_ESTIMATE);
    });
}

BENCHMARK(fftw_r2c)->RangeMultiplier(4)->Range(1 << 6, 1 << 20);
BENCHMARK(fftw_redft01)->RangeMultiplier(4)->Range(1 << 6, 1 << 20);
BENCHMARK(fftw_redft00)->RangeMultiplier(4)->Range(1 << 6, 1 << 20);
#endif

} // namespace

BENCHMARK_MAIN();
