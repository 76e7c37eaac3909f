// Internals shared by the FFT products: the split of an operand into a high and a low part, and
// the real-to-complex post- and pre-processing with its computed twiddles.
#ifndef PI_AGM_MP_MUL_INTERNAL_H
#define PI_AGM_MP_MUL_INTERNAL_H

#include <algorithm>
#include <cmath>
#include <cstdint>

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

// Visits the pairs (j, nfft - j) for even j from nfft/2 - 2 down to 2, calling
// pair(j, nfft - j, wkr, wki) with wkr = 0.5 - 0.5 sin(j theta), wki = 0.5 cos(j theta) and
// theta = pi / nfft. The twiddles come from a three-term recurrence over blocks of 128 pairs,
// restarted from one sine and one cosine at the start of every block, so the recurrence error
// never grows over more than 128 steps. Needs nfft >= 4.
template <typename Pair> inline void mp_mul_rc_pairs(int32_t nfft, Pair pair) {
    const double theta = 3.141592653589793 / nfft;
    const double cs = std::cos(theta);
    const double sn = std::sin(theta);
    const double c2 = 1.0 - 2.0 * sn * sn; // cos(2 theta)
    const double s2 = 2.0 * sn * cs;       // sin(2 theta)
    const double w2 = 2.0 * s2;
    double prev_r = 0.0; // twiddle of the pair before the current one (j = nfft/2)
    double prev_i = 0.0;
    double wkr = sn * sn; // twiddle of j = nfft/2 - 2
    double wki = sn * cs;
    int32_t i = nfft / 2;
    for (;;) {
        const int32_t u = std::max(i - 256, 2);
        for (int32_t j = i - 2; j >= u; j -= 2) {
            pair(j, nfft - j, wkr, wki);
            const double next_i = prev_i + w2 * (0.5 - wkr);
            const double next_r = prev_r + w2 * wki;
            prev_r = wkr;
            prev_i = wki;
            wkr = next_r;
            wki = next_i;
        }
        if (u == 2) return;
        const double s = 0.5 * std::sin(u * theta);
        const double k = 0.5 * std::cos(u * theta);
        prev_r = 0.5 - s;
        prev_i = k;
        wkr = 0.5 - (s * c2 - k * s2);
        wki = k * c2 + s * s2;
        i = u;
    }
}

// Two complex values at double indices j and k.
struct mp_mul_rc_point2 {
    double jr, ji, kr, ki;
};

// Post-processing of the pair (j, k) of x: turns the complex transform there into the transform
// of the real sequence. Returns the processed values without storing them.
inline mp_mul_rc_point2 mp_mul_rc_post(const double* x, int32_t j, int32_t k, double wkr,
                                       double wki) {
    const double xr = x[j] - x[k];
    const double xi = x[j + 1] + x[k + 1];
    const double yr = wkr * xr - wki * xi;
    const double yi = wkr * xi + wki * xr;
    return {x[j] - yr, x[j + 1] - yi, x[k] + yr, x[k + 1] - yi};
}

inline void mp_mul_rc_store(double* x, int32_t j, int32_t k, const mp_mul_rc_point2& p) {
    x[j] = p.jr;
    x[j + 1] = p.ji;
    x[k] = p.kr;
    x[k + 1] = p.ki;
}

inline mp_mul_rc_point2 mp_mul_rc_load(const double* x, int32_t j, int32_t k) {
    return {x[j], x[j + 1], x[k], x[k + 1]};
}

// Pointwise complex products, squares and sums of two pairs.
inline mp_mul_rc_point2 mp_mul_rc_times(const mp_mul_rc_point2& a, const mp_mul_rc_point2& b) {
    return {a.jr * b.jr - a.ji * b.ji, a.jr * b.ji + a.ji * b.jr, a.kr * b.kr - a.ki * b.ki,
            a.kr * b.ki + a.ki * b.kr};
}

inline mp_mul_rc_point2 mp_mul_rc_square(const mp_mul_rc_point2& a) {
    return {a.jr * a.jr - a.ji * a.ji, 2.0 * a.jr * a.ji, a.kr * a.kr - a.ki * a.ki,
            2.0 * a.kr * a.ki};
}

inline mp_mul_rc_point2 mp_mul_rc_plus(const mp_mul_rc_point2& a, const mp_mul_rc_point2& b) {
    return {a.jr + b.jr, a.ji + b.ji, a.kr + b.kr, a.ki + b.ki};
}

// Pre-processing of a pair of products (the inverse of the post-processing), stored at j and k.
inline void mp_mul_rc_pre_store(double* x, int32_t j, int32_t k, const mp_mul_rc_point2& p,
                                double wkr, double wki) {
    const double xr = p.jr - p.kr;
    const double xi = p.ji + p.ki;
    const double yr = wkr * xr + wki * xi;
    const double yi = wkr * xi - wki * xr;
    x[j] = p.jr - yr;
    x[j + 1] = p.ji - yi;
    x[k] = p.kr + yr;
    x[k + 1] = p.ki - yi;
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
