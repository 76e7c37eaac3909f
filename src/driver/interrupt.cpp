// SPDX-License-Identifier: MIT
#include "driver/interrupt.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstring>

#include "driver/driver.h"

namespace {

// What the handler must know about the digit file: the temporary file made before the computation
// and the digit file it stands for, and whether the digits are being written into it. Static
// storage is the standard form for data a signal handler reads. The record changes only while the
// run's state below says so, and a handler on another thread waits for the change to end.
struct pending_file {
    char temp[kMaxPathBytes + kTempSuffixBytes];
    char name[kMaxPathBytes];
};
pending_file pending;
std::atomic<int> pending_set{0};
std::atomic<int> pending_writing{0};
// The temporary name of the checkpoint being written, when a run keeps checkpoints: the name stands
// only while a checkpoint is written, and the handler removes whatever stands under it (never the
// checkpoint itself, which a rename puts in place whole).
char checkpoint_temp[kMaxPathBytes + kTempSuffixBytes];
std::atomic<int> checkpoint_temp_set{0};
// Whether the progress line stands on the terminal: the handler's line then replaces it.
std::atomic<int> line_drawn{0};

// Who ends the run. Either a handler of an ending signal takes it (it alone removes the temporary
// file, prints its line and ends the process) or the writer does before the digit file's rename
// (the file goes into place, and a sent signal changes nothing any more): the first to take it
// excludes the other, on whatever threads they run, so a run reported as interrupted never
// replaced the earlier file, and a run that replaced it ends as a finished one. While the main
// thread changes the record of the pending file (made, removed, renamed), the state says so, and a
// handler waits for the few system calls that takes.
enum run_end : int { kRunning = 0, kEndedBySignal = 1, kFinishing = 2, kChangingRecord = 3 };
std::atomic<int> run_state{kRunning};
static_assert(std::atomic<int>::is_always_lock_free, "the handler needs lock-free atomics");

// The signals whose default ends the process, other than the two ignored ones (SIGPIPE and
// SIGXFSZ, reported as write errors). Those sent to the process (SIGTRAP among them: a debugger
// that traps sees it before the handler does) end the run with a message and exit status 128 + the
// number; the faults of the program itself (last, from SIGILL on) remove the file too and then end
// the process as they would have, core dump included. The real-time signals, whose numbers are
// known only at run time, are sent ones.
struct named_signal {
    int sig;
    const char* name;
};
constexpr named_signal kSentSignals[] = {
    {SIGHUP, "SIGHUP"},       {SIGINT, "SIGINT"},       {SIGQUIT, "SIGQUIT"}, {SIGTRAP, "SIGTRAP"},
    {SIGUSR1, "SIGUSR1"},     {SIGUSR2, "SIGUSR2"},     {SIGALRM, "SIGALRM"}, {SIGTERM, "SIGTERM"},
    {SIGXCPU, "SIGXCPU"},     {SIGVTALRM, "SIGVTALRM"}, {SIGPROF, "SIGPROF"}, {SIGIO, "SIGIO"},
#ifdef SIGSTKFLT
    {SIGSTKFLT, "SIGSTKFLT"},
#endif
#ifdef SIGPWR
    {SIGPWR, "SIGPWR"},
#endif
};
constexpr named_signal kFaultSignals[] = {{SIGILL, "SIGILL"},   {SIGABRT, "SIGABRT"},
                                          {SIGBUS, "SIGBUS"},   {SIGFPE, "SIGFPE"},
                                          {SIGSEGV, "SIGSEGV"}, {SIGSYS, "SIGSYS"}};

// Appends text to line at *used, within capacity; async-signal-safe (no library call).
void append(char* line, std::size_t capacity, std::size_t* used, const char* text) {
    for (; *text != '\0' && *used < capacity; ++text) line[(*used)++] = *text;
}

// Appends the signal's name, or "signal N" for one without a name here (a real-time signal).
void append_signal(char* line, std::size_t capacity, std::size_t* used, int sig) {
    for (const named_signal& s : kSentSignals) {
        if (s.sig == sig) return append(line, capacity, used, s.name);
    }
    for (const named_signal& s : kFaultSignals) {
        if (s.sig == sig) return append(line, capacity, used, s.name);
    }
    char digits[12];
    int count = 0;
    for (unsigned v = static_cast<unsigned>(sig); count == 0 || v != 0; v /= 10)
        digits[count++] = static_cast<char>('0' + v % 10);
    char number[13];
    for (int k = 0; k < count; ++k) number[k] = digits[count - 1 - k];
    number[count] = '\0';
    append(line, capacity, used, "signal ");
    append(line, capacity, used, number);
}

bool is_fault(int sig) {
    for (const named_signal& s : kFaultSignals) {
        if (s.sig == sig) return true;
    }
    return false;
}

// Waits for the end of the process, which another thread's handler brings.
[[noreturn]] void wait_for_the_end() {
    for (;;) pause();
}

// Runs in the handler: only write(2), unlink(2), pause(2), sigaction(2), raise(3) and _exit(2),
// and lock-free atomics, on data prepared beforehand.
extern "C" void on_ending_signal(int sig) {
    const bool fault = is_fault(sig);
    int state = kRunning;
    while (!run_state.compare_exchange_weak(state, kEndedBySignal)) {
        // A handler on another thread is ending the run: its line is the run's only one.
        if (state == kEndedBySignal) wait_for_the_end();
        // The record is being changed on the main thread, which holds the sent signals: wait for
        // it. (A fault there, on that thread, cannot wait: it ends the process at once.)
        if (state == kChangingRecord && !fault) {
            state = kRunning;
            continue;
        }
        // The writer is putting the finished file in place: a sent signal is let go, and a
        // fault ends the process without touching the file.
        if (state == kFinishing && !fault) return;
        if (state != kRunning) break;
    }
    const bool file_is_ours = state == kRunning;
    // Room for the longest name the record holds.
    char line[kMaxPathBytes + 96];
    std::size_t used = 0;
    if (line_drawn.load() != 0) append(line, sizeof line - 1, &used, "\r\033[K");
    append(line, sizeof line - 1, &used, kDriverName);
    append(line, sizeof line - 1, &used, fault ? ": ended by " : ": interrupted by ");
    append_signal(line, sizeof line - 1, &used, sig);
    if (file_is_ours && checkpoint_temp_set.load() != 0) unlink(checkpoint_temp);
    if (file_is_ours && pending_set.load() != 0) {
        unlink(pending.temp);
        if (pending_writing.load() != 0) {
            append(line, sizeof line - 1, &used, "; ");
            append(line, sizeof line - 1, &used, pending.name);
            append(line, sizeof line - 1, &used, " was not written");
        }
    }
    line[used++] = '\n';
    for (std::size_t done = 0; done < used;) {
        const ssize_t n = write(STDERR_FILENO, line + done, used - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    if (fault) {
        // The fault's own ending: with the default disposition back, the signal is raised again
        // once this handler returns and unblocks it (a fault of an instruction recurs as well).
        struct sigaction dfl {};
        dfl.sa_handler = SIG_DFL;
        sigemptyset(&dfl.sa_mask);
        sigaction(sig, &dfl, nullptr);
        raise(sig);
        return;
    }
    _exit(128 + sig);
}

// The sent signals, which the program holds back while the record of the pending file changes.
void interrupt_set(sigset_t* set) {
    sigemptyset(set);
    for (const named_signal& s : kSentSignals) sigaddset(set, s.sig);
    for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) sigaddset(set, sig);
}

void catch_signal(int sig, const struct sigaction& act) {
    struct sigaction old {};
    if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) return;
    sigaction(sig, &act, nullptr);
}

} // namespace

