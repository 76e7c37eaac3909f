// SPDX-License-Identifier: MIT
// The schedule of step lengths shared by the Newton iterations (reciprocal, square root, inverse
// square root): the first step length from mp_get_nfft_init, then doubling up to nfft, a step
// being repeated at the same length while its approximation agreed to too few digits, but never
// more often than convergence can need.
#ifndef PI_AGM_MP_NEWTON_SCHEDULE_H
#define PI_AGM_MP_NEWTON_SCHEDULE_H

#include <algorithm>
#include <cstdint>

#include "mp/mp.h"
#include "mp/mul_internal.h"
#include "mp/newton.h"
#include "mp/prod.h"

namespace pi_agm::mp {

// The repeats of a step at one length that convergence can need. Each step at least doubles the
// digits its approximation agrees to (Newton's iteration converges quadratically), and a step
// works on fewer than 2^31 digits, so from a single correct digit 31 repeats reach any precision
// the length can hold; the limit allows as many again. An iteration that reaches it (an operand
// that is no number, as a record with a sign and a zero first digit) ends with -1.
constexpr int32_t kMpNewtonRepeatLimit = 64;

struct mp_newton_schedule {
    int32_t e;            // the current step length, a power of two
    int32_t check;        // 8 until the strict test has run, then 0
    int32_t nfft;         // the last step length
    int32_t repeats;      // the repeats of the step at the current length so far
    int32_t repeat_limit; // the repeats at one length after which the iteration gives up
};

inline mp_newton_schedule mp_newton_start(int32_t radix, int32_t nfft,
                                          int32_t repeat_limit = kMpNewtonRepeatLimit) {
    return {mp_get_nfft_init(radix, nfft), 8, nfft, 0, repeat_limit};
}

// What mp_newton_advance decides.
enum mp_newton_next : int32_t {
    mp_newton_failed = -1, // the step was repeated repeat_limit times: give up
    mp_newton_done = 0,    // the step just done was the last
    mp_newton_again = 1,   // another step follows (a repeat or the next length)
};

// The digits a step at the current length works on.
inline int32_t mp_newton_precision(const mp_newton_schedule& s, int32_t n) {
    return std::min(n, s.e + 2);
}

// Called after a step on prc digits whose approximation agreed to `agreement` digits: keeps the
// length for a repeat or doubles it. A third of the digits is enough, except on the first step
// of at least nfft/8, which must reach half of them (this strict test runs on exactly one step).
inline mp_newton_next mp_newton_repeat(mp_newton_schedule* s) {
    return ++s->repeats > s->repeat_limit ? mp_newton_failed : mp_newton_again;
}

inline mp_newton_next mp_newton_advance(mp_newton_schedule* s, int32_t prc, int64_t agreement) {
    if (int64_t{s->check} * s->e < s->nfft) {
        if (3 * agreement < prc - 2) return mp_newton_repeat(s);
    } else {
        s->check = 0;
        if (2 * agreement <= prc - 2) return mp_newton_repeat(s);
    }
    s->repeats = 0;
    // Compared before doubling: a length of 2^30 doubled would leave the 32-bit range.
    if (s->e >= s->nfft) return mp_newton_done;
    s->e *= 2;
    return mp_newton_again;
}

// The iteration of a Newton operation over its schedule: init(prc) makes the starting
// approximation on the first step's prc digits, then step(prc, e, &status) makes one step on prc
// digits at length e, setting status non-zero on a fault a carry recovery reported, and returns
// the digits its approximation agreed to. Returns 0 once the step at the last length is done, -1
// on a fault (at once) or when a step was repeated repeat_limit times.
template <typename Init, typename Step>
int32_t mp_newton_iterate(int32_t n, int32_t radix, int32_t nfft, int32_t repeat_limit, Init init,
                          Step step) {
    mp_newton_schedule s = mp_newton_start(radix, nfft, repeat_limit);
    init(mp_newton_precision(s, n));
    for (;;) {
        const int32_t prc = mp_newton_precision(s, n);
        int32_t status = 0;
        const int64_t agreement = step(prc, s.e, &status);
        if (status != 0) return -1;
        const mp_newton_next next = mp_newton_advance(&s, prc, agreement);
        if (next != mp_newton_again) return next == mp_newton_done ? 0 : -1;
    }
}

// The Newton correction product: r (cnt digits) becomes the approximation whose saved transform
// of length e is in d1 times r, on cnt digits. r is packed from its first non-zero digit, so the
// transform holds its leading digits; d1 is left as it was, d2 is work storage. Returns what
// mp_mul_d2i returned.
inline int32_t mp_newton_times_residual(int32_t cnt, int32_t radix, int32_t e, const double* d1,
                                        mp_number* r, double* d2, int32_t threads) {
    const int16_t* rd = mp_digits(r);
    int32_t j = 0;
    while (j < cnt && rd[j] == 0) ++j;
    const prod_sums rs = prod_pack(cnt, radix, e, j, r, d2, threads);
    const prod_check check =
        prod_rows(e, prod_op::mul_saved1, const_cast<double*>(d1), d2, nullptr, {}, rs, threads);
    return prod_digits(cnt, radix, e, d2, r, check, threads);
}

} // namespace pi_agm::mp

#endif
