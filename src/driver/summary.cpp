// SPDX-License-Identifier: MIT
// The summary of a finished run on standard error.
#include <sys/resource.h>

#include <cinttypes>
#include <cstdio>

#include "driver/driver.h"

uint64_t driver_peak_bytes() {
    rusage usage{};
    if (getrusage(RUSAGE_SELF, &usage) != 0) return 0;
    // Linux counts the peak resident size in KiB.
    return static_cast<uint64_t>(usage.ru_maxrss) * 1024;
}

void driver_summary_text(char* text, std::size_t size, const run_summary& s) {
    char peak[32];
    driver_format_bytes(s.peak_bytes, peak, sizeof peak);
    char threads[48];
    if (s.fewest_threads > 0 && s.fewest_threads < s.threads) {
        std::snprintf(threads, sizeof threads, "%d to %d threads",
                      static_cast<int>(s.fewest_threads), static_cast<int>(s.threads));
    } else {
        std::snprintf(threads, sizeof threads, "%d thread%s", static_cast<int>(s.threads),
                      s.threads == 1 ? "" : "s");
    }
    std::snprintf(text, size,
                  "wrote %" PRId64 " decimals to %s in %.2f s; peak memory %s, %s, largest "
                  "rounding error %.3g (bound %.3g)",
                  s.decimals, s.file, s.wall_seconds, peak, threads, s.watch.max_error,
                  s.watch.bound);
}
