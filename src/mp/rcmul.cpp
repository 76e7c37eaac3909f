// SPDX-License-Identifier: MIT
// Inner layer of the spectral products of two operands: post-processing of the complex
// transforms, pointwise product and pre-processing of the product, for every point but point 0.
// All pointers address element 1 of a transform array. Each form instantiates the same
// templates at the width of its registers.
// The vectors wider than SSE2's pass between functions that are all inlined into one form,
// compiled for its instruction set, so no call crosses the difference of ABIs GCC warns about.
#pragma GCC diagnostic ignored "-Wpsabi"

#include "mp/forms.h"
#include "mp/mul_internal.h"

namespace pi_agm::mp {

namespace {

// Multiplies two spectra pair by pair, splitting the pairs into parts that can be run separately
// and giving the unpaired middle point to part 0. The templates differ in which operand arrives
// already post-processed and in whether the product is pre-processed for the inverse transform or
// kept for a later sum. A spectrum stored post-processed by one variant can therefore be an input
// of another, which saves repeating that work. The macro wraps the templates for each instruction
// set, and mp_fill_rcmul_forms puts one set of wrappers into the caller's table.
template <int32_t Width>
void rcmul(int32_t nfft, double* a, double* b, int32_t part, int32_t parts) {
    // Because the pointers start at element 1, a[m] and a[m + 1] are the real and imaginary parts
    // of point nfft/4. With nfft = 8, m is 4 and they are elements 5 and 6 of the whole array.
    const int32_t m = nfft / 2;
    // The product replaces b's middle point in place, so exactly one part may do this; a second
    // run would multiply by a again.
    if (part == 0) mp_mul_rc_middle_times(a, b, b, m);
    mp_mul_rc_pairs<Width>(nfft, {part, parts}, [=](auto at, const auto& wkr, const auto& wki) {
        const auto pa = mp_mul_rc_post(a, at, wkr, wki);
        // a is left post-processed, the state rcmul_nt_in1 expects of its first operand, so a
        // further product with a can skip this work.
        mp_mul_rc_store(a, at, pa);
        const auto pb = mp_mul_rc_post(b, at, wkr, wki);
        // b's pair has been read into pb by now, so the product can overwrite it.
        mp_mul_rc_pre_store(b, at, mp_mul_rc_times(pa, pb), wkr, wki);
    });
}

// Here a must already be post-processed, as rcmul leaves it. It is only read, so one stored
// spectrum can serve many products, while b comes straight from the forward transform and ends as
// the pre-processed product.
template <int32_t Width>
void rcmul_nt_in1(int32_t nfft, const double* a, double* b, int32_t part, int32_t parts) {
    const int32_t m = nfft / 2;
    if (part == 0) mp_mul_rc_middle_times(a, b, b, m);
    mp_mul_rc_pairs<Width>(nfft, {part, parts}, [=](auto at, const auto& wkr, const auto& wki) {
        const auto pa = mp_mul_rc_load(a, at);
        const auto pb = mp_mul_rc_post(b, at, wkr, wki);
        mp_mul_rc_pre_store(b, at, mp_mul_rc_times(pa, pb), wkr, wki);
    });
}

// The mirror case: b arrives post-processed and a does not. Afterwards a is post-processed and
// reusable, but b's spectrum is gone, replaced by the product.
template <int32_t Width>
void rcmul_nt_in2(int32_t nfft, double* a, double* b, int32_t part, int32_t parts) {
    const int32_t m = nfft / 2;
    if (part == 0) mp_mul_rc_middle_times(a, b, b, m);
    mp_mul_rc_pairs<Width>(nfft, {part, parts}, [=](auto at, const auto& wkr, const auto& wki) {
        const auto pa = mp_mul_rc_post(a, at, wkr, wki);
        mp_mul_rc_store(a, at, pa);
        const auto pb = mp_mul_rc_load(b, at);
        mp_mul_rc_pre_store(b, at, mp_mul_rc_times(pa, pb), wkr, wki);
    });
}

// The product is left in b as it is (no pre-processing), ready to be accumulated.
template <int32_t Width>
void rcmul_nt_out(int32_t nfft, double* a, double* b, int32_t part, int32_t parts) {
    const int32_t m = nfft / 2;
    if (part == 0) mp_mul_rc_middle_times(a, b, b, m);
    mp_mul_rc_pairs<Width>(nfft, {part, parts}, [=](auto at, const auto& wkr, const auto& wki) {
        const auto pa = mp_mul_rc_post(a, at, wkr, wki);
        mp_mul_rc_store(a, at, pa);
        const auto pb = mp_mul_rc_post(b, at, wkr, wki);
        // A plain store keeps the product in the layout mp_mul_rc_load reads, which is what
        // rcmul_nt_in1_add needs in acc. Such a b is not ready for the inverse transform until a
        // pre-processing step has run over it.
        mp_mul_rc_store(b, at, mp_mul_rc_times(pa, pb));
    });
}

// acc plus a times b, pre-processed into acc; b is read, not written.
template <int32_t Width>
void rcmul_nt_in1_add(int32_t nfft, const double* a, double* b, double* acc, int32_t part,
                      int32_t parts) {
    const int32_t m = nfft / 2;
    if (part == 0) {
        const double re = acc[m] + a[m] * b[m] - a[m + 1] * b[m + 1];
        const double im = acc[m + 1] + a[m] * b[m + 1] + a[m + 1] * b[m];
        acc[m] = re;
        acc[m + 1] = im;
    }
    mp_mul_rc_pairs<Width>(nfft, {part, parts}, [=](auto at, const auto& wkr, const auto& wki) {
        const auto pa = mp_mul_rc_load(a, at);
        const auto pb = mp_mul_rc_post(b, at, wkr, wki);
        const auto sum = mp_mul_rc_plus(mp_mul_rc_load(acc, at), mp_mul_rc_times(pa, pb));
        mp_mul_rc_pre_store(acc, at, sum, wkr, wki);
    });
}

} // namespace

#define PI_AGM_MP_RCMUL_FORM(form, attribute, width)                                               \
    PI_AGM_MP_SPECTRAL_GROUP_FORM(PI_AGM_MP_SPECTRAL_MUL, form, attribute, width)
PI_AGM_MP_SPECTRAL_FORMS(PI_AGM_MP_RCMUL_FORM)
#undef PI_AGM_MP_RCMUL_FORM

} // namespace pi_agm::mp
