// SPDX-License-Identifier: MIT
// The table the run is sized from against the error test it stands for, at the lengths a normal
// test affords (the longer ones in radix_table_long_test).
#include <gtest/gtest.h>

#include <vector>

#include "driver/driver.h"
#include "support/radix_table_check.h"

namespace {

TEST(RadixTable, AgreesWithTheErrorTestUpTo2To22) {
    for (int32_t k = 1; k <= 22; ++k) expect_table_agrees(k);
}

// Base 10000 up to 2^24 points, 1000 beyond: what the product's exactness rule says.
TEST(RadixTable, Base10000ThenBase1000) {
    for (int32_t k = 1; k <= kMaxLog2Nfft; ++k) {
        EXPECT_EQ(kRadixTable.log10_radix[k], k <= 24 ? 4 : 3) << k;
    }
}

} // namespace
