// The program run as a user would: command line, banner, usage and sizing report.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "support/run_support.h"
#include "support/temp_dir_test.h"

namespace {
const std::string& banner = pi_agm_banner;

class Cli : public temp_dir_test<> {};

int reported_nfft(const std::string& out) {
    std::smatch m;
    if (!std::regex_search(out, m, std::regex("\nnfft= ([0-9]+)\n"))) return -1;
    return std::stoi(m[1]);
}

TEST_F(Cli, WrongArgumentCountPrintsBannerAndUsage) {
    for (const char* args : {"", "10 20", "a b c"}) {
        const run_result r = run_pi_agm(dir, args);
        EXPECT_EQ(r.status, 1) << args;
        EXPECT_EQ(r.out, banner + "Usage: " + PI_AGM_EXE + " digits\n") << args;
    }
}

TEST_F(Cli, ReportsTheSizingOfEveryRequest) {
    const std::pair<const char*, int> table[] = {
        {"0", 2},      {"5", 2},       {"11", 2},          {"12", 4},     {"40", 16},
        {"1000", 256}, {"1024", 256},  {"1027", 256},      {"1028", 512}, {"-7", 2},
        {"abc", 2},    {"' 100'", 32}, {"-99999999999", 2}};
    for (const auto& [args, nfft] : table) {
        const run_result r = run_pi_agm(dir, args);
        EXPECT_EQ(r.status, 0) << args;
        EXPECT_EQ(r.out.rfind(banner + "initializing...\n", 0), 0u) << args;
        EXPECT_EQ(reported_nfft(r.out), nfft) << args;
        EXPECT_TRUE(
            std::regex_search(r.out, std::regex("\n[0-9]+\\.[0-9]{2} sec\\. \\(real time\\)\n$")))
            << r.out;
    }
}

TEST_F(Cli, CountsBeyondThe32BitRangeFailToAllocate) {
    for (const char* args : {"2147483648", "99999999999999999999999"}) {
        const run_result r = run_pi_agm(dir, args);
        EXPECT_EQ(r.status, 1) << args;
        EXPECT_EQ(r.out, banner + "initializing...\nAllocation Failure!\n") << args;
    }
}
} // namespace
