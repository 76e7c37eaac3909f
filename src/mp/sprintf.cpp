// SPDX-License-Identifier: MIT
#include <cinttypes>
#include <cstdio>

#include "mp/checks.h"
#include "mp/mp.h"

using namespace pi_agm::mp;

namespace {
// Writes v as exactly width decimal digits, with leading zeros.
void mp_put_digits(int32_t v, int32_t width, char* out) {
    for (int32_t i = width - 1; i >= 0; --i) {
        out[i] = static_cast<char>('0' + v % 10);
        v /= 10;
    }
}
} // namespace

// Writes a as "-d.ddd...e<exponent>" into text: the first significant decimal digit, a point, the
// remaining decimal digits of digits[0] to digits[count-1] (trailing zeros included), then the
// decimal exponent of the first digit. Returns the number of characters of the exponent.
int32_t mp_sprintf(int32_t count, int32_t log10_radix, const mp_number* a, char* text) {
    if (!mp_log10_radix_ok(log10_radix) || !mp_exponent_ok(a)) return -1;
    const int32_t L = log10_radix;
    if (a->sign < 0) *text++ = '-';
    // digits[0] goes to positions 1 to L; p is the first of them that is not '0' (L for zero).
    mp_put_digits(count > 0 ? mp_digits(a)[0] : 0, L, text + 1);
    int32_t p = 1;
    while (p < L && text[p] == '0') ++p;
    text[0] = text[p];
    text[1] = '.';
    // A forward copy: the source never lies behind the destination.
    for (int32_t i = 0; i < L - p; ++i) text[2 + i] = text[p + 1 + i];
    char* out = text + 2 + (L - p);
    const int16_t* d = mp_digits(a);
    for (int32_t i = 1; i < count; ++i, out += L) mp_put_digits(d[i], L, out);
    *out++ = 'e';
    // The decimal exponent is worked out in 64 bits: L times an exponent near the ends of the
    // 32-bit range would not fit 32 bits; within the exponent limit it takes at most 11
    // characters.
    const int64_t exponent = int64_t{L} * a->exponent + (L - p);
    return std::snprintf(out, 12, "%" PRId64, exponent);
}
