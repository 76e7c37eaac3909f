// SPDX-License-Identifier: MIT
// The cosine and sine transforms of the full period, dfct and dfst, by an even-odd recursion on
// halving lengths.
//
// dfct: the odd outputs of each level are a forward cosine transform of the folded differences,
// the even outputs the same transform of the folded sums. Each level parks its bit-reversed
// outputs in the upper half of its window, so one bit reversal of n elements at the end puts
// every output in place. a[n] and the running end value an carry the last output, which never
// moves.
//
// dfst: the odd outputs of each level are a forward sine transform of the folded sums (with the
// middle value as its term of index m, kept in a[0]), the even outputs the same transform of the
// folded differences. The input a[0] is never read.
#include "fft/fft_internal.h"

namespace pi_agm::fft {
namespace {

template <bool Sine> void full_period(int n, double* a) {
    if (!transform_length_ok(n)) return;
    int m = n / 2;
    for (int j = Sine ? 1 : 0; j < m; ++j) {
        const int k = n - j;
        if constexpr (Sine) {
            const double x = a[j] - a[k];
            a[j] += a[k];
            a[k] = x;
        } else {
            const double x = a[j] + a[k];
            a[j] -= a[k];
            a[k] = x;
        }
    }
    double an = 0.0; // the cosine transform's end value
    if constexpr (Sine) {
        a[0] = a[m];
    } else {
        an = a[n];
    }
    while (m >= 2) {
        (Sine ? ddst : ddct)(m, 1, a);
        bitrv1(m, a);
        const int mh = m / 2;
        if constexpr (!Sine) {
            const double x = a[m];
            a[m] = a[0];
            a[0] = an - x;
            an += x;
        }
        for (int j = 1; j < mh; ++j) {
            const int k = m - j;
            const double xr = a[m + k];
            const double xi = a[m + j];
            const double yr = a[j];
            const double yi = a[k];
            a[m + j] = yr;
            a[m + k] = yi;
            a[j] = Sine ? xr + xi : xr - xi;
            a[k] = Sine ? xr - xi : xr + xi;
        }
        if constexpr (Sine) {
            a[m] = a[0];
            a[0] = a[m + mh];
            a[m + mh] = a[mh];
        } else {
            const double middle = a[m + mh];
            a[m + mh] = a[mh];
            a[mh] = middle;
        }
        m = mh;
    }
    if constexpr (Sine) {
        a[1] = a[0];
        a[0] = 0.0;
    } else {
        const double x = a[1];
        a[1] = a[0];
        a[0] = an + x;
        a[n] = an - x;
    }
    bitrv1(n, a);
}

} // namespace
} // namespace pi_agm::fft

void dfct(int n, double* a) {
    pi_agm::fft::full_period<false>(n, a);
}

void dfst(int n, double* a) {
    pi_agm::fft::full_period<true>(n, a);
}
