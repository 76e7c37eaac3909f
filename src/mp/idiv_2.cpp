// SPDX-License-Identifier: MIT
#include "mp/checks.h"
#include "mp/mp.h"
#include "mp/unchecked.h"

using namespace pi_agm::mp;

// z = a / 2, truncated: each digit halved with the remainder carried down. A leading digit of 1
// halves to 0, so the result then starts one place lower and loses no digit. radix must be even.
// With an even radix the remainder carried into a digit is the parity of the digit above, so
// every digit of the quotient comes from two digits of a alone and the loops carry nothing from
// one step to the next.
int32_t mp_idiv_2(int32_t count, int32_t radix, const mp_number* a, mp_number* z) {
    if (!mp_radix_ok(radix) || !mp_exponent_ok(a)) return -1;
    mp_idiv_2_unchecked(count, radix, a, z);
    return 0;
}

void pi_agm::mp::mp_idiv_2_unchecked(int32_t count, int32_t radix, const mp_number* a,
                                     mp_number* z) {
    if (count <= 0) return;
    const int16_t* ad = mp_digits(a);
    int16_t* zd = mp_digits(z);
    const int32_t half = radix / 2;
    z->sign = a->sign;
    if (ad[0] == 1) {
        z->exponent = a->exponent - 1;
        // Digit j of the quotient is digit j + 1 of a halved plus half the radix when digit j
        // is odd; upward, so z may be a (each digit of a is read before it is overwritten).
        for (int32_t j = 0; j < count - 1; ++j) {
            zd[j] = static_cast<int16_t>(ad[j + 1] / 2 + (ad[j] & 1) * half);
        }
        zd[count - 1] = static_cast<int16_t>((ad[count - 1] & 1) * half);
        return;
    }
    z->exponent = a->exponent;
    // Downward, so z may be a.
    for (int32_t j = count - 1; j >= 1; --j) {
        zd[j] = static_cast<int16_t>(ad[j] / 2 + (ad[j - 1] & 1) * half);
    }
    zd[0] = static_cast<int16_t>(ad[0] / 2);
}
