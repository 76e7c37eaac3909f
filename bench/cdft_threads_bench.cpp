// SPDX-License-Identifier: MIT
// Time of a round trip of the complex DFT on threads (cdft_threads forward, then backward) from
// 2^15 to 2^23 doubles on 1, 4, 8 and 15 threads (capped at the processors there are), the
// second argument; the transform runs the instruction-set form the process chose. The OpenMP
// runtime's wait policy is the environment's, as in the program (earlier figures were taken
// with GOMP_SPINCOUNT=10000, which the program once set).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "bench_support.h"
#include "fft/fft.h"

namespace {

void cdft_threads_round_trip(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const int threads = static_cast<int>(state.range(1));
    const std::vector<double> start = bench_random(static_cast<std::size_t>(n), 12345);
    std::vector<double> a = start;
    for (auto _ : state) {
        cdft_threads(n, 1, a.data(), threads);
        cdft_threads(n, -1, a.data(), threads);
        benchmark::ClobberMemory();
        // The round trip scales by n/2; the start copy comes back long before an overflow.
        if (!(std::fabs(a[0]) < 1e100)) {
            std::memcpy(a.data(), start.data(), start.size() * sizeof(double));
        }
    }
    bench_report(state, n / 2, "points", "per_point");
}

BENCHMARK(cdft_threads_round_trip)
    ->ArgsProduct({benchmark::CreateRange(1 << 15, 1 << 23, 2), {1, 4, 8, 15}})
    ->UseRealTime();

} // namespace

BENCHMARK_MAIN();
