// SPDX-License-Identifier: MIT
#include "driver/interrupt.h"

#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>

#include "driver/driver.h"

namespace {

// What the handler must know about the digit file being written. Static storage is the standard
// form for data a signal handler reads; it changes only while the ending signals are held.
struct pending_file {
    char temp[64];
    char name[48];
};
pending_file pending;
volatile sig_atomic_t pending_set = 0;

// The signals that end a run with a message and no temporary file left behind: an interrupt, a
// termination request and a closed terminal.
constexpr int ending_signals[] = {SIGINT, SIGTERM, SIGHUP};

const char* signal_name(int sig) {
    switch (sig) {
    case SIGINT:
        return "SIGINT";
    case SIGTERM:
        return "SIGTERM";
    default:
        return "SIGHUP";
    }
}

// Appends text to line at *used, within capacity; async-signal-safe (no library call).
void append(char* line, std::size_t capacity, std::size_t* used, const char* text) {
    for (; *text != '\0' && *used < capacity; ++text) line[(*used)++] = *text;
}

// Runs in the handler: only write(2), unlink(2) and _exit(2), on data prepared beforehand.
extern "C" void on_interrupt(int sig) {
    char line[160];
    std::size_t used = 0;
    append(line, sizeof line - 1, &used, kDriverName);
    append(line, sizeof line - 1, &used, ": interrupted by ");
    append(line, sizeof line - 1, &used, signal_name(sig));
    if (pending_set != 0) {
        unlink(pending.temp);
        append(line, sizeof line - 1, &used, " while writing ");
        append(line, sizeof line - 1, &used, pending.name);
        append(line, sizeof line - 1, &used, "; the file was not written");
    }
    line[used++] = '\n';
    for (std::size_t done = 0; done < used;) {
        const ssize_t n = write(STDERR_FILENO, line + done, used - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    _exit(128 + sig);
}

void interrupt_set(sigset_t* set) {
    sigemptyset(set);
    for (const int sig : ending_signals) sigaddset(set, sig);
}

} // namespace

void driver_handle_signals() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGXFSZ, &ignore, nullptr);
    sigaction(SIGPIPE, &ignore, nullptr);

    struct sigaction act {};
    act.sa_handler = on_interrupt;
    // Every one of them is held while the handler runs, so handlers never nest.
    interrupt_set(&act.sa_mask);
    for (const int sig : ending_signals) {
        struct sigaction old {};
        if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
        sigaction(sig, &act, nullptr);
    }
}

void driver_hold_interrupts(sigset_t* saved) {
    sigset_t set;
    interrupt_set(&set);
    sigprocmask(SIG_BLOCK, &set, saved);
}

void driver_release_interrupts(const sigset_t* saved) {
    sigprocmask(SIG_SETMASK, saved, nullptr);
}

void driver_set_pending_file(const char* temp, const char* name) {
    if (temp == nullptr || std::strlen(temp) >= sizeof pending.temp ||
        std::strlen(name) >= sizeof pending.name) {
        pending_set = 0;
        return;
    }
    std::strcpy(pending.temp, temp);
    std::strcpy(pending.name, name);
    pending_set = 1;
}

void driver_remove_pending_file() {
    sigset_t saved;
    driver_hold_interrupts(&saved);
    if (pending_set != 0) unlink(pending.temp);
    pending_set = 0;
    driver_release_interrupts(&saved);
}
