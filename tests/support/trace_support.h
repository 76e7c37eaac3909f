// SPDX-License-Identifier: MIT
// Test support for interrupting the built program at an exact point of its run: it runs under
// ptrace(2) until it enters a chosen write(2), and then receives a signal as a user would send it.
#ifndef PI_AGM_TESTS_TRACE_SUPPORT_H
#define PI_AGM_TESTS_TRACE_SUPPORT_H

#include <functional>
#include <string>
#include <vector>

#include "support/run_support.h"

// Which write(2) the signal goes with: the nth (from 1) write to standard output (or to the
// descriptor `stream`, 2 for standard error) whose data starts with prefix, or, with to_stdout
// false, the nth write to a file the program opened (a descriptor above 2), whatever its data.
struct write_point {
    bool to_stdout;
    std::string prefix;
    int nth;
    int stream = 1;
};

struct traced_run {
    bool traced;     // false when the system does not let the test trace the program
    bool reached;    // whether the program came to the chosen write
    int exit_status; // its exit status, or -1 when a signal ended it
    int term_signal; // the signal that ended it, or 0
    std::string out; // its standard output and standard error
};

// Runs the built pi-agm in dir with args and sends sig at the moment it enters the write chosen
// by at. The program is released from tracing at that moment: the write completes, then the
// signal arrives, exactly as it would from a user.
traced_run run_pi_agm_signalled(const std::string& dir, const std::vector<std::string>& args,
                                const write_point& at, int sig);

// The same with several signals sent one after the other at that moment: to the process, or, with
// to_threads, each to one of its threads in turn (the main thread first), as tgkill(2) sends it.
traced_run run_pi_agm_signalled(const std::string& dir, const std::vector<std::string>& args,
                                const write_point& at, const std::vector<int>& sigs,
                                bool to_threads);

// A run whose signal handler is held on a worker thread: every thread of the program is traced;
// as the main thread enters the write chosen by at, sig goes to another thread (tgkill), which is
// stopped at the first system call its handler makes (the main thread waits at its write until
// then), while every other thread runs on for hold_ms. Then `during` is called (the test looks at
// the directory meanwhile), and the worker is let go. held says whether the handler was reached and
// held.
struct held_run {
    traced_run run;
    bool held;
};
held_run run_pi_agm_with_handler_held(const std::string& dir, const std::vector<std::string>& args,
                                      const write_point& at, int sig, int hold_ms,
                                      const std::function<void()>& during);

// Runs the built pi-agm in dir with args and, at the moment it enters the write chosen by at,
// calls act with its process id while it is stopped there (to change what the program meets
// next: a limit, a full or read-only file system, a signal); then lets it go on to its end.
// program: the words that start it (the build with the tests' hooks, say), pi_agm_words() when
// not given.
traced_run run_pi_agm_paused(const std::string& dir, const std::vector<std::string>& args,
                             const write_point& at, const std::function<void(int pid)>& act,
                             const std::vector<std::string>& program = pi_agm_words());

#endif
