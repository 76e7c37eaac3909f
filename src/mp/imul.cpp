// SPDX-License-Identifier: MIT
#include <algorithm>
#include <cstdint>

#include "base/threads.h"
#include "mp/checks.h"
#include "mp/mp.h"
#include "mp/parallel_copy.h"
#include "mp/tuning.h"
#include "mp/unchecked.h"

using namespace pi_agm::mp;

namespace {
// The magnitude product, digit by digit in doubles. Every sum and product with radix or k is a
// whole number far below 2^53 (k < 2^31 and digits < 10^4), so exact; only the products with the
// reciprocal r are rounded, and the added half keeps that rounding from ever truncating a quotient
// one unit low. The carry can reach about k, which is why it lives in a double.
// Digits hi - 1 down to lo of the product from a carry into digit hi - 1; returns the carry out of
// digit lo.
double imul_digits(int32_t lo, int32_t hi, double radix, const int16_t* ad, double k, int16_t* zd,
                   double carry) {
    const double r = 1 / radix;
    for (int32_t i = hi - 1; i >= lo; --i) {
        const double h = carry + k * ad[i] + 0.5;
        carry = static_cast<double>(static_cast<int64_t>(r * h));
        zd[i] = static_cast<int16_t>(h - radix * carry);
    }
    return carry;
}

constexpr int32_t kMaxProductParts = 256;
// Parts a thread carries side by side, each from a carry of zero: one part's chain of dependent
// multiplications and conversions leaves the processor idle most of each digit's time.
constexpr int32_t kSideBySide = pi_agm::tuning::kSmallIntSideBySide;
// Digits from which the parts go side by side (below, one chain is as fast).
constexpr int32_t kSideBySideFrom = pi_agm::tuning::kSmallIntSideBySideFrom;

// Parts q .. q + kSideBySide - 1 of the split `start`, side by side: their digits, and in out[]
// the carry out of each. The same steps as imul_digits on each part, so the same digits.
template <typename Start>
void imul_side_by_side(const Start& start, int32_t q, double radix, const int16_t* ad, double k,
                       int16_t* zd, double* out) {
    const double r = 1 / radix;
    double carry[kSideBySide] = {};
    int32_t hi[kSideBySide];
    int32_t common = INT32_MAX;
    for (int32_t c = 0; c < kSideBySide; ++c) {
        hi[c] = start(q + c + 1);
        common = std::min(common, hi[c] - start(q + c));
    }
    for (int32_t s = 1; s <= common; ++s) {
        for (int32_t c = 0; c < kSideBySide; ++c) {
            const int32_t i = hi[c] - s;
            const double h = carry[c] + k * ad[i] + 0.5;
            carry[c] = static_cast<double>(static_cast<int64_t>(r * h));
            zd[i] = static_cast<int16_t>(h - radix * carry[c]);
        }
    }
    for (int32_t c = 0; c < kSideBySide; ++c) {
        out[q + c] = imul_digits(start(q + c), hi[c] - common, radix, ad, k, zd, carry[c]);
    }
}

// The digits on up to `threads` threads: kSideBySide parts a thread (a short number in one
// part), each carried from zero; then, from the least significant part on, the carry out of
// each is added into the next more significant one (where it stops within a digit or two) and
// passed on with that part's own carry. The base-radix digits of the product are unique, so every
// split gives the digits of one pass.
double imul_parts(int32_t count, double radix, const int16_t* ad, double k, int16_t* zd,
                  int32_t threads) {
    const int32_t t =
        std::min(pi_agm::base::use_threads(threads, count, pi_agm::tuning::kThreadedDigitCarryFrom),
                 kMaxProductParts / kSideBySide);
    // A short number is one part (the threads start far above this length).
    if (count < kSideBySideFrom) return imul_digits(0, count, radix, ad, k, zd, 0);
    const int32_t parts = t * kSideBySide;
    const auto start = [&](int32_t p) {
        return static_cast<int32_t>(mp_part_start(count, parts, p));
    };
    double out[kMaxProductParts];
#pragma omp parallel for num_threads(t) schedule(static, 1) if (t > 1)
    for (int32_t p = 0; p < t; ++p)
        imul_side_by_side(start, p * kSideBySide, radix, ad, k, zd, out);
    const auto base = static_cast<int64_t>(radix);
    int64_t c = static_cast<int64_t>(out[parts - 1]);
    for (int32_t p = parts - 2; p >= 0; --p) {
        for (int32_t i = start(p + 1) - 1; c != 0 && i >= start(p); --i) {
            const int64_t v = zd[i] + c;
            c = v / base;
            zd[i] = static_cast<int16_t>(v - c * base);
        }
        c += static_cast<int64_t>(out[p]);
    }
    return static_cast<double>(c);
}

// The magnitude product, digit by digit in doubles. Every sum and product with radix or k is a
// whole number far below 2^53 (k < 2^31 and digits < 10^4), so exact; only the products with the
// reciprocal r are rounded, and the added half keeps that rounding from ever truncating a quotient
// one unit low. The carry can reach about k, which is why it lives in a double.
void unsgn_imul(int32_t count, double radix, const mp_number* a, double k, mp_number* z,
                int32_t threads) {
    const double r = 1 / radix;
    const int16_t* ad = mp_digits(a);
    int16_t* zd = mp_digits(z);
    double carry = imul_parts(count, radix, ad, k, zd, threads);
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
    mp_move_up_threads(zd, e, count - e, threads);
    for (int32_t i = e - 1; i >= 0; --i) {
        const double v = carry + 0.5;
        const double q = static_cast<double>(static_cast<int64_t>(r * v));
        zd[i] = static_cast<int16_t>(v - radix * q);
        carry = q;
    }
}

} // namespace

// z = a * k, truncated to count digits. k = INT32_MIN is negated in double, where it fits.
int32_t mp_imul_threads(int32_t count, int32_t radix, const mp_number* a, int32_t k, mp_number* z,
                        int32_t threads) {
    if (!mp_radix_ok(radix) || !mp_exponent_ok(a)) return -1;
    mp_imul_unchecked(count, radix, a, k, z, threads);
    return 0;
}

int32_t mp_imul(int32_t count, int32_t radix, const mp_number* a, int32_t k, mp_number* z) {
    return mp_imul_threads(count, radix, a, k, z, 1);
}

void pi_agm::mp::mp_imul_unchecked(int32_t count, int32_t radix, const mp_number* a, int32_t k,
                                   mp_number* z, int32_t threads) {
    const int32_t sign = a->sign;
    double factor = k;
    if (k < 0) {
        z->sign = -sign;
        factor = -factor;
    } else {
        z->sign = k == 0 ? 0 : sign;
    }
    unsgn_imul(count, radix, a, factor, z, threads);
    if (z->sign == 0) z->exponent = 0;
}

int32_t mp_unsgn_imul_threads(int32_t count, double radix, const mp_number* a, double k,
                              mp_number* z, int32_t threads) {
    // The comparisons also refuse a NaN.
    if (!mp_radix_ok(radix) || !mp_exponent_ok(a) || !(k >= 0 && k <= kMpFactorLimit)) return -1;
    unsgn_imul(count, radix, a, k, z, threads);
    return 0;
}

int32_t mp_unsgn_imul(int32_t count, double radix, const mp_number* a, double k, mp_number* z) {
    return mp_unsgn_imul_threads(count, radix, a, k, z, 1);
}
