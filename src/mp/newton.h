// SPDX-License-Identifier: MIT
// The Newton iterations' seeds and steps, which mp_inv, mp_sqrt, mp_sqrt_full and mp_invisqrt run
// over the schedule of newton_schedule.h.
#ifndef PI_AGM_MP_NEWTON_H
#define PI_AGM_MP_NEWTON_H

#include <cstdint>

#include "mp/mp.h"

namespace pi_agm::mp {

// The first step length: the smallest power of two q >= 2 for which radix^q reaches the
// precision of a double, capped at nfft.
int32_t mp_get_nfft_init(int32_t radix, int32_t nfft);
// Writes the n digits of v, a value in [1, radix), most significant first (the inverse of
// mp_unexp_mp2d).
void mp_unexp_d2mp(int32_t n, int32_t radix, double v, int16_t* digits);

// The steps below OR what their carry recoveries return (0, or -1 for a fault) into *status; they
// take the thread count of their products.
//
// Reciprocal: x = 1 / a from a double seed, and one step of length e (returns the digits its
// approximation agreed to).
void mp_inv_init(int32_t n, int32_t radix, const mp_number* a, mp_number* x);
int32_t mp_inv_newton(int32_t n, int32_t radix, const mp_number* a, mp_number* x, mp_number* tmp1,
                      mp_number* tmp2, int32_t e, double* d1, double* d2, int32_t* status,
                      int32_t threads);

// The iterations behind mp_inv, mp_sqrt (full: mp_sqrt_full) and mp_invisqrt, without the checks
// at their entries, giving up with -1 when a step is repeated more than repeat_limit times at one
// length (the entries pass kMpNewtonRepeatLimit; tests pass less).
int32_t mp_inv_limited(int32_t n, int32_t radix, const mp_number* a, mp_number* x, mp_number* tmp1,
                       mp_number* tmp2, int32_t nfft, double* d1, double* d2, int32_t repeat_limit);
int32_t mp_sqrt_limited(int32_t n, int32_t radix, const mp_number* a, mp_number* x, mp_number* y,
                        mp_number* tmp, int32_t nfft, double* d1, double* d2, bool full,
                        double* rem, int32_t repeat_limit);
int32_t mp_invisqrt_limited(int32_t n, int32_t radix, int32_t k, mp_number* y, mp_number* tmp1,
                            mp_number* tmp2, int32_t nfft, double* d1, double* d2,
                            int32_t repeat_limit);
// The same on up to `threads` threads (their products' transforms, pair steps, packing and
// carries); the same results for every count.
int32_t mp_inv_limited_threads(int32_t n, int32_t radix, const mp_number* a, mp_number* x,
                               mp_number* tmp1, mp_number* tmp2, int32_t nfft, double* d1,
                               double* d2, int32_t repeat_limit, int32_t threads);
int32_t mp_sqrt_limited_threads(int32_t n, int32_t radix, const mp_number* a, mp_number* x,
                                mp_number* y, mp_number* tmp, int32_t nfft, double* d1, double* d2,
                                bool full, double* rem, int32_t repeat_limit, int32_t threads);
int32_t mp_invisqrt_limited_threads(int32_t n, int32_t radix, int32_t k, mp_number* y,
                                    mp_number* tmp1, mp_number* tmp2, int32_t nfft, double* d1,
                                    double* d2, int32_t repeat_limit, int32_t threads);

// Square root x with its inverse y: the seeds, and one coupled step of length e. saved is the
// step length at which d1 holds the transform of the rounded y (0 for none); the step updates it.
void mp_sqrt_init(int32_t n, int32_t radix, const mp_number* a, mp_number* x, mp_number* y);
int32_t mp_sqrt_newton(int32_t n, int32_t radix, const mp_number* a, mp_number* x, mp_number* y,
                       mp_number* tmp, int32_t e, double* d1, double* d2, int32_t* saved,
                       int32_t* status, int32_t threads);

// Inverse square root y of the integer k: the seed and one step of length e.
void mp_invisqrt_init(int32_t n, int32_t radix, int32_t k, mp_number* y);
int32_t mp_invisqrt_newton(int32_t n, int32_t radix, int32_t k, mp_number* y, mp_number* tmp1,
                           mp_number* tmp2, int32_t e, double* d1, double* d2, int32_t* status,
                           int32_t threads);

} // namespace pi_agm::mp

#endif
