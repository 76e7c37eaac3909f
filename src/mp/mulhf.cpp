// SPDX-License-Identifier: MIT
// The high part of one operand times the whole of the other: Xh Y = Xh Yh + Xh Yl.
#include "mp/checks.h"
#include "mp/mul_internal.h"
#include "mp/prod.h"
#include "mp/unchecked.h"

using namespace pi_agm::mp;

// Multiplies the leading digits of x by all of y as two products, one with the packed head of y
// and one with its remaining digits, then adds them. The transform of x's head is made once, stays
// in d1 for both products, and can be passed to the use_in1fft variants at the same nfft.
int32_t mp_mulhf_threads(int32_t n, int32_t radix, const mp_number* x, const mp_number* y,
                         mp_number* out, mp_number* tmp, int32_t nfft, double* d1, double* d2,
                         int32_t threads) {
    if (!mp_sizes_ok(n, radix, nfft) || !mp_exponents_ok(x, y)) return -1;
    const prod_sums xh = prod_pack(n, radix, nfft, 0, x, d1, threads);
    // Packing stops after nfft/2 + 1 digits, so nfft = 8 takes at most digits 0 to 4 of y; later
    // digits enter through the low product.
    const prod_sums yh = prod_pack(n, radix, nfft, 0, y, d2, threads);
    // d1: saved Xh
    const prod_check check = prod_rows(nfft, prod_op::mul, d1, d2, nullptr, xh, yh, threads);
    int32_t status = prod_digits(n, radix, nfft, d2, tmp, check, threads);
    // Statuses are ORed, so one failure gives -1; the addition still runs, leaving out meaningless
    // then.
    status |= mp_mul_low_product(n, radix, d1, y, out, nfft, d2, threads);
    mp_add_unchecked(n, radix, out, tmp, out, threads);
    return status;
}

int32_t mp_mulhf(int32_t n, int32_t radix, const mp_number* x, const mp_number* y, mp_number* out,
                 mp_number* tmp, int32_t nfft, double* d1, double* d2) {
    return mp_mulhf_threads(n, radix, x, y, out, tmp, nfft, d1, d2, 1);
}

int32_t mp_mulhf_use_in1fft_threads(int32_t n, int32_t radix, const double* d1, const mp_number* y,
                                    mp_number* out, mp_number* tmp, int32_t nfft, double* d2,
                                    int32_t threads) {
    if (!mp_sizes_ok(n, radix, nfft) || !mp_exponent_ok(y)) return -1;
    const prod_sums yh = prod_pack(n, radix, nfft, 0, y, d2, threads);
    // The sums for d1 are empty because it holds a saved transform, not raw packed digits; it must
    // stay unchanged for the low product below.
    const prod_check check =
        prod_rows(nfft, prod_op::mul_saved1, const_cast<double*>(d1), d2, nullptr, {}, yh, threads);
    int32_t status = prod_digits(n, radix, nfft, d2, tmp, check, threads);
    status |= mp_mul_low_product(n, radix, d1, y, out, nfft, d2, threads);
    mp_add_unchecked(n, radix, out, tmp, out, threads);
    return status;
}

int32_t mp_mulhf_use_in1fft(int32_t n, int32_t radix, const double* d1, const mp_number* y,
                            mp_number* out, mp_number* tmp, int32_t nfft, double* d2) {
    return mp_mulhf_use_in1fft_threads(n, radix, d1, y, out, tmp, nfft, d2, 1);
}
