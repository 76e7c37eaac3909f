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
    const std::string text = "3." + std::string(67108864 - 10, '7') + "0123456789e0";
    run_summary s{};
    s.decimals = 67108864;
    s.file = "pi67108864.txt";
    s.text = text.c_str();
    s.form = "avx512";
    s.wall_seconds = 51.234;
    s.peak_bytes = uint64_t{1638} << 20;
    s.threads = 1;
    s.watch = mp_rounding_watch{0.0123, 0.25, 1 << 24, 10000, 1234, 1234, 0, 0, 0, 0};
    char lines[512];
    driver_summary_text(lines, sizeof lines, s);
    EXPECT_STREQ(lines, "wrote 67108864 decimals to pi67108864.txt in 51.23 s\n"
                        "decimals 67,108,855-67,108,864: 0123456789\n"
                        "avx512 form, 1 thread, peak memory 1.6 GiB\n"
                        "largest rounding error 0.0123 (bound 0.25), 1,234 products checked\n");
    s.threads = 8;
    s.watch.max_error = 0;
    driver_summary_text(lines, sizeof lines, s);
    EXPECT_NE(std::string(lines).find("\navx512 form, 8 threads, peak memory 1.6 GiB\nlargest "
                                      "rounding error 0 (bound 0.25), 1,234 products checked\n"),
              std::string::npos)
        << lines;
    // A run whose count changed gives the range, on the same line.
    s.fewest_threads = 3;
    s.threads = 15;
    driver_summary_text(lines, sizeof lines, s);
    EXPECT_NE(std::string(lines).find("\navx512 form, 3 to 15 threads, peak memory 1.6 GiB\n"),
              std::string::npos)
        << lines;
    s.fewest_threads = 15;
    driver_summary_text(lines, sizeof lines, s);
    EXPECT_NE(std::string(lines).find("\navx512 form, 15 threads, peak memory 1.6 GiB\n"),
              std::string::npos)
        << lines;
}

// The last ten decimals written and their place, counted from the first decimal after the point
// with the thousands marked, as published tables of digits give them; fewer in a shorter run.
TEST(SummaryText, NamesTheLastTenDecimalsAndWhereTheyStand) {
    struct Case {
        std::string text;
        int64_t decimals;
        const char* line;
    };
    const Case table[] = {
        {"3.1e0", 1, "decimal 1: 1"},
        {"3.14159265e0", 8, "decimals 1-8: 14159265"},
        {"3.1415926535e0", 10, "decimals 1-10: 1415926535"},
        {"3.14159265358e0", 11, "decimals 2-11: 4159265358"},
        {"3." + std::string(990, '0') + "0123456789e0", 1000, "decimals 991-1,000: 0123456789"},
        {"3." + std::string(1014, '0') + "0123456789e0", 1024, "decimals 1,015-1,024: 0123456789"},
        {"3." + std::string(999990, '0') + "5779458151e0", 1000000,
         "decimals 999,991-1,000,000: 5779458151"},
    };
    for (const Case& c : table) {
        run_summary s{};
        s.decimals = c.decimals;
        s.file = "f";
        s.text = c.text.c_str();
        s.form = "scalar";
        s.threads = 1;
        char lines[512];
        driver_summary_text(lines, sizeof lines, s);
        const std::string all = lines;
        const std::size_t start = all.find('\n') + 1;
        EXPECT_EQ(all.substr(start, all.find('\n', start) - start), c.line) << c.decimals;
    }
}

class RunNotes : public temp_dir_test<> {};

// Standard error is not a terminal here: no progress line, only the sizing lines with the memory
// the run needs and has, and the summary. Every line fits 80 columns.
TEST_F(RunNotes, ASizingLineAndASummaryOnStandardError) {
    const run_result r = run_pi_agm(dir, "40");
    ASSERT_EQ(r.status, 0);
    EXPECT_TRUE(std::regex_match(
        r.err,
        std::regex("pi-agm: nfft 16, radix 10000, 64 decimals: [0-9]+\\.[0-9] MiB of memory\n"
                   "(pi-agm: [0-9.]+ [MG]iB of memory available( \\(the [a-z-]+ limit\\))?\n)?"
                   "pi-agm: wrote 64 decimals to pi64\\.txt in [0-9]+\\.[0-9]{2} s\n"
                   "pi-agm: decimals 55-64: 9749445923\n"
                   "pi-agm: (scalar|sse2|avx2|avx512) form, 1 thread, peak memory [0-9.]+ "
                   "[MG]iB\n"
                   "pi-agm: largest rounding error [0-9.e+-]+ \\(bound [0-9.e+-]+\\), "
                   "[0-9,]+ products checked\n")))
        << r.err;
    EXPECT_EQ(without_notes(r.err), "");
    for (std::size_t start = 0, end; (end = r.err.find('\n', start)) != std::string::npos;
         start = end + 1) {
        EXPECT_LE(end - start, 80u) << r.err.substr(start, end - start);
    }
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
