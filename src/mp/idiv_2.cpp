#include "mp/mp.h"

// z = a / 2, truncated: each digit halved with the remainder carried down. A leading digit of 1
// halves to 0, so the result then starts one place lower and loses no digit. radix must be even.
void mp_idiv_2(int32_t count, int32_t radix, const mp_number* a, mp_number* z) {
    if (count <= 0) return;
    const int16_t* ad = mp_digits(a);
    int16_t* zd = mp_digits(z);
    z->sign = a->sign;
    int32_t rem = 0;
    if (ad[0] == 1) {
        // At the bottom of the exponent range the exponent stays at its end.
        z->exponent = a->exponent > INT32_MIN ? a->exponent - 1 : INT32_MIN;
        rem = 1;
        for (int32_t j = 0; j < count - 1; ++j) {
            const int32_t x = ad[j + 1] + rem * radix;
            zd[j] = static_cast<int16_t>(x / 2);
            rem = x % 2;
        }
        zd[count - 1] = static_cast<int16_t>(rem * (radix / 2));
        return;
    }
    z->exponent = a->exponent;
    for (int32_t j = 0; j < count; ++j) {
        const int32_t x = ad[j] + rem * radix;
        zd[j] = static_cast<int16_t>(x / 2);
        rem = x % 2;
    }
}
