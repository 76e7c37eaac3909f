// SPDX-License-Identifier: MIT
// Inner layer of the spectral squares: post-processing of the complex transform, pointwise square
// and pre-processing, for every point but point 0. Pointers address element 1 of a transform
// array. Each form instantiates the same templates at the width of its registers.
// The vectors wider than SSE2's pass between functions that are all inlined into one form,
// compiled for its instruction set, so no call crosses the difference of ABIs GCC warns about.
#pragma GCC diagnostic ignored "-Wpsabi"

#include "mp/forms.h"
#include "mp/mul_internal.h"

namespace pi_agm::mp {

namespace {

template <int32_t Width> void rcsqu(int32_t nfft, double* a, int32_t part, int32_t parts) {
    if (part == 0) mp_mul_rc_middle_square(a, a, nfft / 2);
    mp_mul_rc_pairs<Width>(nfft, {part, parts}, [=](auto at, const auto& wkr, const auto& wki) {
        const auto pa = mp_mul_rc_post(a, at, wkr, wki);
        mp_mul_rc_pre_store(a, at, mp_mul_rc_square(pa), wkr, wki);
    });
}

// a is left as a saved transform, its square goes to b.
template <int32_t Width>
void rcsqu_save(int32_t nfft, double* a, double* b, int32_t part, int32_t parts) {
    if (part == 0) mp_mul_rc_middle_square(a, b, nfft / 2);
    mp_mul_rc_pairs<Width>(nfft, {part, parts}, [=](auto at, const auto& wkr, const auto& wki) {
        const auto pa = mp_mul_rc_post(a, at, wkr, wki);
        mp_mul_rc_store(a, at, pa);
        mp_mul_rc_pre_store(b, at, mp_mul_rc_square(pa), wkr, wki);
    });
}

// a holds a saved transform; its square replaces it.
template <int32_t Width> void rcsqu_nt_in(int32_t nfft, double* a, int32_t part, int32_t parts) {
    if (part == 0) mp_mul_rc_middle_square(a, a, nfft / 2);
    mp_mul_rc_pairs<Width>(nfft, {part, parts}, [=](auto at, const auto& wkr, const auto& wki) {
        mp_mul_rc_pre_store(a, at, mp_mul_rc_square(mp_mul_rc_load(a, at)), wkr, wki);
    });
}

} // namespace

#define PI_AGM_MP_RCSQU_FORM(form, attribute, width)                                               \
    PI_AGM_MP_SPECTRAL_GROUP_FORM(PI_AGM_MP_SPECTRAL_SQU, form, attribute, width)
PI_AGM_MP_SPECTRAL_FORMS(PI_AGM_MP_RCSQU_FORM)
#undef PI_AGM_MP_RCSQU_FORM

} // namespace pi_agm::mp
