// SPDX-License-Identifier: MIT
#include "driver/commit.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>

#include "driver/array_place.h"

// Older C library headers lack the request (Linux 5.14 has it; an older kernel refuses it with
// EINVAL, and the pages are written instead).
#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif

namespace {

struct block {
    unsigned char* start;
    std::size_t bytes;
};

// Writes a byte of each page from `first` (a page boundary) on, `pages` of them.
void write_pages(std::uintptr_t first, int64_t pages, std::size_t page) {
    for (int64_t k = 0; k < pages; ++k)
        *reinterpret_cast<volatile unsigned char*>(first + static_cast<std::uintptr_t>(k) * page) =
            0;
}

// Takes every page that [start, start + bytes) reaches, on the threads: the whole pages each
// thread's share holds by one request to the kernel to fill them in (MADV_POPULATE_WRITE, about
// half the time of a fault on each, from Linux 5.14), or, where the kernel has no such request,
// by a write to each; the pages at the ends by a write. Returns false when the kernel had no
// memory for them.
bool take_pages(unsigned char* start, std::size_t bytes, std::size_t page, int32_t threads) {
    if (bytes == 0) return true;
    const auto from = reinterpret_cast<std::uintptr_t>(start);
    const std::uintptr_t end = from + bytes;
    *reinterpret_cast<volatile unsigned char*>(start) = 0;
    *reinterpret_cast<volatile unsigned char*>(end - 1) = 0;
    const std::uintptr_t first = (from + page - 1) / page * page;
    const std::uintptr_t last = end / page * page;
    if (last <= first) return true;
    const auto pages = static_cast<int64_t>((last - first) / page);
    const int64_t share = (pages + threads - 1) / threads;
    bool had_memory = true;
#pragma omp parallel for num_threads(threads) schedule(static, 1) reduction(&& : had_memory)
    for (int32_t t = 0; t < threads; ++t) {
        const int64_t a = std::min<int64_t>(t * share, pages);
        const int64_t n = std::min<int64_t>(share, pages - a);
        if (n <= 0) continue;
        const std::uintptr_t at = first + static_cast<std::uintptr_t>(a) * page;
        if (madvise(reinterpret_cast<void*>(at), static_cast<std::size_t>(n) * page,
                    MADV_POPULATE_WRITE) == 0)
            continue;
        if (errno == ENOMEM) {
            had_memory = false;
            continue;
        }
        write_pages(at, n, page);
    }
    return had_memory;
}

// MemAvailable as the file at path gives it, UINT64_MAX where it gives none.
uint64_t available_now(const char* path) {
    char text[8192];
    const char* meminfo = driver_read_meminfo(path, text, sizeof text);
    return meminfo != nullptr ? driver_meminfo_available(meminfo) : UINT64_MAX;
}

} // namespace

commit_result driver_commit_storage(const run_storage& s, const run_size& size, int32_t threads,
                                    const char* meminfo_path, uint64_t part_bytes) {
    const std::size_t record = mp_record_bytes(static_cast<std::size_t>(size.n));
    const std::size_t array = pi_agm::driver::placed_block_bytes(
        sizeof(double) * mp_array_doubles(static_cast<std::size_t>(size.nfft)));
    auto bytes_of = [](void* p) { return static_cast<unsigned char*>(p); };
    const block blocks[] = {{bytes_of(s.agm_a), record},        {bytes_of(s.agm_b), record},
                            {bytes_of(s.agm_sum), record},      {bytes_of(s.agm_diff), record},
                            {bytes_of(s.work1), record},        {bytes_of(s.work2), record},
                            {bytes_of(s.fft_blocks[0]), array}, {bytes_of(s.fft_blocks[1]), array},
                            {bytes_of(s.fft_blocks[2]), array}};
    commit_result r{true, 0, 0, 0};
    for (const block& b : blocks) r.total += b.bytes;
    const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    const std::size_t part = static_cast<std::size_t>(std::max<uint64_t>(part_bytes, page));
    for (const block& b : blocks) {
        for (std::size_t at = 0; at < b.bytes; at += part) {
            const uint64_t left = r.total - r.taken;
            if (left > part) {
                const uint64_t available = available_now(meminfo_path);
                if (available < left) {
                    r.ok = false;
                    r.available = available;
                    return r;
                }
            }
            const std::size_t n = std::min(part, b.bytes - at);
            if (!take_pages(b.start + at, n, page, threads)) {
                r.ok = false;
                r.available = available_now(meminfo_path);
                return r;
            }
            r.taken += n;
        }
    }
    return r;
}
