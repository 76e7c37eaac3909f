// SPDX-License-Identifier: MIT
// The run's memory taken before the computation: every page of the storage written, on one thread
// or several, and a system whose available memory runs short meanwhile found before it is gone.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdint>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "driver/array_place.h"
#include "driver/commit.h"
#include "support/temp_dir_test.h"

namespace {

// Whether every page of [p, p + bytes) is resident.
bool resident(const void* p, std::size_t bytes) {
    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const std::uintptr_t from = reinterpret_cast<std::uintptr_t>(p) / page * page;
    const std::uintptr_t to = reinterpret_cast<std::uintptr_t>(p) + bytes;
    std::vector<unsigned char> in((to - from + page - 1) / page);
    if (mincore(reinterpret_cast<void*>(from), to - from, in.data()) != 0) return false;
    for (const unsigned char c : in) {
        if ((c & 1) == 0) return false;
    }
    return true;
}

class Commit : public temp_dir_test<> {
  protected:
    // A meminfo file that gives `kib` KiB of available memory.
    std::string meminfo(uint64_t kib) const {
        const std::string path = dir + "/meminfo";
        std::ofstream(path) << "MemTotal: 99999999 kB\nMemAvailable: " << kib << " kB\n";
        return path;
    }
};

TEST_F(Commit, WritesEveryPageOfTheStorage) {
    const run_size size{1 << 16, (1 << 16) + 2, 4};
    const std::size_t record = mp_record_bytes(static_cast<std::size_t>(size.n));
    for (const int32_t threads : {1, 3}) {
        SCOPED_TRACE(threads);
        run_storage s;
        ASSERT_TRUE(s.allocate(size));
        // Parts of a few pages, so that the memory is read again before most of them.
        const commit_result r =
            driver_commit_storage(s, size, threads, meminfo(uint64_t{1} << 30).c_str(), 16384);
        EXPECT_TRUE(r.ok);
        EXPECT_EQ(r.taken, r.total);
        EXPECT_EQ(r.total, driver_run_bytes(size) - 65536) << "the storage is the need but the "
                                                              "writer's block";
        for (const mp_number* a : {s.agm_a, s.agm_b, s.agm_sum, s.agm_diff, s.work1, s.work2})
            EXPECT_TRUE(resident(a, record));
        for (void* b : s.fft_blocks)
            EXPECT_TRUE(resident(b, pi_agm::driver::placed_block_bytes(
                                        sizeof(double) * mp_array_doubles(size.nfft))));
    }
}

// Less available than is left to take, read before a part: the commit stops there and says how
// far it came (a figure that does not change stops it before the first part); where no more than
// one part is left it takes it on the check made before the run.
TEST_F(Commit, StopsWhenTheAvailableMemoryRunsShort) {
    const run_size size{1 << 16, (1 << 16) + 2, 4};
    run_storage s;
    ASSERT_TRUE(s.allocate(size));
    const std::string short_of_it = meminfo(1024);
    const commit_result r = driver_commit_storage(s, size, 2, short_of_it.c_str(), 65536);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.available, uint64_t{1} << 20);
    EXPECT_EQ(r.taken, 0u);
    EXPECT_GT(r.total, uint64_t{2} << 20);
    const commit_result one = driver_commit_storage(s, size, 2, short_of_it.c_str(), r.total);
    EXPECT_TRUE(one.ok);
    EXPECT_EQ(one.taken, one.total);
}

// Another process taking memory while the run takes its own: the available memory, read before
// each part, falls by 1 MiB from one reading to the next, from 10 MiB. The commit goes on while
// what is left fits, and stops at a reading below it, part way.
TEST_F(Commit, StopsPartWayWhenAnotherProcessTakesTheMemory) {
    const run_size size{1 << 16, (1 << 16) + 2, 4};
    run_storage s;
    ASSERT_TRUE(s.allocate(size));
    const std::string fifo = dir + "/meminfo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::atomic<bool> done{false};
    std::thread readings([&] {
        // A reading written as the reader closes fails (EPIPE) rather than end the test.
        sigset_t pipe_signal;
        sigemptyset(&pipe_signal);
        sigaddset(&pipe_signal, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipe_signal, nullptr);
        for (uint64_t mib = 10; !done; mib = mib > 0 ? mib - 1 : 0) {
            const int fd = open(fifo.c_str(), O_WRONLY);
            if (fd < 0) return;
            const std::string text = "MemAvailable: " + std::to_string(mib * 1024) + " kB\n";
            (void)!write(fd, text.data(), text.size());
            close(fd);
        }
    });
    const commit_result r = driver_commit_storage(s, size, 2, fifo.c_str(), 65536);
    done = true;
    // The loop may be waiting to give another reading.
    const int release = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    readings.join();
    if (release >= 0) close(release);
    EXPECT_FALSE(r.ok);
    EXPECT_GT(r.taken, 0u);
    EXPECT_LT(r.taken, r.total);
    EXPECT_LT(r.available, r.total - r.taken);
}

} // namespace
