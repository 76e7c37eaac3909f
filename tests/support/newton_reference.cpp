// SPDX-License-Identifier: MIT
#include "support/newton_reference.h"

#include <cmath>

#include "support/mp_support.h"

namespace {
// floor(sqrt(value) / u * 2^bits) / 2^bits - |x| / u with u = x's last digit's unit: sqrt(value)
// - |x| in those units, to within 2^-bits below.
double root_minus_x(int32_t count, int32_t radix, const mp_number* x, const mpq_t value,
                    unsigned bits) {
    const int64_t power = int64_t{x->exponent} - count + 1;
    mpq_holder unit, scaled, mant;
    mpz_ui_pow_ui(mpq_numref(unit.q), static_cast<unsigned long>(radix),
                  static_cast<unsigned long>(power < 0 ? -power : power));
    if (power < 0) mpq_inv(unit, unit);
    // scaled = value / unit^2 * 4^bits; x / unit is the integer mantissa of x.
    mpq_div(scaled, value, unit);
    mpq_div(scaled, scaled, unit);
    mpz_mul_2exp(mpq_numref(scaled.q), mpq_numref(scaled.q), 2 * bits);
    mpq_canonicalize(scaled.q);
    mp_to_mpq(count, radix, x, mant);
    mpq_div(mant, mant, unit);
    mpq_abs(mant, mant);
    // floor(sqrt(floor(q))) = floor(sqrt(q)) for q >= 0.
    mpz_t root;
    mpz_init(root);
    mpz_fdiv_q(root, mpq_numref(scaled.q), mpq_denref(scaled.q));
    mpz_sqrt(root, root);
    mpq_holder r;
    mpq_set_z(r, root);
    mpz_clear(root);
    mpz_mul_2exp(mpq_denref(r.q), mpq_denref(r.q), bits);
    mpq_canonicalize(r.q);
    mpq_sub(r, r, mant);
    return mpq_get_d(r);
}
} // namespace

double mp_ulps_from_sqrt(int32_t count, int32_t radix, const mp_number* x, const mpq_t value) {
    return std::fabs(root_minus_x(count, radix, x, value, 0));
}

double mp_signed_ulps_from_sqrt(int32_t count, int32_t radix, const mp_number* x,
                                const mpq_t value) {
    return root_minus_x(count, radix, x, value, 30);
}
