#include "support/newton_reference.h"

#include <cmath>

#include "support/mp_support.h"

double mp_ulps_from_sqrt(int32_t count, int32_t radix, const mp_number* x, const mpq_t value) {
    const int64_t power = int64_t{x->exponent} - count + 1;
    mpq_holder unit, scaled, mant;
    mpz_ui_pow_ui(mpq_numref(unit.q), static_cast<unsigned long>(radix),
                  static_cast<unsigned long>(power < 0 ? -power : power));
    if (power < 0) mpq_inv(unit, unit);
    // scaled = value / unit^2; x / unit is the integer mantissa of x.
    mpq_div(scaled, value, unit);
    mpq_div(scaled, scaled, unit);
    mp_to_mpq(count, radix, x, mant);
    mpq_div(mant, mant, unit);
    mpq_abs(mant, mant);
    // floor(sqrt(floor(q))) = floor(sqrt(q)) for q >= 0.
    mpz_t root;
    mpz_init(root);
    mpz_fdiv_q(root, mpq_numref(scaled.q), mpq_denref(scaled.q));
    mpz_sqrt(root, root);
    mpz_sub(root, mpq_numref(mant.q), root);
    const double ulps = std::fabs(mpz_get_d(root));
    mpz_clear(root);
    return ulps;
}
