// SPDX-License-Identifier: MIT
// The summary of a finished run on standard error.
#include <sys/resource.h>

#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "driver/driver.h"

namespace {

// A count with its thousands separated by commas, as digit tables give positions: 1,000,000.
void with_commas(int64_t value, char* text, std::size_t size) {
    char plain[32];
    const int length = std::snprintf(plain, sizeof plain, "%" PRId64, value);
    std::size_t used = 0;
    for (int k = 0; k < length && used + 1 < size; ++k) {
        if (k > 0 && plain[k - 1] != '-' && (length - k) % 3 == 0) text[used++] = ',';
        if (used + 1 < size) text[used++] = plain[k];
    }
    text[used] = '\0';
}

} // namespace

uint64_t driver_peak_bytes() {
    rusage usage{};
    if (getrusage(RUSAGE_SELF, &usage) != 0) return 0;
    // Linux counts the peak resident size in KiB.
    return static_cast<uint64_t>(usage.ru_maxrss) * 1024;
}

void driver_summary_text(char* text, std::size_t size, const run_summary& s) {
    char peak[32];
    driver_format_bytes(s.peak_bytes, peak, sizeof peak);
    // The last ten decimals written (all of them in a shorter run) and where they stand, so that
    // a run can be held against a published table of digits.
    constexpr int64_t kLast = 10;
    const int64_t shown = s.decimals < kLast ? s.decimals : kLast;
    const int64_t first = s.decimals - shown + 1;
    char from[32], to[32];
    with_commas(first, from, sizeof from);
    with_commas(s.decimals, to, sizeof to);
    const char* last = s.text != nullptr ? s.text + 2 + s.decimals - shown : "";
    char position[80];
    if (shown == 1) {
        std::snprintf(position, sizeof position, "decimal %s", to);
    } else {
        std::snprintf(position, sizeof position, "decimals %s-%s", from, to);
    }
    // The thread count, or the range of counts the steps took where it changed.
    char threads[48];
    if (s.fewest_threads > 0 && s.fewest_threads < s.threads) {
        std::snprintf(threads, sizeof threads, "%d to %d threads",
                      static_cast<int>(s.fewest_threads), static_cast<int>(s.threads));
    } else {
        std::snprintf(threads, sizeof threads, "%d thread%s", static_cast<int>(s.threads),
                      s.threads == 1 ? "" : "s");
    }
    char checked[32];
    with_commas(s.watch.checked, checked, sizeof checked);
    std::snprintf(text, size,
                  "wrote %" PRId64 " decimals to %s in %.2f s\n"
                  "%s: %.*s\n"
                  "%s form, %s, peak memory %s\n"
                  "largest rounding error %.3g (bound %.3g), %s products checked\n",
                  s.decimals, s.file, s.wall_seconds, position, static_cast<int>(shown), last,
                  s.form != nullptr ? s.form : "scalar", threads, peak, s.watch.max_error,
                  s.watch.bound, checked);
}

void driver_warn_lines(const char* text) {
    for (const char* line = text; *line != '\0';) {
        const char* end = std::strchr(line, '\n');
        const int length = static_cast<int>(end != nullptr ? end - line : std::strlen(line));
        driver_warn("%.*s", length, line);
        line += length;
        if (*line == '\n') ++line;
    }
}
