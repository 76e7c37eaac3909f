// SPDX-License-Identifier: MIT
#include "driver/output.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "driver/driver.h"

namespace {
// Carries the choice of where a run's digits go from the command line to the final write.
// driver_output_of fills a run_output, driver_route_report then sets up the descriptors, and the
// reserve and write steps both branch on to_stdout, so a run must use the same run_output
// throughout.
constexpr char kStdoutName[] = "the standard output";
} // namespace

run_output driver_output_of(const driver_args& args, int64_t requested) {
    run_output out;
    out.to_stdout = args.output != nullptr && std::strcmp(args.output, "-") == 0;
    if (args.output != nullptr && !out.to_stdout) out.name = args.output;
    out.format = args.layout;
    if (args.exact) out.exact = requested;
    return out;
}

bool driver_route_report(run_output* out) {
    if (!out->to_stdout) return true;
    // Above the standard descriptors, and closed on exec: nothing else is to write digits there.
    out->digits_fd = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    if (out->digits_fd < 0) return false;
    // The copy above has to come first: dup2 closes what descriptor 1 referred to before pointing
    // it at standard error.
    return dup2(STDERR_FILENO, STDOUT_FILENO) == STDOUT_FILENO;
}

int64_t driver_output_decimals(const run_output& out, int64_t computed) {
    // With exact 1000 and 1024 computed this gives 1000; an exact of 0, or one beyond what was
    // computed, gives 1024.
    return out.exact > 0 && out.exact < computed ? out.exact : computed;
}

int32_t driver_reserve_output(const run_output& out, int64_t decimals, digit_file* file) {
    if (out.to_stdout) {
        *file = digit_file{};
        std::snprintf(file->name, sizeof file->name, "%s", kStdoutName);
        return 0;
    }
    if (out.name != nullptr)
        return driver_reserve_named_digit_file(out.name, decimals, file, out.format);
    return driver_reserve_digit_file(decimals, file, out.format);
}

void driver_cut_text(char* text, int64_t decimals) {
    // The point stands after the 3: the decimals start at text + 2.
    char* cut = text + 2;
    for (int64_t k = 0; k < decimals && *cut != 'e' && *cut != '\0'; ++k) ++cut;
    const char* exponent = std::strchr(cut, 'e');
    if (exponent == nullptr || exponent == cut) return;
    // For "3.1415e0" and 2 decimals, "e0" moves to text + 4 and leaves "3.14e0". The ranges may
    // overlap, hence memmove, and the + 1 takes the terminating null along.
    std::memmove(cut, exponent, std::strlen(exponent) + 1);
}

int32_t driver_write_output(const run_output& out, digit_file* file, const char* text) {
    if (!out.to_stdout) return driver_write_reserved_digit_file(file, text, out.format);
    driver_report("writing %s...\n", file->name);
    const int error = driver_write_digit_text(out.digits_fd, text, out.format);
    if (error == 0) return 0;
    driver_warn("cannot write %s: %s", file->name, std::strerror(error));
    return 1;
}
