// SPDX-License-Identifier: MIT
// Shared by the benchmarks: random inputs and the per-item counters of a run.
#ifndef PI_AGM_BENCH_SUPPORT_H
#define PI_AGM_BENCH_SUPPORT_H

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "driver/array_place.h"

// count values uniform in [-1, 1), the same for a given seed.
inline std::vector<double> bench_random(std::size_t count, uint64_t seed) {
    std::mt19937_64 rng(seed);
    std::uniform_real_distribution<double> uniform(-1.0, 1.0);
    std::vector<double> x(count);
    for (double& v : x) v = uniform(rng);
    return x;
}

// Items per second, the counter `name` = items, and with per_item also the time per item.
inline void bench_report(benchmark::State& state, int items, const char* name,
                         const char* per_item = nullptr) {
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * items);
    state.counters[name] = items;
    if (per_item != nullptr) {
        state.counters[per_item] = benchmark::Counter(
            items, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    }
}

// A transform array for the products, placed as the program places its own: element 1, where
// the transforms start, at byte `place` of a 4 KiB page (pi_agm::driver::kArrayPlace holds the
// program's places, a different one for each array of a product).
class product_array {
  public:
    product_array(std::size_t doubles, std::size_t place)
        : block_(pi_agm::driver::placed_block_bytes(doubles * sizeof(double)) / sizeof(double)),
          start_(pi_agm::driver::place_array(block_.data(), place)) {}
    product_array(const product_array&) = delete;
    product_array& operator=(const product_array&) = delete;
    double* data() { return start_; }

  private:
    std::vector<double> block_;
    double* start_;
};

#endif
