// SPDX-License-Identifier: MIT
// Where the digits of a run go and in which form: the digit file (pi<decimals>.txt or the name of
// -o), or standard output (-o -), with the run report moved to standard error; all the decimals
// computed or exactly the number requested (--exact); grouped or plain.
#ifndef PI_AGM_DRIVER_OUTPUT_H
#define PI_AGM_DRIVER_OUTPUT_H

#include <cstdint>

#include "driver/driver.h"

struct run_output {
    const char* name = nullptr; // the file of -o, or nullptr for pi<decimals>.txt
    bool to_stdout = false;     // -o -: the digits go to standard output
    int digits_fd = -1;         // then the descriptor they go to (standard output as it was)
    digit_format format = digit_format::grouped;
    int64_t exact = 0; // --exact: the decimals the file holds; 0 for all computed
};

// The output a command line asks for.
run_output driver_output_of(const driver_args& args, int64_t requested);

// For digits on standard output: keeps standard output as it was for them (out->digits_fd) and
// points descriptor 1 at standard error, so that the run report goes there. Call before the first
// line of the report. Nothing for a digit file. Returns false where the descriptors cannot be
// moved.
bool driver_route_report(run_output* out);

// The decimals the output holds of a run that computes `computed`: all, or the exact count.
int64_t driver_output_decimals(const run_output& out, int64_t computed);

// Before the computation: reserves the digit file for that many decimals in the output's layout
// (nothing for standard output, whose name becomes "the standard output": no temporary file, no
// leftovers to remove and no room to check). Returns 0, or 1 after the message of
// driver_reserve_digit_file.
int32_t driver_reserve_output(const run_output& out, int64_t decimals, digit_file* file);

// Cuts the decimal text of pi (3.1415...e0) after its first `decimals` decimals, keeping its
// exponent part; nothing when it holds no more.
void driver_cut_text(char* text, int64_t decimals);

// Writes the text to the output reserved in file, with the line "writing <name>..." of the report.
// Returns 0, or 1 after one line on standard error naming what could not be written and why.
int32_t driver_write_output(const run_output& out, digit_file* file, const char* text);

#endif
