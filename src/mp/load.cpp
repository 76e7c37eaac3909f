// SPDX-License-Identifier: MIT
#include "mp/checks.h"
#include "mp/mp.h"

using namespace pi_agm::mp;

// Clears the header as well as the digits, because a normalised zero has sign and exponent 0. A
// count of 0 or less writes the header alone.
int32_t mp_load_0(int32_t count, int32_t radix, mp_number* a) {
    if (!mp_radix_ok(radix)) return -1;
    a->sign = 0;
    a->exponent = 0;
    int16_t* d = mp_digits(a);
    for (int32_t i = 0; i < count; ++i) d[i] = 0;
    return 0;
}

int32_t mp_load_1(int32_t count, int32_t radix, mp_number* a) {
    if (!mp_radix_ok(radix)) return -1;
    a->sign = 1;
    a->exponent = 0;
    int16_t* d = mp_digits(a);
    // With exponent 0 the first digit is the units place, so this is 1 in every radix.
    if (count > 0) d[0] = 1;
    for (int32_t i = 1; i < count; ++i) d[i] = 0;
    return 0;
}
