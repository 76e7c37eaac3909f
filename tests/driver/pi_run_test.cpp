// SPDX-License-Identifier: MIT
// The program run as a user would: the messages of a full run and the digit file it writes.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>

#include "support/pi_file.h"
#include "support/pi_reference.h"
#include "support/run_support.h"
#include "support/temp_dir_test.h"

namespace {
// Runs the program in a temporary directory and holds its messages, exit status and digit file
// against fixed text or the MPFR reference. Output that differs between runs is masked by
// without_times before a whole-text comparison, or reduced by precisions to the numbers under
// test. Small requests and a failing one are spelled out case by case; larger ones go through the
// parameterised suite, which skips when there is no reference.
const std::string& banner = pi_agm_banner;

class PiRun : public temp_dir_test<> {
  protected:
    std::string file(const std::string& name) { return read_file(dir + "/" + name); }
};

// The output with every time replaced by T and the error margin by E.
std::string without_times(const std::string& out) {
    return std::regex_replace(untimed(out), std::regex("error_margin= [^\n]*\n"),
                              "error_margin= E\n");
}

std::vector<int> precisions(const std::string& out) {
    std::vector<int> found;
    // Has to be a named object, since the iterator keeps a pointer to it. The match stops after
    // the colon, so the newline ending one line is still there to begin the next match.
    const std::regex line("\nprecision= ([0-9]+): ");
    for (auto it = std::sregex_iterator(out.begin(), out.end(), line); it != std::sregex_iterator();
         ++it) {
        found.push_back(std::stoi((*it)[1]));
    }
    return found;
}

// A request is rounded up to the run's length: 40 becomes 16 points of 4 decimals each, hence 64
// digits and the name pi64.txt. The file shows 50 decimals on its first line and the other 14 on
// the second.
TEST_F(PiRun, FortyDigitsPrintsTheWholeRunAndWritesPi64) {
    const run_result r = run_pi_agm(dir, "40");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(without_times(r.out), banner + "initializing...\n"
                                             "nfft= 16\n"
                                             "radix= 10000\n"
                                             "error_margin= E\n"
                                             "calculating 64 digits of PI...\n"
                                             "AGM iteration\n"
                                             "precision= 48: T sec\n"
                                             "precision= 80: T sec\n"
                                             "writing pi64.txt...\n"
                                             "T sec. (real time)\n");
    // The comparison above has blanked the margin, so its numeric form is checked here on the raw
    // output.
    EXPECT_TRUE(std::regex_search(r.out, std::regex("\nerror_margin= [0-9.e+-]+\n"))) << r.out;
    EXPECT_EQ(file("pi64.txt"), "3.\n"
                                "\n"
                                "1415926535 8979323846 2643383279 5028841971 6939937510\n"
                                "5820974944 5923\n"
                                "e0\n");
}

TEST_F(PiRun, RequestZeroWritesEightDecimals) {
    const run_result r = run_pi_agm(dir, "0");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(precisions(r.out), (std::vector<int>{48}));
    EXPECT_NE(r.out.find("\nwriting pi8.txt...\n"), std::string::npos) << r.out;
    EXPECT_EQ(file("pi8.txt"), "3.\n\n14159265\ne0\n");
}

TEST_F(PiRun, ThousandDigitsTakeSixIterations) {
    const run_result r = run_pi_agm(dir, "1000");
    EXPECT_EQ(r.status, 0);
    // The list ends with the first precision that covers the decimals written: 688 falls short of
    // 1024, 1392 does not.
    EXPECT_EQ(precisions(r.out), (std::vector<int>{48, 80, 176, 352, 688, 1392}));
    const std::string content = file("pi1024.txt");
    const std::string decimals = pi_file_decimals(content);
    ASSERT_EQ(decimals.size(), 1024u) << content;
    // The skip comes last so that the iterations and the decimal count are checked even without
    // the reference.
    if (!pi_reference_available()) GTEST_SKIP() << "no MPFR reference";
    EXPECT_EQ(decimals, pi_reference_decimals(1024));
}

// A digit file that cannot be created: the writer's failure is the last word, the total is not
// reported as a success, and the exit status says so.
TEST_F(PiRun, UnwritableDigitFileFailsTheRun) {
    // A directory holding the target's name blocks the file whatever the user's permissions, so
    // the test also works as root.
    std::filesystem::create_directory(dir + "/pi64.txt");
    const run_result r = run_pi_agm(dir, "40");
    EXPECT_EQ(r.status, 1);
    // Found before the computation starts.
    EXPECT_EQ(r.out, pi_agm_banner + "initializing...\n");
    EXPECT_EQ(without_notes(r.err), "pi-agm: cannot write pi64.txt: Is a directory\n");
}

using PiRunSize = temp_dir_test<testing::TestWithParam<const char*>>;

TEST_P(PiRunSize, DecimalsAreThoseOfPi) {
    if (!pi_reference_available()) GTEST_SKIP() << "no MPFR reference";
    EXPECT_TRUE(pi_run_writes_pi(dir, GetParam()));
}

INSTANTIATE_TEST_SUITE_P(Requests, PiRunSize,
                         testing::Values("4000", "65536", "131072", "262144", "1000000", "4000000"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             // The request becomes the test name's suffix, so each must be unique
                             // and made of characters GoogleTest accepts in names; digits are.
                             return std::string(info.param);
                         });

} // namespace
