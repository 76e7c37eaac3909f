// SPDX-License-Identifier: MIT
// The program on several threads: 2, 3 and the machine's core count write the one-thread run's
// digit file and print its output but for the times (sizing, error_margin and progress lines
// included), at requests from the smallest transform to 2^20 digits, the largest on both sides of
// every cut-off of the threaded steps.
#include <gtest/gtest.h>
#include <sched.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "support/run_support.h"
#include "support/temp_dir_test.h"

namespace {

struct threaded_run {
    int status;
    std::string out;
    std::string file_name;
    std::string digits;
};

class ThreadsRun : public temp_dir_test<testing::TestWithParam<const char*>> {
  protected:
    // Runs the program for the request on `threads` threads in the test's directory, and takes
    // its digit file away again.
    threaded_run run_on(int threads) {
        const run_result r =
            run_pi_agm(dir, "-t " + std::to_string(threads) + " " + std::string(GetParam()));
        const taken_file f = take_digit_file(dir, r.out);
        return threaded_run{r.status, untimed(r.out), f.name, f.contents};
    }
};

TEST_P(ThreadsRun, EveryThreadCountGivesTheBitsOfOneThread) {
    const threaded_run one = run_on(1);
    ASSERT_EQ(one.status, 0) << one.out;
    ASSERT_FALSE(one.digits.empty()) << one.out;
    std::vector<int> counts{2, 3};
    const int cores = static_cast<int>(std::thread::hardware_concurrency());
    if (cores > 3) counts.push_back(cores);
    for (const int threads : counts) {
        const threaded_run r = run_on(threads);
        EXPECT_EQ(r.status, 0) << threads;
        EXPECT_EQ(r.out, one.out) << threads;
        EXPECT_EQ(r.file_name, one.file_name) << threads;
        EXPECT_TRUE(r.digits == one.digits) << threads << " threads: the digit file differs";
    }
}

// The count may change from one step of a run to the next, as the cores others leave free
// change: a run whose steps take 3, 1, 2, every core and 4 threads in turn (forced through the
// test build's hook) gives the same file and output.
TEST_P(ThreadsRun, ACountThatChangesBetweenStepsGivesTheBitsOfOneThread) {
    const threaded_run one = run_on(1);
    ASSERT_EQ(one.status, 0) << one.out;
    std::string command = "PI_AGM_TEST_THREADS=3,1,2,1024,4 ";
#ifdef PI_AGM_EMULATOR
    command += PI_AGM_EMULATOR " ";
#endif
    const run_result r =
        run_in_dir(dir, command + "'" PI_AGM_TEST_HOOKS_EXE "' -t 0 " + std::string(GetParam()));
    const taken_file f = take_digit_file(dir, r.out);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(untimed(r.out), one.out);
    EXPECT_EQ(f.name, one.file_name);
    EXPECT_TRUE(f.contents == one.digits) << "the digit file differs";
    // The summary gives the range of the counts the steps took.
    cpu_set_t mask;
    CPU_ZERO(&mask);
    ASSERT_EQ(sched_getaffinity(0, sizeof mask, &mask), 0);
    const int cores = CPU_COUNT(&mask);
    if (cores > 1) {
        EXPECT_NE(r.err.find(", 1 to " + std::to_string(cores) + " threads, "), std::string::npos)
            << r.err;
    }
}

INSTANTIATE_TEST_SUITE_P(Requests, ThreadsRun,
                         testing::Values("40", "100000", "300000", "1048576"));

} // namespace
