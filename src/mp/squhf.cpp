// SPDX-License-Identifier: MIT
// The high part of a number times the whole of it, from the saved transform of the high part.
#include "mp/checks.h"
#include "mp/mul_internal.h"
#include "mp/prod.h"
#include "mp/unchecked.h"

using namespace pi_agm::mp;

// Xh X = Xh Xh + Xh Xl: the cross term is not doubled, so this equals the square only where Xl is
// negligible. d1 holds the saved transform of Xh and is consumed.
int32_t mp_squhf_use_infft_threads(int32_t n, int32_t radix, double* d1, const mp_number* x,
                                   mp_number* out, mp_number* tmp, int32_t nfft, double* d2,
                                   int32_t threads) {
    if (!mp_sizes_ok(n, radix, nfft) || !mp_exponent_ok(x)) return -1;
    int32_t status = mp_mul_low_product(n, radix, d1, x, tmp, nfft, d2, threads);
    const prod_check check =
        prod_rows(nfft, prod_op::square_saved, d1, nullptr, nullptr, {}, {}, threads);
    status |= prod_digits(n, radix, nfft, d1, out, check, threads);
    mp_add_unchecked(n, radix, out, tmp, out, threads);
    return status;
}

int32_t mp_squhf_use_infft(int32_t n, int32_t radix, double* d1, const mp_number* x, mp_number* out,
                           mp_number* tmp, int32_t nfft, double* d2) {
    return mp_squhf_use_infft_threads(n, radix, d1, x, out, tmp, nfft, d2, 1);
}
