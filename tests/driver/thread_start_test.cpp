// SPDX-License-Identifier: MIT
// The run's threads, made before the run writes anything: their stacks as the OpenMP runtime sizes
// them, a run under a limit on its threads that takes the threads it can have (and says so), steps
// that never take more than were started and whose larger teams are made before them, and a run
// whose thread stacks do not fit its data-size limit refused before it starts.
#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <set>
#include <string>

#include "driver/driver.h"
#include "driver/thread_start.h"
#include "support/run_support.h"
#include "support/temp_dir_test.h"

namespace {

// The stack of a thread made with the default attributes.
uint64_t default_stack() {
    pthread_attr_t attr;
    std::size_t bytes = 0;
    EXPECT_EQ(pthread_getattr_default_np(&attr), 0);
    pthread_attr_getstacksize(&attr, &bytes);
    pthread_attr_destroy(&attr);
    return bytes;
}

// Sets (or, with nullopt, unsets) an environment variable for the life of the object.
class scoped_env {
  public:
    scoped_env(const char* name, std::optional<std::string> value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value) {
            setenv(name, value->c_str(), 1);
        } else {
            unsetenv(name);
        }
    }
    ~scoped_env() {
        if (old_) {
            setenv(name_, old_->c_str(), 1);
        } else {
            unsetenv(name_);
        }
    }
    scoped_env(const scoped_env&) = delete;
    scoped_env& operator=(const scoped_env&) = delete;

  private:
    const char* name_;
    std::optional<std::string> old_;
};

// OMP_STACKSIZE as the OpenMP runtime reads it: a number of KiB, or of the unit its letter
// names, blanks around; GOMP_STACKSIZE where OMP_STACKSIZE is not a valid one; the default stack
// for anything else, and for a size the system does not take.
TEST(ThreadStack, AsTheOpenMPRuntimeSizesIt) {
    const uint64_t fallback = default_stack();
    struct stack_case {
        std::optional<std::string> omp, gomp;
        uint64_t bytes;
    };
    const stack_case table[] = {
        {std::nullopt, std::nullopt, fallback},
        {"100", std::nullopt, 100 << 10},
        {"512k", std::nullopt, 512 << 10},
        {" 2 M ", std::nullopt, 2 << 20},
        {"1g", std::nullopt, uint64_t{1} << 30},
        {"1048576B", std::nullopt, 1 << 20},
        {"1024 b", std::nullopt, fallback}, // below the least stack a thread takes
        {"", std::nullopt, fallback},
        {"abc", std::nullopt, fallback},
        {"5x", std::nullopt, fallback},
        {"5 M B", std::nullopt, fallback},
        {"-4M", std::nullopt, fallback},
        {std::nullopt, "3M", 3 << 20},
        {"bad", "3M", 3 << 20},
        {"1M", "3M", 1 << 20},
    };
    for (const stack_case& c : table) {
        SCOPED_TRACE(c.omp.value_or("(unset)") + " / " + c.gomp.value_or("(unset)"));
        const scoped_env omp("OMP_STACKSIZE", c.omp);
        const scoped_env gomp("GOMP_STACKSIZE", c.gomp);
        EXPECT_EQ(driver_thread_stack_bytes(), c.bytes);
    }
}

// The threads a run of -t `asked` may take at most: the processors of the affinity mask.
int32_t cores() {
    cpu_set_t mask;
    CPU_ZERO(&mask);
    if (sched_getaffinity(0, sizeof mask, &mask) != 0) return 1;
    return std::max(CPU_COUNT(&mask), 1);
}

// The most threads a run's summary names: "8 threads", or the last of "2 to 8 threads"; 0 where
// it names none.
int32_t most_threads(const std::string& err) {
    std::smatch m;
    if (!std::regex_search(err, m,
                           std::regex("\npi-agm: [a-z0-9]+ form, (?:[0-9]+ to )?([0-9]+) "
                                      "threads?, ")))
        return 0;
    return std::stoi(m[1]);
}

// The threads of this process.
std::set<pid_t> process_threads() {
    std::set<pid_t> ids;
    for (const auto& e : std::filesystem::directory_iterator("/proc/self/task"))
        ids.insert(static_cast<pid_t>(std::stol(e.path().filename().string())));
    return ids;
}