void driver_handle_signals() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGXFSZ, &ignore, nullptr);
    sigaction(SIGPIPE, &ignore, nullptr);

    struct sigaction act {};
    act.sa_handler = on_ending_signal;
    // Every caught one is held while the handler runs, so handlers never nest on a thread (a
    // fault in the handler itself ends the process as the fault would).
    interrupt_set(&act.sa_mask);
    for (const named_signal& s : kFaultSignals) sigaddset(&act.sa_mask, s.sig);
    for (const named_signal& s : kSentSignals) catch_signal(s.sig, act);
    for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) catch_signal(sig, act);
    for (const named_signal& s : kFaultSignals) catch_signal(s.sig, act);
}

void driver_hold_interrupts(sigset_t* saved) {
    sigset_t set;
    interrupt_set(&set);
    sigprocmask(SIG_BLOCK, &set, saved);
    // The record is the main thread's to change now, unless a handler has begun to end the run
    // (it ends the process in a moment) or the run is finishing (no handler acts then).
    int state = kRunning;
    if (run_state.compare_exchange_strong(state, kChangingRecord) || state == kFinishing) return;
    wait_for_the_end();
}

void driver_release_interrupts(const sigset_t* saved) {
    int state = kChangingRecord;
    run_state.compare_exchange_strong(state, kRunning);
    sigprocmask(SIG_SETMASK, saved, nullptr);
}

void driver_set_pending_file(const char* temp, const char* name) {
    pending_set.store(0);
    pending_writing.store(0);
    if (temp == nullptr || std::strlen(temp) >= sizeof pending.temp ||
        std::strlen(name) >= sizeof pending.name) {
        return;
    }
    std::strcpy(pending.temp, temp);
    std::strcpy(pending.name, name);
    pending_set.store(1);
}

void driver_set_checkpoint_temp(const char* temp) {
    sigset_t saved;
    driver_hold_interrupts(&saved);
    checkpoint_temp_set.store(0);
    if (temp != nullptr && std::strlen(temp) < sizeof checkpoint_temp) {
        std::strcpy(checkpoint_temp, temp);
        checkpoint_temp_set.store(1);
    }
    driver_release_interrupts(&saved);
}

void driver_claim_run_end() {
    run_state.store(kFinishing);
}

void driver_release_run_end() {
    run_state.store(kChangingRecord);
}

void driver_note_progress_line(bool drawn) {
    line_drawn.store(drawn ? 1 : 0);
}

void driver_mark_pending_writing() {
    pending_writing.store(1);
}

void driver_remove_pending_file() {
    sigset_t saved;
    driver_hold_interrupts(&saved);
    if (pending_set.load() != 0) unlink(pending.temp);
    pending_set.store(0);
    pending_writing.store(0);
    driver_release_interrupts(&saved);
}
