// SPDX-License-Identifier: MIT
// The cosine and sine transforms ddct and ddst: a rotation step maps either onto a real DFT of the
// same length, and a pairwise sum/difference pass moves between the DFT's packing and the
// coefficients. The sine transform changes the signs of that pass; its term of index n lives in
// a[0].
#include "fft/fft_internal.h"

namespace pi_agm::fft {
namespace {

template <bool Sine> void cosine_or_sine(int n, int isgn, double* a) {
    if (!transform_length_ok(n)) return;
    const auto rotate = Sine ? dstsub : dctsub;
    const auto rotate4 = Sine ? dstsub4 : dctsub4;
    if (isgn >= 0) {
        if (n > 4) {
            rotate(n, a);
            cftfsub(n, a);
            rftfsub(n, a);
        } else {
            rotate4(n, a);
            if (n == 4) cftfsub(n, a);
        }
        const double x = a[0] - a[1];
        a[0] += a[1];
        for (int j = 2; j < n; j += 2) {
            // Each expression as written: -p - q and -(p + q) differ in the sign of a zero.
            if constexpr (Sine) {
                a[j - 1] = -a[j] - a[j + 1];
                a[j] -= a[j + 1];
            } else {
                a[j - 1] = a[j] - a[j + 1];
                a[j] += a[j + 1];
            }
        }
        a[n - 1] = Sine ? -x : x;
    } else {
        const double x = a[n - 1];
        for (int j = n - 2; j >= 2; j -= 2) {
            if constexpr (Sine) {
                a[j + 1] = -a[j] - a[j - 1];
                a[j] -= a[j - 1];
            } else {
                a[j + 1] = a[j] - a[j - 1];
                a[j] += a[j - 1];
            }
        }
        if constexpr (Sine) {
            a[1] = a[0] + x;
            a[0] -= x;
        } else {
            a[1] = a[0] - x;
            a[0] += x;
        }
        if (n > 4) {
            rftbsub(n, a);
            cftbsub(n, a);
            rotate(n, a);
        } else {
            if (n == 4) cftbsub(n, a);
            rotate4(n, a);
        }
    }
}

} // namespace
} // namespace pi_agm::fft

void ddct(int n, int isgn, double* a) {
    pi_agm::fft::cosine_or_sine<false>(n, isgn, a);
}

void ddst(int n, int isgn, double* a) {
    pi_agm::fft::cosine_or_sine<true>(n, isgn, a);
}
