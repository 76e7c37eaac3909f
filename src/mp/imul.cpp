// SPDX-License-Identifier: MIT
#include "mp/checks.h"
#include "mp/mp.h"
#include "mp/unchecked.h"

using namespace pi_agm::mp;

namespace {
// The magnitude product, digit by digit in doubles. Every sum and product with radix or k is a
// whole number far below 2^53 (k < 2^31 and digits < 10^4), so exact; only the products with the
// reciprocal r are rounded, and the added half keeps that rounding from ever truncating a quotient
// one unit low. The carry can reach about k, which is why it lives in a double.
void unsgn_imul(int32_t count, double radix, const mp_number* a, double k, mp_number* z) {
    const double r = 1 / radix;
    const int16_t* ad = mp_digits(a);
    int16_t* zd = mp_digits(z);
    double carry = 0;
    for (int32_t i = count - 1; i >= 0; --i) {
        const double h = carry + k * ad[i] + 0.5;
        carry = static_cast<double>(static_cast<int64_t>(r * h));
        zd[i] = static_cast<int16_t>(h - radix * carry);
    }
    // The number of base-radix digits of the final carry.
    int32_t e = 0;
    for (double v = carry + 0.5; v > 1; v *= r) ++e;
    // At most ten places more than a's exponent: within the 32-bit range.
    z->exponent = a->exponent + e;
    if (e == 0) return;
    // A factor with more digits than the number: the carry's lowest digits fall off, truncated
    // like every other dropped digit. (Rounding them could carry into a new digit and leave the
    // product with a zero first digit.)
    for (; e > count; --e) carry = static_cast<double>(static_cast<int64_t>(r * (carry + 0.5)));
    for (int32_t i = count - 1; i >= e; --i) zd[i] = zd[i - e];
    for (int32_t i = e - 1; i >= 0; --i) {
        const double v = carry + 0.5;
        const double q = static_cast<double>(static_cast<int64_t>(r * v));
        zd[i] = static_cast<int16_t>(v - radix * q);
        carry = q;
    }
}
} // namespace

// z = a * k, truncated to count digits. k = INT32_MIN is negated in double, where it fits.
int32_t mp_imul(int32_t count, int32_t radix, const mp_number* a, int32_t k, mp_number* z) {
    if (!mp_radix_ok(radix) || !mp_exponent_ok(a)) return -1;
    mp_imul_unchecked(count, radix, a, k, z);
    return 0;
}

void pi_agm::mp::mp_imul_unchecked(int32_t count, int32_t radix, const mp_number* a, int32_t k,
                                   mp_number* z) {
    const int32_t sign = a->sign;
    double factor = k;
    if (k < 0) {
        z->sign = -sign;
        factor = -factor;
    } else {
        z->sign = k == 0 ? 0 : sign;
    }
    unsgn_imul(count, radix, a, factor, z);
    if (z->sign == 0) z->exponent = 0;
}

int32_t mp_unsgn_imul(int32_t count, double radix, const mp_number* a, double k, mp_number* z) {
    // The comparisons also refuse a NaN.
    if (!mp_radix_ok(radix) || !mp_exponent_ok(a) || !(k >= 0 && k <= kMpFactorLimit)) return -1;
    unsgn_imul(count, radix, a, k, z);
    return 0;
}
