// SPDX-License-Identifier: MIT
// Signals of a run: a file size limit and a closed pipe reported as write errors, and an
// interrupted run that leaves no temporary digit file behind.
#ifndef PI_AGM_DRIVER_INTERRUPT_H
#define PI_AGM_DRIVER_INTERRUPT_H

#include <signal.h>

// Sets the dispositions of a run. SIGXFSZ and SIGPIPE are ignored, so that a write beyond the file
// size limit fails with EFBIG and a write to a closed pipe with EPIPE, and each is reported instead
// of killing the process. SIGINT, SIGTERM and SIGHUP end the run at once: the handler removes the
// temporary digit file being written, if any, prints one line on standard error saying what
// happened and exits with status 128 + the signal number. A signal that was ignored when the
// program started (a background job, nohup) stays ignored.
void driver_handle_signals();

// Holds those signals back while the record of the pending file changes, and lets them
// through again; one that arrives in between is handled on release.
void driver_hold_interrupts(sigset_t* saved);
void driver_release_interrupts(const sigset_t* saved);

// Records the temporary file that an interrupt must remove and the digit file it stands for, or,
// with temp nullptr, that none is pending. Call with interrupts held. Names longer than the
// record holds are not recorded (the caller's names are short and fixed in form).
void driver_set_pending_file(const char* temp, const char* name);

// Removes the temporary file recorded as pending, if any, and forgets it: for a run that ends
// on a failure while the digit file is being written.
void driver_remove_pending_file();

#endif
