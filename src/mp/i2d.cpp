// Packing digits of a number into a transform array.
#include <algorithm>

#include "mp/mp.h"

// Packs len = min(n - shift, nfft/2 + 1) digits from index shift on. Digits from the third on are
// balanced into [-radix/2, radix/2), which keeps the convolution coefficients and their rounding
// error small; the carry of the balancing lands on the second digit, and the first digit stays as
// it is so that the product of two first digits is known exactly (element nfft + 1, signed).
void mp_mul_i2d(int32_t n, int32_t radix, int32_t nfft, int32_t shift, const mp_number* in,
                double* out) {
    const int16_t* digits = mp_digits(in);
    int32_t x0 = 0;
    int32_t len = 0;
    if (shift < n) {
        x0 = digits[shift];
        len = std::min(n - shift, nfft / 2 + 1);
    }
    out[nfft + 1] = static_cast<double>(x0 * in->sign);
    for (int32_t j = len + 1; j <= nfft; ++j) out[j] = 0.0;
    if (len >= 2) {
        const int32_t half = radix / 2;
        int32_t carry = 0;
        // Branch-free: whether a digit is balanced is as random as the digits are.
        for (int32_t j = len; j >= 3; --j) {
            const int32_t d = digits[shift + j - 1] + carry;
            carry = d >= half ? 1 : 0;
            out[j] = d - carry * radix;
        }
        out[2] = digits[shift + 1] + carry;
    }
    out[1] = x0;
    // In double: the difference may lie outside the 32-bit range.
    out[0] = static_cast<double>(in->exponent) - shift;
}