// The thread ids of a step on `threads` threads.
std::set<pid_t> step_threads(int32_t threads) {
    std::set<pid_t> ids;
#pragma omp parallel num_threads(threads)
    {
        const auto id = static_cast<pid_t>(syscall(SYS_gettid));
#pragma omp critical
        ids.insert(id);
    }
    return ids;
}

// The team is made when the run starts, and again before a step on more threads than the one
// before: the OpenMP runtime ends the threads beyond a smaller team's count and would make new
// ones inside the step, and end the process where it could not. So the steps that follow make
// no thread: every thread of theirs was there before.
TEST(ThreadTeam, IsMadeAtTheStartAndBeforeALargerStep) {
#if !defined(_OPENMP)
    GTEST_SKIP() << "a build without OpenMP has no team";
#else
    EXPECT_EQ(driver_start_threads(8), 8);
    std::set<pid_t> before = process_threads();
    EXPECT_GE(before.size(), 8u);
    for (const pid_t id : step_threads(8)) EXPECT_EQ(before.count(id), 1u) << id;
    EXPECT_EQ(step_threads(2).size(), 2u);
    EXPECT_EQ(driver_grow_threads(2, 8), 8);
    before = process_threads();
    EXPECT_GE(before.size(), 8u);
    const std::set<pid_t> in_step = step_threads(8);
    EXPECT_EQ(in_step.size(), 8u);
    for (const pid_t id : in_step) EXPECT_EQ(before.count(id), 1u) << id;
    // No larger team: nothing to make.
    EXPECT_EQ(driver_grow_threads(8, 4), 4);
    EXPECT_EQ(driver_grow_threads(8, 8), 8);
    EXPECT_EQ(driver_grow_threads(1, 1), 1);
#endif
}

// The environment of a run under a limit of the user's threads that its own threads fill: the
// leak check of a sanitizer build stops the process's threads with a task of its own at the exit,
// which the limit refuses, and would fail the run; it is not what such a run checks.
std::string without_leak_check() {
    const char* options = std::getenv("ASAN_OPTIONS");
    return std::string(options != nullptr ? options : "") + ":detect_leaks=0";
}

class ThreadStart : public temp_dir_test<> {};

// A limit of the user's processes lets the run have fewer threads than it asks for: it computes
// on those it can have, says so, writes its file and leaves nothing else. The run goes as a user
// id of its own, so that the limit counts this run's threads alone.
TEST_F(ThreadStart, ARunUnderAThreadLimitTakesTheThreadsItCanHave) {
    if (geteuid() != 0) GTEST_SKIP() << "a user of its own needs root";
    const int32_t asked = std::min(cores(), 8);
    if (asked < 5) GTEST_SKIP() << "fewer than 5 processors";
    ASSERT_EQ(chmod(dir.c_str(), 0777), 0);
    const unsigned uid = 0x7ff00000u + static_cast<unsigned>(getpid() & 0xffff);
    const scoped_env leaks("ASAN_OPTIONS", without_leak_check());
    // 4 tasks for the user: the program and three more threads; 1: the program alone.
    for (const int32_t limit : {4, 1}) {
        SCOPED_TRACE(limit);
        const run_result r =
            run_pi_agm_limited(dir, {"-t", std::to_string(asked), "1000000"},
                               {{RLIMIT_NPROC, static_cast<unsigned>(limit)}}, uid);
        ASSERT_NE(r.status, 127) << "the program could not be started as a user of its own";
        EXPECT_EQ(r.status, 0) << r.err;
        const std::string got = std::to_string(limit);
        EXPECT_EQ(without_notes(r.err), "pi-agm: only " + got + " of " + std::to_string(asked) +
                                            " threads started (Resource temporarily "
                                            "unavailable)\n");
        // The steps take at most the threads started: fewer where other processes keep cores
        // busy.
        const int32_t most = most_threads(r.err);
        EXPECT_GE(most, 1) << r.err;
        EXPECT_LE(most, limit) << r.err;
        if (limit == 1) {
            EXPECT_NE(r.err.find(", 1 thread,"), std::string::npos) << r.err;
        }
        EXPECT_EQ(std::filesystem::file_size(dir + "/pi1048576.txt"),
                  driver_digit_file_bytes(1048576));
        std::filesystem::remove(dir + "/pi1048576.txt");
        EXPECT_TRUE(std::filesystem::is_empty(dir));
    }
}

