// SPDX-License-Identifier: MIT
#include <limits>

#include "mp/mp.h"
#include "mp/newton.h"

namespace pi_agm::mp {

// The smallest power of two q >= 2 for which radix^q reaches the precision of a double, capped at
// nfft: a seed from a double carries about that many correct digits.
int32_t mp_get_nfft_init(int32_t radix, int32_t nfft) {
    double v = radix;
    int32_t q = 1;
    do {
        v *= v;
        q *= 2;
    } while (v * std::numeric_limits<double>::epsilon() < 1 && q < nfft);
    return q;
}

} // namespace pi_agm::mp
