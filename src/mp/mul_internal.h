// SPDX-License-Identifier: MIT
// Internals shared by the FFT products: the split of an operand into a high and a low part, and
// the real-to-complex post- and pre-processing with its computed twiddles.
#ifndef PI_AGM_MP_MUL_INTERNAL_H
#define PI_AGM_MP_MUL_INTERNAL_H

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "base/twiddle_pairs.h"
#include "fft/fft.h"
#include "mp/mp.h"
#include "mp/prod.h"

namespace pi_agm::mp {

// The spectral products and squares of mp.h (mp_mul_cmul ... mp_mul_csqu_nt_d1) with their
// transforms on up to `threads` threads (cdft_threads); the same bits for every count. They take
// the sizes their callers checked.
void mp_mul_cmul_threads(int32_t nfft, double* d1, double* d2, int32_t threads);
void mp_mul_cmul_nt_d1_threads(int32_t nfft, const double* d1, double* d2, int32_t threads);
void mp_mul_cmul_nt_d2_threads(int32_t nfft, double* d1, double* d2, int32_t threads);
void mp_mul_cmul_nt_out_threads(int32_t nfft, double* d1, double* d2, int32_t threads);
void mp_mul_cmul_nt_d1_add_threads(int32_t nfft, const double* d1, double* d2, double* d3,
                                   int32_t threads);
void mp_mul_csqu_threads(int32_t nfft, double* d1, int32_t threads);
void mp_mul_csqu_save_d1_threads(int32_t nfft, double* d1, double* d2, int32_t threads);
void mp_mul_csqu_nt_d1_threads(int32_t nfft, double* d1, int32_t threads);

// mp_mul_i2d with its balancing on up to `threads` threads from tuning::kThreadedCarryFrom
// (nfft); the same values for every count.
int32_t mp_mul_i2d_threads(int32_t n, int32_t radix, int32_t nfft, int32_t shift,
                           const mp_number* in, double* out, int32_t threads);

// mp_mul_d2i with its carries on up to `threads` threads from tuning::kThreadedCarryFrom digits;
// the same digits for every count.
int32_t mp_mul_d2i_threads(int32_t n, int32_t radix, int32_t nfft, double* in, mp_number* out,
                           int32_t threads);

// The index from which the low part of x (and y) is packed: the first index from start on, below
// n, at which x or y has a non-zero digit; n when there is none, start when start >= n. Pass the
// same record twice to split one operand. The low part thus begins with a non-zero digit, which
// its packed sign and the unfolding of the leading coefficient rely on.
int32_t mp_mul_split_index(int32_t n, int32_t start, const mp_number* x, const mp_number* y);

// The carry recovery of mp_mul_d2i over coefficients nfft down to 1 of an inverse-transformed
// square, recording each one's largest distance from the nearest integer instead of producing
// digits (the error test of mp_mul_radix_test).
double mp_mul_d2i_test(int32_t radix, int32_t nfft, double* d);
// The same on up to `threads` threads from tuning::kThreadedCarryFrom (nfft), the same bits.
double mp_mul_d2i_test_threads(int32_t radix, int32_t nfft, double* d, int32_t threads);
// The same in `parts` parts (clamped to 1 .. min(nfft, tuning::kMaxCarrySegments)), one a thread,
// each guessing its starting state from the `overlap` coefficients above it
// (mp_mul_d2i_test_threads takes 32); a wrong guess costs time only.
double mp_mul_d2i_test_parts(int32_t radix, int32_t nfft, double* d, int32_t parts,
                             int32_t overlap);

// The digit count of a low term: it is smaller than the high product by radix^i.
constexpr int32_t mp_mul_low_count(int32_t n, int32_t i) {
    return std::max(n / 2 + 1, n - i);
}

// Clears digits cnt .. n-1 of a low term that mp_mul_d2i wrote with cnt digits, before it is
// added to the high product with n digits. The addition reads those digits: all of them when the
// low term is zero (a zero operand's digits are added as they stand), and one of them when the
// low term's exponent comes within i - 1 places of the high product's. Left alone they would add
// whatever the record held before. On up to `threads` threads (mp_fill_threads).
void mp_mul_clear_tail(int32_t n, int32_t cnt, mp_number* low, int32_t threads = 1);

// The leading coefficients of the low-times-low term Xl Yl (x and y split at i), to be added to
// the cross term Xh Yl + Xl Yh, whose coefficient p is p places below Xh Yh's first, so that the
// full product comes within one unit of the exact one even when the product of the first digits
// is below radix and Xl Yl reaches into the last digit. With halve, Xl Xl / 2, for a square whose
// cross term is doubled after conversion.
prod_additions mp_mul_low_low(int32_t n, int32_t nfft, int32_t i, const mp_number* x,
                              const mp_number* y, bool halve, int32_t radix);

// The low product for the hf operations: the number whose saved transform is d1 times the low
// part of y, into low as a term ready to be added to the high product with n digits (tail
// cleared). d2 is work storage. Returns what mp_mul_d2i returned.
int32_t mp_mul_low_product(int32_t n, int32_t radix, const double* d1, const mp_number* y,
                           mp_number* low, int32_t nfft, double* d2, int32_t threads);

// The spectral steps take Width pairs at a time, one per lane of a vector of Width doubles (a
// double for Width 1): pairs j, j - 2, ..., j - 2 (Width - 1) with k = nfft - j, k + 2, ... in
// lanes 0, 1, ... . The vectors are GCC vector types, so the same templates compile for every
// width and instruction set; the forms differ only in how many lanes a register holds.
template <int32_t Width> struct mp_mul_rc_lanes;
template <> struct mp_mul_rc_lanes<1> { using type = double; };
template <> struct mp_mul_rc_lanes<2> { using type = double __attribute__((vector_size(16))); };
template <> struct mp_mul_rc_lanes<4> { using type = double __attribute__((vector_size(32))); };
template <> struct mp_mul_rc_lanes<8> { using type = double __attribute__((vector_size(64))); };
template <int32_t Width> using mp_mul_rc_vec = typename mp_mul_rc_lanes<Width>::type;

// Where the spectral steps work: the first of Width pairs.
template <int32_t Width> struct mp_mul_rc_at { int32_t j, k; };

// The complex values at j and k of the pairs, one per lane.
template <typename T> struct mp_mul_rc_point { T jr, ji, kr, ki; };

template <typename T> inline T mp_mul_rc_loadu(const double* p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

template <typename T> inline void mp_mul_rc_storeu(double* p, const T& v) {
    std::memcpy(p, &v, sizeof v);
}

inline mp_mul_rc_point<double> mp_mul_rc_load(const double* x, mp_mul_rc_at<1> at) {
    return {x[at.j], x[at.j + 1], x[at.k], x[at.k + 1]};
}

inline void mp_mul_rc_store(double* x, mp_mul_rc_at<1> at, const mp_mul_rc_point<double>& p) {
    x[at.j] = p.jr;
    x[at.j + 1] = p.ji;
    x[at.k] = p.kr;
    x[at.k + 1] = p.ki;
}

// Width pairs: the values at j - 2 (Width - 1) .. j + 1 and at k .. k + 2 Width - 1, as two
// vectors each, dealt out into lanes (j's side in falling order, k's in rising order) and back.
template <int32_t Width>
inline mp_mul_rc_point<mp_mul_rc_vec<Width>> mp_mul_rc_load(const double* x,
                                                            mp_mul_rc_at<Width> at) {
    using V = mp_mul_rc_vec<Width>;
    const double* jp = x + at.j - 2 * (Width - 1);
    const V a = mp_mul_rc_loadu<V>(jp);
    const V b = mp_mul_rc_loadu<V>(jp + Width);
    const V c = mp_mul_rc_loadu<V>(x + at.k);
    const V d = mp_mul_rc_loadu<V>(x + at.k + Width);
    if constexpr (Width == 2) {
        return {__builtin_shufflevector(a, b, 2, 0), __builtin_shufflevector(a, b, 3, 1),
                __builtin_shufflevector(c, d, 0, 2), __builtin_shufflevector(c, d, 1, 3)};
    } else if constexpr (Width == 4) {
        return {
            __builtin_shufflevector(a, b, 6, 4, 2, 0), __builtin_shufflevector(a, b, 7, 5, 3, 1),
            __builtin_shufflevector(c, d, 0, 2, 4, 6), __builtin_shufflevector(c, d, 1, 3, 5, 7)};
    } else {
        return {__builtin_shufflevector(a, b, 14, 12, 10, 8, 6, 4, 2, 0),
                __builtin_shufflevector(a, b, 15, 13, 11, 9, 7, 5, 3, 1),
                __builtin_shufflevector(c, d, 0, 2, 4, 6, 8, 10, 12, 14),
                __builtin_shufflevector(c, d, 1, 3, 5, 7, 9, 11, 13, 15)};
    }
}

template <int32_t Width>
inline void mp_mul_rc_store(double* x, mp_mul_rc_at<Width> at,
                            const mp_mul_rc_point<mp_mul_rc_vec<Width>>& p) {
    double* jp = x + at.j - 2 * (Width - 1);
    double* kp = x + at.k;
    if constexpr (Width == 2) {
        mp_mul_rc_storeu(jp, __builtin_shufflevector(p.jr, p.ji, 1, 3));
        mp_mul_rc_storeu(jp + 2, __builtin_shufflevector(p.jr, p.ji, 0, 2));
        mp_mul_rc_storeu(kp, __builtin_shufflevector(p.kr, p.ki, 0, 2));
        mp_mul_rc_storeu(kp + 2, __builtin_shufflevector(p.kr, p.ki, 1, 3));
    } else if constexpr (Width == 4) {
        mp_mul_rc_storeu(jp, __builtin_shufflevector(p.jr, p.ji, 3, 7, 2, 6));
        mp_mul_rc_storeu(jp + 4, __builtin_shufflevector(p.jr, p.ji, 1, 5, 0, 4));
        mp_mul_rc_storeu(kp, __builtin_shufflevector(p.kr, p.ki, 0, 4, 1, 5));
        mp_mul_rc_storeu(kp + 4, __builtin_shufflevector(p.kr, p.ki, 2, 6, 3, 7));
    } else {
        mp_mul_rc_storeu(jp, __builtin_shufflevector(p.jr, p.ji, 7, 15, 6, 14, 5, 13, 4, 12));
        mp_mul_rc_storeu(jp + 8, __builtin_shufflevector(p.jr, p.ji, 3, 11, 2, 10, 1, 9, 0, 8));
        mp_mul_rc_storeu(kp, __builtin_shufflevector(p.kr, p.ki, 0, 8, 1, 9, 2, 10, 3, 11));
        mp_mul_rc_storeu(kp + 8, __builtin_shufflevector(p.kr, p.ki, 4, 12, 5, 13, 6, 14, 7, 15));
    }
}

// v in every lane.
template <typename T> inline T mp_mul_rc_splat(double v) {
    if constexpr (std::is_same_v<T, double>) {
        return v;
    } else {
        return T{} + v;
    }
}

// Post-processing of a pair: turns the complex transform there into the transform of the real
// sequence (the split butterfly of the real transform). Returns the processed values without
// storing them.
template <typename T>
inline mp_mul_rc_point<T> mp_mul_rc_post(const mp_mul_rc_point<T>& x, const T& wkr, const T& wki) {
    mp_mul_rc_point<T> y = x;
    pi_agm::base::twiddle_butterfly<true>(y.jr, y.ji, y.kr, y.ki, wkr, wki);
    return y;
}

template <typename At, typename T>
inline mp_mul_rc_point<T> mp_mul_rc_post(const double* x, At at, const T& wkr, const T& wki) {
    return mp_mul_rc_post(mp_mul_rc_load(x, at), wkr, wki);
}

// Pointwise complex products, squares and sums of the pairs.
template <typename T>
inline mp_mul_rc_point<T> mp_mul_rc_times(const mp_mul_rc_point<T>& a,
                                          const mp_mul_rc_point<T>& b) {
    return {a.jr * b.jr - a.ji * b.ji, a.jr * b.ji + a.ji * b.jr, a.kr * b.kr - a.ki * b.ki,
            a.kr * b.ki + a.ki * b.kr};
}

template <typename T> inline mp_mul_rc_point<T> mp_mul_rc_square(const mp_mul_rc_point<T>& a) {
    const T two = mp_mul_rc_splat<T>(2.0);
    return {a.jr * a.jr - a.ji * a.ji, two * a.jr * a.ji, a.kr * a.kr - a.ki * a.ki,
            two * a.kr * a.ki};
}

template <typename T>
inline mp_mul_rc_point<T> mp_mul_rc_plus(const mp_mul_rc_point<T>& a, const mp_mul_rc_point<T>& b) {
    return {a.jr + b.jr, a.ji + b.ji, a.kr + b.kr, a.ki + b.ki};
}

// Pre-processing of a pair of products (the inverse of the post-processing, the join butterfly
// of the real transform), stored at j and k.
template <typename At, typename T>
inline void mp_mul_rc_pre_store(double* x, At at, const mp_mul_rc_point<T>& p, const T& wkr,
                                const T& wki) {
    mp_mul_rc_point<T> y = p;
    pi_agm::base::twiddle_butterfly<false>(y.jr, y.ji, y.kr, y.ki, wkr, wki);
    mp_mul_rc_store(x, at, y);
}

// Visits the pairs (j, nfft - j) for even j from nfft/2 - 2 down to 2 with the twiddles of the
// real transform's split step (pi_agm::base::twiddle_pairs), calling pair(at, wkr, wki) for Width
// pairs at a time (at an mp_mul_rc_at<Width>, the twiddles in one vector each), a pair left over
// alone (at an mp_mul_rc_at<1>). Needs nfft >= 4. With parts > 1 only the pairs of part `part`
// (twiddle_pairs' parts: disjoint, each with the twiddles of the whole walk).
// Which part of the pairs a step takes: part `part` of `parts`.
struct mp_mul_rc_part {
    int32_t part, parts;
};

template <int32_t Width, typename Pair>
inline void mp_mul_rc_pairs(int32_t nfft, mp_mul_rc_part p, Pair pair) {
    using V = mp_mul_rc_vec<Width>;
    pi_agm::base::twiddle_pairs<Width>(
        nfft,
        [&](int32_t j, const double* wr, const double* wi) {
            if constexpr (Width == 1) {
                pair(mp_mul_rc_at<1>{j, nfft - j}, *wr, *wi);
            } else {
                pair(mp_mul_rc_at<Width>{j, nfft - j}, mp_mul_rc_loadu<V>(wr),
                     mp_mul_rc_loadu<V>(wi));
            }
        },
        [&](int32_t j, double wr, double wi) {
            pair(mp_mul_rc_at<1>{j, nfft - j}, wr, wi);
        },
        p.part, p.parts);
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

} // namespace pi_agm::mp

#endif
