#include "fft/fft_internal.h"

// The sine transform through the same real DFT as the cosine transform, with the signs of the
// sum/difference pass changed; the term of index n lives in a[0].
void ddst(int n, int isgn, double* a) {
    using namespace pi_agm::fft;
    if (isgn >= 0) {
        if (n > 4) {
            dstsub(n, a);
            cftfsub(n, a);
            rftfsub(n, a);
        } else {
            dstsub4(n, a);
            if (n == 4) cftfsub(n, a);
        }
        const double x = a[0] - a[1];
        a[0] += a[1];
        for (int j = 2; j < n; j += 2) {
            a[j - 1] = -a[j] - a[j + 1];
            a[j] -= a[j + 1];
        }
        a[n - 1] = -x;
    } else {
        const double x = a[n - 1];
        for (int j = n - 2; j >= 2; j -= 2) {
            a[j + 1] = -a[j] - a[j - 1];
            a[j] -= a[j - 1];
        }
        a[1] = a[0] + x;
        a[0] -= x;
        if (n > 4) {
            rftbsub(n, a);
            cftbsub(n, a);
            dstsub(n, a);
        } else {
            if (n == 4) cftbsub(n, a);
            dstsub4(n, a);
        }
    }
}
