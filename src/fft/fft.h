// SPDX-License-Identifier: MIT
/* The transform package: in-place discrete Fourier, cosine and sine transforms of power-of-two
 * lengths, with twiddle factors computed during each call (no twiddle tables, no work arrays, no
 * state).
 *
 * Lengths count doubles. Complex data is interleaved, real part first. No routine scales its
 * result. Usable from C and C++.
 *
 * The length contract, shared by all six: n is a power of two of at least 2 (dfct reads and writes
 * a[0 .. n], the others a[0 .. n-1]). Any other length (0, 1, 3, 12, a negative one) returns at
 * once and leaves the array untouched, without reading it. With a valid length the array must be
 * there: a null or too short array is the caller's fault, as in FFTW, and is not detected. isgn is
 * read only for its sign; every value is valid.
 */
#ifndef PI_AGM_FFT_H
#define PI_AGM_FFT_H

/* The version of this header; pi_agm_fft_version() gives the version of the library linked. */
#define PI_AGM_FFT_VERSION_MAJOR 0
#define PI_AGM_FFT_VERSION_MINOR 2
#define PI_AGM_FFT_VERSION_PATCH 0
#define PI_AGM_FFT_VERSION "0.2.0"

#ifdef __cplusplus
extern "C" {
#endif
/* The library is built with hidden symbols; what this header declares is its interface. */
#pragma GCC visibility push(default)

/* The library's version, "major.minor.patch". Since 0.2 every transform checks its length as
 * described above (before, only cdft did). */
const char* pi_agm_fft_version(void);

/* Complex DFT of n/2 points in a[0 .. n-1]. isgn >= 0: X_k = sum_j x_j exp(+2 pi i j k / (n/2));
 * isgn < 0: the same with exp(-2 pi i j k / (n/2)). n is a power of two, n >= 2. */
void cdft(int n, int isgn, double* a);

/* cdft on up to `threads` threads: the same result, bit for bit, for every thread count. With
 * threads <= 1, below the length from which threads pay, or in a build without OpenMP it is cdft
 * on the calling thread. The count is capped at the processors the process may run on. It runs
 * one OpenMP parallel region of its own per call (nested inside a caller's region it gets the
 * threads the runtime's nesting settings allow); calls on separate arrays from different caller
 * threads are independent. */
void cdft_threads(int n, int isgn, double* a, int threads);

/* Real DFT of n values, R(k) + i I(k) = sum_j a[j] exp(+2 pi i j k / n). isgn >= 0 packs
 * a[0] = R(0), a[1] = R(n/2), a[2k] = R(k), a[2k+1] = I(k) (0 < k < n/2); isgn < 0 reads that
 * packing and returns n/2 times the sequence. n is a power of two, n >= 2. */
void rdft(int n, int isgn, double* a);

/* Cosine transform of n values. isgn >= 0: a[k] = sum_j a[j] cos(pi j (k + 1/2) / n);
 * isgn < 0: a[k] = sum_j a[j] cos(pi (j + 1/2) k / n). isgn < 0, a[0] halved, then isgn >= 0
 * gives n/2 times the input. n is a power of two, n >= 2. */
void ddct(int n, int isgn, double* a);

/* Sine transform of n values; the term of index n lives in a[0]. isgn >= 0:
 * a[k] = sum_{j=1..n} A_j sin(pi j (k + 1/2) / n), A_j = a[j] (j < n), A_n = a[0];
 * isgn < 0: S(k) = sum_j a[j] sin(pi (j + 1/2) k / n), k = 1 .. n, with S(n) stored in a[0].
 * isgn < 0, a[0] halved, then isgn >= 0 gives n/2 times the input. n a power of two, >= 2. */
void ddst(int n, int isgn, double* a);

/* Cosine transform of the n + 1 values a[0 .. n]: a[k] = sum_{j=0..n} a[j] cos(pi j k / n), both
 * ends at full weight. Applied twice with a[0] and a[n] halved before each: n/2 times the input.
 * n is a power of two, n >= 2. */
void dfct(int n, double* a);

/* Sine transform of a[1 .. n-1]: a[k] = sum_{j=1..n-1} a[j] sin(pi j k / n). a[0] is not read
 * and is +0.0 on return. Applied twice: n/2 times the input. n is a power of two, n >= 2. */
void dfst(int n, double* a);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif

#endif
