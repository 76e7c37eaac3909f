// Internals shared by the FFT products: the split of an operand into a high and a low part, and
// the real-to-complex post- and pre-processing with its computed twiddles.
#ifndef PI_AGM_MP_MUL_INTERNAL_H
#define PI_AGM_MP_MUL_INTERNAL_H

#include <algorithm>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "fft/trig.h"
#include "mp/mp.h"

// The index from which the low part of x (and y) is packed: the first index from start on, below
// n, at which x or y has a non-zero digit; n when there is none, start when start >= n. Pass the
// same record twice to split one operand. The low part thus begins with a non-zero digit, which
// its packed sign and the unfolding of the leading coefficient rely on.
int32_t mp_mul_split_index(int32_t n, int32_t start, const mp_number* x, const mp_number* y);

// The digit count of a low term: it is smaller than the high product by radix^i.
constexpr int32_t mp_mul_low_count(int32_t n, int32_t i) {
    return std::max(n / 2 + 1, n - i);
}

// Clears digits cnt .. n-1 of a low term that mp_mul_d2i wrote with cnt digits, before it is
// added to the high product with n digits. The addition reads those digits: all of them when the
// low term is zero (a zero operand's digits are added as they stand), and one of them when the
// low term's exponent comes within i - 1 places of the high product's. Left alone they would add
// whatever the record held before.
void mp_mul_clear_tail(int32_t n, int32_t cnt, mp_number* low);

// Adds the leading coefficients of the low-times-low term Xl Yl (x and y split at i) into the
// inverse-transformed cross term d (Xh Yl + Xl Yh, whose coefficient p is p places below Xh Yh's
// first), so that the full product comes within one unit of the exact one even when the product
// of the first digits is below radix and Xl Yl reaches into the last digit. With halve, adds
// Xl Xl / 2 for a square whose cross term is doubled after conversion.
void mp_mul_add_low_low(int32_t n, int32_t radix, int32_t nfft, int32_t i, const mp_number* x,
                        const mp_number* y, bool halve, double* d);

// The low product for the hf operations: the number whose saved transform is d1 times the low
// part of y, into low as a term ready to be added to the high product with n digits (tail
// cleared). d2 is work storage.
void mp_mul_low_product(int32_t n, int32_t radix, const double* d1, const mp_number* y,
                        mp_number* low, int32_t nfft, double* d2);

// Where the spectral steps work: one pair (j, k), or (with SSE2) two pairs, (j, k) and
// (j - 2, k + 2), the first in the low half of every register.
struct mp_mul_rc_at1 {
    int32_t j, k;
};
struct mp_mul_rc_at2 {
    int32_t j, k;
};

// The complex values at j and k of one pair (T = double) or of two (T = mp_mul_rc_v2).
template <typename T> struct mp_mul_rc_point { T jr, ji, kr, ki; };

inline mp_mul_rc_point<double> mp_mul_rc_load(const double* x, mp_mul_rc_at1 at) {
    return {x[at.j], x[at.j + 1], x[at.k], x[at.k + 1]};
}

inline void mp_mul_rc_store(double* x, mp_mul_rc_at1 at, const mp_mul_rc_point<double>& p) {
    x[at.j] = p.jr;
    x[at.j + 1] = p.ji;
    x[at.k] = p.kr;
    x[at.k + 1] = p.ki;
}

inline double mp_mul_rc_splat(double v, double) {
    return v;
}

#if defined(__SSE2__)
// Two doubles of one register: the type of __m128d without its aliasing attribute, which a
// template argument cannot carry.
typedef double mp_mul_rc_v2 __attribute__((vector_size(16)));

inline mp_mul_rc_point<mp_mul_rc_v2> mp_mul_rc_load(const double* x, mp_mul_rc_at2 at) {
    const __m128d j0 = _mm_loadu_pd(x + at.j);
    const __m128d j1 = _mm_loadu_pd(x + at.j - 2);
    const __m128d k0 = _mm_loadu_pd(x + at.k);
    const __m128d k1 = _mm_loadu_pd(x + at.k + 2);
    return {_mm_unpacklo_pd(j0, j1), _mm_unpackhi_pd(j0, j1), _mm_unpacklo_pd(k0, k1),
            _mm_unpackhi_pd(k0, k1)};
}

inline void mp_mul_rc_store(double* x, mp_mul_rc_at2 at, const mp_mul_rc_point<mp_mul_rc_v2>& p) {
    _mm_storeu_pd(x + at.j, _mm_unpacklo_pd(p.jr, p.ji));
    _mm_storeu_pd(x + at.j - 2, _mm_unpackhi_pd(p.jr, p.ji));
    _mm_storeu_pd(x + at.k, _mm_unpacklo_pd(p.kr, p.ki));
    _mm_storeu_pd(x + at.k + 2, _mm_unpackhi_pd(p.kr, p.ki));
}

inline mp_mul_rc_v2 mp_mul_rc_splat(double v, mp_mul_rc_v2) {
    return _mm_set1_pd(v);
}
#endif

// Post-processing of a pair: turns the complex transform there into the transform of the real
// sequence. Returns the processed values without storing them. The forms below are written once
// for both kinds of T, so one pair and two pairs make the same roundings.
template <typename T>
inline mp_mul_rc_point<T> mp_mul_rc_post(const mp_mul_rc_point<T>& x, T wkr, T wki) {
    const T xr = x.jr - x.kr;
    const T xi = x.ji + x.ki;
    const T yr = wkr * xr - wki * xi;
    const T yi = wkr * xi + wki * xr;
    return {x.jr - yr, x.ji - yi, x.kr + yr, x.ki - yi};
}

