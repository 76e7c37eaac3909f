// SPDX-License-Identifier: MIT
#include "driver/commit.h"

#include <unistd.h>

#include <algorithm>
#include <cstddef>

#include "driver/array_place.h"

namespace {

struct block {
    unsigned char* start;
    std::size_t bytes;
};

// Writes a byte of every page that [start, start + bytes) reaches, on the threads.
void write_pages(unsigned char* start, std::size_t bytes, std::size_t page, int32_t threads) {
    if (bytes == 0) return;
    *reinterpret_cast<volatile unsigned char*>(start) = 0;
    const auto from = reinterpret_cast<std::uintptr_t>(start);
    const std::uintptr_t first = (from / page + 1) * page;
    const std::uintptr_t end = from + bytes;
    if (end <= first) return;
    const auto pages = static_cast<int64_t>((end - first + page - 1) / page);
#pragma omp parallel for num_threads(threads) schedule(static)
    for (int64_t k = 0; k < pages; ++k)
        *reinterpret_cast<volatile unsigned char*>(first + static_cast<std::uintptr_t>(k) * page) =
            0;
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
                char text[8192];
                const char* meminfo = driver_read_meminfo(meminfo_path, text, sizeof text);
                const uint64_t available =
                    meminfo != nullptr ? driver_meminfo_available(meminfo) : UINT64_MAX;
                if (available < left) {
                    r.ok = false;
                    r.available = available;
                    return r;
                }
            }
            const std::size_t n = std::min(part, b.bytes - at);
            write_pages(b.start + at, n, page, threads);
            r.taken += n;
        }
    }
    return r;
}
