// SPDX-License-Identifier: MIT
// The cores that other processes leave free, measured as a run goes, and the thread count of the
// run's next steps that follows from them.
//
// A run's parallel steps are chains of short phases, each ended by a barrier of the whole team:
// one thread that shares its core with another process waits out that process's time slices and
// stalls every phase it holds, so a team larger than the free cores is far slower than a smaller
// one (15 threads with one core busy were slower than one thread). So before each step whose
// count is chosen, the run reads how much of the cores of its affinity mask others have taken
// since the last reading, and takes about what they leave.
//
// The program relies on the OpenMP runtime's default wait policy (libgomp, with OMP_WAIT_POLICY
// and GOMP_SPINCOUNT unset: a waiting thread spins some milliseconds, then sleeps), which it
// reads once when the program is loaded; the user may set either. With the counts chosen here it
// measured fastest, quiet and loaded: a thread that spins between steps keeps its core, while one
// that sleeps (passive, or a short spin) must wait for a processor again when work comes, and
// under load that doubled a run's time.
#ifndef PI_AGM_DRIVER_FREE_CORES_H
#define PI_AGM_DRIVER_FREE_CORES_H

#include <sched.h>

#include <cstddef>
#include <cstdint>

#include "driver/peer_runs.h"

// What /proc/stat says of the processors: the idle time (idle and iowait) of those of a mask, and
// how many tasks run or wait to run on the whole machine.
struct cpu_stat_counts {
    int64_t idle_ticks = 0; // of the mask's processors, in clock ticks (sysconf(_SC_CLK_TCK))
    int32_t cpus = 0;       // processors of the mask that /proc/stat lists
    int32_t online = 0;     // processors it lists in all
    int32_t runnable = -1;  // procs_running; -1 when the text has none
};

// Adds what one line of /proc/stat (without its newline) says to counts: a "cpuN ..." line of a
// processor in mask, any "cpuN" line to online, "procs_running N" to runnable.
void driver_add_stat_line(const char* line, std::size_t length, const cpu_set_t& mask,
                          cpu_stat_counts* counts);

// One reading of the machine.
struct load_reading {
    bool valid = false;     // /proc/stat was read and listed processors of the mask
    int64_t wall_ns = 0;    // monotonic clock
    int64_t own_cpu_ns = 0; // processor time of every thread of this process
    int64_t preempted = 0;  // times a thread of this process was taken off its processor
                            // while it could run (involuntary context switches)
    cpu_stat_counts stat;
    int32_t own_runnable = -1; // this process's threads running or waiting to run; -1 not read
};

// What others took of the mask's processors between two readings.
struct load_estimate {
    bool valid = false;
    double seconds = 0;   // length of the interval
    double busy = 0;      // cores others kept busy on average: the mask's cores less their idle
                          // time and this process's processor time, per second
    double waiting = 0;   // tasks not this process's that run or wait to run at the later reading,
                          // scaled to the mask's share of the machine; 0 when not read
    double own = 0;       // cores this process's threads ran on, on average
    double preempted = 0; // times per second a thread of this process lost its processor
};

// The estimate of others' load from two readings (to later than from).
load_estimate driver_estimate_load(const load_reading& from, const load_reading& to,
                                   int64_t ticks_per_second);

// What the next thread count is chosen from.
struct thread_choice {
    int32_t cap;     // at most this many (the request, lowered to the cores of the mask)
    int32_t cores;   // processors of the mask
    int32_t current; // the count of the steps just measured
    double others;   // cores others took over the last interval, or run and wait to run now
    double previous; // the same over the interval before, or a negative value where there is none
    const peer_view* peers = nullptr; // the other runs of the program, where they are known
    double own = -1;        // cores this run's threads ran on over the interval; -1 not measured
    double preempted = 0;   // times per second its threads lost their processor while they could
                            // run
    bool crowded = false;   // more tasks ran or waited to run than the machine has processors
    bool may_probe = false; // a step beyond what others' load leaves may be tried
};

struct thread_decision {
    int32_t count;  // the thread count of the next steps
    bool contended; // this run's threads lost their cores to others over the interval
    bool probe;     // the count is one more than others' load leaves, tried
};

