// SPDX-License-Identifier: MIT
// pi-agm: computes the decimal digits of pi by the arithmetic-geometric mean and writes them to
// the file pi<decimals>.txt in the current directory, or where -o names.
#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "driver/checkpoint.h"
#include "driver/commit.h"
#include "driver/driver.h"
#include "driver/free_cores.h"
#include "driver/interrupt.h"
#include "driver/isa.h"
#include "driver/output.h"
#include "driver/progress.h"
#include "driver/thread_start.h"
#ifdef PI_AGM_TEST_HOOKS
#include "mp/prod.h"
#endif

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
    if (w.failed > 0) {
        // The exact check: the sums of the product's coefficients at 1 and at -1 against the
        // product of its factors' sums.
        static constexpr const char* kWhich[] = {"", "at 1", "at -1", "at 1 and at -1"};
        driver_warn("fault in a product at nfft %d, radix %d; no digit file written", w.failed_nfft,
                    w.failed_radix);
        driver_warn("its exact check failed: the sum of its coefficients %s",
                    kWhich[w.failed_sums & 3]);
        return;
    }
    if (std::isinf(w.max_error) || w.max_error > w.bound) {
        driver_warn("fault in a product at nfft %d, radix %d; no digit file written", w.nfft,
                    w.radix);
    }
    if (std::isinf(w.max_error)) {
        driver_warn("a coefficient was not finite");
    } else if (w.max_error > w.bound) {
        driver_warn("a coefficient was %.3g from an integer, past the bound %.3g", w.max_error,
                    w.bound);
    } else {
        driver_warn("a product met a coefficient it cannot convert; no digit file written");
    }
}

#ifdef PI_AGM_TEST_HOOKS
} // namespace

// The build for the tests only: a fault made in one product of the run, from the environment:
// PI_AGM_TEST_FAULT="PRODUCT STAGE INDEX DELTA" (STAGE c for a rounded coefficient, s for a value
// of the spectrum, which is moved by DELTA times the product's length), through the products'
// test seam, so that a test sees the checks stop the run.
pi_agm::mp::prod_fault pi_agm::mp::prod_test_fault(prod_fault_stage stage, int64_t product,
                                                   int32_t nfft) {
    const char* plan = std::getenv("PI_AGM_TEST_FAULT");
    long long at = -1, index = 0;
    char kind = 0;
    double delta = 0;
    if (plan == nullptr || std::sscanf(plan, "%lld %c %lld %lf", &at, &kind, &index, &delta) != 4)
        return {-1, 0.0};
    const prod_fault_stage wanted =
        kind == 's' ? prod_fault_stage::spectrum : prod_fault_stage::coefficients;
    if (at != product || wanted != stage) return {-1, 0.0};
    return {index % nfft, stage == prod_fault_stage::spectrum ? delta * nfft : delta};
}

