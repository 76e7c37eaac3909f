// The high part of one operand times the whole of the other: Xh Y = Xh Yh + Xh Yl.
#include "mp/mul_internal.h"

using namespace pi_agm::mp;

void mp_mulhf_threads(int32_t n, int32_t radix, const mp_number* x, const mp_number* y,
                      mp_number* out, mp_number* tmp, int32_t nfft, double* d1, double* d2,
                      int32_t threads) {
    mp_mul_i2d_threads(n, radix, nfft, 0, x, d1, threads);
    mp_mul_i2d_threads(n, radix, nfft, 0, y, d2, threads);
    mp_mul_cmul_threads(nfft, d1, d2, threads); // d1: saved Xh
    mp_mul_d2i_threads(n, radix, nfft, d2, tmp, threads);
    mp_mul_low_product(n, radix, d1, y, out, nfft, d2, threads);
    mp_add(n, radix, out, tmp, out);
}

void mp_mulhf(int32_t n, int32_t radix, const mp_number* x, const mp_number* y, mp_number* out,
              mp_number* tmp, int32_t nfft, double* d1, double* d2) {
    mp_mulhf_threads(n, radix, x, y, out, tmp, nfft, d1, d2, 1);
}

void mp_mulhf_use_in1fft(int32_t n, int32_t radix, const double* d1, const mp_number* y,
                         mp_number* out, mp_number* tmp, int32_t nfft, double* d2) {
    mp_mul_i2d(n, radix, nfft, 0, y, d2);
    mp_mul_cmul_nt_d1(nfft, d1, d2);
    mp_mul_d2i(n, radix, nfft, d2, tmp);
    mp_mul_low_product(n, radix, d1, y, out, nfft, d2, 1);
    mp_add(n, radix, out, tmp, out);
}
