// SPDX-License-Identifier: MIT
#include <cinttypes>
#include <cstdio>

#include "base/threads.h"
#include "mp/checks.h"
#include "mp/mp.h"
#include "mp/parallel_copy.h"
#include "mp/tuning.h"

using namespace pi_agm::mp;

namespace {
// Writes v as exactly width decimal digits, with leading zeros.
void mp_put_digits(int32_t v, int32_t width, char* out) {
    for (int32_t i = width - 1; i >= 0; --i) {
        out[i] = static_cast<char>('0' + v % 10);
        v /= 10;
    }
}

// Digits first .. last - 1 as text, each width characters from out on; on up to `threads` threads
// from tuning::kThreadedTextFrom digits, one part a thread (every digit has its own place).
void mp_put_all_digits(const int16_t* d, int32_t first, int32_t last, int32_t width, char* out,
                       int32_t threads) {
    const int32_t len = last - first;
    const int32_t t = pi_agm::base::use_threads(threads, len, pi_agm::tuning::kThreadedTextFrom);
    const auto put = [&](int64_t lo, int64_t hi) {
        for (int64_t i = lo; i < hi; ++i) mp_put_digits(d[first + i], width, out + i * width);
    };
    if (t <= 1) {
        put(0, len);
        return;
    }
#pragma omp parallel for num_threads(t) schedule(static, 1)
    for (int32_t k = 0; k < t; ++k) put(mp_part_start(len, t, k), mp_part_start(len, t, k + 1));
}
} // namespace

// Writes a as "-d.ddd...e<exponent>" into text: the first significant decimal digit, a point, the
// remaining decimal digits of digits[0] to digits[count-1] (trailing zeros included), then the
// decimal exponent of the first digit. Returns the number of characters of the exponent.
int32_t mp_sprintf_threads(int32_t count, int32_t log10_radix, const mp_number* a, char* text,
                           int32_t threads) {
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
    if (count > 1) {
        mp_put_all_digits(mp_digits(a), 1, count, L, out, threads);
        out += int64_t{L} * (count - 1);
    }
    *out++ = 'e';
    // The decimal exponent is worked out in 64 bits: L times an exponent near the ends of the
    // 32-bit range would not fit 32 bits; within the exponent limit it takes at most 11
    // characters.
    const int64_t exponent = int64_t{L} * a->exponent + (L - p);
    return std::snprintf(out, 12, "%" PRId64, exponent);
}

int32_t mp_sprintf(int32_t count, int32_t log10_radix, const mp_number* a, char* text) {
    return mp_sprintf_threads(count, log10_radix, a, text, 1);
}
