// The complex DFT against FFTW, side by side: one iteration is a forward and a backward
// transform of the same array in place, from 2^10 to 2^22 doubles (2^9 to 2^21 complex points),
// by cdft and by FFTW plans made with FFTW_ESTIMATE and with FFTW_MEASURE (single thread).
// Without FFTW only the cdft rows are built.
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

constexpr int kShortest = 1 << 10; // doubles
constexpr int kLongest = 1 << 22;

std::vector<double> random_points(int n) {
    return bench_random(static_cast<std::size_t>(n), 2026);
}

void report_points(benchmark::State& state, int points) {
    bench_report(state, points, "points");
}

// A round trip multiplies the data by N; it is restored from the start copy long before it
// could overflow (every few dozen iterations at most, the same for both transforms).
bool needs_restore(double x) {
    return !(std::fabs(x) < 1e100);
}

void cdft_round_trip(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const std::vector<double> start = random_points(n);
    std::vector<double> a = start;
    for (auto _ : state) {
        cdft(n, 1, a.data());
        cdft(n, -1, a.data());
        benchmark::ClobberMemory();
        if (needs_restore(a[0])) std::memcpy(a.data(), start.data(), start.size() * sizeof(double));
    }
    report_points(state, n / 2);
}

BENCHMARK(cdft_round_trip)->RangeMultiplier(2)->Range(kShortest, kLongest);

#ifdef PI_AGM_HAVE_FFTW
// FFTW's FFTW_BACKWARD carries the + exponent of cdft's forward direction.
void fftw_round_trip(benchmark::State& state, unsigned flags) {
    const int n = static_cast<int>(state.range(0));
    const int points = n / 2;
    const std::vector<double> start = random_points(n);
    auto* data = static_cast<fftw_complex*>(fftw_malloc(sizeof(fftw_complex) * points));
    // Planning with FFTW_MEASURE overwrites the array, so the data goes in afterwards.
    fftw_plan plus = fftw_plan_dft_1d(points, data, data, FFTW_BACKWARD, flags);
    fftw_plan minus = fftw_plan_dft_1d(points, data, data, FFTW_FORWARD, flags);
    std::memcpy(data, start.data(), start.size() * sizeof(double));
    for (auto _ : state) {
        fftw_execute(plus);
        fftw_execute(minus);
        benchmark::ClobberMemory();
        if (needs_restore(data[0][0])) {
            std::memcpy(data, start.data(), start.size() * sizeof(double));
        }
    }
    fftw_destroy_plan(plus);
    fftw_destroy_plan(minus);
    fftw_free(data);
    report_points(state, points);
}

void fftw_estimate_round_trip(benchmark::State& state) {
    fftw_round_trip(state, FFTW_ESTIMATE);
}
// FFTW_MEASURE planning of the longest arrays takes tens of seconds; a limit of a second per plan
// keeps `make bench` short and leaves FFTW time to try its usual candidates.
void fftw_measure_round_trip(benchmark::State& state) {
    fftw_set_timelimit(1.0);
    fftw_round_trip(state, FFTW_MEASURE);
    fftw_set_timelimit(FFTW_NO_TIMELIMIT);
}

BENCHMARK(fftw_estimate_round_trip)->RangeMultiplier(2)->Range(kShortest, kLongest);
BENCHMARK(fftw_measure_round_trip)->RangeMultiplier(2)->Range(kShortest, kLongest);
#endif

} // namespace

BENCHMARK_MAIN();
