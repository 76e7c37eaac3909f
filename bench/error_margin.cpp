// SPDX-License-Identifier: MIT
// The error test at one transform length and the base it picks, beyond the lengths the program
// runs (doc/beyond-memory.md): which base a longer run would take.
//
//   error-margin LOG2_NFFT [THREADS]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>

#include "mp/mp.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s LOG2_NFFT [THREADS]\n", argv[0]);
        return 2;
    }
    const int log2_nfft = std::atoi(argv[1]);
    const int32_t threads = argc > 2 ? std::atoi(argv[2]) : 1;
    if (log2_nfft < 1 || log2_nfft > 30) return 2;
    const int32_t nfft = int32_t{1} << log2_nfft;
    std::unique_ptr<double[]> d(new (std::nothrow) double[mp_array_doubles(nfft)]);
    if (!d) {
        std::fprintf(stderr, "no memory for an array of nfft %d\n", nfft);
        return 1;
    }
    const auto start = std::chrono::steady_clock::now();
    const double test = mp_mul_radix_test_threads(nfft + 2, 10, nfft, d.get(), threads);
    const mp_radix_choice c = mp_radix_select(nfft + 2, test);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("nfft 2^%d: test %.4g, radix %d, error_margin %g (%.1f s)\n", log2_nfft, test,
                c.radix, c.error_margin, seconds);
    return 0;
}
