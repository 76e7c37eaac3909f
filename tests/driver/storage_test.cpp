// SPDX-License-Identifier: MIT
// The working storage of a run: every block usable over its whole length, the transform arrays
// placed with element 1 (where the transforms start) on a 64-byte line and at three different
// places within a 4 KiB page, and all of it given back.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "driver/driver.h"

namespace {

TEST(RunStorage, TransformArraysStartOnALineAtDifferentPlacesInAPage) {
    for (const int32_t nfft : {2, 16, 1024, 1 << 17}) {
        const run_size size{nfft, nfft + 2, 4};
        run_storage s;
        ASSERT_TRUE(s.allocate(size)) << nfft;
        const std::size_t doubles = mp_array_doubles(static_cast<std::size_t>(nfft));
        std::uintptr_t place[3];
        int k = 0;
        for (double* array : {s.fft1, s.fft2, s.fft3}) {
            place[k++] = reinterpret_cast<std::uintptr_t>(array + 1) % 4096;
            EXPECT_EQ(place[k - 1] % 64, 0u) << nfft;
            // The whole array is the caller's (an overrun shows under the sanitizers).
            std::memset(array, 0, doubles * sizeof(double));
            array[doubles - 1] = 1.0;
        }
        EXPECT_NE(place[0], place[1]) << nfft;
        EXPECT_NE(place[0], place[2]) << nfft;
        EXPECT_NE(place[1], place[2]) << nfft;
        s.release();
        EXPECT_EQ(s.fft1, nullptr);
        EXPECT_EQ(s.fft3, nullptr);
        EXPECT_EQ(s.agm_a, nullptr);
    }
}

} // namespace