// The thread count of the next steps: about the cores others leave free, at most cap, at least 1.
// With other runs of the program known, the cores that the rest of the load leaves are split
// among the runs, max-min fair (a run whose cap is below its part takes its cap and the others
// share the rest; the cores that do not divide go to the runs of the first slots), and each takes
// its part at once, as the others will. Without them, fewer threads follow at once from one
// measurement, and more only when two intervals in a row left the room, and only this run's part
// of it, in proportion to its part of the busy cores: what others take might be runs that adapt
// alike, which would otherwise all take the same free cores and then all leave them.
//
// What others' load leaves is not always what the scheduler gives: the load of another login
// session, or of lower priority, gives way to this run's threads (each session has its share of
// the processors). So the run's own threads are measured too: where they lost their cores (half a
// core or more of their time, and their processors taken away often), the count drops to the cores
// they ran on; where they did not, while tasks wait for processors and others take more cores than
// the run, one more thread may be tried (may_probe), by a run alone among the program's runs.
thread_decision driver_next_thread_count(const thread_choice& choice);

// The thread count of a run as it goes: the start measurement, the choice before each step, and
// the range of counts used.
struct thread_steering {
    int32_t cap = 1;
    int32_t cores = 1;
    int32_t current = 1;
    int32_t fewest = 1;
    int32_t most = 1;
    int32_t team = 1; // the threads the OpenMP runtime's team holds: the last count above 1
    cpu_set_t mask{};
    int64_t ticks_per_second = 100;
    peer_runs peers;              // this run's slot among the program's runs
    load_reading last;            // the reading the next interval starts from
    double previous = -1;         // others' load of the interval before the last one measured
    bool probing = false;         // the count is a step tried beyond others' load
    double pace = -1;             // seconds per AGM iteration over the last interval measured
    double probe_pace = -1;       // the same before the step tried
    int32_t iterations = 0;       // AGM iterations begun since the last reading
    bool iterations_only = false; // and nothing else between them
    int32_t probe_hold = 0;       // intervals before the next step may be tried
    int32_t probe_backoff = 0;    // the hold after the next step that fails
    int32_t forced[32] = {};      // for the tests: these counts in turn, one per choice
    int32_t forced_count = 0;
    int32_t forced_next = 0;
    bool trace = false; // for the tests: one line on standard error per choice

    thread_steering() = default;
    thread_steering(const thread_steering&) = delete;
    thread_steering& operator=(const thread_steering&) = delete;
};

// Starts steering a run of at most cap threads, those driver_start_threads started (so that no
// step asks for a thread the process could not have): with more than one, takes a slot among the
// program's runs, reads the machine now and takes the cores that what runs and waits to run on it
// leaves free.
void driver_steer_begin(thread_steering* s, int32_t cap);

// The thread count of the steps that follow: measured anew once the last reading lies far
// enough back for the idle time's clock ticks to tell (kSteerMinSeconds), else the count so far.
// A count above the team's is made here (driver_grow_threads), and lowered to the threads that
// could be had.
// At the start of an AGM iteration (iteration true): every iteration does the same work, so the
// time of those since the last reading tells whether a thread more, tried, made them faster; one
// that did not is given back.
int32_t driver_steer(thread_steering* s, bool iteration = false);

// Whether a step tried, one thread more, failed: the iterations with it took `with` seconds each
// against `before` without it, and a step that saves less than kProbeGain of the time is not
// worth the risk of sharing a core (negative: not measured; then it has not failed).
bool driver_probe_failed(double before, double with);
constexpr double kProbeGain = 0.03;

// For the tests: the steps take the counts of a text such as "3,1,2" in turn (at most 32 of
// them), whatever the machine's load; the run still measures it (the trace shows what it would
// have chosen), but does not take a slot among the program's runs.
void driver_force_thread_counts(thread_steering* s, const char* counts);

// One measurement reads /proc/stat, two clocks, the process's context switches and the runs'
// slots: about 25 us on 15 cores, 50 us when the machine is crowded and the states of the
// process's threads are read too; at most one per 30 ms of the run, the shortest interval
// measured (the idle times count in ticks of 10 ms on each processor).
constexpr double kSteerMinSeconds = 0.03;

#endif
