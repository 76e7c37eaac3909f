// SPDX-License-Identifier: MIT
// The run's memory taken from the system before the computation: Linux grants an allocation at
// once and finds the pages only as they are first written, so that a run checked against the
// available memory could still be killed minutes later, when another run took the memory in the
// meantime. Written at the start, the pages are the run's, and a run started later sees them
// taken.
#ifndef PI_AGM_DRIVER_COMMIT_H
#define PI_AGM_DRIVER_COMMIT_H

#include <cstdint>

#include "driver/driver.h"

// The storage is taken in parts of this many bytes; before each, while more than one part is
// left, the available memory is read again.
constexpr uint64_t kCommitPartBytes = uint64_t{64} << 20;

struct commit_result {
    bool ok;            // every page taken
    uint64_t taken;     // bytes taken
    uint64_t total;     // bytes of the storage
    uint64_t available; // on failure: the available memory then, less than what was left
};

// Writes every page of the run's storage, in parts of part_bytes, each on `threads` threads.
// Before a part, while more than one is left, reads MemAvailable from meminfo_path (the system's
// /proc/meminfo), and stops when it is less than what is left, before the system runs out and
// its out-of-memory killer ends a run without a word. The contents of the storage are undefined
// before and after.
commit_result driver_commit_storage(const run_storage& storage, const run_size& size,
                                    int32_t threads, const char* meminfo_path,
                                    uint64_t part_bytes = kCommitPartBytes);

#endif