namespace {

// The build for the tests only: a stricter rounding bound from the environment, so that a small
// run meets the watchdog's fault; and checkpoints written under their temporary name where the
// file system would make files without one, so that the tests reach that way on any system.
void apply_test_hooks(run_checkpoint* checkpoint) {
    const char* bound = std::getenv("PI_AGM_TEST_ROUNDING_BOUND");
    if (bound != nullptr) mp_rounding_set_bound(std::strtod(bound, nullptr));
    if (checkpoint != nullptr && std::getenv("PI_AGM_TEST_NAMED_CHECKPOINTS") != nullptr)
        checkpoint->unnamed = false;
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
void apply_test_hooks(run_checkpoint*) {}
void apply_thread_hooks(thread_steering*) {}
#endif

constexpr char kMeminfo[] = "/proc/meminfo";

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
// the need on standard error, then a line with the room: what is available and true when it
// fits (nothing when nothing bounds it), that it does not and false when not.
bool memory_suffices(const run_size& size, int32_t threads) {
    char meminfo_text[8192];
    const char* meminfo = driver_read_meminfo(kMeminfo, meminfo_text, sizeof meminfo_text);
    const uint64_t need = driver_run_bytes(size);
    const memory_room room = driver_memory_room(meminfo, threads);
    char need_text[32], room_text[32];
    driver_format_bytes(need, need_text, sizeof need_text);
    driver_format_bytes(room.bytes, room_text, sizeof room_text);
    driver_warn("nfft %d, radix %d, %" PRId64 " decimals: %s of memory", size.nfft,
                driver_radix_of(size.log10_radix), run_decimals(size), need_text);
    if (need > room.bytes) {
        driver_warn("not enough memory: %s available%s", room_text, bound_name(room.bound));
        if (threads > 1 && room.stack_bytes > 0) {
            // The workers' stacks count under the limit too: fewer threads need less.
            char stacks_text[32], whole_text[32];
            driver_format_bytes(room.stack_bytes, stacks_text, sizeof stacks_text);
            driver_format_bytes(room.whole, whole_text, sizeof whole_text);
            driver_warn("the stacks of %d threads take %s of the limit's %s", threads, stacks_text,
                        whole_text);
        }
        return false;
    }
    if (room.bound != memory_bound::none)
        driver_warn("%s of memory available%s", room_text, bound_name(room.bound));
    return true;
}

// Takes every page of the run's storage before the computation (see driver_commit_storage);
// false, after one line with what was available for what was left, when the system ran short
// meanwhile.
bool memory_taken(const run_storage& storage, const run_size& size, int32_t threads) {
    const commit_result r = driver_commit_storage(storage, size, threads, kMeminfo);
    if (r.ok) return true;
    char total_text[32], available_text[32], left_text[32];
    driver_format_bytes(r.total, total_text, sizeof total_text);
    driver_format_bytes(r.available, available_text, sizeof available_text);
    driver_format_bytes(r.total - r.taken, left_text, sizeof left_text);
    driver_warn("memory ran short: %s available for %s left of %s", available_text, left_text,
                total_text);
    return false;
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

// A wrong number of operands: the banner and the usage line of the run report, and on standard
// error why and the usage hint.
int wrong_operands(const driver_args& args, const char* program) {
    driver_report(driver_banner_format, driver_version);
    driver_report("Usage: %s digits\n", program);
    if (args.operands == 0) {
        driver_warn("missing operand DIGITS");
    } else {
        driver_warn("extra operand '%s'", args.extra);
    }
    driver_print_usage_hint(program);
    return kExitUsageOrResource;
}

// What a run holds from its sizing to its end: the table its size comes from, the size, the
// storage, the reserved digit file, the error test's choice and its time, the progress line and
// the checkpoints.
struct run_parts {
    radix_table table = kRadixTable;
    run_size size{};
    run_storage storage;
    digit_file file;
    mp_radix_choice choice{};
    double test_seconds = 0;
    run_progress progress;
    std::unique_ptr<run_checkpoint> checkpoint;
};

// The run made ready: sized from the table of the error test's choices, so that the memory and
// the digit file are checked before anything is allocated or computed; the workers started;
// the checkpoint directory checked; the digit file reserved; the storage taken; and the error
// test run at that length, which is followed should it ever disagree with the table. Returns -1
// when the run is ready, else the exit status of a run that cannot be made.
int prepare_run(const driver_args& args, int64_t requested, const run_output& output,
                int64_t run_start, int64_t start, int32_t* threads_io, thread_steering* steering,
                run_parts* r) {
    char message[512];
    int32_t& threads = *threads_io;
    bool threads_started = false;
    for (;;) {
        const bool sized = args.exact ? driver_size_exact_run(requested, r->table, &r->size)
                                      : driver_size_run(requested, r->table, &r->size);
        if (!sized) {
            driver_beyond_text(args.digits,
                               int64_t{r->table.log10_radix[kMaxLog2Nfft]} << kMaxLog2Nfft, message,
                               sizeof message);
            driver_warn("%s", message);
            return allocation_failure();
        }
        if (!memory_suffices(r->size, threads)) return allocation_failure();
        // The workers exist before anything of the run is made on disk, and stay for the run;
        // the steering's counts never exceed those started, and it starts afresh on a run that
        // resumes from a checkpoint.
        if (!threads_started) {
            threads = driver_start_threads(threads);
            driver_steer_begin(steering, threads);
        }
        threads_started = true;
        // The checkpoint directory, and a checkpoint that stands there, are checked before
        // the digit file is reserved (and its directory's leftovers removed): one that is not
        // this run's ends it with nothing changed.
        if (args.checkpoint != nullptr) {
            r->checkpoint = std::make_unique<run_checkpoint>();
            const checkpoint_run run{requested,
                                     run_decimals(r->size),
                                     r->size.nfft,
                                     r->size.n,
                                     driver_radix_of(r->size.log10_radix),
                                     r->size.log10_radix};
            if (driver_checkpoint_open(r->checkpoint.get(), args.checkpoint, run,
                                       args.checkpoint_seconds, args.keep_checkpoint, run_start,
                                       output.name) != 0) {
                return kExitUsageOrResource;
            }
        }
        const int64_t decimals = driver_output_decimals(output, run_decimals(r->size));
        if (driver_reserve_output(output, decimals, &r->file) != 0) return 1;
        if (!r->storage.allocate(r->size) ||
            !memory_taken(r->storage, r->size, steering->current)) {
            driver_drop_digit_file(&r->file);
            return allocation_failure();
        }
        // At 2^26 points and beyond the error test takes seconds: the progress line shows it.
        driver_progress_begin(&r->progress, r->size.nfft, start);
        if (r->progress.on) {
            const double estimate = estimate_test_seconds(r->size, r->storage.fft1);
            driver_progress_phase(&r->progress, estimate,
                                  driver_seconds_after_test(run_decimals(r->size), estimate),
                                  "error test");
        }
        // The base follows from the rounding error of a worst-case square measured at base
        // 10.
        const int64_t test_start = driver_clock_ms();
        r->choice = mp_radix_select(
            r->size.n, mp_mul_radix_test_threads(r->size.n, 10, r->size.nfft, r->storage.fft1,
                                                 driver_steer(steering)));
        r->test_seconds = static_cast<double>(driver_clock_ms() - test_start) / 1000.0;
        if (r->choice.log10_radix == r->size.log10_radix) break;
        int32_t log2_nfft = 0;
        while ((int32_t{1} << log2_nfft) < r->size.nfft) ++log2_nfft;
        r->table.log10_radix[log2_nfft] = r->choice.log10_radix;
        driver_drop_digit_file(&r->file);
        r->storage.release();
    }
    return -1;
}

// The computation from the ready run: the report's sizing lines, the AGM, then the digit file
// and the summary. Returns the exit status; *total_out is the computing time.
int compute_and_write(const run_output& output, int32_t threads, int64_t run_start, int64_t start,
                      thread_steering* steering, run_parts* r, double* total_out) {
    driver_progress_pause(&r->progress);
    if (r->checkpoint != nullptr) {
        if (driver_checkpoint_start(r->checkpoint.get(), r->storage, r->choice) != 0) {
            driver_drop_digit_file(&r->file);
            return kExitUsageOrResource;
        }
        if (r->checkpoint->resume) driver_checkpoint_report_resume(*r->checkpoint);
    }
    const int32_t radix = r->choice.radix;
    const int32_t log10_radix = r->choice.log10_radix;
    const double error_margin = r->choice.error_margin;
    driver_report("nfft= %d\nradix= %d\nerror_margin= %g\n", r->size.nfft, radix, error_margin);
    driver_report("calculating %d digits of PI...\n", log10_radix * r->size.nfft);
    mp_rounding_reset();
    apply_test_hooks(r->checkpoint.get());
    const int32_t fault =
        driver_compute_pi(r->size, radix, log10_radix, threads, r->storage, start, total_out,
                          &r->progress, r->test_seconds, r->checkpoint.get(), steering);
    driver_progress_end(&r->progress);
    if (fault != 0) {
        // A product whose rounding the watchdog does not trust, or one that met a coefficient
        // it cannot convert: the digits are not pi's, and no digit file is written (an
        // earlier one stays).
        driver_drop_digit_file(&r->file);
        report_fault();
        return kExitComputationFault;
    }
    // A digit file that could not be written ends the run with the writer's own message and
    // a failure status (the storage is freed on the way out), not with the total of a
    // finished run.
    char* text = reinterpret_cast<char*>(r->storage.fft1);
    const int64_t decimals = driver_output_decimals(output, run_decimals(r->size));
    if (output.exact > 0) driver_cut_text(text, decimals);
    if (driver_write_output(output, &r->file, text) != 0) return 1;
    run_summary summary{};
    summary.decimals = decimals;
    summary.file = r->file.name;
    summary.text = text;
    summary.form = driver_isa_chosen_name();
    summary.threads = steering->most;
    summary.fewest_threads = steering->fewest;
    summary.watch = r->checkpoint != nullptr
                        ? driver_checkpoint_watch(*r->checkpoint, mp_rounding_read())
                        : mp_rounding_read();
    summary.wall_seconds = static_cast<double>(driver_clock_ms() - run_start) / 1000.0;
    summary.peak_bytes = driver_peak_bytes();
    char lines[kMaxPathBytes + 512];
    driver_summary_text(lines, sizeof lines, summary);
    driver_warn_lines(lines);
    // The checkpoint is not needed once the digits are written.
    if (r->checkpoint != nullptr)
        driver_checkpoint_finish(r->checkpoint.get(), summary.wall_seconds);
    return 0;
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
    if (!driver_parse_args(argc, argv, &args)) return kExitUsageOrResource;
    if (args.help) {
        driver_print_help(program);
        return 0;
    }
    char message[512];
    if (!driver_isa_check(std::getenv("PI_AGM_ISA"), message, sizeof message)) {
        driver_warn("%s", message);
        return kExitUsageOrResource;
    }
    if (args.version) {
        driver_print_version();
        return 0;
    }
    const int64_t requested = args.operands == 1 ? driver_parse_count(args.digits) : 0;
    run_output output = driver_output_of(args, requested);
    if (args.operands != 1) {
        if (!driver_route_report(&output)) return kExitUsageOrResource;
        return wrong_operands(args, program);
    }
    if (args.exact && requested <= 0) {
        driver_warn("--exact needs a count of 1 or more, not '%s'", args.digits);
        driver_print_usage_hint(program);
        return kExitUsageOrResource;
    }
    // The most threads the run may take; the steering chooses the count of each step (at most
    // as many as are started below).
    int32_t threads = driver_thread_count(args.thread_count);
    thread_steering steering;
    apply_thread_hooks(&steering);
    if (!driver_route_report(&output)) {
        driver_warn("cannot move the run report to the standard error: %s", std::strerror(errno));
        return kExitUsageOrResource;
    }
    driver_report(driver_banner_format, driver_version);
    if (driver_count_warning(args.digits, message, sizeof message)) driver_warn("%s", message);
    driver_report("initializing...\n");
    const int64_t start = driver_clock_ms();
    double total = 0.0;
    {
        run_parts run;
        const int status =
            prepare_run(args, requested, output, run_start, start, &threads, &steering, &run);
        if (status >= 0) return status;
        const int done =
            compute_and_write(output, threads, run_start, start, &steering, &run, &total);
        if (done != 0) return done;
    }
    driver_report("%0.2f sec. (real time)\n", total);
    return 0;
}
