// The schedule of step lengths shared by the Newton iterations (reciprocal, square root, inverse
// square root): the first step length from mp_get_nfft_init, then doubling up to nfft, a step
// being repeated at the same length while its approximation agreed to too few digits.
#ifndef PI_AGM_MP_NEWTON_SCHEDULE_H
#define PI_AGM_MP_NEWTON_SCHEDULE_H

#include <algorithm>
#include <cstdint>

#include "mp/mp.h"
#include "mp/mul_internal.h"
#include "mp/newton.h"

namespace pi_agm::mp {

struct mp_newton_schedule {
    int32_t e;     // the current step length, a power of two
    int32_t check; // 8 until the strict test has run, then 0
    int32_t nfft;  // the last step length
};

inline mp_newton_schedule mp_newton_start(int32_t radix, int32_t nfft) {
    return {mp_get_nfft_init(radix, nfft), 8, nfft};
}

// The digits a step at the current length works on.
inline int32_t mp_newton_precision(const mp_newton_schedule& s, int32_t n) {
    return std::min(n, s.e + 2);
}

// Called after a step on prc digits whose approximation agreed to `agreement` digits: keeps the
// length for a repeat or doubles it. A third of the digits is enough, except on the first step
// of at least nfft/8, which must reach half of them (this strict test runs on exactly one step).
// Returns false when the step just done was the last.
inline bool mp_newton_advance(mp_newton_schedule* s, int32_t prc, int64_t agreement) {
    if (int64_t{s->check} * s->e < s->nfft) {
        if (3 * agreement < prc - 2) return true;
    } else {
        s->check = 0;
        if (2 * agreement <= prc - 2) return true;
    }
    s->e *= 2;
    return s->e <= s->nfft;
}

// The Newton correction product: r (cnt digits) becomes the approximation whose saved transform
// of length e is in d1 times r, on cnt digits. r is packed from its first non-zero digit, so the
// transform holds its leading digits; d1 is left as it was, d2 is work storage.
inline void mp_newton_times_residual(int32_t cnt, int32_t radix, int32_t e, const double* d1,
                                     mp_number* r, double* d2, int32_t threads) {
    const int16_t* rd = mp_digits(r);
    int32_t j = 0;
    while (j < cnt && rd[j] == 0) ++j;
    mp_mul_i2d_threads(cnt, radix, e, j, r, d2, threads);
    mp_mul_cmul_nt_d1_threads(e, d1, d2, threads);
    mp_mul_d2i_threads(cnt, radix, e, d2, r, threads);
}

} // namespace pi_agm::mp

#endif