// Under the same limit, steps whose counts go above the threads started (forced through the test
// build's hook: 1024 is lowered to the count started) and below it in between: the run takes at
// most the threads it started, and no step asks for one the limit refuses (the OpenMP runtime
// would end the run where it could not make one).
TEST_F(ThreadStart, StepsTakeAtMostTheThreadsStarted) {
    if (geteuid() != 0) GTEST_SKIP() << "a user of its own needs root";
    const int32_t asked = std::min(cores(), 8);
    if (asked < 5) GTEST_SKIP() << "fewer than 5 processors";
    ASSERT_EQ(chmod(dir.c_str(), 0777), 0);
    const unsigned uid = 0x7fe00000u + static_cast<unsigned>(getpid() & 0xffff);
    const scoped_env leaks("ASAN_OPTIONS", without_leak_check());
    const scoped_env counts("PI_AGM_TEST_THREADS", "2,1024,3,1,1024");
    const run_result r = run_pi_agm_limited(dir, {"-t", std::to_string(asked), "1000000"},
                                            {{RLIMIT_NPROC, 4}}, uid, PI_AGM_TEST_HOOKS_EXE);
    ASSERT_NE(r.status, 127) << "the program could not be started as a user of its own";
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(without_notes(r.err), "pi-agm: only 4 of " + std::to_string(asked) +
                                        " threads started (Resource temporarily unavailable)\n");
    EXPECT_NE(r.err.find(" form, 1 to 4 threads, "), std::string::npos) << r.err;
    EXPECT_EQ(std::filesystem::file_size(dir + "/pi1048576.txt"), driver_digit_file_bytes(1048576));
}

// The stacks of the workers and of the progress line's thread count under the data-size limit:
// 2 threads with stacks of 64 MiB (the stack limit's) need 128 MiB beside the storage of 9.1 MiB,
// which a limit of 100 MiB does not hold. The run is refused before anything is made, with the
// stacks named, and an earlier file stays.
TEST_F(ThreadStart, ThreadStacksBeyondTheDataLimitAreRefusedBeforeTheRun) {
    if (cores() < 2) GTEST_SKIP() << "one processor";
    const std::vector<run_limit> limits{{RLIMIT_STACK, 64ull << 20}, {RLIMIT_DATA, 100ull << 20}};
    const scoped_env omp("OMP_STACKSIZE", std::nullopt);
    const scoped_env gomp("GOMP_STACKSIZE", std::nullopt);
    // A program built with the sanitizers cannot start under such a limit at all.
    if (run_pi_agm_limited(dir, {"-V"}, limits).status != 0)
        GTEST_SKIP() << "the program cannot start under a 100 MiB data limit";
    { std::ofstream(dir + "/pi1048576.txt") << "earlier"; }
    const run_result r = run_pi_agm_limited(dir, {"-t", "2", "1000000"}, limits);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, pi_agm_banner + "initializing...\nAllocation Failure!\n");
    EXPECT_TRUE(std::regex_match(
        r.err, std::regex("pi-agm: nfft 262144, radix 10000, 1048576 decimals: 9\\.1 MiB of "
                          "memory\n"
                          "pi-agm: not enough memory: [0-9.]+ MiB available \\(the data-size "
                          "limit\\)\n"
                          "pi-agm: the stacks of 2 threads take 128\\.0 MiB of the limit's "
                          "[0-9.]+ MiB\n")))
        << r.err;
    EXPECT_EQ(read_file(dir + "/pi1048576.txt"), "earlier");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir),
                            std::filesystem::directory_iterator()),
              1);
    // One thread needs the progress line's stack alone: the run fits.
    const run_result one = run_pi_agm_limited(dir, {"1000000"}, limits);
    EXPECT_EQ(one.status, 0) << one.err;
}

} // namespace
