// SPDX-License-Identifier: MIT
// The instruction-set forms of the number library's vectorised routines: the spectral pair
// steps, packing, carry recovery and the digit carries of addition and subtraction. Each routine
// has a scalar form and, on x86-64, forms for SSE2, AVX2 and AVX-512 where one pays; a routine
// without a form of its own for an instruction set takes the best one below it. The forms of a
// routine give the same bits. The process takes the table of the form pi_agm::isa_chosen() names;
// tests and benchmarks reach every form through mp_forms_of.
#ifndef PI_AGM_MP_FORMS_H
#define PI_AGM_MP_FORMS_H

#include <array>
#include <cstdint>

#include "base/forms.h"
#include "base/isa.h"
#include "fft/conv.h"
#include "mp/mp.h"

// The x86 forms are compiled for their instruction set by a target attribute on each function,
// not by flags on a file (with which an inline function of a standard header could be emitted
// for AVX-512 and picked by the linker for every caller). flatten inlines everything a form
// calls into it, so the templates it instantiates are compiled for its instruction set too. With
// AVX-512 the straight-line vectoriser, which would fuse the scalar complex products of the middle
// point and of a pair left over, is off (base/isa.h).
#define PI_AGM_MP_FLAT __attribute__((flatten))
#if defined(__x86_64__)
#define PI_AGM_MP_AVX2 __attribute__((PI_AGM_AVX2, flatten))
#define PI_AGM_MP_AVX512 __attribute__((PI_AGM_AVX512_UNFUSED, flatten))
#endif

// The forms of the spectral steps, one lane a pair: M(form, attribute, width) for each.
#if defined(__x86_64__)
#define PI_AGM_MP_SPECTRAL_FORMS(M)                                                                \
    M(scalar, PI_AGM_MP_FLAT, 1)                                                                   \
    M(sse2, PI_AGM_MP_FLAT, 2) M(avx2, PI_AGM_MP_AVX2, 4) M(avx512, PI_AGM_MP_AVX512, 8)
#else
#define PI_AGM_MP_SPECTRAL_FORMS(M) M(scalar, PI_AGM_MP_FLAT, 1)
#endif

// A spectral step's form: the template of the same name at the form's width, kWidth, which the
// form's namespace defines.
#define PI_AGM_MP_SPECTRAL_DEFINE(attribute, result, name, parameters, arguments)                  \
    attribute result name parameters {                                                             \
        return mp::name<kWidth> arguments;                                                         \
    }
// The forms of a group of spectral steps (PI_AGM_MP_SPECTRAL_MUL, _SQU), from
// PI_AGM_MP_SPECTRAL_FORMS.
#define PI_AGM_MP_SPECTRAL_GROUP_FORM(group, form, attribute, width)                               \
    namespace form {                                                                               \
    constexpr int32_t kWidth = width;                                                              \
    group(PI_AGM_MP_SPECTRAL_DEFINE, attribute)                                                    \
    }

// The routines, in groups by file (base/forms.h says what the lists make).
// The inner layer of the spectral products and squares (spectral.h; rcmul.cpp, rcsqu.cpp). Each
// does part `part` of `parts` of its pairs (twiddle_pairs' parts) and, in part 0, the middle
// point: the parts touch disjoint points, and all of them make the whole step.
#define PI_AGM_MP_SPECTRAL_MUL(R, X)                                                               \
    R(X, void, rcmul, (int32_t nfft, double* a, double* b, int32_t part, int32_t parts),           \
      (nfft, a, b, part, parts))                                                                   \
    R(X, void, rcmul_nt_in1,                                                                       \
      (int32_t nfft, const double* a, double* b, int32_t part, int32_t parts),                     \
      (nfft, a, b, part, parts))                                                                   \
    R(X, void, rcmul_nt_in2, (int32_t nfft, double* a, double* b, int32_t part, int32_t parts),    \
      (nfft, a, b, part, parts))                                                                   \
    R(X, void, rcmul_nt_out, (int32_t nfft, double* a, double* b, int32_t part, int32_t parts),    \
      (nfft, a, b, part, parts))                                                                   \
    R(X, void, rcmul_nt_in1_add,                                                                   \
      (int32_t nfft, const double* a, double* b, double* acc, int32_t part, int32_t parts),        \
      (nfft, a, b, acc, part, parts))
#define PI_AGM_MP_SPECTRAL_SQU(R, X)                                                               \
    R(X, void, rcsqu, (int32_t nfft, double* a, int32_t part, int32_t parts),                      \
      (nfft, a, part, parts))                                                                      \
    R(X, void, rcsqu_save, (int32_t nfft, double* a, double* b, int32_t part, int32_t parts),      \
      (nfft, a, b, part, parts))                                                                   \
    R(X, void, rcsqu_nt_in, (int32_t nfft, double* a, int32_t part, int32_t parts),                \
      (nfft, a, part, parts))
