// SPDX-License-Identifier: MIT
// The check of the driver's table of bases against the error test at one length.
#ifndef PI_AGM_TESTS_RADIX_TABLE_CHECK_H
#define PI_AGM_TESTS_RADIX_TABLE_CHECK_H

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "driver/driver.h"

// The base the error test picks at nfft = 2^log2_nfft, run as the program runs it (base 10,
// n = nfft + 2), is the table's.
inline void expect_table_agrees(int32_t log2_nfft) {
    const int32_t nfft = int32_t{1} << log2_nfft;
    std::vector<double> d(mp_array_doubles(static_cast<std::size_t>(nfft)));
    const mp_radix_choice choice =
        mp_radix_select(nfft + 2, mp_mul_radix_test(nfft + 2, 10, nfft, d.data()));
    EXPECT_EQ(choice.log10_radix, kRadixTable.log10_radix[log2_nfft]) << "nfft 2^" << log2_nfft;
}

#endif
