#include "fft/fft_internal.h"

// The sine counterpart of dfct: the odd outputs of each level are a forward sine transform of the
// folded sums (with the middle value as its term of index m, kept in a[0]), the even outputs the
// same transform of the folded differences. The input a[0] is never read.
void dfst(int n, double* a) {
    using namespace pi_agm::fft;
    int m = n / 2;
    for (int j = 1; j < m; ++j) {
        const int k = n - j;
        const double x = a[j] - a[k];
        a[j] += a[k];
        a[k] = x;
    }
    a[0] = a[m];
    while (m >= 2) {
        ddst(m, 1, a);
        bitrv1(m, a);
        const int mh = m / 2;
        for (int j = 1; j < mh; ++j) {
            const int k = m - j;
            const double xr = a[m + k];
            const double xi = a[m + j];
            const double yr = a[j];
            const double yi = a[k];
            a[m + j] = yr;
            a[m + k] = yi;
            a[j] = xr + xi;
            a[k] = xr - xi;
        }
        a[m] = a[0];
        a[0] = a[m + mh];
        a[m + mh] = a[mh];
        m = mh;
    }
    a[1] = a[0];
    a[0] = 0.0;
    bitrv1(n, a);
}
