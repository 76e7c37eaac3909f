// SPDX-License-Identifier: MIT
// pi-agm: computes the decimal digits of pi by the arithmetic-geometric mean and writes them to
// the file pi<decimals>.txt in the current directory.
#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "driver/driver.h"
#include "driver/free_cores.h"
#include "driver/interrupt.h"
#include "driver/progress.h"

namespace {

// Exit statuses: a wrong argument or a resource the run cannot have (memory, the digit file,
// standard output), and a fault of the computation itself.
constexpr int kExitUsageOrResource = 1;
constexpr int kExitComputationFault = 2;

// Where standard output takes the "Allocation Failure!" of a run that cannot have its memory.
int allocation_failure() {
    driver_report("Allocation Failure!\n");
    return kExitUsageOrResource;
}

// The computation stopped on a fault: says which product met it, as the rounding watchdog
// recorded it.
void report_fault() {
    const mp_rounding_watch w = mp_rounding_read();
    if (std::isinf(w.max_error)) {
        driver_warn("a product at nfft %d, radix %d, met a coefficient that is not finite; no "
                    "digit file written",
                    w.nfft, w.radix);
    } else if (w.max_error > w.bound) {
        driver_warn("a product at nfft %d, radix %d, rounded a coefficient %.3g away from an "
                    "integer, past the bound %.3g; no digit file written",
                    w.nfft, w.radix, w.max_error, w.bound);
    } else {
        driver_warn("a product met a coefficient it cannot convert; no digit file written");
    }
}

#ifdef PI_AGM_TEST_HOOKS
// The build for the tests only: a stricter rounding bound from the environment, so that a small
// run meets the watchdog's fault.
void apply_test_hooks() {
    const char* bound = std::getenv("PI_AGM_TEST_ROUNDING_BOUND");
    if (bound != nullptr) mp_rounding_set_bound(std::strtod(bound, nullptr));
}
// Thread counts for the run's steps in turn (PI_AGM_TEST_THREADS, e.g. "3,1,2"), so that a test
// sees a count that changes between steps; a line per choice of the count on standard error
// with PI_AGM_TEST_TRACE_THREADS.
void apply_thread_hooks(thread_steering* s) {
    s->trace = std::getenv("PI_AGM_TEST_TRACE_THREADS") != nullptr;
    const char* counts = std::getenv("PI_AGM_TEST_THREADS");
    if (counts != nullptr) driver_force_thread_counts(s, counts);
}
#else
void apply_test_hooks() {}
void apply_thread_hooks(thread_steering*) {}
#endif

// The text of /proc/meminfo into buffer, or nullptr where there is none.
const char* read_meminfo(char* buffer, std::size_t size) {
    FILE* f = std::fopen("/proc/meminfo", "r");
    if (f == nullptr) return nullptr;
    const std::size_t got = std::fread(buffer, 1, size - 1, f);
    std::fclose(f);
    buffer[got] = '\0';
    return buffer;
}

const char* bound_name(memory_bound bound) {
    switch (bound) {
    case memory_bound::address_space:
        return " (the address-space limit)";
    case memory_bound::data_size:
        return " (the data-size limit)";
    default:
        return "";
    }
}

// Compares the memory the run needs with what the process can have. Prints the sizing line with
// both on standard error and returns true when it fits; one line with both and false when not.
bool memory_suffices(const run_size& size, int32_t threads) {
    char meminfo_text[8192];
    const char* meminfo = read_meminfo(meminfo_text, sizeof meminfo_text);
    const uint64_t need = driver_run_bytes(size);
    const memory_room room = driver_memory_room(meminfo, threads);
    char need_text[32], room_text[32];
    driver_format_bytes(need, need_text, sizeof need_text);
    driver_format_bytes(room.bytes, room_text, sizeof room_text);
    if (need > room.bytes) {
        driver_warn("%" PRId64 " decimals need %s of memory; %s available%s", run_decimals(size),
                    need_text, room_text, bound_name(room.bound));
        return false;
    }
    const bool bounded = room.bound != memory_bound::none;
    driver_warn("nfft %d, radix %d, %" PRId64 " decimals: %s of memory%s%s%s%s", size.nfft,
                driver_radix_of(size.log10_radix), run_decimals(size), need_text,
                bounded ? ", " : "", bounded ? room_text : "", bounded ? " available" : "",
                bound_name(room.bound));
    return true;
}

// The time the error test will take at the run's length, for the progress line: the test at a
// 64th of the length (in the run's array d), scaled by n log n.
double estimate_test_seconds(const run_size& size, double* d) {
    const int32_t small = std::max(size.nfft / 64, 16);
    const int64_t start = driver_clock_ms();
    (void)mp_mul_radix_test(small + 2, 10, small, d);
    const double seconds = static_cast<double>(driver_clock_ms() - start) / 1000.0;
    return seconds * static_cast<double>(size.nfft) / small *
           std::log2(static_cast<double>(size.nfft)) / std::log2(static_cast<double>(small));
}

} // namespace

