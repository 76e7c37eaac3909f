// SPDX-License-Identifier: MIT
// The instruction-set forms of the number library's vectorised routines: the spectral pair
// steps, packing, carry recovery and the digit carries of addition and subtraction. Each routine
// has a scalar form and, on x86-64, forms for SSE2, AVX2 and AVX-512 where one pays; a routine
// without a form of its own for an instruction set takes the best one below it. The forms of a
// routine give the same bits. The process takes the table of the form pi_agm::isa_chosen() names,
// made once; tests and benchmarks reach every form through mp_forms_of.
#ifndef PI_AGM_MP_FORMS_H
#define PI_AGM_MP_FORMS_H

#include <cstdint>

#include "base/isa.h"
#include "mp/mp.h"

// The x86 forms are compiled for their instruction set by a target attribute on each function,
// not by flags on a file (with which an inline function of a standard header could be emitted
// for AVX-512 and picked by the linker for every caller). flatten inlines everything a form
// calls into it, so the templates it instantiates are compiled for its instruction set too. With
// AVX-512, GCC 12's vectoriser turns the scalar complex products of the middle point and of a
// pair left over into fused multiply-subtract-adds in spite of -ffp-contract=off: its
// straight-line vectorising is off in that form.
#define PI_AGM_MP_FLAT __attribute__((flatten))
#if defined(__x86_64__)
#define PI_AGM_MP_AVX2 __attribute__((target("avx2"), flatten))
#if defined(__clang__)
// clang keeps -ffp-contract=off in every form and has no optimize attribute.
#define PI_AGM_MP_AVX512 __attribute__((target("avx512f,avx512dq,avx512bw,avx512vl"), flatten))
#else
#define PI_AGM_MP_AVX512                                                                           \
    __attribute__((target("avx512f,avx512dq,avx512bw,avx512vl"), flatten,                          \
                   optimize("no-tree-slp-vectorize")))
#endif
#endif

// The forms of the spectral steps, one lane a pair: M(form, attribute, width) for each, and
// their setters set_<form> in isa_form order.
#if defined(__x86_64__)
#define PI_AGM_MP_SPECTRAL_FORMS(M)                                                                \
    M(scalar, PI_AGM_MP_FLAT, 1)                                                                   \
    M(sse2, PI_AGM_MP_FLAT, 2) M(avx2, PI_AGM_MP_AVX2, 4) M(avx512, PI_AGM_MP_AVX512, 8)
#define PI_AGM_MP_SPECTRAL_SETTERS                                                                 \
    { set_scalar, set_sse2, set_avx2, set_avx512 }
#else
#define PI_AGM_MP_SPECTRAL_FORMS(M) M(scalar, PI_AGM_MP_FLAT, 1)
#define PI_AGM_MP_SPECTRAL_SETTERS                                                                 \
    { set_scalar }
#endif

namespace pi_agm::mp {

struct mp_forms {
    // The inner layer of the spectral products and squares (spectral.h).
    // Each does part `part` of `parts` of its pairs (twiddle_pairs' parts) and, in part 0, the
    // middle point: the parts touch disjoint points, and all of them make the whole step.
    void (*rcmul)(int32_t nfft, double* a, double* b, int32_t part, int32_t parts);
    void (*rcmul_nt_in1)(int32_t nfft, const double* a, double* b, int32_t part, int32_t parts);
    void (*rcmul_nt_in2)(int32_t nfft, double* a, double* b, int32_t part, int32_t parts);
    void (*rcmul_nt_out)(int32_t nfft, double* a, double* b, int32_t part, int32_t parts);
    void (*rcmul_nt_in1_add)(int32_t nfft, const double* a, double* b, double* acc, int32_t part,
                             int32_t parts);
    void (*rcsqu)(int32_t nfft, double* a, int32_t part, int32_t parts);
    void (*rcsqu_save)(int32_t nfft, double* a, double* b, int32_t part, int32_t parts);
    void (*rcsqu_nt_in)(int32_t nfft, double* a, int32_t part, int32_t parts);
    // mp_mul_i2d and mp_mul_d2i.
    // i2d balances its digits on up to `threads` threads (the same values for any count); with
    // `lower` it leaves out[nfft/2 + 2 .. nfft], which only zeros fill, unwritten.
    void (*i2d)(int32_t n, int32_t radix, int32_t nfft, int32_t shift, const mp_number* in,
                double* out, int32_t threads, bool lower);
    // d2i carries on up to `threads` threads (carry_in_segments; the same digits for any count)
    // and returns the largest distance of a coefficient it rounded from its integer (the same
    // bits for any count and form).
    double (*d2i)(int32_t n, int32_t radix, int32_t nfft, double* in, mp_number* out,
                  int32_t threads);
    // mp_carry_add and mp_carry_sub (digit_carry.h).
    int32_t (*carry_add)(int32_t radix, int32_t len, const int16_t* a, const int16_t* b, int16_t* z,
                         int32_t carry);
    int32_t (*carry_sub)(int32_t radix, int32_t len, const int16_t* a, const int16_t* b, int16_t* z,
                         int32_t borrow);
};

// The routines of form f; only a form that runs here (pi_agm::isa_runs) may be called.
const mp_forms& mp_forms_of(isa_form f);
// The routines of the form this process takes, chosen on the first call.
const mp_forms& mp_forms_chosen();

// A routine's form for f from its forms indexed by isa_form, nullptr where it has none of its own:
// f's own, else the best one ranking below it (a routine always has a scalar form).
template <typename Fn> Fn mp_form_or_below(isa_form f, const Fn (&forms)[isa_form_count]) {
    auto i = static_cast<int32_t>(f);
    while (forms[i] == nullptr) --i;
    return forms[i];
}

// Each routine's file fills in its entries for form f.
void mp_fill_rcmul_forms(isa_form f, mp_forms* t);
void mp_fill_rcsqu_forms(isa_form f, mp_forms* t);
void mp_fill_i2d_forms(isa_form f, mp_forms* t);
void mp_fill_d2i_forms(isa_form f, mp_forms* t);
void mp_fill_digit_carry_forms(isa_form f, mp_forms* t);

} // namespace pi_agm::mp

#endif
