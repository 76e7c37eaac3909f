// SPDX-License-Identifier: MIT
#include "fft/fft_internal.h"

// The n real values are read as n/2 complex points; the split stage separates the transforms of
// the even and odd samples, and the final pair step puts R(0) in a[0] and R(n/2) in a[1].
void rdft(int n, int isgn, double* a) {
    using namespace pi_agm::fft;
    if (!transform_length_ok(n)) return;
    if (isgn >= 0) {
        if (n > 4) {
            cftfsub(n, a);
            rftfsub(n, a);
        } else if (n == 4) {
            cftfsub(n, a);
        }
        const double x = a[0] - a[1];
        a[0] += a[1];
        a[1] = x;
    } else {
        a[1] = 0.5 * (a[0] - a[1]);
        a[0] -= a[1];
        if (n > 4) {
            rftbsub(n, a);
            cftbsub(n, a);
        } else if (n == 4) {
            cftbsub(n, a);
        }
    }
}
