// SPDX-License-Identifier: MIT
// The memory check before a run: the bytes a run needs, the room the system and the limits leave,
// and a run that cannot have its memory refused at once, with nothing written.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <limits>
#include <regex>
#include <string>

#include "driver/array_place.h"
#include "driver/driver.h"
#include "support/run_support.h"
#include "support/temp_dir_test.h"

namespace {

constexpr uint64_t kNone = std::numeric_limits<uint64_t>::max();

TEST(Meminfo, ReadsMemAvailableInBytes) {
    const std::pair<const char*, uint64_t> table[] = {
        {"MemTotal:       24000000 kB\nMemFree:        1000 kB\nMemAvailable:   15728640 kB\n",
         uint64_t{15728640} * 1024},
        {"MemAvailable: 0 kB\n", 0},
        {"MemAvailable:1 kB", 1024},
        // Older kernels have no MemAvailable line; a damaged one is no figure either.
        {"MemTotal: 1000 kB\nMemFree: 500 kB\n", kNone},
        {"MemAvailable: kB\n", kNone},
        {"XMemAvailable: 5 kB\n", kNone},
        {"", kNone},
    };
    for (const auto& [text, bytes] : table)
        EXPECT_EQ(driver_meminfo_available(text), bytes) << text;
}

// A meminfo text handed to the check bounds the room by its figure (the limits of a test run are
// far above it).
TEST(MemoryRoom, TakesTheLeastOfMeminfoAndTheLimits) {
    const memory_room small = driver_memory_room("MemAvailable: 1024 kB\n", 1);
    EXPECT_EQ(small.bytes, uint64_t{1} << 20);
    EXPECT_EQ(small.bound, memory_bound::available);
    const memory_room none = driver_memory_room(nullptr, 1);
    EXPECT_NE(none.bound, memory_bound::available);
    // A run of 2^16 points needs more than that MiB; one of 16 points does not.
    EXPECT_GT(driver_run_bytes({1 << 16, (1 << 16) + 2, 4}), small.bytes);
    EXPECT_LT(driver_run_bytes({16, 18, 4}), small.bytes);
}

// The threads' stacks are mapped but hardly touched: they count under the limits, not against
// the available memory.
TEST(MemoryRoom, ThreadStacksDoNotCountAgainstTheAvailableMemory) {
    const memory_room one = driver_memory_room("MemAvailable: 1024 kB\n", 1);
    const memory_room many = driver_memory_room("MemAvailable: 1024 kB\n", 15);
    EXPECT_EQ(many.bytes, one.bytes);
    EXPECT_EQ(many.bound, memory_bound::available);
    EXPECT_EQ(many.stack_bytes, 0u);
    EXPECT_EQ(many.whole, uint64_t{1} << 20);
}

// The need is the run's nine blocks as the storage takes them, and the writer's block.
TEST(MemoryNeed, CountsEveryBlockOfTheRun) {
    for (const int32_t nfft : {2, 1024, 1 << 24, 1 << 29}) {
        const auto record = static_cast<uint64_t>(mp_record_bytes(nfft + 2));
        const uint64_t array = pi_agm::driver::placed_block_bytes(
            sizeof(double) * mp_array_doubles(static_cast<std::size_t>(nfft)));
        EXPECT_EQ(driver_run_bytes({nfft, nfft + 2, 4}), 6 * record + 3 * array + 65536) << nfft;
    }
    // 2^29 points: about 18 GiB, the figure of a request of 10^9 decimals.
    EXPECT_GT(driver_run_bytes({1 << 29, (1 << 29) + 2, 3}), uint64_t{18} << 30);
}

TEST(MemoryText, MiBBelowAGiBAndGiBAbove) {
    const std::pair<uint64_t, const char*> table[] = {
        {0, "0.0 MiB"},
        {uint64_t{3} << 19, "1.5 MiB"},
        {(uint64_t{1} << 30) - (uint64_t{1} << 20), "1023.0 MiB"},
        {uint64_t{1} << 30, "1.0 GiB"},
        {uint64_t{19} << 30, "19.0 GiB"},
    };
    for (const auto& [bytes, text] : table) {
        char got[32];
        driver_format_bytes(bytes, got, sizeof got);
        EXPECT_STREQ(got, text) << bytes;
    }
}

class MemoryCheck : public temp_dir_test<> {
  protected:
    // A program built with the sanitizers maps terabytes of shadow memory and cannot start under
    // such limits at all.
    void SetUp() override {
        temp_dir_test<>::SetUp();
        const run_result probe =
            run_in_dir(dir, "ulimit -v 262144 && ulimit -d 262144 && " + pi_agm_command() + " -V");
        if (probe.status != 0) GTEST_SKIP() << "the program cannot start under a 256 MiB limit";
    }
};

// Under an address-space or data-size limit too small for the run (2^24 points need 576 MiB),
// the run is refused before anything is allocated or written: "Allocation Failure!" as for a
// failed allocation, the sizing line with the need and one line with the room on standard error,
// status 1.
TEST_F(MemoryCheck, ARunBeyondALimitIsRefusedBeforeItStarts) {
    for (const char* limit : {"ulimit -v 262144", "ulimit -d 262144"}) {
        SCOPED_TRACE(limit);
        const run_result r =
            run_in_dir(dir, std::string(limit) + " && " + pi_agm_command() + " 67108864");
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, pi_agm_banner + "initializing...\nAllocation Failure!\n");
        EXPECT_TRUE(std::regex_match(
            r.err, std::regex("pi-agm: nfft 16777216, radix 10000, 67108864 decimals: 576\\.1 MiB "
                              "of memory\n"
                              "pi-agm: not enough memory: [0-9.]+ MiB available \\(the "
                              "(address-space|data-size) limit\\)\n")))
            << r.err;
        EXPECT_TRUE(std::filesystem::is_empty(dir));
    }
}

// The same limits leave a run that fits them alone.
TEST_F(MemoryCheck, ARunWithinTheLimitsRuns) {
    const run_result r =
        run_in_dir(dir, "ulimit -v 262144 && ulimit -d 262144 && " + pi_agm_command() + " 4000");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(std::filesystem::exists(dir + "/pi4096.txt"));
}

} // namespace
