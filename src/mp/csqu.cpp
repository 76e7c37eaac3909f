// SPDX-License-Identifier: MIT
// Spectral squares of a transform array: the counterpart of the products for one operand, with
// one forward transform (none for a saved transform) and one backward transform.
#include "fft/fft.h"
#include "mp/checks.h"
#include "mp/mp.h"
#include "mp/mul_internal.h"
#include "mp/spectral.h"
#include "mp/transform_arrays.h"

using namespace pi_agm::mp;

namespace {
// The scalar elements and point 0 of the square of a into out.
void square_scalars(int32_t nfft, const double* a, double* out) {
    const double p = a[1], q = a[2];
    out[0] = 2.0 * a[0];
    out[1] = q * q + p * p;
    out[2] = q * (2.0 * p);
    out[nfft + 1] = a[nfft + 1] * a[nfft + 1];
}
} // namespace

void pi_agm::mp::mp_mul_csqu_threads(int32_t nfft, double* d1, int32_t threads) {
    cdft_threads(nfft, 1, d1 + 1, threads);
    if (nfft > 2) mp_mul_rcsqu(nfft, d1 + 1, threads);
    square_scalars(nfft, d1, d1);
    cdft_threads(nfft, -1, d1 + 1, threads);
}

int32_t pi_agm::mp::mp_mul_csqu(int32_t nfft, double* d1) {
    if (!mp_nfft_ok(nfft)) return -1;
    mp_mul_csqu_threads(nfft, d1, 1);
    return 0;
}

void pi_agm::mp::mp_mul_csqu_save_d1_threads(int32_t nfft, double* d1, double* d2,
                                             int32_t threads) {
    cdft_threads(nfft, 1, d1 + 1, threads);
    if (nfft > 2) mp_mul_rcsqu_save(nfft, d1 + 1, d2 + 1, threads);
    square_scalars(nfft, d1, d2);
    cdft_threads(nfft, -1, d2 + 1, threads);
}

int32_t pi_agm::mp::mp_mul_csqu_save_d1(int32_t nfft, double* d1, double* d2) {
    if (!mp_nfft_ok(nfft)) return -1;
    mp_mul_csqu_save_d1_threads(nfft, d1, d2, 1);
    return 0;
}

void pi_agm::mp::mp_mul_csqu_nt_d1_threads(int32_t nfft, double* d1, int32_t threads) {
    if (nfft > 2) mp_mul_rcsqu_nt_in(nfft, d1 + 1, threads);
    square_scalars(nfft, d1, d1);
    cdft_threads(nfft, -1, d1 + 1, threads);
}

int32_t pi_agm::mp::mp_mul_csqu_nt_d1(int32_t nfft, double* d1) {
    if (!mp_nfft_ok(nfft)) return -1;
    mp_mul_csqu_nt_d1_threads(nfft, d1, 1);
    return 0;
}
