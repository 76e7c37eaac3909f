// SPDX-License-Identifier: MIT
// The complex DFT against FFTW, side by side: one iteration is a forward and a backward
// transform of the same array in place, from 2^10 to 2^22 doubles (2^9 to 2^21 complex points),
// by cdft and by FFTW plans made with FFTW_ESTIMATE and with FFTW_MEASURE (single thread).
// Both transform the same kind of array in place: one that starts on a 64-byte line (FFTW's own
// allocation aligns no further), planned outside the timed loop. Without FFTW only the cdft rows
// are built. Run with --benchmark_enable_random_interleaving and repetitions, so that a drift of
// the machine's speed does not fall on one side only.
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

// An array of n doubles starting on a 64-byte line, the same for both transforms.
class line_array {
  public:
    explicit line_array(int n) : block_(static_cast<std::size_t>(n) + kLine / sizeof(double)) {
        start_ = block_.data();
        while (reinterpret_cast<std::uintptr_t>(start_) % kLine != 0) ++start_;
    }
    line_array(const line_array&) = delete;
    line_array& operator=(const line_array&) = delete;
    double* data() { return start_; }

  private:
    static constexpr std::size_t kLine = 64;
    std::vector<double> block_;
    double* start_;
};

void cdft_round_trip(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const std::vector<double> start = random_points(n);
    line_array array(n);
    double* a = array.data();
    std::memcpy(a, start.data(), start.size() * sizeof(double));
    for (auto _ : state) {
        cdft(n, 1, a);
        cdft(n, -1, a);
        benchmark::ClobberMemory();
        if (needs_restore(a[0])) std::memcpy(a, start.data(), start.size() * sizeof(double));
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
    line_array array(n);
    auto* data = reinterpret_cast<fftw_complex*>(array.data());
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
