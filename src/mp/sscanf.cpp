// SPDX-License-Identifier: MIT
#include <cstdint>

#include "mp/checks.h"
#include "mp/mp.h"
#include "mp/unchecked.h"

using namespace pi_agm::mp;

namespace {

// Bound of the decimal exponent while it is worked out. It lies far beyond every exponent a
// record can carry (4 * 2^31), and adding or subtracting one per character of any text that fits
// in memory cannot take it past the 64-bit range.
constexpr int64_t kExponentBound = int64_t{1} << 62;

bool mp_is_digit(char c) {
    return c >= '0' && c <= '9';
}

// Reads an integer with the syntax of "%d" (white space, an optional sign, decimal digits) at
// text. The magnitude saturates at kExponentBound instead of overflowing. Returns 0 when there
// are no digits.
int64_t mp_read_exponent(const char* text) {
    while (*text == ' ' || (*text >= '\t' && *text <= '\r')) ++text;
    bool negative = false;
    if (*text == '-' || *text == '+') negative = *text++ == '-';
    int64_t v = 0;
    for (; mp_is_digit(*text); ++text) {
        v = v > (kExponentBound - 9) / 10 ? kExponentBound : 10 * v + (*text - '0');
    }
    return negative ? -v : v;
}

const char* mp_skip_blanks(const char* text) {
    while (*text == ' ') ++text;
    return text;
}

} // namespace

// Reads decimal text into z: blanks, an optional sign, digits with at most a point among them
// (blanks and further points among the digits are skipped), and an optional exponent after e, E, d
// or D. Digits beyond count are dropped, not rounded. Text without a significant digit gives the
// exact zero. Text whose exponent (in base-radix places) lies beyond the limit is refused, like
// a log10_radix outside 1 to 4: -1, z untouched.
int32_t mp_sscanf(int32_t count, int32_t log10_radix, const char* text, mp_number* z) {
    if (!mp_log10_radix_ok(log10_radix)) return -1;
    const int32_t L = log10_radix;
    int16_t* zd = mp_digits(z);
    const char* s = mp_skip_blanks(text);
    int32_t sign = 1;
    if (*s == '-') {
        sign = -1;
        ++s;
    } else if (*s == '+') {
        ++s;
    }
    while (*s == ' ' || *s == '0') ++s;

    int64_t e = 0;
    for (const char* t = s; *t != '\0'; ++t) {
        if (*t == 'e' || *t == 'E' || *t == 'd' || *t == 'D') {
            e = mp_read_exponent(t + 1);
            break;
        }
    }
    // Move e to the decimal exponent of the first significant digit.
    if (*s == '.') {
        do {
            --e;
            s = mp_skip_blanks(s + 1);
        } while (*s == '0');
    } else if (*s != '\0') {
        for (const char* t = mp_skip_blanks(s + 1); mp_is_digit(*t); t = mp_skip_blanks(t + 1)) ++e;
    }
    // floor(e / L) and the decimal digits of the first base-radix digit beyond the first one.
    int64_t q = e / L;
    if (e % L < 0) --q;
    int32_t j = static_cast<int32_t>(e - q * L);
    if (q < -kMpExponentLimit || q > kMpExponentLimit) return -1;
    z->exponent = static_cast<int32_t>(q);

    int32_t v = 0;
    int32_t index = 0;
    for (; *s != '\0' && index < count; ++s) {
        if (*s == '.' || *s == ' ') continue;
        if (!mp_is_digit(*s)) break;
        v = 10 * v + (*s - '0');
        if (--j < 0) {
            zd[index++] = static_cast<int16_t>(v);
            v = 0;
            j = L - 1;
        }
    }
    if (index < count) {
        for (; j >= 0; --j) v *= 10;
        zd[index++] = static_cast<int16_t>(v);
        while (index < count) zd[index++] = 0;
    }
    z->sign = sign;
    if (count <= 0 || zd[0] == 0) {
        // No significant digit came first. Usually every digit is 0 then; after a second point
        // ("..05") a zero can stand first with digits after it, and the record must still be the
        // exact zero.
        mp_load_0_unchecked(count, z);
    }
    return 0;
}
