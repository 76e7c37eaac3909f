// SPDX-License-Identifier: MIT
// The temporary files of a digit file: named for the process that writes them, locked while it
// lives, and removed by a later run of the same digit file once that process has ended without
// removing its own (SIGKILL, a power cut).
#ifndef PI_AGM_DRIVER_LEFTOVERS_H
#define PI_AGM_DRIVER_LEFTOVERS_H

#include <cstddef>

// The name of this process's temporary file for the digit file `target` (a path): beside it,
// "<target>.tmp-<process id>-XXXXXX", a pattern for mkstemp. Returns false, writing nothing, when
// it does not fit in size.
bool driver_temp_pattern(const char* target, char* pattern, std::size_t size);

// Marks the temporary file open on fd as a live run's: a lock that the process holds until it
// ends, however it ends.
void driver_lock_temp_file(int fd);

// Removes the leftover temporary files of the digit file `target`: the files in its directory
// named as driver_temp_pattern names them, whose process no longer exists and which no process
// holds locked. Each removal is said on standard error; a file it cannot judge stays.
void driver_remove_leftovers(const char* target);

#endif
