// SPDX-License-Identifier: MIT
// What a run writes on standard error besides its warnings: the sizing line, the progress line of
// a long run on a terminal and the summary at the end.
#include <gtest/gtest.h>

#include <limits>
#include <regex>
#include <string>

#include "driver/driver.h"
#include "driver/progress.h"
#include "support/run_support.h"
#include "support/temp_dir_test.h"

namespace {

struct ProgressCase {
    const char* phase;
    double done, left;
    const char* text;
};

TEST(ProgressText, PhaseShareAndTimeLeft) {
    const ProgressCase table[] = {
        {"error test", 0, 0, "pi-agm: error test: 0% done, about 0 s left"},
        {"set-up", 1, 3, "pi-agm: set-up: 25% done, about 3 s left"},
        {"AGM iteration 5 of 22", 10, 30.2,
         "pi-agm: AGM iteration 5 of 22: 24% done, about 31 s "
         "left"},
        {"AGM iteration 21 of 22", 75, 125,
         "pi-agm: AGM iteration 21 of 22: 37% done, about 2 "
         "min 05 s left"},
        {"final combination", 4000, 3600,
         "pi-agm: final combination: 52% done, about 1 h 00 min "
         "left"},
        // An estimate that fell short never shows the run done, nor a negative time.
        {"final combination", 50, -2, "pi-agm: final combination: 99% done, about 0 s left"},
    };
    for (const ProgressCase& c : table) {
        char text[160];
        driver_progress_text(text, sizeof text, c.phase, c.done, c.left);
        EXPECT_STREQ(text, c.text);
    }
}

TEST(SummaryText, NamesTheFileTheTimeTheMemoryTheThreadsAndTheRounding) {
    run_summary s{};
    s.decimals = 67108864;
    s.file = "pi67108864.txt";
    s.wall_seconds = 51.234;
    s.peak_bytes = uint64_t{1638} << 20;
    s.threads = 1;
    s.watch = mp_rounding_watch{0.0123, 0.25, 1 << 24, 10000, 1234, 1234, 0, 0, 0, 0};
    char text[256];
    driver_summary_text(text, sizeof text, s);
    EXPECT_STREQ(text, "wrote 67108864 decimals to pi67108864.txt in 51.23 s; peak memory 1.6 GiB, "
                       "1 thread, largest rounding error 0.0123 (bound 0.25)");
    s.threads = 8;
    s.watch.max_error = 0;
    driver_summary_text(text, sizeof text, s);
    EXPECT_NE(std::string(text).find(", 8 threads, largest rounding error 0 (bound 0.25)"),
              std::string::npos)
        << text;
}

class RunNotes : public temp_dir_test<> {};

// Standard error is not a terminal here: no progress line, only the sizing line with the memory
// the run needs and the summary.
TEST_F(RunNotes, ASizingLineAndASummaryOnStandardError) {
    const run_result r = run_pi_agm(dir, "40");
    ASSERT_EQ(r.status, 0);
    EXPECT_TRUE(std::regex_match(
        r.err, std::regex("pi-agm: nfft 16, radix 10000, 64 decimals: [0-9]+\\.[0-9] MiB of memory"
                          "(, [0-9.]+ [MG]iB available( \\(the [a-z-]+ limit\\))?)?\n"
                          "pi-agm: wrote 64 decimals to pi64\\.txt in [0-9]+\\.[0-9]{2} s; peak "
                          "memory [0-9.]+ [MG]iB, 1 thread, largest rounding error [0-9.e+-]+ "
                          "\\(bound [0-9.e+-]+\\)\n")))
        << r.err;
    EXPECT_EQ(without_notes(r.err), "");
}

// A run of 2^20 points with standard error on a terminal (a pseudo-terminal made by script(1))
// redraws its progress line; standard output keeps its lines.
TEST_F(RunNotes, ProgressOnATerminal) {
    if (run_in_dir(dir, "command -v script").status != 0) GTEST_SKIP() << "no script(1)";
    const run_result r =
        run_in_dir(dir, "script -qec \"" + pi_agm_command() + " 4194304 >out.txt\" /dev/null");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("pi-agm: AGM iteration 1 of 18: "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\r\033[K"), std::string::npos);
    EXPECT_TRUE(std::regex_search(r.out, std::regex("[0-9]+% done, about [0-9]+ s left")));
    const std::string out = read_file(dir + "/out.txt");
    EXPECT_NE(out.find("\nprecision= 5722592: "), std::string::npos) << out;
    EXPECT_EQ(out.find("pi-agm:"), std::string::npos) << out;
}

} // namespace
