// SPDX-License-Identifier: MIT
// The sizing report of a run: the base chosen by the error test and its predicted error.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "support/run_support.h"
#include "support/temp_dir_test.h"

namespace {

struct Report {
    int nfft = -1, radix = -1, digits = -1;
    double error_margin = -1;
};

Report report_of(const std::string& out) {
    Report r;
    std::smatch m;
    if (std::regex_search(out, m,
                          std::regex("\nnfft= ([0-9]+)\nradix= ([0-9]+)\nerror_margin= ([^\n]+)\n"
                                     "calculating ([0-9]+) digits of PI\\.\\.\\.\n"))) {
        r.nfft = std::stoi(m[1]);
        r.radix = std::stoi(m[2]);
        r.error_margin = std::stod(m[3]);
        r.digits = std::stoi(m[4]);
    }
    return r;
}

class RadixReport : public temp_dir_test<> {};

// The error test at base 10, scaled to the chosen base: far below 0.4 at these lengths, so the
// largest base is taken and the decimals are four per transform point.
TEST_F(RadixReport, SmallRunsTakeBase10000) {
    const std::pair<const char*, int> table[] = {{"40", 16}, {"0", 2}, {"4000", 1024}};
    for (const auto& [args, nfft] : table) {
        const run_result r = run_pi_agm(dir, args);
        EXPECT_EQ(r.status, 0) << args;
        const Report rep = report_of(r.out);
        EXPECT_EQ(rep.nfft, nfft) << r.out;
        EXPECT_EQ(rep.radix, 10000) << r.out;
        EXPECT_EQ(rep.digits, 4 * nfft) << r.out;
        // The test result at base 10 (above 1e-14) grown by 100^3.
        EXPECT_GT(rep.error_margin, 1e-8) << r.out;
        EXPECT_LT(rep.error_margin, 1e-3) << r.out;
    }
}

TEST_F(RadixReport, ErrorMarginGrowsWithTheLength) {
    const Report small = report_of(run_pi_agm(dir, "40").out);
    const Report large = report_of(run_pi_agm(dir, "4000").out);
    EXPECT_LT(small.error_margin, large.error_margin);
}

} // namespace
