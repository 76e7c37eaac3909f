#include "fft/fft_internal.h"
#include "fft/trig.h"

// The split stage (after a forward complex transform of n/2 points) and the join stage (before the
// backward one) that turn a complex DFT of the even/odd interleaved sequence into the real DFT.
// Pair j, k = n - j of double indices gets the twiddle wr = 0.5 - 0.5 sin(pi j / n),
// wi = 0.5 cos(pi j / n). The twiddles are generated from the middle outwards by a recurrence of
// step 2 theta and restarted from sin/cos every 128 pairs, so rounding never accumulates over more
// than one block.
namespace pi_agm::fft {
namespace {

constexpr double pi = 3.141592653589793;
constexpr int block_doubles = 256; // 128 pairs between restarts

template <bool Forward> inline void rft_butterfly(double* a, int j, int k, double wr, double wi) {
    const double xr = a[j] - a[k];
    const double xi = a[j + 1] + a[k + 1];
    const double yr = Forward ? wr * xr - wi * xi : wr * xr + wi * xi;
    const double yi = Forward ? wr * xi + wi * xr : wr * xi - wi * xr;
    a[j] -= yr;
    a[j + 1] -= yi;
    a[k] += yr;
    a[k + 1] -= yi;
}

template <bool Forward> void rft_stage(int n, double* a) {
    const double theta = pi / n;
    double sn, cs;
    pi_agm::sin_cos(theta, &sn, &cs);
    // Running twiddle: the pair at j = n/2 - 2; companion: the pair at j = n/2 (zero).
    double wr = sn * sn;
    double wi = sn * cs;
    const double cos2 = 1.0 - (sn * sn + sn * sn);
    const double sin2 = sn * cs + sn * cs;
    const double d = sin2 + sin2;
    double p = 0.0;
    double q = 0.0;
    int e = n / 2;
    for (;;) {
        const int m = e - block_doubles > 3 ? e - block_doubles : 4;
        for (int i = e - 4; i >= m; i -= 4) {
            rft_butterfly<Forward>(a, i + 2, n - i - 2, wr, wi);
            p = d * wi + p;
            q = (0.5 - wr) * d + q;
            rft_butterfly<Forward>(a, i, n - i, p, q);
            wr = wr + d * q;
            wi = wi + (0.5 - p) * d;
        }
        if (m == 4) break;
        // Restart: the companion exactly at j = m, the running twiddle rotated from it to m - 2.
        const double phi = m * theta;
        double sin_phi, cos_phi;
        pi_agm::sin_cos(phi, &sin_phi, &cos_phi);
        const double ps = 0.5 * sin_phi;
        const double qc = 0.5 * cos_phi;
        wr = 0.5 - (ps * cos2 - qc * sin2);
        wi = ps * sin2 + qc * cos2;
        p = 0.5 - ps;
        q = qc;
        e = m;
    }
    rft_butterfly<Forward>(a, 2, n - 2, wr, wi);
}

} // namespace

void rftfsub(int n, double* a) {
    rft_stage<true>(n, a);
}

void rftbsub(int n, double* a) {
    rft_stage<false>(n, a);
}

} // namespace pi_agm::fft
