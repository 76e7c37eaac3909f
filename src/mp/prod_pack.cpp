// SPDX-License-Identifier: MIT
// Packing a number's digits for a product: the balanced digits, written straight into the tiles
// of the forward transform's first column level (or into the array, for the short lengths that
// take cdft), with their exact sums.
#include <algorithm>

#include "fft/conv.h"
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

// 16 consecutive values from j0 >= 2 with j0 + 16 < len: the common case, in a loop the compiler
// vectorises.
inline void packed_run(const packing& p, int64_t j0, int64_t* x) {
    const int16_t* d = p.digits + j0;
    const int32_t half = p.radix / 2;
    for (int32_t k = 0; k < 16; ++k) {
        const int64_t here = d[k];
        const int64_t next = d[k + 1] >= half ? 1 : 0;
        x[k] = here - (here >= half ? p.radix : 0) + next;
    }
}

// The source of the forward transform's first level (fft/conv.h).
prod_sums fill_tile(const void* context, int64_t first, int64_t stride, int32_t rows,
                    double* tile) {
    const packing& p = *static_cast<const packing*>(context);
    int64_t even = 0, odd = 0;
    for (int32_t i = 0; i < rows; ++i) {
        double* row = tile + pi_agm::conv::kRowDoubles * i;
        const int64_t j0 = 2 * (first + i * stride);
        int64_t x[16];
        if (j0 >= p.len) {
            std::fill(row, row + pi_agm::conv::kRowDoubles, 0.0);
            continue;
        }
        if (j0 >= 2 && j0 + 16 < p.len) {
            packed_run(p, j0, x);
        } else {
            for (int32_t k = 0; k < 16; ++k) x[k] = packed_value(p, j0 + k);
        }
        for (int32_t l = 0; l < pi_agm::conv::kLanes; ++l) {
            row[l] = static_cast<double>(x[2 * l]);
            row[pi_agm::conv::kLanes + l] = static_cast<double>(x[2 * l + 1]);
            even += x[2 * l];
            odd += x[2 * l + 1];
        }
    }
    return {static_cast<uint64_t>(even), static_cast<uint64_t>(odd)};
}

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
        return pi_agm::conv::forward(pi_agm::conv::make_plan(nfft), d + 1, fill_tile, &p, threads);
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
