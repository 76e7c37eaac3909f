// SPDX-License-Identifier: MIT
// The public transforms on arbitrary power-of-two lengths up to 2^12 with finite data of any scale:
// no access outside the array (the array is exactly as long as the transform needs, so the
// address sanitizer sees any stray access), and each transform followed by its inverse gives
// n/2 times the input.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "fft/fft.h"

namespace {
enum transform { t_cdft, t_rdft, t_ddct, t_ddst, t_dfct, t_dfst, t_count };

// Applies the transform and its inverse. The inverse property of each: cdft and rdft, forward
// then backward; ddct and ddst, backward, a[0] halved, forward; dfct, twice with both ends
// halved before each; dfst, twice (a[0] is ignored on input and +0.0 on output).
void round_trip(transform t, int n, double* a) {
    switch (t) {
    case t_cdft:
        cdft(n, 1, a);
        cdft(n, -1, a);
        break;
    case t_rdft:
        rdft(n, 1, a);
        rdft(n, -1, a);
        break;
    case t_ddct:
        ddct(n, -1, a);
        a[0] *= 0.5;
        ddct(n, 1, a);
        break;
    case t_ddst:
        ddst(n, -1, a);
        a[0] *= 0.5;
        ddst(n, 1, a);
        break;
    case t_dfct:
        for (int pass = 0; pass < 2; ++pass) {
            a[0] *= 0.5;
            a[n] *= 0.5;
            dfct(n, a);
        }
        break;
    case t_dfst:
        dfst(n, a);
        dfst(n, a);
        break;
    case t_count:
        break;
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) return 0;
    const int n = 2 << (data[0] % 12); // 2 .. 4096
    const auto t = static_cast<transform>(data[1] % t_count);
    // A common binary exponent for the whole array (2^-512 .. 2^508) and a spread of exponents
    // between its elements (up to 2^+-32 each): finite data of any scale, with mixed magnitudes,
    // far enough from the ends of the double range that no sum can overflow.
    const int scale_exponent = 4 * (data[2] - 128);
    const int spread = data[3] % 33;
    const std::size_t length = static_cast<std::size_t>(n) + (t == t_dfct ? 1 : 0);
    std::vector<double> a(length), input(length);
    double largest = 0.0;
    const std::size_t body = size - 4;
    for (std::size_t j = 0; j < length; ++j) {
        // Three bytes a value: two for a mantissa in [-1, 1], one for the element's exponent. The
        // data repeats when it runs out.
        const std::size_t at = 4 + (3 * j) % (body >= 3 ? body - body % 3 : 1);
        const unsigned bits = at + 1 < size ? data[at] | (data[at + 1] << 8) : 0u;
        const int own = at + 2 < size ? data[at + 2] % (2 * spread + 1) - spread : 0;
        const double mantissa = static_cast<double>(bits) / 32767.5 - 1.0;
        input[j] = a[j] = std::ldexp(mantissa, scale_exponent + own);
        largest = std::fmax(largest, std::fabs(input[j]));
    }
    round_trip(t, n, a.data());

    // Rounding errors are relative to the largest element: the smaller ones need not come back
    // to their own relative precision.
    const double scale = 0.5 * n;
    const double tolerance = 1e-11 * scale * largest * (1 + data[0] % 12);
    for (std::size_t j = 0; j < length; ++j) {
        if (t == t_dfst && j == 0) {
            if (a[0] != 0.0 || std::signbit(a[0])) std::abort();
            continue;
        }
        if (!(std::fabs(a[j] - scale * input[j]) <= tolerance)) std::abort();
    }
    return 0;
}
