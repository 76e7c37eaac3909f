// The high part of a number times the whole of it, from the saved transform of the high part.
#include "mp/mul_internal.h"

using namespace pi_agm::mp;

// Xh X = Xh Xh + Xh Xl: the cross term is not doubled, so this equals the square only where Xl is
// negligible. d1 holds the saved transform of Xh and is consumed.
void mp_squhf_use_infft_threads(int32_t n, int32_t radix, double* d1, const mp_number* x,
                                mp_number* out, mp_number* tmp, int32_t nfft, double* d2,
                                int32_t threads) {
    mp_mul_low_product(n, radix, d1, x, tmp, nfft, d2, threads);
    mp_mul_csqu_nt_d1_threads(nfft, d1, threads);
    mp_mul_d2i_threads(n, radix, nfft, d1, out, threads);
    mp_add(n, radix, out, tmp, out);
}

void mp_squhf_use_infft(int32_t n, int32_t radix, double* d1, const mp_number* x, mp_number* out,
                        mp_number* tmp, int32_t nfft, double* d2) {
    mp_squhf_use_infft_threads(n, radix, d1, x, out, tmp, nfft, d2, 1);
}
