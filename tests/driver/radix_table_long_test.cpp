// SPDX-License-Identifier: MIT
// The table the run is sized from against the error test at the lengths beyond a normal test:
// 2^23 to 2^29 points (the last takes an array of 4 GiB and about half a minute).
#include <gtest/gtest.h>

#include "driver/driver.h"
#include "support/radix_table_check.h"

namespace {

TEST(RadixTableLong, AgreesWithTheErrorTestFrom2To23) {
    for (int32_t k = 23; k <= kMaxLog2Nfft; ++k) expect_table_agrees(k);
}

} // namespace
