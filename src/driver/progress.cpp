// SPDX-License-Identifier: MIT
#include "driver/progress.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <system_error>

#include "driver/driver.h"
#include "driver/interrupt.h"

namespace {
// Keeps a status line current from a drawer thread while the run computes. The run's thread starts
// the drawer, names phases with their estimates, pauses the line around other output and finally
// joins the drawer. Both threads draw and clear, so the lock in run_progress covers the phase
// data, the stop, paused and drawn flags and the terminal writes; `on` is not read by the drawer.
constexpr auto kRedraw = std::chrono::milliseconds(500);
// Erases the line the cursor stands on, from its start.
constexpr char kClearLine[] = "\r\033[K";

void put(const char* text, std::size_t length) {
    // write may take only part of the text, so the rest is sent again from where it stopped; on an
    // error the remainder is dropped.
    for (std::size_t done = 0; done < length;) {
        const ssize_t n = write(STDERR_FILENO, text + done, length - done);
        if (n <= 0) return;
        done += static_cast<std::size_t>(n);
    }
}

// Draws the line of the current phase; the lock is held.
void draw(run_progress* p) {
    const int64_t now = driver_clock_ms();
    const double done = static_cast<double>(now - p->run_start_ms) / 1000.0;
    const double in_phase = static_cast<double>(now - p->phase_start_ms) / 1000.0;
    // A phase estimated at 10 s that has run for 12 counts as 0 s left, not -2, so only the later
    // phases remain in the sum.
    const double left = std::max(p->phase_seconds - in_phase, 0.0) + p->after_seconds;
    char line[160];
    std::snprintf(line, sizeof line, "%s", kClearLine);
    // Leaves out the terminating null, so the text starts right after the escape sequence and
    // overwrites that null.
    const std::size_t prefix = sizeof kClearLine - 1;
    driver_progress_text(line + prefix, sizeof line - prefix, p->phase, done, left);
    put(line, std::strlen(line));
    p->drawn = true;
    driver_note_progress_line(true);
}

void clear(run_progress* p) {
    if (!p->drawn) return;
    put(kClearLine, sizeof kClearLine - 1);
    p->drawn = false;
    driver_note_progress_line(false);
}

void drawer_loop(run_progress* p) {
    std::unique_lock<std::mutex> hold(p->lock);
    while (!p->stop) {
        if (!p->paused) draw(p);
        // Waiting releases the lock, which lets the run change phase or pause; an early wake-up
        // merely redraws sooner.
        p->wake.wait_for(hold, kRedraw);
    }
    clear(p);
}
} // namespace

void driver_progress_text(char* text, std::size_t size, const char* phase, double done_seconds,
                          double left_seconds) {
    const double whole = done_seconds + left_seconds;
    // Never 100 % before the end: the estimate may be short.
    const int percent =
        whole > 0 ? std::min(static_cast<int>(100.0 * done_seconds / whole), 99) : 0;
    // Rounded up before the unit is chosen: 59.2 s becomes 60 and prints as "1 min 00 s".
    const int64_t left = static_cast<int64_t>(std::ceil(std::max(left_seconds, 0.0)));
    char time_left[32];
    if (left < 60) {
        std::snprintf(time_left, sizeof time_left, "%d s", static_cast<int>(left));
    } else if (left < 3600) {
        std::snprintf(time_left, sizeof time_left, "%d min %02d s", static_cast<int>(left / 60),
                      static_cast<int>(left % 60));
    } else {
        std::snprintf(time_left, sizeof time_left, "%d h %02d min", static_cast<int>(left / 3600),
                      static_cast<int>(left % 3600 / 60));
    }
    std::snprintf(text, size, "%s: %s: %d%% done, about %s left", kDriverName, phase, percent,
                  time_left);
}

run_progress::~run_progress() {
    driver_progress_end(this);
}

void driver_progress_begin(run_progress* p, int32_t nfft, int64_t start_ms) {
    // Assigning a new thread to a drawer that is still joinable would terminate the program.
    if (p->on) return;
    p->on = nfft >= kProgressMinNfft && isatty(STDERR_FILENO) == 1;
    p->run_start_ms = start_ms;
    if (!p->on) return;
    try {
        p->drawer = std::thread(drawer_loop, p);
    } catch (const std::system_error& e) {
        // The run goes on without its progress line (a limit on the user's threads).
        p->on = false;
        driver_warn("no progress line: thread not started (%s)", std::strerror(e.code().value()));
    }
}

void driver_progress_phase(run_progress* p, double seconds, double after, const char* format, ...) {
    if (!p->on) return;
    std::lock_guard<std::mutex> hold(p->lock);
    va_list args;
    va_start(args, format);
    std::vsnprintf(p->phase, sizeof p->phase, format, args);
    va_end(args);
    p->phase_start_ms = driver_clock_ms();
    p->phase_seconds = seconds;
    p->after_seconds = after;
    p->paused = false;
    draw(p);
}

void driver_progress_pause(run_progress* p) {
    if (!p->on) return;
    std::lock_guard<std::mutex> hold(p->lock);
    clear(p);
    p->paused = true;
}

void driver_progress_end(run_progress* p) {
    if (!p->on) return;
    {
        std::lock_guard<std::mutex> hold(p->lock);
        // Set under the lock, so the drawer either sees it at its loop test or is already waiting
        // when the notification comes.
        p->stop = true;
    }
    p->wake.notify_one();
    // The lock must be free by now, as the drawer takes it again to leave its wait and clear the
    // line.
    p->drawer.join();
    p->on = false;
}
