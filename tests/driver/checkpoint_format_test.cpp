// SPDX-License-Identifier: MIT
// The checkpoint's parts on their own: its checksum against published values and the xxHash
// library, its header at the documented offsets, the reasons a checkpoint is refused, when the
// next one is due, and the ages the resume line gives.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "driver/checkpoint.h"
#include "driver/checksum.h"

namespace {

// XXH64 with seed 0 of short texts, as published with the algorithm.
TEST(Checksum, PublishedValues) {
    EXPECT_EQ(driver_checksum_of("", 0), 0xEF46DB3751D8E999ull);
    EXPECT_EQ(driver_checksum_of("a", 1), 0xD24EC4F1A98C6E5Bull);
    EXPECT_EQ(driver_checksum_of("abc", 3), 0x44BC2CF5AD770999ull);
}

// Every length around the 32-byte stripes and the 8- and 4-byte tails, whole and fed in pieces of
// every size, against the xxHash library where the system has it.
TEST(Checksum, AgreesWithTheXxhashLibrary) {
    void* lib = dlopen("libxxhash.so.0", RTLD_NOW);
    if (lib == nullptr) GTEST_SKIP() << "no libxxhash.so.0 on this system";
    using xxh64_fn = unsigned long long (*)(const void*, std::size_t, unsigned long long);
    const auto xxh64 = reinterpret_cast<xxh64_fn>(dlsym(lib, "XXH64"));
    ASSERT_NE(xxh64, nullptr);
    std::mt19937_64 random(7);
    std::vector<unsigned char> data(5000);
    for (unsigned char& b : data) b = static_cast<unsigned char>(random());
    for (std::size_t length = 0; length < 200; ++length) {
        for (std::size_t piece : {1, 3, 8, 31, 32, 33, 1000}) {
            driver_checksum c;
            driver_checksum_begin(&c);
            for (std::size_t at = 0; at < length; at += piece)
                driver_checksum_add(&c, data.data() + at, std::min(piece, length - at));
            ASSERT_EQ(driver_checksum_end(&c), xxh64(data.data(), length, 0))
                << length << " bytes in pieces of " << piece;
        }
    }
    EXPECT_EQ(driver_checksum_of(data.data(), data.size()), xxh64(data.data(), data.size(), 0));
    dlclose(lib);
}

checkpoint_run run_of(int64_t requested, int32_t nfft) {
    return checkpoint_run{requested, 4 * int64_t{nfft}, nfft, nfft + 2, 10000, 4};
}

checkpoint_header header_of(const checkpoint_run& run) {
    checkpoint_header h;
    std::snprintf(h.program, sizeof h.program, "%s", driver_checkpoint_program());
    h.run = run;
    h.error_margin = 0.25;
    h.state = agm_state{5, 128, 50, 1.5};
    h.max_error = 1e-5;
    h.error_nfft = run.nfft;
    h.error_radix = run.radix;
    h.products = 77;
    h.compute_seconds = 12.5;
    h.written = 1700000000;
    h.record_bytes = static_cast<int32_t>(mp_record_bytes(run.n));
    return h;
}

uint64_t le(const unsigned char* p, int bytes) {
    uint64_t v = 0;
    for (int k = bytes - 1; k >= 0; --k) v = (v << 8) | p[k];
    return v;
}

// The fields stand where the format says, little-endian, and come back as they went.
TEST(CheckpointHeader, FieldsAtTheirOffsets) {
    const checkpoint_header h = header_of(run_of(1000, 256));
    unsigned char bytes[kCheckpointHeaderBytes];
    driver_checkpoint_encode(h, bytes);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), 8), "PIAGMCKP");
    EXPECT_EQ(le(bytes + 8, 4), 1u);
    EXPECT_EQ(le(bytes + 12, 4), 144u);
    EXPECT_STREQ(reinterpret_cast<char*>(bytes + 16), driver_checkpoint_program());
    EXPECT_EQ(le(bytes + 32, 8), 1000u);
    EXPECT_EQ(le(bytes + 40, 8), 1024u);
    EXPECT_EQ(le(bytes + 48, 4), 256u);
    EXPECT_EQ(le(bytes + 52, 4), 258u);
    EXPECT_EQ(le(bytes + 56, 4), 10000u);
    EXPECT_EQ(le(bytes + 60, 4), 4u);
    EXPECT_EQ(le(bytes + 64, 8), 0x3FD0000000000000u); // 0.25
    EXPECT_EQ(le(bytes + 72, 4), 5u);
    EXPECT_EQ(le(bytes + 76, 4), 128u);
    EXPECT_EQ(le(bytes + 80, 8), 50u);
    EXPECT_EQ(le(bytes + 88, 8), 0x3FF8000000000000u); // 1.5
    EXPECT_EQ(le(bytes + 104, 4), 256u);
    EXPECT_EQ(le(bytes + 108, 4), 10000u);
    EXPECT_EQ(le(bytes + 112, 8), 77u);
    EXPECT_EQ(le(bytes + 120, 8), 0x4029000000000000u); // 12.5
    EXPECT_EQ(le(bytes + 128, 8), 1700000000u);
    EXPECT_EQ(le(bytes + 136, 4), 3u);
    EXPECT_EQ(le(bytes + 140, 4), 2u * 258 + 8);

    checkpoint_header back;
    driver_checkpoint_decode(bytes, &back);
    EXPECT_EQ(back.run.requested, 1000);
    EXPECT_EQ(back.run.n, 258);
    EXPECT_EQ(back.state.done, 5);
    EXPECT_EQ(back.state.p, 50);
    EXPECT_EQ(back.state.iteration_seconds, 1.5);
    EXPECT_EQ(back.max_error, 1e-5);
    EXPECT_EQ(back.products, 77);
    EXPECT_EQ(back.written, 1700000000);
    EXPECT_STREQ(back.program, driver_checkpoint_program());
    EXPECT_EQ(driver_checkpoint_bytes(258), 144u + 3 * (2 * 258 + 8) + 8);
}

