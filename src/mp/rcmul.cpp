// Inner layer of the spectral products of two operands: post-processing of the complex
// transforms, pointwise product and pre-processing of the product, for every point but point 0.
// All pointers address element 1 of a transform array.
#include "mp/mul_internal.h"

void mp_mul_rcmul(int32_t nfft, double* a, double* b) {
    const int32_t m = nfft / 2;
    mp_mul_rc_middle_times(a, b, b, m);
    mp_mul_rc_pairs(nfft, [=](int32_t j, int32_t k, double wkr, double wki) {
        const mp_mul_rc_point2 pa = mp_mul_rc_post(a, j, k, wkr, wki);
        mp_mul_rc_store(a, j, k, pa);
        const mp_mul_rc_point2 pb = mp_mul_rc_post(b, j, k, wkr, wki);
        mp_mul_rc_pre_store(b, j, k, mp_mul_rc_times(pa, pb), wkr, wki);
    });
}

void mp_mul_rcmul_nt_in1(int32_t nfft, const double* a, double* b) {
    const int32_t m = nfft / 2;
    mp_mul_rc_middle_times(a, b, b, m);
    mp_mul_rc_pairs(nfft, [=](int32_t j, int32_t k, double wkr, double wki) {
        const mp_mul_rc_point2 pa = mp_mul_rc_load(a, j, k);
        const mp_mul_rc_point2 pb = mp_mul_rc_post(b, j, k, wkr, wki);
        mp_mul_rc_pre_store(b, j, k, mp_mul_rc_times(pa, pb), wkr, wki);
    });
}

void mp_mul_rcmul_nt_in2(int32_t nfft, double* a, double* b) {
    const int32_t m = nfft / 2;
    mp_mul_rc_middle_times(a, b, b, m);
    mp_mul_rc_pairs(nfft, [=](int32_t j, int32_t k, double wkr, double wki) {
        const mp_mul_rc_point2 pa = mp_mul_rc_post(a, j, k, wkr, wki);
        mp_mul_rc_store(a, j, k, pa);
        const mp_mul_rc_point2 pb = mp_mul_rc_load(b, j, k);
        mp_mul_rc_pre_store(b, j, k, mp_mul_rc_times(pa, pb), wkr, wki);
    });
}

// The product is left in b as it is (no pre-processing), ready to be accumulated.
void mp_mul_rcmul_nt_out(int32_t nfft, double* a, double* b) {
    const int32_t m = nfft / 2;
    mp_mul_rc_middle_times(a, b, b, m);
    mp_mul_rc_pairs(nfft, [=](int32_t j, int32_t k, double wkr, double wki) {
        const mp_mul_rc_point2 pa = mp_mul_rc_post(a, j, k, wkr, wki);
        mp_mul_rc_store(a, j, k, pa);
        const mp_mul_rc_point2 pb = mp_mul_rc_post(b, j, k, wkr, wki);
        mp_mul_rc_store(b, j, k, mp_mul_rc_times(pa, pb));
    });
}

// acc plus a times b, pre-processed into acc; b is read, not written.
void mp_mul_rcmul_nt_in1_add(int32_t nfft, const double* a, double* b, double* acc) {
    const int32_t m = nfft / 2;
    const double re = acc[m] + a[m] * b[m] - a[m + 1] * b[m + 1];
    const double im = acc[m + 1] + a[m] * b[m + 1] + a[m + 1] * b[m];
    acc[m] = re;
    acc[m + 1] = im;
    mp_mul_rc_pairs(nfft, [=](int32_t j, int32_t k, double wkr, double wki) {
        const mp_mul_rc_point2 pa = mp_mul_rc_load(a, j, k);
        const mp_mul_rc_point2 pb = mp_mul_rc_post(b, j, k, wkr, wki);
        const mp_mul_rc_point2 sum =
            mp_mul_rc_plus(mp_mul_rc_load(acc, j, k), mp_mul_rc_times(pa, pb));
        mp_mul_rc_pre_store(acc, j, k, sum, wkr, wki);
    });
}
