// SPDX-License-Identifier: MIT
#include "fft/fft_internal.h"
#include "fft/reversed_counter.h"

namespace pi_agm::fft {

// Bit reversal of n single doubles, without a table: two counters step in reversed bit order and
// elements are exchanged in groups, each pair once; palindromic indices are never touched.
namespace {

inline void swap_elements(double* a, int x, int y) {
    const double t = a[x];
    a[x] = a[y];
    a[y] = t;
}

} // namespace

void bitrv1(int n, double* a) {
    int m = 1;
    int l = n / 4;
    while (m < l) {
        l >>= 1;
        m <<= 1;
    }
    const int nh = n / 2;
    if (m == l) {
        int j0 = 0;
        for (int k = 0; k < m; ++k) {
            int kk = k;
            for (int j = j0; j < j0 + k; ++j) {
                swap_elements(a, j, kk);
                swap_elements(a, j + m, kk + 2 * m);
                swap_elements(a, j + 2 * m, kk + m);
                swap_elements(a, j + 3 * m, kk + 3 * m);
                kk = reversed_next(kk, nh);
            }
            swap_elements(a, j0 + k + m, j0 + k + 2 * m);
            j0 = reversed_next(j0, nh);
        }
    } else {
        int j0 = 0;
        for (int k = 1; k < m; ++k) {
            j0 = reversed_next(j0, nh);
            int kk = k;
            for (int j = j0; j < j0 + k; ++j) {
                swap_elements(a, j, kk);
                swap_elements(a, j + m, kk + m);
                kk = reversed_next(kk, nh);
            }
        }
    }
}

} // namespace pi_agm::fft
