// SPDX-License-Identifier: MIT
// Time of the complex DFT, forward and backward, from 2^6 to 2^22 doubles: per transform (the
// benchmark's own time) and per complex point ("per_point"; items_per_second is its inverse).
// The transform runs the instruction-set form the process chose (PI_AGM_ISA picks one); the
// vectorised routines of every form that runs here are also timed on their own, by name
// "<routine>/<form>".
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "base/isa.h"
#include "bench_support.h"
#include "fft/fft.h"
#include "fft/forms.h"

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

// One routine of a form's table over an array of n doubles, placed as the products place theirs
// (element 1 on a 64-byte line). The stages and the bit reversal take the whole array; a kernel
// dispatcher runs over it in blocks of 128 doubles, as the recursion's leaves do.
void run_form_routine(benchmark::State& state, pi_agm::fft::block_routine routine, bool blocks) {
    const int n = static_cast<int>(state.range(0));
    const std::vector<double> start = random_points(n + 8);
    std::vector<double> buffer(static_cast<std::size_t>(n) + 16);
    double* a = buffer.data() + 1;
    while ((reinterpret_cast<std::uintptr_t>(a) + 8) % 64 != 0) ++a;
    std::memcpy(a, start.data(), sizeof(double) * static_cast<std::size_t>(n));
    for (auto _ : state) {
        if (blocks) {
            for (int j = 0; j < n; j += 128) routine(128, a + j);
        } else {
            routine(n, a);
        }
        benchmark::ClobberMemory();
        if (!(std::fabs(a[0]) < 1e100)) {
            std::memcpy(a, start.data(), sizeof(double) * static_cast<std::size_t>(n));
        }
    }
    report_points(state, n / 2);
}

// Registers the routines of every form that runs here.
const bool kFormRoutinesRegistered = [] {
    using pi_agm::fft::transform_forms;
    struct Routine {
        const char* name;
        pi_agm::fft::block_routine transform_forms::*member;
        bool blocks;
    };
    constexpr Routine kRoutines[] = {
        {"cftmdl1", &transform_forms::cftmdl1, false},
        {"cftmdl2", &transform_forms::cftmdl2, false},
        {"cftfx41", &transform_forms::cftfx41, true},
        {"bitrv2_blocked", &transform_forms::bitrv2_blocked, false},
    };
    for (int f = 0; f < pi_agm::isa_form_count; ++f) {
        const auto form = static_cast<pi_agm::isa_form>(f);
        if (!pi_agm::isa_runs(form)) continue;
        const transform_forms& table = pi_agm::fft::forms_of(form);
        for (const Routine& r : kRoutines) {
            const std::string name = std::string(r.name) + "/" + pi_agm::isa_name(form);
            benchmark::RegisterBenchmark(name.c_str(), run_form_routine, table.*r.member, r.blocks)
                ->RangeMultiplier(8)
                ->Range(1 << 10, 1 << 22);
        }
    }
    return true;
}();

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
