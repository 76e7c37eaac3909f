// SPDX-License-Identifier: MIT
// Signals of a run: a file size limit and a closed pipe reported as write errors, and a run ended
// by a signal that leaves no temporary digit file and no temporary checkpoint behind.
#ifndef PI_AGM_DRIVER_INTERRUPT_H
#define PI_AGM_DRIVER_INTERRUPT_H

#include <signal.h>

// Sets the dispositions of a run. SIGXFSZ and SIGPIPE are ignored, so that a write beyond the file
// size limit fails with EFBIG and a write to a closed pipe with EPIPE, and each is reported instead
// of killing the process. Every other signal whose default ends the process is caught: the
// handler removes the temporary digit file and the checkpoint's temporary file, if any, and prints
// one line on standard error saying
// what happened; a signal sent to the process (SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTRAP, SIGUSR1,
// SIGALRM, SIGXCPU, the real-time signals, ...) then exits with status 128 + its number, a fault
// of the program (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGSYS) ends it as it would have. The
// handler may run on any thread; of several signals, on one thread or on several, the first
// handled ends the run and prints the run's one line, and the others wait for that end. A signal
// that was ignored when the program started (a background job, nohup) stays ignored.
void driver_handle_signals();

// Holds the sent signals back on this thread while the record of the pending file changes (the
// file made, removed or renamed), and lets them through again; one that arrives in between is
// handled on release, and a handler on another thread waits for the release. Where a handler has
// begun to end the run already, holding never returns: the handler ends the process. Called on
// the main thread alone.
void driver_hold_interrupts(sigset_t* saved);
void driver_release_interrupts(const sigset_t* saved);

// Records the temporary file that an interrupt must remove and the digit file it stands for, or,
// with temp nullptr, that none is pending. Call with interrupts held. The record holds the names
// of a digit_file; longer ones are not recorded.
void driver_set_pending_file(const char* temp, const char* name);

// Records the temporary name a checkpoint is written under (see checkpoint.h), which an interrupt
// removes without a word, or, with temp nullptr, that there is none; names that do not fit the
// record are not recorded. Holds the interrupts itself while the record changes.
void driver_set_checkpoint_temp(const char* temp);

// Notes that the digits are now being written into the pending file: an interrupt from here on
// says that the file was not written (before, the temporary file goes without a word).
void driver_mark_pending_writing();

// Takes the end of the run for the writer, just before the digit file's rename, with interrupts
// held (so no handler is under way: holding waited for it): from here a sent signal that arrives
// on any thread is let go, and the run ends with the status of a finished one. Holding the
// signals alone is not enough for that, as the mask is the calling thread's, and the kernel hands
// a signal to a worker thread that does not hold it.
void driver_claim_run_end();

// Gives the end back after a rename that failed, interrupts still held: once they are released,
// signals end the run again.
void driver_release_run_end();

// Notes whether the progress line stands on the terminal, so that the line of an ending signal
// erases it first instead of running on after it.
void driver_note_progress_line(bool drawn);

// Removes the temporary file recorded as pending, if any, and forgets it: for a run that ends
// on a failure while the digit file is being written.
void driver_remove_pending_file();

#endif
