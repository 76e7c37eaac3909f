// SPDX-License-Identifier: MIT
#include "driver/free_cores.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "driver/driver.h"
#include "driver/thread_start.h"

namespace {

// Others' load up to this part of a core above a whole number of cores counts as that number:
// the readings' ticks and the machine's own small tasks make about that much noise.
constexpr double kNoiseCores = 0.5;
// An increase rounds up from 0.8 of a thread: from 0.75 or less, four runs that each see three
// free cores, of which their part is a quarter, would all take one more (16 threads on 15
// cores); a run alone with a little noise still takes back the core it left (its part is close
// to 1).
constexpr double kIncreaseRound = 0.2;
// The run's threads lost their cores when they ran half a core less than their count and were
// taken off their processors at least this often (a thread that shares its core with a busy
// process loses it every few milliseconds; alone it is preempted some tens of times a second by
// short tasks). The count then drops to the cores they ran on, rounded down from 0.75.
constexpr double kLostCores = 0.5;
constexpr double kPreemptedPerSecond = 100;
constexpr double kRanRound = 0.25;
// After a step beyond others' load that failed, the next waits this many intervals, doubled
// after every failure up to the most.
constexpr int32_t kProbeHold = 2;
constexpr int32_t kProbeHoldMost = 32;

bool starts_with(const char* text, std::size_t length, const char* word) {
    const std::size_t n = std::strlen(word);
    return length >= n && std::memcmp(text, word, n) == 0;
}

// The decimal number at text[*at], skipping spaces before it; -1 where there is none.
int64_t read_number(const char* text, std::size_t length, std::size_t* at) {
    std::size_t i = *at;
    while (i < length && text[i] == ' ') ++i;
    if (i == length || text[i] < '0' || text[i] > '9') return -1;
    int64_t v = 0;
    for (; i < length && text[i] >= '0' && text[i] <= '9'; ++i) {
        if (v < (INT64_MAX - 9) / 10) v = v * 10 + (text[i] - '0');
    }
    *at = i;
    return v;
}

int64_t now_ns(clockid_t clock) {
    timespec t{};
    if (clock_gettime(clock, &t) != 0) return 0;
    return int64_t{t.tv_sec} * 1000000000 + t.tv_nsec;
}

// Reads /proc/stat line by line through a small buffer; a line longer than the buffer (the
// interrupt counts) is taken by its start only, which is all the parser looks at.
bool read_cpu_stat(const cpu_set_t& mask, cpu_stat_counts* counts) {
    const int fd = open("/proc/stat", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    char buffer[4096];
    std::size_t held = 0;  // bytes of the current line in the buffer
    bool skipping = false; // the rest of an overlong line
    for (;;) {
        const ssize_t got = read(fd, buffer + held, sizeof buffer - held);
        if (got <= 0) break;
        std::size_t end = held + static_cast<std::size_t>(got);
        std::size_t start = 0;
        for (std::size_t i = held; i < end; ++i) {
            if (buffer[i] != '\n') continue;
            if (!skipping) driver_add_stat_line(buffer + start, i - start, mask, counts);
            skipping = false;
            start = i + 1;
        }
        if (start == 0 && end == sizeof buffer) {
            // One line fills the buffer: take its start, skip its rest.
            if (!skipping) driver_add_stat_line(buffer, end, mask, counts);
            skipping = true;
            held = 0;
            continue;
        }
        held = end - start;
        std::memmove(buffer, buffer + start, held);
    }
    close(fd);
    return counts->cpus > 0;
}

// This process's threads that run or wait to run: state R in /proc/self/task/*/stat.
int32_t own_runnable_threads() {
    DIR* dir = opendir("/proc/self/task");
    if (dir == nullptr) return -1;
    int32_t running = 0;
    while (const dirent* e = readdir(dir)) {
        if (e->d_name[0] < '0' || e->d_name[0] > '9') continue;
        char path[sizeof "/proc/self/task//stat" + sizeof e->d_name];
        std::snprintf(path, sizeof path, "/proc/self/task/%s/stat", e->d_name);
        const int fd = open(path, O_RDONLY | O_CLOEXEC);
        if (fd < 0) continue;
        char text[512];
        const ssize_t got = read(fd, text, sizeof text - 1);
        close(fd);
        if (got <= 0) continue;
        text[got] = '\0';
        // "tid (name) S ...": the name may hold spaces and parentheses, the state follows the
        // last ')'.
        const char* close_paren = std::strrchr(text, ')');
        if (close_paren != nullptr && close_paren[1] == ' ' && close_paren[2] == 'R') ++running;
    }
    closedir(dir);
    return running;
}

// Tasks not this process's that run or wait to run at a reading, scaled to the mask's share of
// the machine (procs_running counts every processor's); 0 where the reading has no count.
double waiting_at(const load_reading& r) {
    if (r.stat.runnable < 0 || r.own_runnable < 0 || r.stat.online <= 0) return 0;
    const double others = std::max(r.stat.runnable - r.own_runnable, 0);
    return std::min(others * r.stat.cpus / r.stat.online, static_cast<double>(r.stat.cpus));
}

load_reading read_load(const cpu_set_t& mask, bool with_threads) {
    load_reading r;
    r.wall_ns = now_ns(CLOCK_MONOTONIC);
    r.own_cpu_ns = now_ns(CLOCK_PROCESS_CPUTIME_ID);
    rusage usage{};
    if (getrusage(RUSAGE_SELF, &usage) == 0) r.preempted = usage.ru_nivcsw;
    r.valid = read_cpu_stat(mask, &r.stat);
    if (r.valid && with_threads) r.own_runnable = own_runnable_threads();
    return r;
}

// Others' load for the choice: their busy cores over the interval, or, while more tasks run or
// wait to run than the machine has processors (then every task gets less than it asks for, and
// the busy cores fall short of what others would take), what runs and waits at the reading, when
// that is more.
double others_of(const load_estimate& e, const load_reading& at) {
    const bool crowded = at.stat.runnable > at.stat.online;
    return crowded ? std::max(e.busy, e.waiting) : e.busy;
}

// Chooses the count from others' load and the run's own threads (e, when measured), with the
// program's other runs where they are known, and counts it in this run's slot.
void choose(thread_steering* s, double others, const load_estimate* e, bool crowded,
            const char* what) {
    peer_view peers;
    const bool shared = driver_read_peers(s->peers, &peers);
    thread_choice c{s->cap, s->cores, s->current, others, s->previous, shared ? &peers : nullptr};
    if (e != nullptr) {
        c.own = e->own;
        c.preempted = e->preempted;
    }
    c.crowded = crowded;
    c.may_probe = s->probe_hold == 0;
    thread_decision d = driver_next_thread_count(c);
    // A step tried whose iterations were not faster is given back, as one that lost its cores.
    if (e != nullptr && s->probing && !d.contended && driver_probe_failed(s->probe_pace, s->pace)) {
        d = {std::max(s->current - 1, 1), true, false};
    }
    if (s->trace) {
        driver_warn("threads: %s, others %.2f, %d other runs with %d threads%s%s: %d -> %d", what,
                    others, shared ? peers.runs : -1, shared ? peers.threads : 0,
                    d.contended ? ", contended" : "", d.probe ? ", probe" : "", s->current,
                    d.count);
    }
    // A step tried that lost its cores holds the next one back, longer after each failure.
    if (s->probe_hold > 0) --s->probe_hold;
    if (s->probing && d.contended) {
        s->probe_backoff = std::clamp(2 * s->probe_backoff, kProbeHold, kProbeHoldMost);
        s->probe_hold = s->probe_backoff;
    } else if (s->probing) {
        s->probe_backoff = 0;
    }
    s->probing = d.probe;
    if (d.probe) s->probe_pace = s->pace;
    s->previous = others;
    if (s->forced_count > 0) return;
    s->current = d.count;
    driver_count_peer_threads(&s->peers, d.count);
}

} // namespace

void driver_add_stat_line(const char* line, std::size_t length, const cpu_set_t& mask,
                          cpu_stat_counts* counts) {
    if (starts_with(line, length, "procs_running ")) {
        std::size_t at = sizeof "procs_running " - 1;
        const int64_t v = read_number(line, length, &at);
        if (v >= 0) counts->runnable = static_cast<int32_t>(std::min<int64_t>(v, INT32_MAX));
        return;
    }
    // "cpuN user nice system idle iowait irq softirq steal ...", in clock ticks; the first line,
    // "cpu", adds up the processors.
    if (!starts_with(line, length, "cpu") || length < 4 || line[3] < '0' || line[3] > '9') return;
    std::size_t at = 3;
    const int64_t cpu = read_number(line, length, &at);
    if (cpu < 0) return;
    ++counts->online;
    if (cpu >= CPU_SETSIZE || !CPU_ISSET(static_cast<int>(cpu), &mask)) return;
    int64_t fields[5] = {};
    for (int64_t& f : fields) {
        f = read_number(line, length, &at);
        if (f < 0) return;
    }
    // Idle and iowait: a processor that waits for a disk is free to run a thread.
    counts->idle_ticks += fields[3] + fields[4];
    ++counts->cpus;
}

load_estimate driver_estimate_load(const load_reading& from, const load_reading& to,
                                   int64_t ticks_per_second) {
    load_estimate e;
    if (!from.valid || !to.valid || to.wall_ns <= from.wall_ns || ticks_per_second <= 0 ||
        from.stat.cpus != to.stat.cpus) {
        return e;
    }
    e.valid = true;
    e.seconds = static_cast<double>(to.wall_ns - from.wall_ns) * 1e-9;
    const double idle = static_cast<double>(to.stat.idle_ticks - from.stat.idle_ticks) /
                        static_cast<double>(ticks_per_second);
    const double own = static_cast<double>(to.own_cpu_ns - from.own_cpu_ns) * 1e-9;
    const double cpus = to.stat.cpus;
    e.busy = std::clamp((cpus * e.seconds - idle - own) / e.seconds, 0.0, cpus);
    e.own = own / e.seconds;
    e.preempted = static_cast<double>(to.preempted - from.preempted) / e.seconds;
    e.waiting = waiting_at(to);
    return e;
}

namespace {

// This run's part of `cores` among itself (cap `cap`) and the other runs: max-min fair, each run
// whose cap lies below the level of those left takes its cap; the rest share what remains, the
// cores that do not divide going one each to the runs of the first slots.
int32_t fair_part(int32_t cores, int32_t cap, const peer_view& peers) {
    bool capped[kPeerSlots] = {};
    int32_t remaining = cores;
    int32_t sharing = peers.runs + 1;
    for (bool changed = true; changed;) {
        changed = false;
        for (int32_t i = 0; i < peers.runs; ++i) {
            if (!capped[i] && int64_t{peers.caps[i]} * sharing <= remaining) {
                capped[i] = true;
                remaining -= peers.caps[i];
                --sharing;
                changed = true;
            }
        }
    }
    if (int64_t{cap} * sharing <= remaining) return cap;
    int32_t index = 0; // this run's place among the runs that share
    for (int32_t i = 0; i < peers.runs; ++i) index += !capped[i] && peers.before[i];
    const int32_t part = remaining / sharing;
    return part + (index < remaining % sharing ? 1 : 0);
}

// The count from others' load alone.
int32_t count_from_load(const thread_choice& c) {
    const int32_t cap = std::max(c.cap, 1);
    const auto fitting = [&](double others) {
        const double free = c.cores - std::max(others, 0.0);
        return std::clamp(static_cast<int32_t>(std::floor(free + kNoiseCores)), 1, cap);
    };
    if (c.peers != nullptr && c.peers->runs > 0) {
        // The load that is not the program's runs, and the cores it leaves them.
        const double rest = std::max(c.others - c.peers->threads, 0.0);
        const auto free = static_cast<int32_t>(std::floor(c.cores - rest + kNoiseCores));
        return std::clamp(fair_part(std::max(free, 0), cap, *c.peers), 1, cap);
    }
    const int32_t current = std::clamp(c.current, 1, cap);
    const int32_t now = fitting(c.others);
    if (now <= current || c.previous < 0) return now;
    // Room now: taken only where the interval before left it too, and only this run's part of
    // it.
    const double others = std::max(c.others, c.previous);
    const int32_t room = fitting(others) - current;
    if (room <= 0) return current;
    const double part = current / (current + others);
    const auto more = static_cast<int32_t>(std::floor(room * part + kIncreaseRound));
    return std::min(current + more, cap);
}

} // namespace

thread_decision driver_next_thread_count(const thread_choice& c) {
    const int32_t cap = std::max(c.cap, 1);
    const int32_t from_load = count_from_load(c);
    if (c.own < 0) return {from_load, false, false};
    const int32_t current = std::clamp(c.current, 1, cap);
    // Others' load tells what the scheduler gives where nothing waits for a processor, and where
    // the program's runs split the cores; while tasks wait, it need not (see above), and a run
    // alone goes by its own threads.
    const bool alone = c.peers == nullptr || c.peers->runs == 0;
    const bool by_load = !c.crowded || !alone;
    if (current - c.own >= kLostCores && c.preempted >= kPreemptedPerSecond) {
        // The threads lost their cores: no more of them than the cores they ran on.
        const auto ran = static_cast<int32_t>(std::floor(c.own + kRanRound));
        return {std::clamp(by_load ? std::min(from_load, ran) : ran, 1, cap), true, false};
    }
    if (by_load) return {from_load, false, false};
    // The threads kept their cores while others waited: the count stands, or grows by one where
    // a step may be tried and the run takes less than others do (a run that holds most of the
    // machine has what the scheduler gives it).
    const int32_t keep = std::max(from_load, current);
    if (c.may_probe && from_load <= current && c.others > current && current < cap) {
        return {current + 1, false, true};
    }
    return {keep, false, false};
}

void driver_force_thread_counts(thread_steering* s, const char* counts) {
    constexpr int32_t most = sizeof s->forced / sizeof s->forced[0];
    s->forced_count = 0;
    for (const char* p = counts; s->forced_count < most;) {
        char* end = nullptr;
        const long count = std::strtol(p, &end, 10);
        if (end == p) break;
        s->forced[s->forced_count++] = static_cast<int32_t>(std::clamp(count, 1L, 1024L));
        if (*end != ',') break;
        p = end + 1;
    }
    s->forced_next = 0;
}

void driver_steer_begin(thread_steering* s, int32_t cap) {
    s->cap = std::max(cap, 1);
    s->cores = s->cap;
    s->current = s->fewest = s->most = s->team = s->cap;
    s->previous = -1;
    CPU_ZERO(&s->mask);
    if (s->cap == 1) return;
    if (sched_getaffinity(0, sizeof s->mask, &s->mask) != 0) return;
    s->cores = std::max(CPU_COUNT(&s->mask), 1);
    const long ticks = sysconf(_SC_CLK_TCK);
    if (ticks > 0) s->ticks_per_second = ticks;
    // A test's forced counts stay out of the other runs' sight.
    if (s->forced_count == 0) driver_join_peers(&s->peers, 1, s->cap);
    // No interval yet: what runs and waits to run now stands for others' load.
    s->last = read_load(s->mask, true);
    choose(s, waiting_at(s->last), nullptr, false, "start");
    s->fewest = s->most = s->current;
}

bool driver_probe_failed(double before, double with) {
    return before > 0 && with > 0 && with > before * (1 - kProbeGain);
}

int32_t driver_steer(thread_steering* s, bool iteration) {
    // The iterations since the last reading, when it was taken at the start of one and only
    // iterations followed.
    if (!iteration) s->iterations_only = false;
    if (iteration && s->iterations_only) ++s->iterations;
    if (s->cap > 1 && s->last.valid) {
        load_reading now = read_load(s->mask, false);
        load_estimate e = driver_estimate_load(s->last, now, s->ticks_per_second);
        if (e.valid && e.seconds >= kSteerMinSeconds) {
            // What waits to run is read only when the machine is crowded, the one case it
            // counts.
            if (now.stat.runnable > now.stat.online) {
                now.own_runnable = own_runnable_threads();
                e = driver_estimate_load(s->last, now, s->ticks_per_second);
            }
            s->last = now;
            s->pace = s->iterations_only && s->iterations > 0 ? e.seconds / s->iterations : -1;
            s->iterations = 0;
            s->iterations_only = iteration;
            if (s->trace) {
                driver_warn("threads: %.3f s, others busy %.2f, waiting %.2f (running %d, ours "
                            "%d), own %.2f of %d, preempted %.0f/s, %.3f s per iteration",
                            e.seconds, e.busy, e.waiting, now.stat.runnable, now.own_runnable,
                            e.own, s->current, e.preempted, s->pace);
            }
            choose(s, others_of(e, now), &e, now.stat.runnable > now.stat.online, "interval");
        }
    }
    if (s->forced_count > 0) {
        s->current = std::clamp(s->forced[s->forced_next], 1, s->cap);
        s->forced_next = (s->forced_next + 1) % s->forced_count;
    }
    if (s->current > s->team) {
        const int32_t had = driver_grow_threads(s->team, s->current);
        if (had < s->current) {
            s->current = had;
            if (s->forced_count == 0) driver_count_peer_threads(&s->peers, had);
        }
    }
    if (s->current > 1) s->team = s->current;
    s->fewest = std::min(s->fewest, s->current);
    s->most = std::max(s->most, s->current);
    return s->current;
}
