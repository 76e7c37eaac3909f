// SPDX-License-Identifier: MIT
// The rounding watchdog on a product made at a radix too large for its length: the square of the
// worst-case operand at nfft 2^26, where radix 10000 passes kMpRoundingBound (at 2^25 it meets
// 0.25, the bound itself) and the radix the program picks (1000) stays far within it.
#include "support/mp_support.h"

namespace {

TEST(RoundingWatchLong, SquareAtATooLargeRadixIsAFault) {
    constexpr int32_t kNfft = 1 << 26;
    constexpr int32_t kN = kNfft + 2;
    std::vector<double> d1 = mp_array(kNfft), d2 = mp_array(kNfft);
    const mp_radix_choice choice = mp_radix_select(kN, mp_mul_radix_test(kN, 10, kNfft, d1.data()));
    ASSERT_EQ(choice.radix, 1000);
    mp_buffer x(kN), out(kN), tmp(kN);
    for (const int32_t radix : {1000, 10000}) {
        SCOPED_TRACE(testing::Message() << "radix " << radix);
        // Every digit radix/2 - 1: packed, every element is radix/2 - 1 and of one sign.
        mp_set(x.get(), kN, 1, 0, {}, radix / 2 - 1);
        mp_rounding_reset();
        const int32_t status =
            mp_squ(kN, radix, x.get(), out.get(), tmp.get(), kNfft, d1.data(), d2.data());
        const mp_rounding_watch w = mp_rounding_read();
        EXPECT_EQ(w.nfft, kNfft);
        EXPECT_EQ(w.radix, radix);
        EXPECT_LE(w.max_error, 0.5);
        if (radix == choice.radix) {
            EXPECT_EQ(status, 0);
            EXPECT_LT(w.max_error, kMpRoundingBound / 10);
        } else {
            EXPECT_EQ(status, -1);
            EXPECT_GT(w.max_error, kMpRoundingBound);
            EXPECT_EQ(out->sign, 0);
            EXPECT_TRUE(mp_record_ok(kN, radix, out.get()));
        }
    }
    mp_rounding_reset();
}

} // namespace
