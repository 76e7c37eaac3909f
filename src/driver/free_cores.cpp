// SPDX-License-Identifier: MIT
#include "driver/free_cores.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "driver/driver.h"

namespace {

// Others' load up to this part of a core above a whole number of cores counts as that number:
// the readings' ticks and the machine's own small tasks make about that much noise.
constexpr double kNoiseCores = 0.5;
// An increase rounds up from 0.8 of a thread: from 0.75 or less, four runs that each see three
// free cores, of which their part is a quarter, would all take one more (16 threads on 15
// cores); a run alone with a little noise still takes back the core it left (its part is close
// to 1).
constexpr double kIncreaseRound = 0.2;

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

// Chooses the count from others' load, with the program's other runs where they are known, and
// counts it in this run's slot.
void choose(thread_steering* s, double others, const char* what) {
    peer_view peers;
    const bool shared = driver_read_peers(s->peers, &peers);
    const int32_t next = driver_next_thread_count(
        {s->cap, s->cores, s->current, others, s->previous, shared ? &peers : nullptr});
    if (s->trace) {
        driver_warn("threads: %s, others %.2f, %d other runs with %d threads: %d -> %d", what,
                    others, shared ? peers.runs : -1, shared ? peers.threads : 0, s->current, next);
    }
    s->previous = others;
    s->current = next;
    driver_count_peer_threads(&s->peers, next);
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

} // namespace

int32_t driver_next_thread_count(const thread_choice& c) {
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

void driver_steer_begin(thread_steering* s, int32_t cap) {
    s->cap = std::max(cap, 1);
    s->cores = s->cap;
    s->current = s->fewest = s->most = s->cap;
    s->previous = -1;
    CPU_ZERO(&s->mask);
    if (s->cap == 1 || s->forced_count > 0) return;
    if (sched_getaffinity(0, sizeof s->mask, &s->mask) != 0) return;
    s->cores = std::max(CPU_COUNT(&s->mask), 1);
    const long ticks = sysconf(_SC_CLK_TCK);
    if (ticks > 0) s->ticks_per_second = ticks;
    driver_join_peers(&s->peers, 1, s->cap);
    // No interval yet: what runs and waits to run now stands for others' load.
    s->last = read_load(s->mask, true);
    choose(s, waiting_at(s->last), "start");
    s->fewest = s->most = s->current;
}

int32_t driver_steer(thread_steering* s) {
    if (s->forced_count > 0) {
        s->current = std::clamp(s->forced[s->forced_next], 1, s->cap);
        s->forced_next = (s->forced_next + 1) % s->forced_count;
    } else if (s->cap > 1 && s->last.valid) {
        load_reading now = read_load(s->mask, false);
        load_estimate e = driver_estimate_load(s->last, now, s->ticks_per_second);
        if (!e.valid || e.seconds < kSteerMinSeconds) return s->current;
        // What waits to run is read only when the machine is crowded, the one case it counts.
        if (now.stat.runnable > now.stat.online) {
            now.own_runnable = own_runnable_threads();
            e = driver_estimate_load(s->last, now, s->ticks_per_second);
        }
        s->last = now;
        choose(s, others_of(e, now), "interval");
        if (s->trace) {
            driver_warn("threads: %.3f s, others busy %.2f, waiting %.2f (running %d, ours %d)",
                        e.seconds, e.busy, e.waiting, now.stat.runnable, now.own_runnable);
        }
    }
    s->fewest = std::min(s->fewest, s->current);
    s->most = std::max(s->most, s->current);
    return s->current;
}
