// The full product of two numbers through transforms of length nfft.
#include "mp/mul_internal.h"

// X Y = Xh Yh + (Xh Yl + Xl Yh + Xl Yl). The two cross products are summed in the spectral
// domain and share one backward transform; Xl Yl lies below the last digit and only its leading
// coefficients, which carry into that digit, are added to them.
void mp_mul(int32_t n, int32_t radix, const mp_number* x, const mp_number* y, mp_number* out,
            mp_number* tmp, int32_t nfft, double* d1, double* d2, double* d3) {
    const int32_t i = mp_mul_split_index(n, nfft / 2 + 1, x, y);
    mp_mul_i2d(n, radix, nfft, 0, x, d1);
    mp_mul_i2d(n, radix, nfft, i, y, d3);
    mp_mul_cmul_nt_out(nfft, d1, d3); // d1: saved Xh, d3: Xh Yl in spectral form
    mp_mul_i2d(n, radix, nfft, 0, y, d2);
    mp_mul_cmul_nt_d2(nfft, d2, d1); // d2: saved Yh, d1: Xh Yh
    mp_mul_d2i(n, radix, nfft, d1, tmp);
    mp_mul_i2d(n, radix, nfft, i, x, d1);
    mp_mul_cmul_nt_d1_add(nfft, d2, d1, d3); // d3: Xh Yl + Yh Xl
    mp_mul_add_low_low(n, radix, nfft, i, x, y, false, d3);
    const int32_t cnt = mp_mul_low_count(n, i);
    mp_mul_d2i(cnt, radix, nfft, d3, out);
    mp_mul_clear_tail(n, cnt, out);
    mp_add(n, radix, out, tmp, out);
}
