// SPDX-License-Identifier: MIT
// Reading a digit file back, for tests that check the decimals it holds.
#ifndef PI_AGM_TESTS_PI_FILE_H
#define PI_AGM_TESTS_PI_FILE_H

#include <string>

#include <gtest/gtest.h>

// The decimals of a digit file's content ("3.", an empty line, groups of decimals, "e0"): every
// decimal digit after "3." and before the letter e. Empty when the content does not begin with
// "3.\n\n" or has no e.
std::string pi_file_decimals(const std::string& content);

// The digit file of those decimals, built by cutting them into lines of 50 and groups of 10 (an
// oracle apart from the writer): grouped, "3.", an empty line, five groups of ten to a line with
// an empty line after every twenty lines but the last, and "e0"; plain, "3." and the decimals on
// one line.
std::string pi_file_layout(const std::string& decimals);
std::string pi_file_plain(const std::string& decimals);

// Runs the program with the request in dir and checks that it succeeds, names the digit file
// for at least the requested count, and writes the decimals of pi (the last one may be one unit
// low).
testing::AssertionResult pi_run_writes_pi(const std::string& dir, const std::string& request);

#endif
