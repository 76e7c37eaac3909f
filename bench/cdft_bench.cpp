// Time of the complex DFT, forward and backward, from 2^6 to 2^22 doubles: per transform (the
// benchmark's own time) and per complex point ("per_point"; items_per_second is its inverse).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "bench_support.h"
#include "fft/fft.h"

#ifdef PI_AGM_HAVE_FFTW
#include <fftw3.h>
#endif

namespace {

std::vector<double> random_points(int n) {
    return bench_random(static_cast<std::size_t>(n), 12345);
}

void report_points(benchmark::State& state, int points) {
    bench_report(state, points, "points", "per_point");
}

// The transform does not scale, so repeated calls grow the data by about sqrt(N) each; it is
// restored from the start copy long before it could overflow (rarely, so the copy is not timed
// in any measurable way).
void run_cdft(benchmark::State& state, int isgn) {
    const int n = static_cast<int>(state.range(0));
    const std::vector<double> start = random_points(n);
    std::vector<double> a = start;
    for (auto _ : state) {
        cdft(n, isgn, a.data());
        benchmark::ClobberMemory();
        if (!(std::fabs(a[0]) < 1e100)) {
            std::memcpy(a.data(), start.data(), start.size() * sizeof(double));
        }
    }
    report_points(state, n / 2);
}

void cdft_forward(benchmark::State& state) {
    run_cdft(state, 1);
}
void cdft_backward(benchmark::State& state) {
    run_cdft(state, -1);
}

BENCHMARK(cdft_forward)->RangeMultiplier(2)->Range(1 << 6, 1 << 22);
BENCHMARK(cdft_backward)->RangeMultiplier(2)->Range(1 << 6, 1 << 22);

#ifdef PI_AGM_HAVE_FFTW
// The same transform by FFTW (planned with FFTW_ESTIMATE, in place), as a peer. FFTW's
// FFTW_BACKWARD carries the + exponent, like cdft's forward direction.
void fftw_peer(benchmark::State& state, int sign) {
    const int n = static_cast<int>(state.range(0));
    const int points = n / 2;
    const std::vector<double> start = random_points(n);
    auto* data = static_cast<fftw_complex*>(fftw_malloc(sizeof(fftw_complex) * points));
    fftw_plan plan = fftw_plan_dft_1d(points, data, data, sign, FFTW_ESTIMATE);
    std::memcpy(data, start.data(), start.size() * sizeof(double));
    for (auto _ : state) {
        fftw_execute(plan);
        benchmark::ClobberMemory();
        if (!(std::fabs(data[0][0]) < 1e100)) {
            std::memcpy(data, start.data(), start.size() * sizeof(double));
        }
    }
    fftw_destroy_plan(plan);
    fftw_free(data);
    report_points(state, points);
}

void fftw_plus_exponent(benchmark::State& state) {
    fftw_peer(state, FFTW_BACKWARD);
}

BENCHMARK(fftw_plus_exponent)->RangeMultiplier(2)->Range(1 << 6, 1 << 22);
#endif

} // namespace

BENCHMARK_MAIN();
