// SPDX-License-Identifier: MIT
// One complex point (real part first) as a two-lane register, and the lane-by-lane operations the
// transforms build their vector forms from. On x86-64 the register is an SSE2 one; the portable
// form (every other architecture, and the scalar form on x86-64) is a struct of two doubles with
// the same operations one lane at a time, so every form computes the same bits.
//
// The including file defines PI_AGM_FORM_TARGET as the target attribute of its instruction set
// (empty for the baseline), and PI_AGM_FORM_PORTABLE to take the portable register on x86-64
// too. Everything here has internal linkage, so each file gets its own copy compiled for its own
// instruction set.
#ifndef PI_AGM_FFT_POINT_H
#define PI_AGM_FFT_POINT_H

#ifndef PI_AGM_FORM_TARGET
#error "define PI_AGM_FORM_TARGET before including point.h"
#endif

#if defined(__x86_64__) && !defined(PI_AGM_FORM_PORTABLE)
#include <immintrin.h>
#define PI_AGM_POINT_SSE2 1
#endif

namespace pi_agm::fft {
namespace {

#ifdef PI_AGM_POINT_SSE2

using point = __m128d;

PI_AGM_FORM_TARGET inline point load(const double* p) {
    return _mm_loadu_pd(p);
}
PI_AGM_FORM_TARGET inline void store(double* p, point x) {
    _mm_storeu_pd(p, x);
}
PI_AGM_FORM_TARGET inline point add(point x, point y) {
    return _mm_add_pd(x, y);
}
PI_AGM_FORM_TARGET inline point sub(point x, point y) {
    return _mm_sub_pd(x, y);
}
PI_AGM_FORM_TARGET inline point mul(point x, point y) {
    return _mm_mul_pd(x, y);
}
PI_AGM_FORM_TARGET inline point splat(double x) {
    return _mm_set1_pd(x);
}
// (lo, hi).
PI_AGM_FORM_TARGET inline point make_point(double lo, double hi) {
    return _mm_set_pd(hi, lo);
}
// (re, im) -> (im, re).
PI_AGM_FORM_TARGET inline point swap(point x) {
    return _mm_shuffle_pd(x, x, 1);
}
// Sign flips (what negation does) of both lanes, of the real part, of the imaginary part.
PI_AGM_FORM_TARGET inline point neg(point x) {
    return _mm_xor_pd(x, _mm_set1_pd(-0.0));
}
PI_AGM_FORM_TARGET inline point neg_re(point x) {
    return _mm_xor_pd(x, _mm_set_pd(0.0, -0.0));
}
PI_AGM_FORM_TARGET inline point neg_im(point x) {
    return _mm_xor_pd(x, _mm_set_pd(-0.0, 0.0));
}
// (re, re) and (im, im).
PI_AGM_FORM_TARGET inline point dup_re(point x) {
    return _mm_unpacklo_pd(x, x);
}
PI_AGM_FORM_TARGET inline point dup_im(point x) {
    return _mm_unpackhi_pd(x, x);
}

#else

struct point {
    double re;
    double im;
};

PI_AGM_FORM_TARGET inline point load(const double* p) {
    return {p[0], p[1]};
}
PI_AGM_FORM_TARGET inline void store(double* p, point x) {
    p[0] = x.re;
    p[1] = x.im;
}
PI_AGM_FORM_TARGET inline point add(point x, point y) {
    return {x.re + y.re, x.im + y.im};
}
PI_AGM_FORM_TARGET inline point sub(point x, point y) {
    return {x.re - y.re, x.im - y.im};
}
PI_AGM_FORM_TARGET inline point mul(point x, point y) {
    return {x.re * y.re, x.im * y.im};
}
PI_AGM_FORM_TARGET inline point splat(double x) {
    return {x, x};
}
PI_AGM_FORM_TARGET inline point make_point(double lo, double hi) {
    return {lo, hi};
}
PI_AGM_FORM_TARGET inline point swap(point x) {
    return {x.im, x.re};
}
PI_AGM_FORM_TARGET inline point neg(point x) {
    return {-x.re, -x.im};
}
PI_AGM_FORM_TARGET inline point neg_re(point x) {
    return {-x.re, x.im};
}
PI_AGM_FORM_TARGET inline point neg_im(point x) {
    return {x.re, -x.im};
}
PI_AGM_FORM_TARGET inline point dup_re(point x) {
    return {x.re, x.re};
}
PI_AGM_FORM_TARGET inline point dup_im(point x) {
    return {x.im, x.im};
}

#endif

} // namespace
} // namespace pi_agm::fft

#endif
