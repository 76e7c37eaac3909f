/* The transform package: in-place discrete Fourier, cosine and sine transforms of power-of-two
 * lengths, with twiddle factors computed during each call (no tables, no work arrays, no state).
 *
 * Lengths count doubles. Complex data is interleaved, real part first. No routine scales its
 * result. Usable from C and C++.
 */
#ifndef PI_AGM_FFT_H
#define PI_AGM_FFT_H

#ifdef __cplusplus
extern "C" {
#endif

/* Complex DFT of n/2 points in a[0 .. n-1]. isgn >= 0: X_k = sum_j x_j exp(+2 pi i j k / (n/2));
 * isgn < 0: the same with exp(-2 pi i j k / (n/2)). n is a power of two, n >= 2. */
void cdft(int n, int isgn, double* a);

#ifdef __cplusplus
}
#endif

#endif
