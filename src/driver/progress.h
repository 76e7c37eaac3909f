// SPDX-License-Identifier: MIT
// Progress of a long run on standard error: on a terminal, one line, redrawn twice a second, with
// the phase, the share of the run done and an estimate of the time left. Nothing is drawn when
// standard error is not a terminal, nor for runs short enough not to need it.
#ifndef PI_AGM_DRIVER_PROGRESS_H
#define PI_AGM_DRIVER_PROGRESS_H

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>

// Runs below this transform length take less than a second: no progress is drawn.
constexpr int32_t kProgressMinNfft = int32_t{1} << 20;

// The state the drawing thread reads, owned by the run. Phases are named by the run as it goes;
// each comes with an estimate of its own length and of what follows it, in seconds.
struct run_progress {
    bool on = false; // drawing at all (a terminal, a long run)
    std::mutex lock;
    std::condition_variable wake;
    std::thread drawer;
    bool stop = false;
    bool paused = true;  // no line until the next phase (a report line is being printed)
    bool drawn = false;  // a line stands on the terminal
    char phase[64] = {}; // e.g. "AGM iteration 5 of 22"
    int64_t run_start_ms = 0;
    int64_t phase_start_ms = 0;
    double phase_seconds = 0; // estimated length of the phase
    double after_seconds = 0; // estimated length of the phases after it

    run_progress() = default;
    run_progress(const run_progress&) = delete;
    run_progress& operator=(const run_progress&) = delete;
    ~run_progress();
};

// The estimated length of a run of that many decimals after its error test, which took
// test_seconds: the set-up, the iterations and the final combination.
double driver_seconds_after_test(int64_t decimals, double test_seconds);

// The line drawn for a phase, with done_seconds of the run behind and left_seconds estimated
// ahead: "pi-agm: AGM iteration 5 of 22: 23% done, about 31 s left".
void driver_progress_text(char* text, std::size_t size, const char* phase, double done_seconds,
                          double left_seconds);

// Starts drawing for a run of transform length nfft begun at start_ms, when standard error is a
// terminal and the run long; nothing when it draws already.
void driver_progress_begin(run_progress* p, int32_t nfft, int64_t start_ms);
// Enters a phase (a printf format for its name), expected to take `seconds`, with `after` seconds
// estimated after it.
void driver_progress_phase(run_progress* p, double seconds, double after, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
// Clears the line before a line of the report is printed; the next phase draws again.
void driver_progress_pause(run_progress* p);
// Stops drawing and clears the line.
void driver_progress_end(run_progress* p);

#endif
