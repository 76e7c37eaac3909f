// SPDX-License-Identifier: MIT
// The pi computation on its own, at every radix: progress report and decimal text.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "driver/driver.h"
#include "support/pi_reference.h"

namespace {

struct PiRun {
    std::string text;     // the decimal text left in fft1
    std::string progress; // what the computation printed
    double total = 0;
};

// Runs the computation at nfft digits of base radix and gathers its results. When the allocation
// fails the returned run is empty, so the callers' checks on its text fail. The result is tested
// with EXPECT, not ASSERT, because a fatal assertion can only return from a void function.
PiRun compute(int32_t nfft, int32_t radix, int32_t log10_radix) {
    const run_size size{nfft, nfft + 2, 4};
    run_storage storage;
    PiRun run;
    if (!storage.allocate(size)) return run;
    testing::internal::CaptureStdout();
    EXPECT_EQ(
        driver_compute_pi(size, radix, log10_radix, 1, storage, driver_clock_ms(), &run.total), 0);
    run.progress = testing::internal::GetCapturedStdout();
    // The text is read up to its terminating NUL and copied, since storage ends with this call.
    run.text = reinterpret_cast<const char*>(storage.fft1);
    return run;
}

// The precisions of the progress lines, in order.
std::vector<int> precisions(const std::string& progress) {
    std::vector<int> found;
    // Group 1 is the precision. A line in another format is skipped here, so it shows up as a
    // missing entry in the result.
    const std::regex line("precision= ([0-9]+): [0-9]+\\.[0-9]{2} sec\n");
    for (auto it = std::sregex_iterator(progress.begin(), progress.end(), line);
         it != std::sregex_iterator(); ++it) {
        found.push_back(std::stoi((*it)[1]));
    }
    return found;
}

TEST(ComputePi, SmallestRunIsOneIteration) {
    const PiRun run = compute(2, 10000, 4);
    // Two digits of base 10000 give 2 * 4 = 8 decimals between "3." and "e0".
    EXPECT_EQ(run.text, "3.14159265e0");
    // regex_match must cover the whole report, so an extra line fails too; only the time may vary.
    EXPECT_TRUE(std::regex_match(
        run.progress, std::regex("AGM iteration\nprecision= 48: [0-9]+\\.[0-9]{2} sec\n")))
        << run.progress;
    EXPECT_GE(run.total, 0.0);
}

TEST(ComputePi, SixtyFourDecimalsAreThoseOfPi) {
    const PiRun run = compute(16, 10000, 4);
    // The record holds 4 * (16 + 2) = 72 decimals: 48 falls short of it and 80 passes it, hence
    // two iterations.
    EXPECT_EQ(precisions(run.progress), (std::vector<int>{48, 80}));
    EXPECT_EQ(run.text, "3.1415926535897932384626433832795028841971693993751058209749445923e0");
}

TEST(ComputePi, SixIterationsFor1024Decimals) {
    const PiRun run = compute(256, 10000, 4);
    EXPECT_EQ(precisions(run.progress), (std::vector<int>{48, 80, 176, 352, 688, 1392}));
    // Fatal, because substr throws when its start lies past the end of a shorter text.
    ASSERT_EQ(run.text.size(), 2 + 1024 + 2u);
    EXPECT_EQ(run.text.substr(0, 2), "3.");
    EXPECT_EQ(run.text.substr(2 + 1024), "e0");
    if (!pi_reference_available()) GTEST_SKIP() << "no MPFR reference";
    // All 1024 decimals are right here, the last one included.
    EXPECT_EQ(run.text.substr(2, 1024), pi_reference_decimals(1024));
}

// radix must be 10 to the power log10_radix; a run then yields nfft * log10_radix decimals.
struct RadixCase {
    int32_t nfft, radix, log10_radix;
};

class ComputePiAtRadix : public testing::TestWithParam<RadixCase> {};

TEST_P(ComputePiAtRadix, DecimalsAreThoseOfPi) {
    if (!pi_reference_available()) GTEST_SKIP() << "no MPFR reference";
    const RadixCase c = GetParam();
    const PiRun run = compute(c.nfft, c.radix, c.log10_radix);
    const std::size_t decimals = static_cast<std::size_t>(c.log10_radix) * c.nfft;
    ASSERT_EQ(run.text.size(), 2 + decimals + 2) << run.text.substr(0, 40);
    EXPECT_EQ(run.text.substr(0, 2), "3.");
    EXPECT_EQ(run.text.substr(2 + decimals), "e0");
    EXPECT_TRUE(pi_decimals_match(run.text.substr(2, decimals)));
    // The last printed precision reaches past the record length.
    const std::vector<int> p = precisions(run.progress);
    // Fatal, because back() on an empty vector is undefined.
    ASSERT_FALSE(p.empty());
    EXPECT_GT(p.back(), c.log10_radix * (c.nfft + 2));
}

// The cases run from 2 * 1 = 2 decimals up to 8192 * 4 = 32768.
INSTANTIATE_TEST_SUITE_P(EveryRadix, ComputePiAtRadix,
                         testing::Values(RadixCase{2, 10, 1}, RadixCase{4, 10, 1},
                                         RadixCase{256, 10, 1}, RadixCase{4096, 10, 1},
                                         RadixCase{2, 100, 2}, RadixCase{512, 100, 2},
                                         RadixCase{4096, 100, 2}, RadixCase{8, 1000, 3},
                                         RadixCase{1024, 1000, 3}, RadixCase{4, 10000, 4},
                                         RadixCase{8192, 10000, 4}));

} // namespace
