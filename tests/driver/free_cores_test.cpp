// SPDX-License-Identifier: MIT
// The free cores of a run: what a line of /proc/stat adds to the counts, others' load from two
// readings, and the thread count the policy chooses from it, as a table of cases (a quiet
// machine, cores kept busy by others, several runs of the program, noisy samples, a cap).
#include <gtest/gtest.h>
#include <sched.h>

#include <cstring>

#include "driver/free_cores.h"

namespace {

cpu_set_t mask_of(std::initializer_list<int> cpus) {
    cpu_set_t mask;
    CPU_ZERO(&mask);
    for (const int cpu : cpus) CPU_SET(cpu, &mask);
    return mask;
}

cpu_stat_counts counts_of(const char* text, const cpu_set_t& mask) {
    cpu_stat_counts counts;
    for (const char* line = text; *line != '\0';) {
        const char* end = std::strchr(line, '\n');
        const std::size_t length = end ? static_cast<std::size_t>(end - line) : std::strlen(line);
        driver_add_stat_line(line, length, mask, &counts);
        line += length + (end ? 1 : 0);
    }
    return counts;
}

constexpr char kStat[] = "cpu  900 0 90 4000 70 0 9 0 0 0\n"
                         "cpu0 100 0 10 1000 7 0 1 0 0 0\n"
                         "cpu1 200 0 20 900 30 0 2 0 0 0\n"
                         "cpu12 300 5 30 800 3 1 3 2 0 0\n"
                         "intr 123456 0 0 7 cpu3 8\n"
                         "ctxt 99\n"
                         "procs_running 4\n"
                         "procs_blocked 1\n";

TEST(StatLine, AddsTheIdleTimeOfTheMasksProcessorsAndWhatRuns) {
    const cpu_stat_counts all = counts_of(kStat, mask_of({0, 1, 12}));
    EXPECT_EQ(all.idle_ticks, 1007 + 930 + 803);
    EXPECT_EQ(all.cpus, 3);
    EXPECT_EQ(all.online, 3);
    EXPECT_EQ(all.runnable, 4);
    // Processors outside the mask count only as online; the summary line "cpu" not at all.
    const cpu_stat_counts two = counts_of(kStat, mask_of({1, 12}));
    EXPECT_EQ(two.idle_ticks, 930 + 803);
    EXPECT_EQ(two.cpus, 2);
    EXPECT_EQ(two.online, 3);
    // A line cut short or without numbers adds no idle time; a text without procs_running
    // leaves the count unknown.
    const cpu_stat_counts cut =
        counts_of("cpu0 100 0 10\ncpux 1 2 3 4 5\nprocs_running x\n", mask_of({0}));
    EXPECT_EQ(cut.idle_ticks, 0);
    EXPECT_EQ(cut.cpus, 0);
    EXPECT_EQ(cut.online, 1);
    EXPECT_EQ(cut.runnable, -1);
}

load_reading reading(double seconds, double own_cpu, int64_t idle_ticks, int32_t runnable = -1,
                     int32_t own_runnable = -1) {
    load_reading r;
    r.valid = true;
    r.wall_ns = static_cast<int64_t>(seconds * 1e9);
    r.own_cpu_ns = static_cast<int64_t>(own_cpu * 1e9);
    r.stat.idle_ticks = idle_ticks;
    r.stat.cpus = 15;
    r.stat.online = 15;
    r.stat.runnable = runnable;
    r.own_runnable = own_runnable;
    return r;
}

TEST(LoadEstimate, OthersAreTheBusyCoresLessThisProcesssTime) {
    // 0.1 s on 15 cores: 12 cores idle (120 ticks of 10 ms), this process 0.2 s of processor
    // time: others kept one core busy.
    const load_estimate one =
        driver_estimate_load(reading(1.0, 3.0, 5000), reading(1.1, 3.2, 5120, 4, 3), 100);
    ASSERT_TRUE(one.valid);
    EXPECT_NEAR(one.seconds, 0.1, 1e-9);
    EXPECT_NEAR(one.busy, 1.0, 1e-6);
    // What runs or waits to run at the later reading and is not this process's.
    EXPECT_NEAR(one.waiting, 1.0, 1e-9);
    // Readings that overlap in the last tick give nothing below zero; an interval of no length,
    // or a reading without /proc/stat, no estimate.
    EXPECT_EQ(driver_estimate_load(reading(1.0, 3.0, 5000), reading(1.1, 4.6, 5010), 100).busy,
              0.0);
    EXPECT_FALSE(driver_estimate_load(reading(1.0, 3.0, 5000), reading(1.0, 3.0, 5000), 100).valid);
    load_reading none = reading(1.1, 3.0, 0);
    none.valid = false;
    EXPECT_FALSE(driver_estimate_load(reading(1.0, 3.0, 5000), none, 100).valid);
    // A mask of 5 of the 15 processors: what waits on the machine counts by the mask's share.
    load_reading narrow_from = reading(1.0, 0, 1000), narrow_to = reading(1.1, 0, 1050, 16, 1);
    narrow_from.stat.cpus = narrow_to.stat.cpus = 5;
    EXPECT_NEAR(driver_estimate_load(narrow_from, narrow_to, 100).waiting, 5.0, 1e-9);
    EXPECT_NEAR(driver_estimate_load(narrow_from, narrow_to, 100).busy, 0.0, 1e-9);
}

struct choice_case {
    const char* what;
    thread_choice choice;
    int32_t expected;
};

TEST(NextThreadCount, FollowsTheCoresOthersLeave) {
    const choice_case cases[] = {
        {"quiet machine, at the start", {15, 15, 15, 0.0, -1}, 15},
        {"quiet machine, a little noise", {15, 15, 15, 0.45, 0.1}, 15},
        {"one core busy", {15, 15, 15, 1.0, 1.0}, 14},
        {"three cores busy", {15, 15, 15, 3.0, -1}, 12},
        // 15 threads and 3 busy loops on 15 cores: the loops get 15 * 3 / 18 cores, then the
        // crowding of 13 threads among them 15 * 3 / 16.
        {"three busy, seen from 15 threads", {15, 15, 15, 2.5, -1}, 13},
        {"three busy, seen from 13 threads", {15, 15, 13, 2.81, 2.5}, 12},
        {"every core busy", {15, 15, 8, 15.0, 3.0}, 1},
        {"more busy than cores", {15, 15, 1, 40.0, 40.0}, 1},
        {"a cap below the free cores", {4, 15, 4, 0.0, 0.0}, 4},
        {"a cap above the free cores", {4, 15, 4, 12.0, 12.0}, 3},
        {"a cap of one", {1, 15, 1, 0.0, 0.0}, 1},
        {"a mask of two cores", {2, 2, 2, 1.0, 1.0}, 1},
        // A noisy sample lowers the count at once; the room comes back only when two intervals
        // in a row leave it.
        {"a noisy sample", {15, 15, 15, 1.6, 0.1}, 13},
        {"the sample after it", {15, 15, 13, 0.1, 1.6}, 13},
        {"the one after that", {15, 15, 13, 0.1, 0.1}, 15},
        {"a short dip of others' load", {15, 15, 12, 0.0, 3.0}, 12},
        // Without a view of the other runs: others that might adapt alike get their part of the
        // room. Four runs of 3 threads on 15 cores stay (taking one more each would crowd 16
        // threads onto 15 cores); three runs of 4 take one more each; one run beside 9 busy
        // cores that went away takes back only its part at each step.
        {"four runs of 3, unknown", {15, 15, 3, 9.0, 9.0}, 3},
        {"three runs of 4, unknown", {15, 15, 4, 8.0, 8.0}, 5},
        {"a run of 3 beside a load that left", {15, 15, 3, 0.0, 0.0}, 15},
        {"a run of 2 beside 5 busy cores", {15, 15, 2, 5.0, 5.0}, 4},
    };
    for (const choice_case& c : cases) {
        EXPECT_EQ(driver_next_thread_count(c.choice).count, c.expected) << c.what;
    }
}

// The run's own threads: where they lost their cores, the count drops to the cores they ran on;
// where they kept them while others waited for processors, it stands, or one more is tried.
TEST(NextThreadCount, FollowsWhatTheRunsOwnThreadsGot) {
    const auto with_own = [](thread_choice c, double own, double preempted, bool crowded,
                             bool may_probe) {
        c.own = own;
        c.preempted = preempted;
        c.crowded = crowded;
        c.may_probe = may_probe;
        return driver_next_thread_count(c);
    };
    struct own_case {
        const char* what;
        thread_decision got;
        thread_decision expected;
    };
    const own_case cases[] = {
        // A busy loop on one of 15 threads' cores takes it every few milliseconds.
        {"a busy loop beside 15 threads",
         with_own({15, 15, 15, 0.94, 0.94}, 14.06, 300, false, true),
         {14, true, false}},
        // Threads that waited between steps lost time, not their cores.
        {"threads that slept",
         with_own({15, 15, 15, 0.2, 0.2}, 13.0, 40, false, true),
         {15, false, false}},
        {"few preemptions",
         with_own({15, 15, 15, 0.2, 0.2}, 13.0, 99, false, true),
         {15, false, false}},
        // Another session's load: the machine full, but this run's part of it is more than one
        // core; 8 threads ran on 4.4 cores.
        {"another session's load, too many",
         with_own({15, 15, 8, 10.0, 10.0}, 4.4, 2000, true, true),
         {4, true, false}},
        {"another session's load, one thread",
         with_own({15, 15, 1, 15.0, 15.0}, 1.0, 30, true, true),
         {2, false, true}},
        {"another session's load, held back",
         with_own({15, 15, 1, 15.0, 15.0}, 1.0, 30, true, false),
         {1, false, false}},
        {"another session's load, four kept",
         with_own({15, 15, 4, 15.0, 15.0}, 4.0, 30, true, false),
         {4, false, false}},
        // No step beyond the load for a run that holds most of the machine, nor beyond the cap.
        {"most of the machine",
         with_own({15, 15, 10, 5.0, 5.0}, 10.0, 30, true, true),
         {10, false, false}},
        {"at the cap", with_own({4, 15, 4, 11.0, 11.0}, 4.0, 30, true, true), {4, false, false}},
        // Where nothing waits, others' load says what is free.
        {"nothing waits",
         with_own({15, 15, 4, 11.0, 11.0}, 4.0, 30, false, true),
         {4, false, false}},
        // (the room taken in this run's part, as without the own threads)
        {"nothing waits, room",
         with_own({15, 15, 4, 3.0, 3.0}, 4.0, 30, false, true),
         {8, false, false}},
    };
    for (const own_case& c : cases) {
        EXPECT_EQ(c.got.count, c.expected.count) << c.what;
        EXPECT_EQ(c.got.contended, c.expected.contended) << c.what;
        EXPECT_EQ(c.got.probe, c.expected.probe) << c.what;
    }
    // With the program's other runs in view no step is tried: they split the cores.
    peer_view one;
    one.runs = 1;
    one.caps[0] = 15;
    one.threads = 7;
    thread_choice shared{15, 15, 7, 8.0, 8.0, &one};
    EXPECT_EQ(with_own(shared, 7.0, 30, true, true).count, 7);
}

// One thread more, tried, stays only where it made the iterations faster by kProbeGain or more.
TEST(ProbeFailed, WhereTheIterationsWereNotFaster) {
    EXPECT_FALSE(driver_probe_failed(0.100, 0.080));
    EXPECT_FALSE(driver_probe_failed(0.100, 0.0969));
    EXPECT_TRUE(driver_probe_failed(0.100, 0.0975));
    EXPECT_TRUE(driver_probe_failed(0.100, 0.130));
    // Not measured (an interval that held other steps than iterations): not failed.
    EXPECT_FALSE(driver_probe_failed(-1, 0.130));
    EXPECT_FALSE(driver_probe_failed(0.100, -1));
}

peer_view peers_of(std::initializer_list<int32_t> caps, int32_t threads, int32_t before = 0) {
    peer_view v;
    for (const int32_t cap : caps) {
        v.before[v.runs] = v.runs < before;
        v.caps[v.runs++] = cap;
    }
    v.threads = threads;
    return v;
}

struct peer_case {
    const char* what;
    peer_view peers;
    int32_t cap;
    double others;
    int32_t expected;
};

TEST(NextThreadCount, SharesTheFreeCoresWithTheProgramsOtherRuns) {
    const peer_case cases[] = {
        // Four runs on 15 cores: three cores that do not divide go to the first three slots.
        {"four runs, the first slot", peers_of({15, 15, 15}, 12, 0), 15, 12.0, 4},
        {"four runs, the third slot", peers_of({15, 15, 15}, 12, 2), 15, 12.0, 4},
        {"four runs, the last slot", peers_of({15, 15, 15}, 12, 3), 15, 12.0, 3},
        // A run that took every core at the start does not keep them from a second run: each
        // takes its half at once, whatever the other holds now.
        {"two runs, the other holding all", peers_of({15}, 15, 1), 15, 15.0, 7},
        {"two runs, the other holding one", peers_of({15}, 1, 0), 15, 1.0, 8},
        // The load that is not the program's runs is taken out first.
        {"two runs beside a busy core", peers_of({15}, 7, 0), 15, 8.0, 7},
        {"two runs beside three busy cores", peers_of({15}, 6, 1), 15, 9.0, 6},
        // Runs whose cap lies below their part take their cap; the rest share what is left.
        {"beside a run of at most 3", peers_of({3}, 3, 0), 15, 3.0, 12},
        {"beside runs of at most 2 and 6", peers_of({2, 6, 15}, 11, 3), 15, 11.0, 4},
        {"a cap below the part", peers_of({15}, 7, 0), 2, 7.0, 2},
        // Runs that measured less than they hold (their threads wait between steps) leave no
        // negative load; more runs than cores give each one thread.
        {"others below the runs' threads", peers_of({15}, 8, 0), 15, 2.0, 8},
        {"more runs than cores",
         peers_of({15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15}, 16, 16), 15,
         16.0, 1},
    };
    for (const peer_case& c : cases) {
        thread_choice choice{c.cap, 15, 4, c.others, c.others, &c.peers};
        EXPECT_EQ(driver_next_thread_count(choice).count, c.expected) << c.what;
    }
    // Four runs that each take their part fill the cores exactly.
    int32_t total = 0;
    for (int32_t slot = 0; slot < 4; ++slot) {
        const peer_view v = peers_of({15, 15, 15}, 11, slot);
        total += driver_next_thread_count({15, 15, 4, 11.0, 11.0, &v}).count;
    }
    EXPECT_EQ(total, 15);
}

} // namespace
