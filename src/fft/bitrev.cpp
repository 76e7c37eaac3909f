// SPDX-License-Identifier: MIT
// Bit-reversal permutations that put the results of the butterfly stages into natural order.
//
// The general routines walk two counters in reversed bit order (no index table); all their
// indices are even double indices of real parts, element k sitting at 2k.
#include "fft/fft_internal.h"
#include "fft/reversed_counter.h"
#include "fft/tuning.h"

namespace pi_agm::fft {

namespace {

inline void swap_points(double* a, int x, int y) {
    const double xr = a[x];
    const double xi = a[x + 1];
    a[x] = a[y];
    a[x + 1] = a[y + 1];
    a[y] = xr;
    a[y + 1] = xi;
}

// Swap, storing both moved imaginary parts negated.
inline void swap_points_conj(double* a, int x, int y) {
    const double xr = a[x];
    const double xi = a[x + 1];
    a[x] = a[y];
    a[x + 1] = -a[y + 1];
    a[y] = xr;
    a[y + 1] = -xi;
}

inline void negate_imag(double* a, int x) {
    a[x + 1] = -a[x + 1];
}

// Splits the double index range: m x l = n/2, with m = l when N = n/2 is an even power of two
// and m = 2l otherwise. Returns m and whether m == l.
inline int split_index(int n, bool& square) {
    int m = 2;
    int l = n >> 2;
    while (m < l) {
        l >>= 1;
        m <<= 1;
    }
    square = m == l;
    return m;
}

// The general permutation, with or without conjugation of every element on the way.
template <bool Conj> void reverse_points(int n, double* a) {
    bool square = false;
    const int m = split_index(n, square);
    const int nh = n >> 1;
    const auto swap = [a](int x, int y) {
        if constexpr (Conj) {
            swap_points_conj(a, x, y);
        } else {
            swap_points(a, x, y);
        }
    };
    // The second point of each swap lies in another row of the array every time; the next pass
    // of the outer loop takes its neighbour, which shares a cache line (or the next one) with it
    // for four passes. Fetching the following line ahead, in the same page, keeps those rows
    // in the cache. (An index past the end is folded back into the array.)
    const auto next_line = [a, n](int x) { __builtin_prefetch(a + ((x + 8) & (n - 1))); };
    if (square) {
        int j0 = 0;
        for (int k = 0; k < m; k += 2) {
            int kk = k;
            for (int j = j0; j < j0 + k; j += 2) {
                next_line(kk);
                next_line(kk + m);
                next_line(kk + 2 * m);
                next_line(kk + 3 * m);
                swap(j, kk);
                swap(j + m, kk + 2 * m);
                swap(j + 2 * m, kk + m);
                swap(j + 3 * m, kk + 3 * m);
                kk = reversed_next(kk, nh);
            }
            if constexpr (Conj) negate_imag(a, j0 + k);
            swap(j0 + k + m, j0 + k + 2 * m);
            if constexpr (Conj) negate_imag(a, j0 + k + 3 * m);
            j0 = reversed_next(j0, nh);
        }
    } else {
        if constexpr (Conj) {
            negate_imag(a, 0);
            negate_imag(a, m);
        }
        int j0 = 0;
        for (int k = 2; k < m; k += 2) {
            j0 = reversed_next(j0, nh);
            int kk = k;
            for (int j = j0; j < j0 + k; j += 2) {
                next_line(kk);
                next_line(kk + m);
                swap(j, kk);
                swap(j + m, kk + m);
                kk = reversed_next(kk, nh);
            }
            if constexpr (Conj) {
                negate_imag(a, j0 + k);
                negate_imag(a, j0 + k + m);
            }
        }
    }
}

} // namespace

// From tuning::kBlockedFrom doubles on the blocked order; below it the counter walk.
using tuning::kBlockedFrom;

void bitrv2_counter(int n, double* a) {
    reverse_points<false>(n, a);
}

void bitrv2conj_counter(int n, double* a) {
    reverse_points<true>(n, a);
}

void bitrv2(int n, double* a) {
    if (n >= kBlockedFrom) {
        bitrv2_blocked(n, a);
    } else {
        reverse_points<false>(n, a);
    }
}

void bitrv2conj(int n, double* a) {
    if (n >= kBlockedFrom) {
        bitrv2conj_blocked(n, a);
    } else {
        reverse_points<true>(n, a);
    }
}

void bitrv216(double* a) {
    // Exchanges the element pairs (1, 8), (2, 4), (3, 12), (5, 10), (7, 14), (11, 13).
    const double x1r = a[2], x1i = a[3];
    const double x2r = a[4], x2i = a[5];
    const double x3r = a[6], x3i = a[7];
    const double x4r = a[8], x4i = a[9];
    const double x5r = a[10], x5i = a[11];
    const double x7r = a[14], x7i = a[15];
    const double x8r = a[16], x8i = a[17];
    const double x10r = a[20], x10i = a[21];
    const double x11r = a[22], x11i = a[23];
    const double x12r = a[24], x12i = a[25];
    const double x13r = a[26], x13i = a[27];
    const double x14r = a[28], x14i = a[29];
    a[2] = x8r;
    a[3] = x8i;
    a[4] = x4r;
    a[5] = x4i;
    a[6] = x12r;
    a[7] = x12i;
    a[8] = x2r;
    a[9] = x2i;
    a[10] = x10r;
    a[11] = x10i;
    a[14] = x14r;
    a[15] = x14i;
    a[16] = x1r;
    a[17] = x1i;
    a[20] = x5r;
    a[21] = x5i;
    a[22] = x13r;
    a[23] = x13i;
    a[24] = x3r;
    a[25] = x3i;
    a[26] = x11r;
    a[27] = x11i;
    a[28] = x7r;
    a[29] = x7i;
}

void bitrv216neg(double* a) {
    // New element k from input element rev((16 - k) mod 16):
    // k: 1  2 3  4 5  6 7 8 9  10 11 12 13 14 15
    // s: 15 7 11 3 13 5 9 1 14 6  10 2  12 4  8
    const double x1r = a[2], x1i = a[3];
    const double x2r = a[4], x2i = a[5];
    const double x3r = a[6], x3i = a[7];
    const double x4r = a[8], x4i = a[9];
    const double x5r = a[10], x5i = a[11];
    const double x6r = a[12], x6i = a[13];
    const double x7r = a[14], x7i = a[15];
    const double x8r = a[16], x8i = a[17];
    const double x9r = a[18], x9i = a[19];
    const double x10r = a[20], x10i = a[21];
    const double x11r = a[22], x11i = a[23];
    const double x12r = a[24], x12i = a[25];
    const double x13r = a[26], x13i = a[27];
    const double x14r = a[28], x14i = a[29];
    const double x15r = a[30], x15i = a[31];
    a[2] = x15r;
    a[3] = x15i;
    a[4] = x7r;
    a[5] = x7i;
    a[6] = x11r;
    a[7] = x11i;
    a[8] = x3r;
    a[9] = x3i;
    a[10] = x13r;
    a[11] = x13i;
    a[12] = x5r;
    a[13] = x5i;
    a[14] = x9r;
    a[15] = x9i;
    a[16] = x1r;
    a[17] = x1i;
    a[18] = x14r;
    a[19] = x14i;
    a[20] = x6r;
    a[21] = x6i;
    a[22] = x10r;
    a[23] = x10i;
    a[24] = x2r;
    a[25] = x2i;
    a[26] = x12r;
    a[27] = x12i;
    a[28] = x4r;
    a[29] = x4i;
    a[30] = x8r;
    a[31] = x8i;
}

void bitrv208(double* a) {
    // Exchanges the element pairs (1, 4) and (3, 6).
    const double x1r = a[2], x1i = a[3];
    const double x3r = a[6], x3i = a[7];
    const double x4r = a[8], x4i = a[9];
    const double x6r = a[12], x6i = a[13];
    a[2] = x4r;
    a[3] = x4i;
    a[6] = x6r;
    a[7] = x6i;
    a[8] = x1r;
    a[9] = x1i;
    a[12] = x3r;
    a[13] = x3i;
}

void bitrv208neg(double* a) {
    // New element k from input element rev((8 - k) mod 8):
    // k: 1 2 3 4 5 6 7
    // s: 7 3 5 1 6 2 4
    const double x1r = a[2], x1i = a[3];
    const double x2r = a[4], x2i = a[5];
    const double x3r = a[6], x3i = a[7];
    const double x4r = a[8], x4i = a[9];
    const double x5r = a[10], x5i = a[11];
    const double x6r = a[12], x6i = a[13];
    const double x7r = a[14], x7i = a[15];
    a[2] = x7r;
    a[3] = x7i;
    a[4] = x3r;
    a[5] = x3i;
    a[6] = x5r;
    a[7] = x5i;
    a[8] = x1r;
    a[9] = x1i;
    a[10] = x6r;
    a[11] = x6i;
    a[12] = x2r;
    a[13] = x2i;
    a[14] = x4r;
    a[15] = x4i;
}

} // namespace pi_agm::fft
