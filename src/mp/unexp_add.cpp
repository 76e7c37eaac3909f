#include "mp/mp.h"

// z = a + b * radix^(-shift) over count digits, truncated. Returns the carry out of the top
// digit; when it is 1 the sum is already shifted one place down with z[0] = 1. Every digit is
// read before the position that could alias it is written, so z may be a or b. shift must not
// be negative.
int32_t mp_unexp_add(int32_t count, int32_t radix, int32_t shift, const int16_t* a,
                     const int16_t* b, int16_t* z) {
    if (count <= 0) return 0;
    if (shift == 0 && a[0] + b[0] >= radix) {
        // The sum certainly grows by one digit: produce it shifted down in one pass. The digit
        // sum of the last position falls off the end and contributes only its carry.
        int32_t carry = a[count - 1] + b[count - 1] >= radix ? 1 : 0;
        for (int32_t i = count - 1; i >= 1; --i) {
            int32_t x = a[i - 1] + b[i - 1] + carry;
            carry = x >= radix ? 1 : 0;
            z[i] = static_cast<int16_t>(x - carry * radix);
        }
        z[0] = 1;
        return 1;
    }
    if (shift > count) shift = count;
    int32_t carry = 0;
    for (int32_t i = count - 1; i >= shift; --i) {
        int32_t x = a[i] + b[i - shift] + carry;
        carry = x >= radix ? 1 : 0;
        z[i] = static_cast<int16_t>(x - carry * radix);
    }
    for (int32_t i = shift - 1; i >= 0; --i) {
        int32_t x = a[i] + carry;
        carry = x >= radix ? 1 : 0;
        z[i] = static_cast<int16_t>(x - carry * radix);
    }
    if (carry == 0) return 0;
    for (int32_t i = count - 1; i >= 1; --i) z[i] = z[i - 1];
    z[0] = 1;
    return 1;
}
