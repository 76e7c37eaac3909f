// SPDX-License-Identifier: MIT
#include "mp/checks.h"
#include "mp/mp.h"
#include "mp/parallel_copy.h"
#include "mp/unchecked.h"

using namespace pi_agm::mp;

// Clears header and digits together, because a normalised zero has every digit 0. With count <= 0
// only the header is written.
void pi_agm::mp::mp_load_0_unchecked(int32_t count, mp_number* a, int32_t threads) {
    a->sign = 0;
    a->exponent = 0;
    if (count > 0) mp_fill_threads<int16_t>(mp_digits(a), count, 0, threads);
}

// Builds on the zero record: its exponent 0 already puts digits[0] in the units place, so only the
// sign and that digit change.
void pi_agm::mp::mp_load_1_unchecked(int32_t count, mp_number* a, int32_t threads) {
    mp_load_0_unchecked(count, a, threads);
    a->sign = 1;
    if (count > 0) mp_digits(a)[0] = 1;
}

// The radix is checked but not passed on, since zero has the same digits in every base.
int32_t mp_load_0_threads(int32_t count, int32_t radix, mp_number* a, int32_t threads) {
    if (!mp_radix_ok(radix)) return -1;
    mp_load_0_unchecked(count, a, threads);
    return 0;
}

int32_t mp_load_1_threads(int32_t count, int32_t radix, mp_number* a, int32_t threads) {
    if (!mp_radix_ok(radix)) return -1;
    mp_load_1_unchecked(count, a, threads);
    return 0;
}

int32_t mp_load_0(int32_t count, int32_t radix, mp_number* a) {
    return mp_load_0_threads(count, radix, a, 1);
}

int32_t mp_load_1(int32_t count, int32_t radix, mp_number* a) {
    return mp_load_1_threads(count, radix, a, 1);
}
