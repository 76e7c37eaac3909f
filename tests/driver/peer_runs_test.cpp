// SPDX-License-Identifier: MIT
// The slots of the program's runs: a run that joins is seen by the others with its cap until it
// leaves, and the kernel frees the slot of a process that ends without leaving. Other runs of the
// program may hold slots while the test runs (the tests run side by side), so each check looks
// for caps no real run has.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

#include "driver/peer_runs.h"

namespace {

// How many of the other runs that `p` sees have this cap.
int32_t runs_with_cap(const peer_runs& p, int32_t cap) {
    peer_view v;
    if (!driver_read_peers(p, &v)) return -1;
    return static_cast<int32_t>(std::count(v.caps, v.caps + v.runs, cap));
}

TEST(PeerRuns, AJoinedRunIsSeenUntilItLeaves) {
    peer_runs me;
    driver_join_peers(&me, 2, 996);
    if (me.set < 0) GTEST_SKIP() << "no System V semaphores here";
    EXPECT_EQ(runs_with_cap(me, 997), 0);
    {
        peer_runs other;
        driver_join_peers(&other, 1, 997);
        ASSERT_GE(other.set, 0);
        EXPECT_NE(other.slot, me.slot);
        EXPECT_EQ(runs_with_cap(me, 997), 1);
        // It does not see itself.
        EXPECT_EQ(runs_with_cap(other, 997), 0);
        EXPECT_EQ(runs_with_cap(other, 996), 1);
        // A count above its cap is held at the cap.
        driver_count_peer_threads(&other, 5000);
        EXPECT_EQ(other.threads, 997);
    }
    EXPECT_EQ(runs_with_cap(me, 997), 0);
}

TEST(PeerRuns, TheSlotOfAProcessThatEndsIsFreed) {
    peer_runs me;
    driver_join_peers(&me, 1, 1);
    if (me.set < 0) GTEST_SKIP() << "no System V semaphores here";
    int to_parent[2];
    ASSERT_EQ(pipe(to_parent), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Joins, says so, and waits to be killed, without leaving.
        peer_runs run;
        driver_join_peers(&run, 3, 998);
        const char joined = run.set >= 0 ? 'y' : 'n';
        (void)!write(to_parent[1], &joined, 1);
        for (;;) pause();
    }
    char joined = 'n';
    ASSERT_EQ(read(to_parent[0], &joined, 1), 1);
    ASSERT_EQ(joined, 'y');
    EXPECT_EQ(runs_with_cap(me, 998), 1);
    close(to_parent[1]);
    close(to_parent[0]);
    ASSERT_EQ(kill(child, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_EQ(runs_with_cap(me, 998), 0);
}

} // namespace
