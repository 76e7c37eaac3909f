// SPDX-License-Identifier: MIT
// The pi computation of today's program with its six records in a memory-mapped file instead of
// the heap: what records on a disk would cost (doc/beyond-memory.md).
//
//   mapped-records DECIMALS_LOG2 DIR THREADS [pageout [MILLISECONDS]]
//
// Runs the computation of 2^DECIMALS_LOG2 decimals (sized as the program sizes it; its error test
// too) on THREADS threads with agm_a .. work2 in one file DIR/pi-agm-records, mapped shared, and
// the three transform arrays on the heap, and prints the time and the bytes the process read from
// and wrote to the disk (/proc/self/io). With `pageout`, a thread hands the mapping's pages back
// to the kernel (madvise MADV_PAGEOUT) and drops them from the page cache (posix_fadvise
// POSIX_FADV_DONTNEED) every MILLISECONDS (default 1): the records then live on the disk, and every
// pass over one reads it from there and writes it back, as on a machine without room for them. An
// address-space limit (ulimit -v) counts the mapping as it counts the heap.
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "driver/array_place.h"
#include "driver/driver.h"

namespace {

// read_bytes and write_bytes of /proc/self/io: what the process made the disk move.
void disk_bytes(uint64_t* read, uint64_t* written) {
    *read = *written = 0;
    FILE* f = std::fopen("/proc/self/io", "r");
    if (f == nullptr) return;
    char line[128];
    while (std::fgets(line, sizeof line, f) != nullptr) {
        unsigned long long v = 0;
        if (std::sscanf(line, "read_bytes: %llu", &v) == 1) *read = v;
        if (std::sscanf(line, "write_bytes: %llu", &v) == 1) *written = v;
    }
    std::fclose(f);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s DECIMALS_LOG2 DIR THREADS [pageout]\n", argv[0]);
        return 2;
    }
    const int64_t requested = int64_t{1} << std::atoi(argv[1]);
    const std::string file = std::string(argv[2]) + "/pi-agm-records";
    const int32_t threads = std::atoi(argv[3]);
    const bool pageout = argc > 4 && std::strcmp(argv[4], "pageout") == 0;
    const int interval_ms = argc > 5 ? std::atoi(argv[5]) : 1;
    run_size size{};
    if (!driver_size_run(requested, kRadixTable, &size)) return 2;

    // The six records, each on pages of its own, in one shared mapping of the file.
    const std::size_t page = pi_agm::driver::kPage;
    const std::size_t record = (mp_record_bytes(size.n) + page - 1) / page * page;
    const std::size_t mapped = 6 * record;
    const int fd = open(file.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
    if (fd < 0 || ftruncate(fd, static_cast<off_t>(mapped)) != 0) {
        std::perror(file.c_str());
        return 1;
    }
    void* map = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (map == MAP_FAILED) {
        std::perror("mmap");
        return 1;
    }
    run_storage s;
    if (!s.allocate(size)) {
        std::fprintf(stderr, "the transform arrays do not fit\n");
        return 1;
    }
    mp_number** records[6] = {&s.agm_a, &s.agm_b, &s.agm_sum, &s.agm_diff, &s.work1, &s.work2};
    void* heap[6];
    for (int k = 0; k < 6; ++k) {
        heap[k] = *records[k];
        *records[k] = reinterpret_cast<mp_number*>(static_cast<unsigned char*>(map) + k * record);
    }

    std::atomic<bool> stop{false};
    std::thread pager;
    if (pageout) {
        pager = std::thread([&] {
            while (!stop.load()) {
                madvise(map, mapped, MADV_PAGEOUT);
                (void)posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
                std::this_thread::sleep_for(std::chrono::milliseconds(interval_ms));
            }
        });
    }
    uint64_t read0 = 0, written0 = 0;
    disk_bytes(&read0, &written0);
    const int64_t start = driver_clock_ms();
    const mp_radix_choice choice =
        mp_radix_select(size.n, mp_mul_radix_test_threads(size.n, 10, size.nfft, s.fft1, threads));
    double total = 0;
    std::FILE* report = std::freopen("/dev/null", "w", stdout);
    const int32_t fault =
        driver_compute_pi(size, choice.radix, choice.log10_radix, threads, s, start, &total);
    msync(map, mapped, MS_SYNC);
    const double seconds = static_cast<double>(driver_clock_ms() - start) / 1000.0;
    stop = true;
    if (pager.joinable()) pager.join();
    uint64_t read1 = 0, written1 = 0;
    disk_bytes(&read1, &written1);
    std::fprintf(stderr,
                 "nfft %d, %d threads, records mapped%s: %.2f s, disk read %.2f GB, written "
                 "%.2f GB%s\n",
                 size.nfft, threads,
                 pageout ? (" and paged out every " + std::to_string(interval_ms) + " ms").c_str()
                         : "",
                 seconds, static_cast<double>(read1 - read0) / 1e9,
                 static_cast<double>(written1 - written0) / 1e9, fault != 0 ? ", FAULT" : "");
    (void)report;
    for (int k = 0; k < 6; ++k) *records[k] = static_cast<mp_number*>(heap[k]);
    munmap(map, mapped);
    close(fd);
    unlink(file.c_str());
    return fault != 0 ? 1 : 0;
}
