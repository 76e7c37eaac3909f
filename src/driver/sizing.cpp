// SPDX-License-Identifier: MIT
#include <cstddef>
#include <limits>

#include "driver/driver.h"

bool driver_size_run(int64_t requested, run_size* size) {
    if (requested > std::numeric_limits<int32_t>::max()) return false;
    const int64_t quarter = requested / 4;
    int64_t nfft = 2;
    while (nfft < quarter) nfft *= 2;
    // nfft <= 2^29 here, so n fits; the largest block, 8 * nfft + 16 bytes, must fit size_t.
    constexpr std::size_t size_max = std::numeric_limits<std::size_t>::max();
    if (static_cast<uint64_t>(nfft) > (size_max - 16) / 8) return false;
    size->nfft = static_cast<int32_t>(nfft);
    size->n = static_cast<int32_t>(nfft + 2);
    return true;
}
