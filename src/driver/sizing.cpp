// SPDX-License-Identifier: MIT
#include <cstddef>
#include <limits>

#include "driver/driver.h"

bool driver_size_run(int64_t requested, const radix_table& table, run_size* size) {
    if (requested > std::numeric_limits<int32_t>::max()) return false;
    const int64_t quarter = requested / 4;
    // The decimals a request is owed: what four decimals a point give at the first length.
    const int64_t owed = 4 * quarter;
    int32_t log2_nfft = 1;
    while (log2_nfft <= kMaxLog2Nfft && (int64_t{1} << log2_nfft) < quarter) ++log2_nfft;
    // Past 2^24 points the base falls to 1000, and the length that a quarter of the request gives
    // holds fewer decimals than asked: the next lengths are tried until one holds them.
    while (log2_nfft <= kMaxLog2Nfft && int64_t{table.log10_radix[log2_nfft]} << log2_nfft < owed) {
        ++log2_nfft;
    }
    if (log2_nfft > kMaxLog2Nfft) return false;
    size->nfft = int32_t{1} << log2_nfft;
    size->n = size->nfft + 2;
    size->log10_radix = table.log10_radix[log2_nfft];
    return true;
}

bool driver_size_exact_run(int64_t requested, const radix_table& table, run_size* size) {
    if (!driver_size_run(requested, table, size)) return false;
    if (run_decimals(*size) >= requested) return true;
    // A request that is no multiple of 4 comes out up to 3 decimals short where the length of its
    // quarter holds 4 decimals a point: the request rounded up to a multiple of 4 is held.
    return requested <= std::numeric_limits<int32_t>::max() - 3 &&
           driver_size_run(requested + 3, table, size);
}
