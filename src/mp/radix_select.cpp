// SPDX-License-Identifier: MIT
// Choice of the digit base from the measured error of a square at base 10.
#include <limits>

#include "mp/mp.h"

// Each tenfold step of the base makes every coefficient and its error a hundred times larger.
// The bound 1638 lets 1000 step up to 10000 and stops there.
mp_radix_choice mp_radix_select(int32_t n, double test_result) {
    // 25 n, in 64 bits: 100 n overflows 32 bits from n = 21474837 on.
    const int64_t quarter = int64_t{n} * 100 / 4;
    double e = test_result + static_cast<double>(quarter) * std::numeric_limits<double>::epsilon();
    mp_radix_choice choice{10, 1, 0.0};
    while (100.0 * e < 0.4 && choice.radix <= 1638) {
        e *= 100.0;
        choice.radix *= 10;
        choice.log10_radix += 1;
    }
    choice.error_margin = e;
    return choice;
}
