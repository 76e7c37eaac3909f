// SPDX-License-Identifier: MIT
// Packing a number's digits for a product: the balanced digits, written straight into the tiles
// of the forward transform's first column level (or into the array, for the short lengths that
// take cdft), with their exact sums.
#include <algorithm>
#include <cstring>

#include "fft/conv.h"
#include "mp/forms.h"
#include "mp/prod.h"

namespace pi_agm::mp {

namespace {

// The packed values x_j of digits d_0 .. d_(len-1) (the digits from the shift on): x_0 = d_0,
// x_1 = d_1 + b_2 and x_j = d_j - radix b_j + b_(j+1) for 2 <= j < len, where b_j = 1 for a digit
// of radix/2 or more (0 for j >= len), and 0 from len on. Each value depends on two digits only,
// so any part of the sequence packs on its own; the sum of x_j radix^-j is the digits' value.
struct packing {
    const int16_t* digits; // d_0 at digits[0]
    int64_t len;
    int32_t radix;
};

inline int64_t packed_value(const packing& p, int64_t j) {
    if (j >= p.len) return 0;
    const int32_t half = p.radix / 2;
    const int64_t next = j + 1 < p.len && j + 1 >= 2 && p.digits[j + 1] >= half ? 1 : 0;
    const int64_t d = p.digits[j];
    if (j == 0) return d;
    if (j == 1) return d + next;
    return d - (d >= half ? p.radix : 0) + next;
}

// The 16 values from j0 >= 2 with j0 + 16 < len, the common case, as real parts (even j) and
// imaginary parts (odd j) of a vector-row, in the compiler's vectors; returns their sums.
using int16x16 = int16_t __attribute__((vector_size(32)));
using int32x16 = int32_t __attribute__((vector_size(64)));
using int32x8 = int32_t __attribute__((vector_size(32)));
using double8 = double __attribute__((vector_size(64)));

template <int Form>
__attribute__((always_inline)) inline void packed_run(const packing& p, int64_t j0, double* row,
                                                      int32x8& even, int32x8& odd) {
    int16x16 raw, raw_next;
    std::memcpy(&raw, p.digits + j0, sizeof raw);
    std::memcpy(&raw_next, p.digits + j0 + 1, sizeof raw_next);
    const int32x16 d = __builtin_convertvector(raw, int32x16);
    const int32x16 next = __builtin_convertvector(raw_next, int32x16);
    const int32x16 half = int32x16{} + p.radix / 2;
    // A comparison's true is -1: x = d - radix b + b_next.
    const int32x16 b = d >= half;
    const int32x16 b_next = next >= half;
    const int32x16 x = d + (b & (int32x16{} + p.radix)) * -1 - b_next;
    const int32x8 re = __builtin_shufflevector(x, x, 0, 2, 4, 6, 8, 10, 12, 14);
    const int32x8 im = __builtin_shufflevector(x, x, 1, 3, 5, 7, 9, 11, 13, 15);
    const double8 fre = __builtin_convertvector(re, double8);
    const double8 fim = __builtin_convertvector(im, double8);
    std::memcpy(row, &fre, sizeof fre);
    std::memcpy(row + pi_agm::conv::kLanes, &fim, sizeof fim);
#ifndef PI_AGM_BENCH_UNCHECKED
    even += re;
    odd += im;
#else
    (void)even;
    (void)odd;
#endif
}

// Adds the lanes' sums into the totals and clears them.
__attribute__((always_inline)) inline void fold_lanes(int32x8& even_lanes, int32x8& odd_lanes,
                                                      int64_t& even, int64_t& odd) {
    for (int32_t l = 0; l < pi_agm::conv::kLanes; ++l) {
        even += even_lanes[l];
        odd += odd_lanes[l];
    }
    even_lanes = int32x8{};
    odd_lanes = int32x8{};
}

// The source of the forward transform's first level (fft/conv.h), in each instruction-set form
// (the same values; the conversions and comparisons of the common case fill the registers of
// the form).
template <int Form>
__attribute__((always_inline)) inline prod_sums
fill_tile(const void* context, int64_t first, int64_t stride, int32_t rows, double* tile) {
    const packing& p = *static_cast<const packing*>(context);
    int64_t even = 0, odd = 0;
    // The common case's sums lane by lane, folded into the totals every kFold rows: a packed
    // value is at most radix / 2 + 1 in magnitude, so kFold of them stay far inside 32 bits.
    constexpr int32_t kFold = 4096;
    int32x8 even_lanes{}, odd_lanes{};
    for (int32_t i = 0; i < rows; ++i) {
        if (i % kFold == kFold - 1) fold_lanes(even_lanes, odd_lanes, even, odd);
        double* row = tile + pi_agm::conv::kRowDoubles * i;
        const int64_t j0 = 2 * (first + i * stride);
        // The tile's rows lie far apart in the digits: ask for a few rows ahead.
        constexpr int32_t kAhead = 16;
        if (i + kAhead < rows) {
            const int64_t ahead = 2 * (first + (i + kAhead) * stride);
            if (ahead < p.len) __builtin_prefetch(p.digits + ahead);
        }
        int64_t x[16];
        if (j0 >= p.len) {
            std::fill(row, row + pi_agm::conv::kRowDoubles, 0.0);
            continue;
        }
        if (j0 >= 2 && j0 + 16 < p.len) {
            packed_run<Form>(p, j0, row, even_lanes, odd_lanes);
            continue;
        }
        for (int32_t k = 0; k < 16; ++k) x[k] = packed_value(p, j0 + k);
        for (int32_t l = 0; l < pi_agm::conv::kLanes; ++l) {
            row[l] = static_cast<double>(x[2 * l]);
            row[pi_agm::conv::kLanes + l] = static_cast<double>(x[2 * l + 1]);
            even += x[2 * l];
            odd += x[2 * l + 1];
        }
    }
    fold_lanes(even_lanes, odd_lanes, even, odd);
    return {static_cast<uint64_t>(even), static_cast<uint64_t>(odd)};
}

} // namespace

PI_AGM_MP_FLAT prod_sums scalar::fill_tile(const void* c, int64_t f, int64_t s, int32_t r,
                                           double* t) {
    return pi_agm::mp::fill_tile<0>(c, f, s, r, t);
}
#if defined(__x86_64__)
PI_AGM_MP_AVX2 prod_sums avx2::fill_tile(const void* c, int64_t f, int64_t s, int32_t r,
                                         double* t) {
    return pi_agm::mp::fill_tile<1>(c, f, s, r, t);
}
PI_AGM_MP_AVX512 prod_sums avx512::fill_tile(const void* c, int64_t f, int64_t s, int32_t r,
                                             double* t) {
    return pi_agm::mp::fill_tile<2>(c, f, s, r, t);
}
#endif

namespace {

packing packing_of(int32_t n, int32_t radix, int32_t nfft, int32_t shift, const mp_number* x) {
    const int64_t len = shift < n ? std::min<int64_t>(n - shift, nfft / 2 + 1) : 0;
    return {mp_digits(x) + (shift < n ? shift : 0), len, radix};
}

} // namespace

prod_sums prod_pack(int32_t n, int32_t radix, int32_t nfft, int32_t shift, const mp_number* x,
                    double* d, int32_t threads) {
    const packing p = packing_of(n, radix, nfft, shift, x);
    d[0] = static_cast<double>(int64_t{x->exponent} - shift);
    d[nfft + 1] = p.len > 0 ? static_cast<double>(p.digits[0] * x->sign) : 0.0;
    if (pi_agm::conv::plan_exists(nfft)) {
        // Value x_j lies in point j/2: the points from (len + 1)/2 on are zero.
        return pi_agm::conv::forward(pi_agm::conv::make_plan(nfft), d + 1,
                                     mp_forms_chosen().fill_tile, &p, (p.len + 1) / 2, threads);
    }
    // The short lengths: the values in the array, for cdft.
    int64_t even = 0, odd = 0;
    for (int64_t j = 0; j < nfft; ++j) {
        const int64_t v = packed_value(p, j);
        d[1 + j] = static_cast<double>(v);
        (j % 2 == 0 ? even : odd) += v;
    }
    return {static_cast<uint64_t>(even), static_cast<uint64_t>(odd)};
}

prod_sums prod_packed_sums(int32_t n, int32_t radix, int32_t nfft, int32_t shift,
                           const mp_number* x) {
    const packing p = packing_of(n, radix, nfft, shift, x);
    int64_t even = 0, odd = 0;
    for (int64_t j = 0; j < p.len; ++j) (j % 2 == 0 ? even : odd) += packed_value(p, j);
    return {static_cast<uint64_t>(even), static_cast<uint64_t>(odd)};
}

} // namespace pi_agm::mp
