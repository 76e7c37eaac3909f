// SPDX-License-Identifier: MIT
// pi-agm: computes the decimal digits of pi by the arithmetic-geometric mean and writes them to
// the file pi<decimals>.txt in the current directory.
#include <cstdio>

#include "driver/driver.h"
#include "driver/interrupt.h"

int main(int argc, char** argv) {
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
    driver_settle_thread_runtime(threads, argv);
    driver_report(driver_banner_format, driver_version);
    const int64_t requested = driver_parse_count(args.digits);
    char warning[512];
    if (driver_count_warning(args.digits, warning, sizeof warning)) driver_warn("%s", warning);
    driver_report("initializing...\n");
    const int64_t start = driver_clock_ms();
    double total = 0.0;
    {
        run_size size{};
        run_storage storage;
        if (!driver_size_run(requested, &size) || !storage.allocate(size)) {
            driver_report("Allocation Failure!\n");
            return 1;
        }
        // The base follows from the rounding error of a worst-case square measured at base 10.
        const mp_radix_choice choice =
            mp_radix_select(size.n, mp_mul_radix_test(size.n, 10, size.nfft, storage.fft1));
        const int32_t radix = choice.radix;
        const int32_t log10_radix = choice.log10_radix;
        const double error_margin = choice.error_margin;
        driver_report("nfft= %d\nradix= %d\nerror_margin= %g\n", size.nfft, radix, error_margin);
        driver_report("calculating %d digits of PI...\n", log10_radix * size.nfft);
        if (driver_compute_pi(size, radix, log10_radix, threads, storage, start, &total) != 0) {
            // Nothing the sizing chose trips a check; this is a fault of the run itself (a
            // coefficient of a product that was not finite), and no digit file is written.
            driver_warn("a product met a coefficient it cannot convert; no digit file written");
            return 1;
        }
        // A digit file that could not be written ends the run with the writer's own message and
        // a failure status (the storage is freed on the way out), not with the total of a
        // finished run.
        const char* text = reinterpret_cast<const char*>(storage.fft1);
        if (driver_write_digit_file(text, log10_radix * size.nfft) != 0) return 1;
    }
    driver_report("%0.2f sec. (real time)\n", total);
    return 0;
}