int main(int argc, char** argv) {
    const int64_t run_start = driver_clock_ms();
    // Before anything is opened: a closed standard stream would hand its descriptor to the
    // digit file, and the report would be written into it.
    if (!driver_open_standard_streams()) return 1;
    // Each line goes out when it is printed, so that everything a run printed before an
    // interrupt stands before the handler's line, which bypasses the buffer, and a stream that
    // cannot be written shows at once.
    std::setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);
    driver_handle_signals();
    const char* program = argc > 0 && argv[0] ? argv[0] : kDriverName;
    driver_args args;
    if (!driver_parse_args(argc, argv, &args)) return 1;
    if (args.help) {
        driver_print_help(program);
        return 0;
    }
    if (args.version) {
        driver_print_version();
        return 0;
    }
    if (args.operands != 1) {
        driver_report(driver_banner_format, driver_version);
        driver_report("Usage: %s digits\n", program);
        return 1;
    }
    const int32_t threads = driver_thread_count(args.thread_count);
    thread_steering steering;
    apply_thread_hooks(&steering);
    driver_steer_begin(&steering, threads);
    driver_report(driver_banner_format, driver_version);
    const int64_t requested = driver_parse_count(args.digits);
    char warning[512];
    if (driver_count_warning(args.digits, warning, sizeof warning)) driver_warn("%s", warning);
    driver_report("initializing...\n");
    const int64_t start = driver_clock_ms();
    double total = 0.0;
    {
        // The size comes from the table of the error test's choices, so that the memory and the
        // digit file are checked before anything is allocated or computed; the test itself then
        // runs at that length and is followed should it ever disagree with the table.
        radix_table table = kRadixTable;
        run_size size{};
        run_storage storage;
        digit_file file;
        mp_radix_choice choice{};
        double test_seconds = 0;
        run_progress progress;
        for (;;) {
            if (!driver_size_run(requested, table, &size)) {
                driver_warn("%" PRId64 " decimals are beyond the largest run, %" PRId64, requested,
                            int64_t{table.log10_radix[kMaxLog2Nfft]} << kMaxLog2Nfft);
                return allocation_failure();
            }
            if (!memory_suffices(size, threads)) return allocation_failure();
            if (driver_reserve_digit_file(run_decimals(size), &file) != 0) return 1;
            if (!storage.allocate(size)) {
                driver_drop_digit_file(&file);
                return allocation_failure();
            }
            // At 2^26 points and beyond the error test takes seconds: the progress line shows it.
            driver_progress_begin(&progress, size.nfft, start);
            if (progress.on) {
                const double estimate = estimate_test_seconds(size, storage.fft1);
                driver_progress_phase(&progress, estimate,
                                      driver_seconds_after_test(run_decimals(size), estimate),
                                      "error test");
            }
            // The base follows from the rounding error of a worst-case square measured at base
            // 10.
            const int64_t test_start = driver_clock_ms();
            choice = mp_radix_select(size.n,
                                     mp_mul_radix_test_threads(size.n, 10, size.nfft, storage.fft1,
                                                               driver_steer(&steering)));
            test_seconds = static_cast<double>(driver_clock_ms() - test_start) / 1000.0;
            if (choice.log10_radix == size.log10_radix) break;
            int32_t log2_nfft = 0;
            while ((int32_t{1} << log2_nfft) < size.nfft) ++log2_nfft;
            table.log10_radix[log2_nfft] = choice.log10_radix;
            driver_drop_digit_file(&file);
            storage.release();
        }
        driver_progress_pause(&progress);
        const int32_t radix = choice.radix;
        const int32_t log10_radix = choice.log10_radix;
        const double error_margin = choice.error_margin;
        driver_report("nfft= %d\nradix= %d\nerror_margin= %g\n", size.nfft, radix, error_margin);
        driver_report("calculating %d digits of PI...\n", log10_radix * size.nfft);
        mp_rounding_reset();
        apply_test_hooks();
        const int32_t fault = driver_compute_pi(size, radix, log10_radix, threads, storage, start,
                                                &total, &progress, test_seconds, &steering);
        driver_progress_end(&progress);
        if (fault != 0) {
            // A product whose rounding the watchdog does not trust, or one that met a coefficient
            // it cannot convert: the digits are not pi's, and no digit file is written (an
            // earlier one stays).
            driver_drop_digit_file(&file);
            report_fault();
            return kExitComputationFault;
        }
        // A digit file that could not be written ends the run with the writer's own message and
        // a failure status (the storage is freed on the way out), not with the total of a
        // finished run.
        const char* text = reinterpret_cast<const char*>(storage.fft1);
        if (driver_write_reserved_digit_file(&file, text) != 0) return 1;
        run_summary summary{};
        summary.decimals = run_decimals(size);
        summary.file = file.name;
        summary.threads = steering.most;
        summary.fewest_threads = steering.fewest;
        summary.watch = mp_rounding_read();
        summary.wall_seconds = static_cast<double>(driver_clock_ms() - run_start) / 1000.0;
        summary.peak_bytes = driver_peak_bytes();
        char line[256];
        driver_summary_text(line, sizeof line, summary);
        driver_warn("%s", line);
    }
    driver_report("%0.2f sec. (real time)\n", total);
    return 0;
}
