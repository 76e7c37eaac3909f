// SPDX-License-Identifier: MIT
// The other pi-agm runs of this user on the machine. Each run that steers its thread count holds a
// slot in one System V semaphore set with its count and its cap, so that the runs can share the
// cores that others leave free instead of each guessing: from the machine's load alone, a run
// cannot tell three other runs like itself from three processes that will not give way, and runs
// that each keep what they took at the start never even out (one that started first on an idle
// machine kept 8 cores while three others ran on one or two). The kernel undoes a slot's counts
// when its process ends, however it ends, so a run that dies leaves no stale entry.
#ifndef PI_AGM_DRIVER_PEER_RUNS_H
#define PI_AGM_DRIVER_PEER_RUNS_H

#include <cstdint>

// Slots in the set: runs beyond this many at once steer by the load alone.
constexpr int32_t kPeerSlots = 64;

// The runs other than this one, as the set holds them.
struct peer_view {
    int32_t runs = 0;              // other runs that hold a slot
    int32_t threads = 0;           // their thread counts added up
    int32_t caps[kPeerSlots] = {}; // each other run's cap (its request lowered to the cores)
    bool before[kPeerSlots] = {};  // whether its slot comes before this run's
};

// This run's slot; the set is -1 where there is none (no System V semaphores, every slot taken,
// a set of that key that is not ours), and then nothing is shared.
struct peer_runs {
    int set = -1;
    int32_t slot = -1;
    int32_t threads = 0; // the count the slot holds
    int32_t cap = 0;

    peer_runs() = default;
    peer_runs(const peer_runs&) = delete;
    peer_runs& operator=(const peer_runs&) = delete;
    ~peer_runs();
};

// Takes a slot for a run of `threads` threads out of at most `cap`.
void driver_join_peers(peer_runs* p, int32_t threads, int32_t cap);
// Sets the slot's thread count.
void driver_count_peer_threads(peer_runs* p, int32_t threads);
// Reads the other runs; false where there is no slot.
bool driver_read_peers(const peer_runs& p, peer_view* view);
// Gives the slot back (the kernel also does when the process ends).
void driver_leave_peers(peer_runs* p);

#endif
