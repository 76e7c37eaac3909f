// SPDX-License-Identifier: MIT
// The command line: options before the one operand, read with getopt_long from one table that
// also gives the help text.
#include <getopt.h>

#include <cstdio>
#include <cstring>
#include <iterator>

#include "driver/driver.h"
#include "fft/fft.h"

namespace {

// One option: its names, the name of its value (nullptr for an option without one), where it is
// recorded (a flag that it sets, or the member that takes its value) and its line of help.
struct option_entry {
    const char* long_name;
    char short_name;
    const char* value_name;
    bool driver_args::*flag;
    const char* driver_args::*value;
    const char* help;
};

constexpr option_entry kOptions[] = {
    {"help", 'h', nullptr, &driver_args::help, nullptr, "print this help and exit"},
    {"version", 'V', nullptr, &driver_args::version, nullptr,
     "print the versions of the program and its libraries and exit"},
    {"threads", 't', "THREADS", nullptr, &driver_args::threads,
     "compute on THREADS threads (default 1; 0: every core the process may run on; the digits do "
     "not change)"},
};
constexpr std::size_t kOptionCount = std::size(kOptions);

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

const option_entry* entry_for(int short_name) {
    for (const option_entry& e : kOptions) {
        if (e.short_name == short_name) return &e;
    }
    return nullptr;
}

// A thread count: a plain whole number from 0 to kMaxThreads, nothing around it.
bool read_thread_count(const char* text, int32_t* count) {
    if (text == nullptr || !is_digit(text[0])) return false;
    int64_t v = 0;
    for (const char* p = text; *p != '\0'; ++p) {
        if (!is_digit(*p)) return false;
        v = 10 * v + (*p - '0');
        if (v > kMaxThreads) return false;
    }
    *count = static_cast<int32_t>(v);
    return true;
}

// The usage line of an option error, on standard error.
void print_usage_hint(const char* program) {
    std::fprintf(stderr, "Usage: %s [option]... digits\nTry '%s --help' for more information.\n",
                 program, program);
}

} // namespace

bool driver_parse_args(int argc, char** argv, driver_args* args) {
    *args = driver_args{};
    const char* program = argc > 0 && argv[0] ? argv[0] : kDriverName;
    // "+": the options end at the first operand; ":": a missing value is told apart from an
    // unknown option.
    char shorts[2 + 2 * kOptionCount + 1] = "+:";
    std::size_t used = 2;
    option longs[kOptionCount + 1] = {};
    for (std::size_t i = 0; i < kOptionCount; ++i) {
        const option_entry& e = kOptions[i];
        shorts[used++] = e.short_name;
        if (e.value_name != nullptr) shorts[used++] = ':';
        longs[i] = {e.long_name, e.value_name != nullptr ? required_argument : no_argument, nullptr,
                    e.short_name};
    }
    shorts[used] = '\0';

    opterr = 0; // the messages below name the option in this program's own form
    optind = 0; // a full restart of getopt's scan, should the command line be read again
    for (;;) {
        // A - followed by a digit is a (negative) count: the operand, not an option. Options
        // grouped in one argument (-hV) are read on; their argument starts with a letter.
        const int at = optind == 0 ? 1 : optind;
        if (at < argc && argv[at][0] == '-' && is_digit(argv[at][1])) {
            optind = at;
            break;
        }
        const int c = getopt_long(argc, argv, shorts, longs, nullptr);
        if (c == -1) break;
        const option_entry* e = entry_for(c);
        if (c != '?' && c != ':' && e != nullptr) {
            if (e->flag != nullptr) args->*(e->flag) = true;
            if (e->value != nullptr) args->*(e->value) = optarg;
            continue;
        }
        // A long option is always an argument of its own, the one the scan stood at.
        const bool is_long = at < argc && std::strncmp(argv[at], "--", 2) == 0;
        if (is_long) {
            const char* name = argv[at];
            const std::size_t length = std::strcspn(name, "=");
            const option_entry* known = entry_for(optopt);
            if (c == ':') {
                driver_warn("option '%.*s' needs a value", static_cast<int>(length), name);
            } else if (known != nullptr && name[length] == '=') {
                driver_warn("option '%.*s' takes no value", static_cast<int>(length), name);
            } else {
                driver_warn("unknown option '%s'", name);
            }
        } else if (c == ':') {
            driver_warn("option '-%c' needs a value", optopt);
        } else {
            driver_warn("unknown option '-%c'", optopt);
        }
        print_usage_hint(program);
        return false;
    }
    if (args->threads != nullptr && !read_thread_count(args->threads, &args->thread_count)) {
        driver_warn("invalid thread count '%s' (a whole number from 0 to %d)", args->threads,
                    kMaxThreads);
        print_usage_hint(program);
        return false;
    }
    args->operands = argc - optind;
    if (args->operands == 1) args->digits = argv[optind];
    return true;
}

void driver_print_help(const char* program) {
    driver_report(
        "Usage: %s [option]... digits\n"
        "Computes pi to at least the requested number of decimal digits and writes them\n"
        "to piN.txt in the current directory: N = log10_radix * nfft decimals, nfft the\n"
        "smallest power of two (at least 2) not below the request divided by 4 (rounded\n"
        "down) whose N is at least 4 times that quarter, log10_radix (1 to 4) chosen from\n"
        "a measurement of the FFT's rounding error. The run report goes to standard\n"
        "output; warnings and errors, the sizing, the progress and a summary to\n"
        "standard error.\n\nOptions:\n",
        program);
    for (const option_entry& e : kOptions) {
        char names[64];
        std::snprintf(names, sizeof names, "-%c, --%s%s%s", e.short_name, e.long_name,
                      e.value_name != nullptr ? " " : "", e.value_name ? e.value_name : "");
        driver_report("  %-22s %s\n", names, e.help);
    }
    driver_report("  %-22s %s\n", "--", "end the options (a - followed by digits is a count)");
    driver_report("\nA digits text that is not a plain whole number is read as atoi(3) reads it,\n"
                  "with a warning; zero, a negative count or no number at all gives the smallest\n"
                  "run, 8 decimals.\n\nExit status: 0 after a run; 1 on a wrong argument, memory "
                  "that the run cannot\nhave, or a digit file or standard output that cannot be "
                  "written; 2 on a fault\nof the computation (no digit file written); 128 + N when "
                  "ended by signal N.\n");
}

void driver_print_version() {
    driver_report("%s %s\nlibraries: pi-agm-mp %s, pi-agm-fft %s\n", kDriverName, PI_AGM_VERSION,
                  mp_version(), pi_agm_fft_version());
}
