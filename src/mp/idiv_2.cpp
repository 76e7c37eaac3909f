// SPDX-License-Identifier: MIT
#include <algorithm>

#include "base/threads.h"
#include "mp/checks.h"
#include "mp/mp.h"
#include "mp/parallel_copy.h"
#include "mp/tuning.h"
#include "mp/unchecked.h"

using namespace pi_agm::mp;

// z = a / 2, truncated: each digit halved with the remainder carried down. A leading digit of 1
// halves to 0, so the result then starts one place lower and loses no digit. radix must be even.
// With an even radix the remainder carried into a digit is the parity of the digit above, so
// every digit of the quotient comes from two digits of a alone and the loops carry nothing from
// one step to the next.
int32_t mp_idiv_2_threads(int32_t count, int32_t radix, const mp_number* a, mp_number* z,
                          int32_t threads) {
    if (!mp_radix_ok(radix) || !mp_exponent_ok(a)) return -1;
    mp_idiv_2_unchecked(count, radix, a, z, threads);
    return 0;
}

int32_t mp_idiv_2(int32_t count, int32_t radix, const mp_number* a, mp_number* z) {
    return mp_idiv_2_threads(count, radix, a, z, 1);
}

namespace {

// Digits lo .. hi - 1 of the quotient, from digits lo - 1 + up .. hi - 1 + up of a (up = 1 when
// the quotient starts one place lower), with the digit of a next to the part, which another part
// may have overwritten by now, passed in as edge: the one above (up = 0) or below (up = 1).
void halve_part(int32_t radix, const int16_t* ad, int16_t* zd, int32_t lo, int32_t hi, int32_t up,
                int32_t edge) {
    const int32_t half = radix / 2;
    if (up == 1) {
        // Upward, so z may be a (each digit of a is read before it is overwritten).
        for (int32_t j = lo; j < hi - 1; ++j) {
            zd[j] = static_cast<int16_t>(ad[j + 1] / 2 + (ad[j] & 1) * half);
        }
        zd[hi - 1] = static_cast<int16_t>(edge / 2 + (ad[hi - 1] & 1) * half);
        return;
    }
    // Downward, so z may be a.
    for (int32_t j = hi - 1; j > lo; --j) {
        zd[j] = static_cast<int16_t>(ad[j] / 2 + (ad[j - 1] & 1) * half);
    }
    zd[lo] = static_cast<int16_t>(ad[lo] / 2 + (edge & 1) * half);
}

constexpr int32_t kMaxHalvingParts = 256;

} // namespace

void pi_agm::mp::mp_idiv_2_unchecked(int32_t count, int32_t radix, const mp_number* a, mp_number* z,
                                     int32_t threads) {
    if (count <= 0) return;
    const int16_t* ad = mp_digits(a);
    int16_t* zd = mp_digits(z);
    z->sign = a->sign;
    // A leading digit of 1 halves to 0: the quotient then starts one place lower, digit j from
    // digits j and j + 1 of a (a zero below the last).
    const int32_t up = ad[0] == 1 ? 1 : 0;
    z->exponent = a->exponent - up;
    const int32_t t =
        std::min(pi_agm::base::use_threads(threads, count, pi_agm::tuning::kThreadedDigitCarryFrom),
                 kMaxHalvingParts);
    const auto start = [&](int32_t k) { return static_cast<int32_t>(mp_part_start(count, t, k)); };
    // The digits of a beside each part, read before any part writes.
    int32_t edges[kMaxHalvingParts];
    for (int32_t k = 0; k < t; ++k) {
        const int32_t at = up == 1 ? start(k + 1) : start(k) - 1;
        edges[k] = at >= 0 && at < count ? ad[at] : 0;
    }
    if (t <= 1) {
        halve_part(radix, ad, zd, 0, count, up, edges[0]);
        return;
    }
#pragma omp parallel for num_threads(t) schedule(static, 1)
    for (int32_t k = 0; k < t; ++k) halve_part(radix, ad, zd, start(k), start(k + 1), up, edges[k]);
}
