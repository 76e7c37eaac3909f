// SPDX-License-Identifier: MIT
#include "driver/peer_runs.h"

#include <sys/ipc.h>
#include <sys/sem.h>
#include <unistd.h>

#include <algorithm>

namespace {

// The set: semaphore i < kPeerSlots holds slot i's thread count (0: the slot is free), semaphore
// kPeerSlots + i its cap. Every change is made with SEM_UNDO, so the kernel takes a run's counts
// back out when its process ends.
constexpr int kSemaphores = 2 * kPeerSlots;

// One set per user: the key mixes the user id into a constant of the program's own.
key_t peer_key() {
    return static_cast<key_t>(0x50694147u ^ static_cast<uint32_t>(getuid()));
}

union semaphore_arg {
    int value;
    semid_ds* status;
    unsigned short* values;
};

// The set of this user's runs, made where there is none; -1 where it cannot be had or a set of
// that key is not one of ours (another size, another owner).
int open_set() {
    const int set = semget(peer_key(), kSemaphores, IPC_CREAT | 0600);
    if (set < 0) return -1;
    semid_ds status{};
    semaphore_arg arg{};
    arg.status = &status;
    if (semctl(set, 0, IPC_STAT, arg) != 0) return -1;
    if (status.sem_nsems != kSemaphores || status.sem_perm.uid != getuid()) return -1;
    return set;
}

// Adds `threads` to this run's slot count.
bool add_to_slot(const peer_runs& p, int32_t threads) {
    sembuf op{static_cast<unsigned short>(p.slot), static_cast<short>(threads),
              SEM_UNDO | IPC_NOWAIT};
    return semop(p.set, &op, 1) == 0;
}

} // namespace

peer_runs::~peer_runs() {
    driver_leave_peers(this);
}

void driver_join_peers(peer_runs* p, int32_t threads, int32_t cap) {
    if (p->set >= 0) return;
    threads = std::clamp(threads, 1, 1024);
    cap = std::clamp(cap, threads, 1024);
    const int set = open_set();
    if (set < 0) return;
    for (int32_t slot = 0; slot < kPeerSlots; ++slot) {
        // Atomically: the slot is free (its count is zero), then it takes the run's counts.
        sembuf ops[3] = {
            {static_cast<unsigned short>(slot), 0, IPC_NOWAIT},
            {static_cast<unsigned short>(slot), static_cast<short>(threads), SEM_UNDO | IPC_NOWAIT},
            {static_cast<unsigned short>(kPeerSlots + slot), static_cast<short>(cap),
             SEM_UNDO | IPC_NOWAIT},
        };
        if (semop(set, ops, 3) == 0) {
            p->set = set;
            p->slot = slot;
            p->threads = threads;
            p->cap = cap;
            return;
        }
    }
}

void driver_count_peer_threads(peer_runs* p, int32_t threads) {
    if (p->set < 0) return;
    threads = std::clamp(threads, 1, p->cap);
    if (threads == p->threads) return;
    if (add_to_slot(*p, threads - p->threads)) p->threads = threads;
}

bool driver_read_peers(const peer_runs& p, peer_view* view) {
    if (p.set < 0) return false;
    unsigned short values[kSemaphores];
    semaphore_arg arg{};
    arg.values = values;
    if (semctl(p.set, 0, GETALL, arg) != 0) return false;
    *view = peer_view{};
    for (int32_t slot = 0; slot < kPeerSlots; ++slot) {
        if (slot == p.slot || values[slot] == 0) continue;
        view->threads += values[slot];
        view->before[view->runs] = slot < p.slot;
        view->caps[view->runs++] = std::max<int32_t>(values[kPeerSlots + slot], values[slot]);
    }
    return true;
}

void driver_leave_peers(peer_runs* p) {
    if (p->set < 0) return;
    sembuf ops[2] = {
        {static_cast<unsigned short>(p->slot), static_cast<short>(-p->threads),
         SEM_UNDO | IPC_NOWAIT},
        {static_cast<unsigned short>(kPeerSlots + p->slot), static_cast<short>(-p->cap),
         SEM_UNDO | IPC_NOWAIT},
    };
    (void)semop(p->set, ops, 2);
    p->set = -1;
    p->slot = -1;
}
