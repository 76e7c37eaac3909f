#include "fft/fft_internal.h"

// Even-odd recursion on halving lengths: the odd outputs of each level are a forward cosine
// transform of the folded differences, the even outputs the same transform of the folded sums.
// Each level parks its bit-reversed outputs in the upper half of its window, so one bit reversal
// of n elements at the end puts every output in place. a[n] and the running end value an carry
// the last output, which never moves.
void dfct(int n, double* a) {
    using namespace pi_agm::fft;
    int m = n / 2;
    for (int j = 0; j < m; ++j) {
        const int k = n - j;
        const double x = a[j] + a[k];
        a[j] -= a[k];
        a[k] = x;
    }
    double an = a[n];
    while (m >= 2) {
        ddct(m, 1, a);
        bitrv1(m, a);
        const int mh = m / 2;
        const double x = a[m];
        a[m] = a[0];
        a[0] = an - x;
        an += x;
        for (int j = 1; j < mh; ++j) {
            const int k = m - j;
            const double xr = a[m + k];
            const double xi = a[m + j];
            const double yr = a[j];
            const double yi = a[k];
            a[m + j] = yr;
            a[m + k] = yi;
            a[j] = xr - xi;
            a[k] = xr + xi;
        }
        const double middle = a[m + mh];
        a[m + mh] = a[mh];
        a[mh] = middle;
        m = mh;
    }
    const double x = a[1];
    a[1] = a[0];
    a[0] = an + x;
    a[n] = an - x;
    bitrv1(n, a);
}
