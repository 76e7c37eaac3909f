// SPDX-License-Identifier: MIT
// The memory a run needs and the memory the process can have, compared before anything is
// allocated: Linux grants an allocation beyond the free memory and kills the process once the
// pages are touched, minutes into the run, with nothing said.
#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "driver/array_place.h"
#include "driver/driver.h"
#include "driver/thread_start.h"

namespace {
constexpr uint64_t kNoLimit = std::numeric_limits<uint64_t>::max();
constexpr uint64_t kMiB = uint64_t{1} << 20;
constexpr uint64_t kGiB = uint64_t{1} << 30;
// The digit file's writer takes a block of 64 KiB; the rest of the process (code, libraries, the
// C runtime's own heap) is counted in what it maps already.
constexpr uint64_t kWriterBytes = uint64_t{1} << 16;

// What the process maps already, from /proc/self/statm: its whole address space and its data
// (private writable) part, in bytes; 0 where it cannot be read.
void mapped_now(uint64_t* total, uint64_t* data) {
    *total = *data = 0;
    FILE* f = std::fopen("/proc/self/statm", "r");
    if (f == nullptr) return;
    unsigned long long size = 0, resident = 0, shared = 0, text = 0, lib = 0, dat = 0;
    if (std::fscanf(f, "%llu %llu %llu %llu %llu %llu", &size, &resident, &shared, &text, &lib,
                    &dat) == 6) {
        const uint64_t page = static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
        *total = size * page;
        *data = dat * page;
    }
    std::fclose(f);
}

// The stack of a thread made with the default attributes (the progress line's).
uint64_t default_stack_bytes() {
    pthread_attr_t attr;
    std::size_t bytes = 0;
    if (pthread_getattr_default_np(&attr) == 0) {
        (void)pthread_attr_getstacksize(&attr, &bytes);
        pthread_attr_destroy(&attr);
    }
    return bytes;
}

// The room under a soft limit with `used` of it taken; kNoLimit for none.
uint64_t room_under(int resource, uint64_t used) {
    rlimit limit{};
    if (getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return kNoLimit;
    const uint64_t cap = limit.rlim_cur;
    return cap > used ? cap - used : 0;
}
} // namespace

uint64_t driver_run_bytes(const run_size& size) {
    const uint64_t record = mp_record_bytes(static_cast<std::size_t>(size.n));
    const uint64_t array = pi_agm::driver::placed_block_bytes(
        sizeof(double) * mp_array_doubles(static_cast<std::size_t>(size.nfft)));
    return 6 * record + 3 * array + kWriterBytes;
}

uint64_t driver_meminfo_available(const char* meminfo) {
    constexpr char kKey[] = "MemAvailable:";
    for (const char* line = meminfo; line != nullptr && *line != '\0';) {
        if (std::strncmp(line, kKey, sizeof kKey - 1) == 0) {
            char* end = nullptr;
            const unsigned long long kib = std::strtoull(line + sizeof kKey - 1, &end, 10);
            if (end != line + sizeof kKey - 1) return static_cast<uint64_t>(kib) * 1024;
        }
        line = std::strchr(line, '\n');
        if (line != nullptr) ++line;
    }
    return kNoLimit;
}

memory_room driver_memory_room(const char* meminfo, int32_t threads) {
    memory_room room{kNoLimit, memory_bound::none, 0, kNoLimit};
    // Each worker thread, and the one that draws the progress line, maps a stack, private and
    // writable: counted under both limits, though its pages are hardly touched.
    const uint64_t stacks =
        static_cast<uint64_t>(std::max(threads, 1) - 1) * driver_thread_stack_bytes() +
        default_stack_bytes();
    // A bound whose room, less the stacks it counts, is the least so far bounds the run.
    auto take = [&room](uint64_t whole, uint64_t counted, memory_bound bound) {
        if (whole == kNoLimit) return;
        const uint64_t left = whole > counted ? whole - counted : 0;
        if (left < room.bytes) room = {left, bound, counted, whole};
    };
    if (meminfo != nullptr) take(driver_meminfo_available(meminfo), 0, memory_bound::available);
    uint64_t total = 0, data = 0;
    mapped_now(&total, &data);
    take(room_under(RLIMIT_AS, total), stacks, memory_bound::address_space);
    take(room_under(RLIMIT_DATA, data), stacks, memory_bound::data_size);
    return room;
}

const char* driver_read_meminfo(const char* path, char* buffer, std::size_t size) {
    FILE* f = std::fopen(path, "r");
    if (f == nullptr) return nullptr;
    const std::size_t got = std::fread(buffer, 1, size - 1, f);
    std::fclose(f);
    buffer[got] = '\0';
    return buffer;
}

void driver_format_bytes(uint64_t bytes, char* text, std::size_t size) {
    if (bytes >= kGiB) {
        std::snprintf(text, size, "%.1f GiB", static_cast<double>(bytes) / kGiB);
    } else {
        std::snprintf(text, size, "%.1f MiB", static_cast<double>(bytes) / kMiB);
    }
}