template <typename At, typename T>
inline mp_mul_rc_point<T> mp_mul_rc_post(const double* x, At at, T wkr, T wki) {
    return mp_mul_rc_post(mp_mul_rc_load(x, at), wkr, wki);
}

// Pointwise complex products, squares and sums of two pairs.
template <typename T>
inline mp_mul_rc_point<T> mp_mul_rc_times(const mp_mul_rc_point<T>& a,
                                          const mp_mul_rc_point<T>& b) {
    return {a.jr * b.jr - a.ji * b.ji, a.jr * b.ji + a.ji * b.jr, a.kr * b.kr - a.ki * b.ki,
            a.kr * b.ki + a.ki * b.kr};
}

template <typename T> inline mp_mul_rc_point<T> mp_mul_rc_square(const mp_mul_rc_point<T>& a) {
    const T two = mp_mul_rc_splat(2.0, a.jr);
    return {a.jr * a.jr - a.ji * a.ji, two * a.jr * a.ji, a.kr * a.kr - a.ki * a.ki,
            two * a.kr * a.ki};
}

template <typename T>
inline mp_mul_rc_point<T> mp_mul_rc_plus(const mp_mul_rc_point<T>& a, const mp_mul_rc_point<T>& b) {
    return {a.jr + b.jr, a.ji + b.ji, a.kr + b.kr, a.ki + b.ki};
}

// Pre-processing of a pair of products (the inverse of the post-processing), stored at j and k.
template <typename At, typename T>
inline void mp_mul_rc_pre_store(double* x, At at, const mp_mul_rc_point<T>& p, T wkr, T wki) {
    const T xr = p.jr - p.kr;
    const T xi = p.ji + p.ki;
    const T yr = wkr * xr + wki * xi;
    const T yi = wkr * xi - wki * xr;
    mp_mul_rc_store(x, at, mp_mul_rc_point<T>{p.jr - yr, p.ji - yi, p.kr + yr, p.ki - yi});
}

// Visits the pairs (j, nfft - j) for even j from nfft/2 - 2 down to 2, calling
// pair(at, wkr, wki) with wkr = 0.5 - 0.5 sin(j theta), wki = 0.5 cos(j theta) and
// theta = pi / nfft. The twiddles come from a three-term recurrence over blocks of 128 pairs,
// restarted from one sine and one cosine at the start of every block, so the recurrence error
// never grows over more than 128 steps. With SSE2 the pairs go two at a time (at an
// mp_mul_rc_at2, the twiddles of both in one register each), a last odd one alone (at an
// mp_mul_rc_at1); the twiddles are the same values in the same order. Needs nfft >= 4.
template <typename Pair> inline void mp_mul_rc_pairs(int32_t nfft, Pair pair) {
    const double theta = 3.141592653589793 / nfft;
    double sn, cs;
    pi_agm::sin_cos(theta, &sn, &cs);
    const double c2 = 1.0 - 2.0 * sn * sn; // cos(2 theta)
    const double s2 = 2.0 * sn * cs;       // sin(2 theta)
    const double w2 = 2.0 * s2;
    double prev_r = 0.0; // twiddle of the pair before the current one (j = nfft/2)
    double prev_i = 0.0;
    double wkr = sn * sn; // twiddle of j = nfft/2 - 2
    double wki = sn * cs;
    const auto advance = [&] {
        const double next_i = prev_i + w2 * (0.5 - wkr);
        const double next_r = prev_r + w2 * wki;
        prev_r = wkr;
        prev_i = wki;
        wkr = next_r;
        wki = next_i;
    };
    int32_t i = nfft / 2;
    for (;;) {
        const int32_t u = std::max(i - 256, 2);
        int32_t j = i - 2;
#if defined(__SSE2__)
        for (; j - 2 >= u; j -= 4) {
            const double r0 = wkr;
            const double i0 = wki;
            advance();
            pair(mp_mul_rc_at2{j, nfft - j}, mp_mul_rc_v2(_mm_set_pd(wkr, r0)),
                 mp_mul_rc_v2(_mm_set_pd(wki, i0)));
            advance();
        }
#endif
        for (; j >= u; j -= 2) {
            pair(mp_mul_rc_at1{j, nfft - j}, wkr, wki);
            advance();
        }
        if (u == 2) return;
        double sin_u, cos_u;
        pi_agm::sin_cos(u * theta, &sin_u, &cos_u);
        const double s = 0.5 * sin_u;
        const double k = 0.5 * cos_u;
        prev_r = 0.5 - s;
        prev_i = k;
        wkr = 0.5 - (s * c2 - k * s2);
        wki = k * c2 + s * s2;
        i = u;
    }
}

// The complex product a[m] times b[m] at double index m, and the square.
inline void mp_mul_rc_middle_times(const double* a, const double* b, double* out, int32_t m) {
    const double re = a[m] * b[m] - a[m + 1] * b[m + 1];
    const double im = a[m] * b[m + 1] + a[m + 1] * b[m];
    out[m] = re;
    out[m + 1] = im;
}

inline void mp_mul_rc_middle_square(const double* a, double* out, int32_t m) {
    const double re = a[m] * a[m] - a[m + 1] * a[m + 1];
    const double im = 2.0 * a[m] * a[m + 1];
    out[m] = re;
    out[m + 1] = im;
}

#endif