// What is wrong with a file, judged from its header and its size, before any checksum.
struct FrameCase {
    const char* name;
    int at;           // a byte of the header to change (-1 for none)
    unsigned char to; // its new value
    int64_t size;     // the file's size less that of the checkpoint (or, at 0 and below, absolute)
    bool absolute;
    const char* why; // nullptr: nothing stands against it
};

class CheckpointFrame : public testing::TestWithParam<FrameCase> {};

TEST_P(CheckpointFrame, Refusal) {
    const FrameCase c = GetParam();
    const checkpoint_header h = header_of(run_of(1000, 256));
    unsigned char bytes[kCheckpointHeaderBytes];
    driver_checkpoint_encode(h, bytes);
    if (c.at >= 0) bytes[c.at] = c.to;
    const uint64_t whole = driver_checkpoint_bytes(258);
    const uint64_t size = c.absolute ? static_cast<uint64_t>(c.size) : whole + c.size;
    if (size < sizeof bytes) std::memset(bytes + size, 0, sizeof bytes - size);
    char why[256] = {};
    const bool refused = driver_checkpoint_frame_refusal(bytes, size, why, sizeof why);
    if (c.why == nullptr) {
        EXPECT_FALSE(refused) << why;
    } else {
        EXPECT_TRUE(refused);
        EXPECT_STREQ(why, c.why);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CheckpointFrame,
    testing::Values(FrameCase{"Whole", -1, 0, 0, false, nullptr},
                    FrameCase{"Empty", -1, 0, 0, true, "not a pi-agm checkpoint"},
                    FrameCase{"OtherMagic", 0, 'X', 0, false, "not a pi-agm checkpoint"},
                    FrameCase{"CutInTheHeader", -1, 0, 100, true, "truncated (100 bytes)"},
                    FrameCase{"OtherVersion", 8, 2, 0, false, "checkpoint format 2, not 1"},
                    FrameCase{"OtherHeaderSize", 12, 200, 0, false, "damaged (its header)"},
                    FrameCase{"OtherRecordSize", 140, 0, 0, false, "damaged (its header)"},
                    FrameCase{"Truncated", -1, 0, -9, false, "truncated by 9 bytes"},
                    FrameCase{"TruncatedByOne", -1, 0, -1, false, "truncated by 1 byte"},
                    FrameCase{"Longer", -1, 0, 1, false, "damaged (1 byte too long)"},
                    FrameCase{"LongerByTwo", -1, 0, 2, false, "damaged (2 bytes too long)"}),
    [](const testing::TestParamInfo<FrameCase>& info) { return std::string(info.param.name); });

// What makes an intact checkpoint another run's.
TEST(CheckpointRun, RefusalNamesWhatDiffers) {
    const checkpoint_run run = run_of(1000, 256);
    char why[256] = {};
    checkpoint_header h = header_of(run);
    EXPECT_FALSE(driver_checkpoint_run_refusal(h, run, why, sizeof why)) << why;

    h = header_of(run_of(1024, 256));
    ASSERT_TRUE(driver_checkpoint_run_refusal(h, run, why, sizeof why));
    EXPECT_STREQ(why, "DIGITS 1024, not 1000");

    // The sizing: the length first, then the base; what follows from them must agree.
    h = header_of(run_of(1000, 512));
    ASSERT_TRUE(driver_checkpoint_run_refusal(h, run, why, sizeof why));
    EXPECT_STREQ(why, "nfft 512, not 256");
    h = header_of(run);
    h.run.radix = 1000;
    ASSERT_TRUE(driver_checkpoint_run_refusal(h, run, why, sizeof why));
    EXPECT_STREQ(why, "radix 1000, not 10000");
    h = header_of(run);
    h.run.decimals += 1;
    ASSERT_TRUE(driver_checkpoint_run_refusal(h, run, why, sizeof why));
    EXPECT_STREQ(why, "damaged (its sizing)");

    h = header_of(run);
    std::snprintf(h.program, sizeof h.program, "0.1.0");
    ASSERT_TRUE(driver_checkpoint_run_refusal(h, run, why, sizeof why));
    EXPECT_EQ(std::string(why), std::string("pi-agm 0.1.0, not ") + driver_checkpoint_program());

    // States no loop that goes on can be in.
    const agm_state bad[] = {
        {0, 4, 100, 0}, {5, 64, 100, 0}, {5, 128, 0, 0}, {5, 128, 65, 0}, {5, 128, 50, -1}};
    for (const agm_state& s : bad) {
        h = header_of(run);
        h.state = s;
        ASSERT_TRUE(driver_checkpoint_run_refusal(h, run, why, sizeof why)) << s.done;
        EXPECT_STREQ(why, "damaged (its state)");
    }
}

// The budget: writing may take kCheckpointShare of the run so far, the next write counted at the
// speed the last measured; --checkpoint-every forces one once its seconds have passed.
TEST(CheckpointPolicy, DueWithinTheShareOrTheInterval) {
    checkpoint_policy p;
    p.start_ms = 1000;
    p.last_ms = 1000;
    constexpr uint64_t kMB = 1000000;
    // Before any is written: at the assumed speed of 1 GiB/s, 100 MB take 0.093 s, due once the
    // run has taken 19 times that.
    EXPECT_FALSE(driver_checkpoint_due(p, 1000 + 1700, 100 * kMB));
    EXPECT_TRUE(driver_checkpoint_due(p, 1000 + 1900, 100 * kMB));
    // After one of 0.5 s (200 MB/s): the next 0.5 s are due when 1 s is 5 % of the run.
    p.spent_seconds = 0.5;
    p.bytes_per_second = 200 * kMB;
    p.last_ms = 3000;
    EXPECT_FALSE(driver_checkpoint_due(p, 1000 + 19000, 100 * kMB));
    EXPECT_TRUE(driver_checkpoint_due(p, 1000 + 19600, 100 * kMB));
    // An interval forces it, measured from the last one.
    p.every_seconds = 10;
    EXPECT_FALSE(driver_checkpoint_due(p, 3000 + 9999, 100 * kMB));
    EXPECT_TRUE(driver_checkpoint_due(p, 3000 + 10000, 100 * kMB));
    p.every_seconds = 0;
    EXPECT_TRUE(driver_checkpoint_due(p, 3000, 100 * kMB));
}

TEST(CheckpointAge, ForMessages) {
    const std::pair<int64_t, const char*> cases[] = {
        {-5, "0 s"},         {0, "0 s"},           {59, "59 s"},
        {60, "1 min 0 s"},   {200, "3 min 20 s"},  {3600, "1 h 0 min"},
        {7500, "2 h 5 min"}, {86400, "1 day 0 h"}, {3 * 86400 + 4 * 3600 + 5, "3 days 4 h"}};
    for (const auto& [seconds, text] : cases) {
        char age[48];
        driver_format_age(seconds, age, sizeof age);
        EXPECT_STREQ(age, text) << seconds;
    }
}

// The record of the largest rounding error over a resumed run: the checkpoint's, unless this run
// met a larger one; the products of both.
TEST(CheckpointWatch, FoldsTheEarlierRunsRecord) {
    run_checkpoint c;
    c.earlier_watch = mp_rounding_watch{2e-4, 0.25, 1 << 20, 10000, 100, 100, 0, 0, 0, 0};
    const mp_rounding_watch smaller{1e-4, 0.25, 1 << 19, 10000, 30, 30, 0, 0, 0, 0};
    mp_rounding_watch w = driver_checkpoint_watch(c, smaller);
    EXPECT_EQ(w.max_error, 2e-4);
    EXPECT_EQ(w.nfft, 1 << 20);
    EXPECT_EQ(w.products, 130);
    const mp_rounding_watch larger{3e-4, 0.25, 1 << 18, 1000, 30, 30, 0, 0, 0, 0};
    w = driver_checkpoint_watch(c, larger);
    EXPECT_EQ(w.max_error, 3e-4);
    EXPECT_EQ(w.nfft, 1 << 18);
    EXPECT_EQ(w.radix, 1000);
    // Without a checkpoint, this run's record alone.
    run_checkpoint none;
    w = driver_checkpoint_watch(none, smaller);
    EXPECT_EQ(w.max_error, 1e-4);
    EXPECT_EQ(w.products, 30);
}

} // namespace
