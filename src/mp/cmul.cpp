// SPDX-License-Identifier: MIT
// Spectral products of two transform arrays: forward transforms, the scalar elements and point 0,
// the inner layer for every other point, and the backward transform. The result holds
// (nfft/2) times the cyclic convolution of the two packed sequences, its exponent in element 0 and
// its signed leading coefficient in element nfft + 1, the layout mp_mul_d2i reads.
#include "fft/fft.h"
#include "mp/checks.h"
#include "mp/mp.h"
#include "mp/mul_internal.h"
#include "mp/spectral.h"
#include "mp/transform_arrays.h"

using namespace pi_agm::mp;

namespace {
// Point 0 holds (half sum, half difference) of the transform at 0 and at nfft/2; the product of
// two such points is formed in the same form.
template <typename Inner> void combine(int32_t nfft, const double* d1, double* d2, Inner inner) {
    const double p = d1[1], q = d1[2], r = d2[1], s = d2[2];
    d2[0] = d1[0] + d2[0];
    d2[1] = p * r + q * s;
    d2[2] = p * s + q * r;
    if (nfft > 2) inner(nfft, d1 + 1, d2 + 1);
    d2[nfft + 1] = d1[nfft + 1] * d2[nfft + 1];
}
} // namespace

void pi_agm::mp::mp_mul_cmul_threads(int32_t nfft, double* d1, double* d2, int32_t threads) {
    cdft_threads(nfft, 1, d1 + 1, threads);
    cdft_threads(nfft, 1, d2 + 1, threads);
    combine(nfft, d1, d2, [d1, threads](int32_t m, const double*, double* b) {
        mp_mul_rcmul(m, d1 + 1, b, threads);
    });
    cdft_threads(nfft, -1, d2 + 1, threads);
}

int32_t pi_agm::mp::mp_mul_cmul(int32_t nfft, double* d1, double* d2) {
    if (!mp_nfft_ok(nfft)) return -1;
    mp_mul_cmul_threads(nfft, d1, d2, 1);
    return 0;
}

void pi_agm::mp::mp_mul_cmul_nt_d1_threads(int32_t nfft, const double* d1, double* d2,
                                           int32_t threads) {
    cdft_threads(nfft, 1, d2 + 1, threads);
    combine(nfft, d1, d2, [threads](int32_t m, const double* a, double* b) {
        mp_mul_rcmul_nt_in1(m, a, b, threads);
    });
    cdft_threads(nfft, -1, d2 + 1, threads);
}

int32_t pi_agm::mp::mp_mul_cmul_nt_d1(int32_t nfft, const double* d1, double* d2) {
    if (!mp_nfft_ok(nfft)) return -1;
    mp_mul_cmul_nt_d1_threads(nfft, d1, d2, 1);
    return 0;
}

void pi_agm::mp::mp_mul_cmul_nt_d2_threads(int32_t nfft, double* d1, double* d2, int32_t threads) {
    cdft_threads(nfft, 1, d1 + 1, threads);
    combine(nfft, d1, d2, [d1, threads](int32_t m, const double*, double* b) {
        mp_mul_rcmul_nt_in2(m, d1 + 1, b, threads);
    });
    cdft_threads(nfft, -1, d2 + 1, threads);
}

int32_t pi_agm::mp::mp_mul_cmul_nt_d2(int32_t nfft, double* d1, double* d2) {
    if (!mp_nfft_ok(nfft)) return -1;
    mp_mul_cmul_nt_d2_threads(nfft, d1, d2, 1);
    return 0;
}

// Leaves the product in d2 in spectral form, to be accumulated by mp_mul_cmul_nt_d1_add.
void pi_agm::mp::mp_mul_cmul_nt_out_threads(int32_t nfft, double* d1, double* d2, int32_t threads) {
    cdft_threads(nfft, 1, d1 + 1, threads);
    cdft_threads(nfft, 1, d2 + 1, threads);
    combine(nfft, d1, d2, [d1, threads](int32_t m, const double*, double* b) {
        mp_mul_rcmul_nt_out(m, d1 + 1, b, threads);
    });
}

int32_t pi_agm::mp::mp_mul_cmul_nt_out(int32_t nfft, double* d1, double* d2) {
    if (!mp_nfft_ok(nfft)) return -1;
    mp_mul_cmul_nt_out_threads(nfft, d1, d2, 1);
    return 0;
}

// d3 = d3 + d1 d2, then back-transformed; d3 keeps the exponent of the product it already holds.
void pi_agm::mp::mp_mul_cmul_nt_d1_add_threads(int32_t nfft, const double* d1, double* d2,
                                               double* d3, int32_t threads) {
    cdft_threads(nfft, 1, d2 + 1, threads);
    const double p = d1[1], q = d1[2], r = d2[1], s = d2[2];
    d3[1] += p * r + q * s;
    d3[2] += p * s + q * r;
    if (nfft > 2) mp_mul_rcmul_nt_in1_add(nfft, d1 + 1, d2 + 1, d3 + 1, threads);
    d3[nfft + 1] += d1[nfft + 1] * d2[nfft + 1];
    cdft_threads(nfft, -1, d3 + 1, threads);
}

int32_t pi_agm::mp::mp_mul_cmul_nt_d1_add(int32_t nfft, const double* d1, double* d2, double* d3) {
    if (!mp_nfft_ok(nfft)) return -1;
    mp_mul_cmul_nt_d1_add_threads(nfft, d1, d2, d3, 1);
    return 0;
}