// mp_mul_i2d (i2d.cpp): balances its digits on up to `threads` threads (the same values for any
// count).
#define PI_AGM_MP_I2D(R, X)                                                                        \
    R(X, void, i2d,                                                                                \
      (int32_t n, int32_t radix, int32_t nfft, int32_t shift, const mp_number* in, double* out,    \
       int32_t threads),                                                                           \
      (n, radix, nfft, shift, in, out, threads))
// mp_mul_d2i (d2i.cpp): carries on up to `threads` threads (carry_in_segments; the same digits
// for any count) and returns the largest distance of a coefficient it rounded from its integer
// (the same bits for any count and form).
#define PI_AGM_MP_D2I(R, X)                                                                        \
    R(X, double, d2i,                                                                              \
      (int32_t n, int32_t radix, int32_t nfft, double* in, mp_number* out, int32_t threads),       \
      (n, radix, nfft, in, out, threads))
// mp_carry_add and mp_carry_sub (digit_carry.h, digit_carry.cpp).
#define PI_AGM_MP_DIGIT_CARRY(R, X)                                                                \
    R(X, int32_t, carry_add,                                                                       \
      (int32_t radix, int32_t len, const int16_t* a, const int16_t* b, int16_t* z, int32_t carry), \
      (radix, len, a, b, z, carry))                                                                \
    R(X, int32_t, carry_sub,                                                                       \
      (int32_t radix, int32_t len, const int16_t* a, const int16_t* b, int16_t* z,                 \
       int32_t borrow),                                                                            \
      (radix, len, a, b, z, borrow))
// The packing of a product's operand into the tiles of the forward transform (prod_pack.cpp; a
// source of fft/conv.h).
#define PI_AGM_MP_FILL_TILE(R, X)                                                                  \
    R(X, pi_agm::conv::sums, fill_tile,                                                            \
      (const void* context, int64_t first, int64_t stride, int32_t rows, double* tile),            \
      (context, first, stride, rows, tile))
#define PI_AGM_MP_ROUTINES(R, X)                                                                   \
    PI_AGM_MP_SPECTRAL_MUL(R, X)                                                                   \
    PI_AGM_MP_SPECTRAL_SQU(R, X)                                                                   \
    PI_AGM_MP_I2D(R, X) PI_AGM_MP_D2I(R, X) PI_AGM_MP_DIGIT_CARRY(R, X) PI_AGM_MP_FILL_TILE(R, X)

// The groups each form has of its own. SSE2's carry recovery is the scalar form's, which is SSE2
// code already (floor_scalar).
// clang-format off
#if defined(__x86_64__)
#define PI_AGM_MP_OWN(G)                                                                           \
    G(scalar, PI_AGM_MP_SPECTRAL_MUL) G(scalar, PI_AGM_MP_SPECTRAL_SQU)                            \
    G(scalar, PI_AGM_MP_I2D) G(scalar, PI_AGM_MP_D2I) G(scalar, PI_AGM_MP_DIGIT_CARRY)             \
    G(scalar, PI_AGM_MP_FILL_TILE)                                                                 \
    G(sse2, PI_AGM_MP_SPECTRAL_MUL) G(sse2, PI_AGM_MP_SPECTRAL_SQU)                                \
    G(sse2, PI_AGM_MP_I2D) G(sse2, PI_AGM_MP_DIGIT_CARRY)                                          \
    G(avx2, PI_AGM_MP_SPECTRAL_MUL) G(avx2, PI_AGM_MP_SPECTRAL_SQU)                                \
    G(avx2, PI_AGM_MP_D2I) G(avx2, PI_AGM_MP_DIGIT_CARRY) G(avx2, PI_AGM_MP_FILL_TILE)             \
    G(avx512, PI_AGM_MP_SPECTRAL_MUL) G(avx512, PI_AGM_MP_SPECTRAL_SQU)                            \
    G(avx512, PI_AGM_MP_D2I) G(avx512, PI_AGM_MP_DIGIT_CARRY) G(avx512, PI_AGM_MP_FILL_TILE)
#else
#define PI_AGM_MP_OWN(G)                                                                           \
    G(scalar, PI_AGM_MP_SPECTRAL_MUL) G(scalar, PI_AGM_MP_SPECTRAL_SQU)                            \
    G(scalar, PI_AGM_MP_I2D) G(scalar, PI_AGM_MP_D2I) G(scalar, PI_AGM_MP_DIGIT_CARRY)             \
    G(scalar, PI_AGM_MP_FILL_TILE)
#endif
// clang-format on

namespace pi_agm::mp {

PI_AGM_MP_OWN(PI_AGM_FORMS_DECLARE)

PI_AGM_FORM_TABLE(mp_forms, PI_AGM_MP_ROUTINES, PI_AGM_MP_OWN)

inline constexpr std::array<mp_forms, isa_form_count> kMpForms = base::form_tables(own_mp_forms());

// The routines of form f; only a form that runs here (pi_agm::isa_runs) may be called.
constexpr const mp_forms& mp_forms_of(isa_form f) {
    return base::form_table(kMpForms, f);
}
// The routines of the form this process takes (pi_agm::isa_chosen).
inline const mp_forms& mp_forms_chosen() {
    return mp_forms_of(isa_chosen());
}

} // namespace pi_agm::mp

#endif
