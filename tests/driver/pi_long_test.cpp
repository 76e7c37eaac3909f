// SPDX-License-Identifier: MIT
// Long runs of the program (a million decimals and more) against the MPFR reference.
#include <gtest/gtest.h>

#include <string>

#include "support/pi_file.h"
#include "support/pi_reference.h"
#include "support/temp_dir_test.h"

namespace {

using PiLongRun = temp_dir_test<testing::TestWithParam<const char*>>;

TEST_P(PiLongRun, DecimalsAreThoseOfPi) {
    if (!pi_reference_available()) GTEST_SKIP() << "no MPFR reference";
    EXPECT_TRUE(pi_run_writes_pi(dir, GetParam()));
}

INSTANTIATE_TEST_SUITE_P(Requests, PiLongRun, testing::Values("1000000", "4000000"));

} // namespace
