// SPDX-License-Identifier: MIT
// The complex DFT against FFTW, side by side: one iteration is a forward and a backward
// transform of the same array in place, from 2^10 to 2^22 doubles (2^9 to 2^21 complex points),
// by cdft and by FFTW plans made with FFTW_ESTIMATE and with FFTW_MEASURE (single thread).
// Both transform the same kind of array in place: one that starts on a 64-byte line (FFTW's own
// allocation aligns no further), planned outside the timed loop. Without FFTW only the cdft rows
// are built. Run with --benchmark_enable_random_interleaving and repetitions, so that a drift of
// the machine's speed does not fall on one side only; for the ratios, paired_round_trips runs the
// three in turn within each round (filter 'paired').
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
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

// The three side by side, for the ratios: each iteration is one round in which cdft, the
// FFTW_ESTIMATE plans and the FFTW_MEASURE plans in turn (the order rotating from round to round)
// each run one untimed round trip, to bring their own array into the caches, then kTrips timed
// ones. The counters are the medians over the rounds of each one's time per round trip (us) and
// of the two ratios of a round, with the ratios' lowest and highest quarter marks, so a drift of
// the machine's speed falls on all three alike and the spread shows.
struct paired_peer {
    fftw_plan plus;
    fftw_plan minus;
};

// The value at fraction f of the sorted values (nearest rank).
double quantile(std::vector<double> x, double f) {
    std::sort(x.begin(), x.end());
    const auto at = static_cast<std::size_t>(f * static_cast<double>(x.size() - 1) + 0.5);
    return x[at];
}

void paired_round_trips(benchmark::State& state) {
    constexpr int kTrips = 8;
    constexpr int kContenders = 3;
    const int n = static_cast<int>(state.range(0));
    const int points = n / 2;
    const std::vector<double> start = random_points(n);
    line_array ours(n);
    line_array estimate(n);
    line_array measure(n);
    double* arrays[kContenders] = {ours.data(), estimate.data(), measure.data()};
    fftw_set_timelimit(1.0);
    const paired_peer peers[2] = {
        {fftw_plan_dft_1d(points, reinterpret_cast<fftw_complex*>(arrays[1]),
                          reinterpret_cast<fftw_complex*>(arrays[1]), FFTW_BACKWARD, FFTW_ESTIMATE),
         fftw_plan_dft_1d(points, reinterpret_cast<fftw_complex*>(arrays[1]),
                          reinterpret_cast<fftw_complex*>(arrays[1]), FFTW_FORWARD, FFTW_ESTIMATE)},
        {fftw_plan_dft_1d(points, reinterpret_cast<fftw_complex*>(arrays[2]),
                          reinterpret_cast<fftw_complex*>(arrays[2]), FFTW_BACKWARD, FFTW_MEASURE),
         fftw_plan_dft_1d(points, reinterpret_cast<fftw_complex*>(arrays[2]),
                          reinterpret_cast<fftw_complex*>(arrays[2]), FFTW_FORWARD, FFTW_MEASURE)},
    };
    fftw_set_timelimit(FFTW_NO_TIMELIMIT);
    for (double* a : arrays) std::memcpy(a, start.data(), start.size() * sizeof(double));
    const auto trip = [&](int who) {
        double* a = arrays[who];
        if (who == 0) {
            cdft(n, 1, a);
            cdft(n, -1, a);
        } else {
            fftw_execute(peers[who - 1].plus);
            fftw_execute(peers[who - 1].minus);
        }
        benchmark::ClobberMemory();
        if (needs_restore(a[0])) std::memcpy(a, start.data(), start.size() * sizeof(double));
    };
    std::vector<double> us[kContenders];
    std::vector<double> ratio_estimate;
    std::vector<double> ratio_measure;
    int round = 0;
    for (auto _ : state) {
        double t[kContenders];
        for (int i = 0; i < kContenders; ++i) {
            const int who = (round + i) % kContenders;
            trip(who);
            const auto begin = std::chrono::steady_clock::now();
            for (int r = 0; r < kTrips; ++r) trip(who);
            const std::chrono::duration<double, std::micro> took =
                std::chrono::steady_clock::now() - begin;
            t[who] = took.count() / kTrips;
            us[who].push_back(t[who]);
        }
        ratio_estimate.push_back(t[0] / t[1]);
        ratio_measure.push_back(t[0] / t[2]);
        ++round;
    }
    for (const paired_peer& p : peers) {
        fftw_destroy_plan(p.plus);
        fftw_destroy_plan(p.minus);
    }
    state.counters["ours_us"] = quantile(us[0], 0.5);
    state.counters["estimate_us"] = quantile(us[1], 0.5);
    state.counters["measure_us"] = quantile(us[2], 0.5);
    state.counters["vs_estimate"] = quantile(ratio_estimate, 0.5);
    state.counters["vs_estimate_q1"] = quantile(ratio_estimate, 0.25);
    state.counters["vs_estimate_q3"] = quantile(ratio_estimate, 0.75);
    state.counters["vs_measure"] = quantile(ratio_measure, 0.5);
    state.counters["vs_measure_q1"] = quantile(ratio_measure, 0.25);
    state.counters["vs_measure_q3"] = quantile(ratio_measure, 0.75);
}

// 2^16 .. 2^22 doubles, where the ratios are targets; 3 * 9 round trips a round.
BENCHMARK(paired_round_trips)
    ->RangeMultiplier(2)
    ->Range(1 << 16, kLongest)
    ->Iterations(41)
    ->Unit(benchmark::kMillisecond);
#endif

} // namespace

BENCHMARK_MAIN();
