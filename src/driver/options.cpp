// SPDX-License-Identifier: MIT
// The command line: options and operands in any order, read with getopt_long from one table that
// also gives the help text.
#include <getopt.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "driver/driver.h"
#include "driver/isa.h"
#include "fft/fft.h"

namespace {

// Codes of the options that have no short name, above every character.
constexpr int kExactCode = 256;
constexpr int kFormatCode = 257;
constexpr int kCheckpointEveryCode = 258;
constexpr int kKeepCheckpointCode = 259;

// One option: its names (a short name is its code, when below 256), the name of its value
// (nullptr for an option without one), where it is recorded (a flag that it sets, or the member
// that takes its value) and its help.
struct option_entry {
    const char* long_name;
    int code;
    const char* value_name;
    bool driver_args::*flag;
    const char* driver_args::*value;
    const char* help;
};

constexpr option_entry kOptions[] = {
    {"help", 'h', nullptr, &driver_args::help, nullptr, "print this help and exit"},
    {"version", 'V', nullptr, &driver_args::version, nullptr,
     "print the versions of the program and its libraries and the instruction-set forms this "
     "processor runs, and exit"},
    {"threads", 't', "THREADS", nullptr, &driver_args::threads,
     "compute on at most THREADS threads (default 1; 0: every core the process may run on), "
     "fewer while other processes keep cores busy; the digits do not change"},
    {"output", 'o', "FILE", nullptr, &driver_args::output,
     "write the digits to FILE instead of piN.txt; with - to standard output, and the run "
     "report to standard error"},
    {"exact", kExactCode, nullptr, &driver_args::exact, nullptr,
     "write exactly DIGITS decimals, the first of those the run computes (the file is "
     "then piDIGITS.txt)"},
    {"format", kFormatCode, "FORMAT", nullptr, &driver_args::format,
     "grouped (the default: groups of ten digits, five to a line) or plain (3. and every "
     "decimal on one line)"},
    {"checkpoint", 'c', "DIR", nullptr, &driver_args::checkpoint,
     "keep the run's state in DIR between AGM iterations, at most 5% of the run's time; the "
     "same command goes on from there after an interruption"},
    {"checkpoint-every", kCheckpointEveryCode, "SECONDS", nullptr, &driver_args::checkpoint_every,
     "with --checkpoint: also at least every SECONDS (0: after every iteration)"},
    {"keep-checkpoint", kKeepCheckpointCode, nullptr, &driver_args::keep_checkpoint, nullptr,
     "with --checkpoint: keep the last checkpoint once the digits are written"},
};
constexpr std::size_t kOptionCount = std::size(kOptions);

// The help's columns: option names from column 2, their text from column 25, lines of at most 80.
constexpr int kHelpIndent = 25;
constexpr int kHelpWidth = 80;

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

const option_entry* entry_for(int code) {
    for (const option_entry& e : kOptions) {
        if (e.code == code) return &e;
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

// A number of seconds: a plain decimal number of 0 or more (digits with at most one point),
// nothing around it, at most a year.
bool read_seconds(const char* text, double* seconds) {
    constexpr double kMaxSeconds = 366.0 * 24 * 3600;
    if (text == nullptr || *text == '\0') return false;
    bool point = false, digit = false;
    for (const char* p = text; *p != '\0'; ++p) {
        if (*p == '.' && !point) {
            point = true;
        } else if (is_digit(*p)) {
            digit = true;
        } else {
            return false;
        }
    }
    if (!digit) return false;
    const double v = std::strtod(text, nullptr);
    if (!(v <= kMaxSeconds)) return false;
    *seconds = v;
    return true;
}

// The checkpoint options: a directory name that fits, SECONDS read, and neither of the others
// without --checkpoint.
bool check_checkpoint(driver_args* args) {
    if (args->checkpoint == nullptr) {
        if (args->checkpoint_every != nullptr || args->keep_checkpoint) {
            driver_warn("option '%s' needs --checkpoint", args->checkpoint_every != nullptr
                                                              ? "--checkpoint-every"
                                                              : "--keep-checkpoint");
            return false;
        }
        return true;
    }
    if (args->checkpoint[0] == '\0') {
        driver_warn("invalid checkpoint directory '' (a directory name)");
        return false;
    }
    if (std::strlen(args->checkpoint) >= kMaxPathBytes - 32) {
        driver_warn("checkpoint directory name longer than %zu bytes", kMaxPathBytes - 33);
        return false;
    }
    if (args->checkpoint_every != nullptr &&
        !read_seconds(args->checkpoint_every, &args->checkpoint_seconds)) {
        driver_warn("invalid checkpoint interval '%s' (seconds, 0 or more)",
                    args->checkpoint_every);
        return false;
    }
    return true;
}

// The error of an option that getopt_long refused, named as it was typed.
void report_refused(int c, int argc, char** argv, int at) {
    // A long option is always an argument of its own, the one the scan stood at.
    if (at < argc && std::strncmp(argv[at], "--", 2) == 0) {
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
}

// The values of the options, checked once all are read; false after the error's line.
bool check_values(driver_args* args) {
    if (args->threads != nullptr && !read_thread_count(args->threads, &args->thread_count)) {
        driver_warn("invalid thread count '%s' (a whole number from 0 to %d)", args->threads,
                    kMaxThreads);
        return false;
    }
    if (args->format != nullptr) {
        if (std::strcmp(args->format, "grouped") == 0) {
            args->layout = digit_format::grouped;
        } else if (std::strcmp(args->format, "plain") == 0) {
            args->layout = digit_format::plain;
        } else {
            driver_warn("invalid format '%s' (grouped or plain)", args->format);
            return false;
        }
    }
    if (!check_checkpoint(args)) return false;
    if (args->output != nullptr) {
        struct stat target {};
        if (args->output[0] == '\0') {
            driver_warn("invalid output file '' (a file name, or - for standard output)");
            return false;
        }
        if (std::strlen(args->output) >= kMaxPathBytes) {
            driver_warn("output file name longer than %zu bytes", kMaxPathBytes - 1);
            return false;
        }
        // A directory would refuse the rename only after the whole computation.
        if (std::strcmp(args->output, "-") != 0 &&
            ((stat(args->output, &target) == 0 && S_ISDIR(target.st_mode)) ||
             args->output[std::strlen(args->output) - 1] == '/')) {
            driver_warn("output file '%s' names a directory", args->output);
            return false;
        }
    }
    return true;
}

// Prints text from column `column` on, wrapped at words to lines of at most kHelpWidth, every
// line after the first indented to kHelpIndent.
void print_wrapped(const char* text, int column) {
    const char* p = text;
    while (*p != '\0') {
        // The longest run of whole words that fits the line.
        const int room = kHelpWidth - column;
        int take = static_cast<int>(std::strlen(p));
        if (take > room) {
            take = room;
            while (take > 0 && p[take] != ' ') --take;
            if (take == 0) take = room; // a word longer than the line
        }
        driver_report("%.*s\n", take, p);
        p += take;
        while (*p == ' ') ++p;
        if (*p != '\0') driver_report("%*s", kHelpIndent, "");
        column = kHelpIndent;
    }
}

} // namespace

void driver_print_usage_hint(const char* program) {
    std::fprintf(stderr, "Usage: %s [option]... DIGITS\nTry '%s --help' for more information.\n",
                 program, program);
}

bool driver_parse_args(int argc, char** argv, driver_args* args) {
    *args = driver_args{};
    const char* program = argc > 0 && argv[0] ? argv[0] : kDriverName;
    // "-": every operand is returned in its place (so an operand that looks like an option, a
    // negative count, can be taken before getopt reads it as one); ":": a missing value is told
    // apart from an unknown option.
    char shorts[2 + 2 * kOptionCount + 1] = "-:";
    std::size_t used = 2;
    option longs[kOptionCount + 1] = {};
    for (std::size_t i = 0; i < kOptionCount; ++i) {
        const option_entry& e = kOptions[i];
        if (e.code < 256) {
            shorts[used++] = static_cast<char>(e.code);
            if (e.value_name != nullptr) shorts[used++] = ':';
        }
        longs[i] = {e.long_name, e.value_name != nullptr ? required_argument : no_argument, nullptr,
                    e.code};
    }
    shorts[used] = '\0';

    auto take_operand = [args](const char* operand) {
        if (args->operands == 0) args->digits = operand;
        if (args->operands == 1) args->extra = operand;
        ++args->operands;
    };
    opterr = 0; // the messages below name the option in this program's own form
    // A full restart of getopt's scan (should the command line be read again), on an empty
    // command line, so that the scan below may step over an operand before its first call.
    optind = 0;
    char* none[] = {argv[0], nullptr};
    (void)getopt_long(1, none, shorts, longs, nullptr);
    optind = 1;
    for (;;) {
        // A - followed by a digit is a (negative) count: an operand, not an option. Options
        // grouped in one argument (-hV) are read on; their argument starts with a letter.
        const int at = optind;
        if (at < argc && argv[at][0] == '-' && is_digit(argv[at][1])) {
            take_operand(argv[at]);
            optind = at + 1;
            continue;
        }
        const int c = getopt_long(argc, argv, shorts, longs, nullptr);
        if (c == -1) break;
        if (c == 1) {
            take_operand(optarg);
            continue;
        }
        const option_entry* e = entry_for(c);
        if (c != '?' && c != ':' && e != nullptr) {
            if (e->flag != nullptr) args->*(e->flag) = true;
            if (e->value != nullptr) args->*(e->value) = optarg;
            continue;
        }
        report_refused(c, argc, argv, at);
        driver_print_usage_hint(program);
        return false;
    }
    // After --, every argument is an operand.
    for (int i = optind; i < argc; ++i) take_operand(argv[i]);
    if (!check_values(args)) {
        driver_print_usage_hint(program);
        return false;
    }
    return true;
}

void driver_print_help(const char* program) {
    driver_report("Usage: %s [option]... DIGITS\n"
                  "Computes pi and writes its decimals to piN.txt in the current directory.\n"
                  "N = log10_radix * nfft: nfft is the smallest power of two (at least 2) not\n"
                  "below DIGITS / 4 (rounded down) whose N is at least 4 times that quarter, and\n"
                  "log10_radix (1 to 4) comes from a measurement of the FFT's rounding error; so\n"
                  "1000 gives 1024 decimals, and so does 1027. With --exact the file holds\n"
                  "exactly DIGITS decimals. The run report goes to standard output; warnings,\n"
                  "errors, the sizing, the progress and a summary to standard error.\n\nOptions:\n",
                  program);
    for (const option_entry& e : kOptions) {
        char names[64];
        const char* value = e.value_name != nullptr ? e.value_name : "";
        if (e.code < 256) {
            std::snprintf(names, sizeof names, "-%c, --%s%s%s", static_cast<char>(e.code),
                          e.long_name, *value != '\0' ? "=" : "", value);
        } else {
            std::snprintf(names, sizeof names, "    --%s%s%s", e.long_name,
                          *value != '\0' ? "=" : "", value);
        }
        // Names too long for their column stand on a line of their own.
        if (std::strlen(names) + 3 > static_cast<std::size_t>(kHelpIndent)) {
            driver_report("  %s\n%*s", names, kHelpIndent, "");
        } else {
            driver_report("  %-*s", kHelpIndent - 2, names);
        }
        print_wrapped(e.help, kHelpIndent);
    }
    driver_report("  %-*s", kHelpIndent - 2, "--");
    print_wrapped("end the options (a - followed by digits is a count)", kHelpIndent);
    driver_report("\nDIGITS that is not a plain whole number is read as atoi(3) reads it, with a\n"
                  "warning; zero, a negative count or no number at all gives the smallest run,\n"
                  "8 decimals (and is an error with --exact).\n\n"
                  "Environment: PI_AGM_ISA names the instruction-set form, auto or one of those\n"
                  "that --version lists (an error otherwise).\n\n"
                  "Exit status: 0 after a run; 1 on a wrong argument, memory that the run cannot\n"
                  "have, a digit file, checkpoint directory or standard output that cannot be\n"
                  "written, or a checkpoint that is not this run's; 2 on a fault of the\n"
                  "computation (no digit file written); 128 + N when ended by signal N.\n");
}

void driver_print_version() {
    char forms[128];
    driver_isa_forms_text(forms, sizeof forms);
    driver_report("%s %s\nlibraries: pi-agm-mp %s, pi-agm-fft %s\n"
                  "instruction-set forms this processor runs: %s\n"
                  "instruction-set form chosen: %s\n",
                  kDriverName, PI_AGM_VERSION, mp_version(), pi_agm_fft_version(), forms,
                  driver_isa_chosen_name());
}
