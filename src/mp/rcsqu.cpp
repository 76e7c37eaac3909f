// Inner layer of the spectral squares: post-processing of the complex transform, pointwise square
// and pre-processing, for every point but point 0. Pointers address element 1 of a transform
// array.
#include "mp/mul_internal.h"

void mp_mul_rcsqu(int32_t nfft, double* a) {
    mp_mul_rc_middle_square(a, a, nfft / 2);
    mp_mul_rc_pairs(nfft, [=](auto at, auto wkr, auto wki) {
        const auto pa = mp_mul_rc_post(a, at, wkr, wki);
        mp_mul_rc_pre_store(a, at, mp_mul_rc_square(pa), wkr, wki);
    });
}

// a is left as a saved transform, its square goes to b.
void mp_mul_rcsqu_save(int32_t nfft, double* a, double* b) {
    mp_mul_rc_middle_square(a, b, nfft / 2);
    mp_mul_rc_pairs(nfft, [=](auto at, auto wkr, auto wki) {
        const auto pa = mp_mul_rc_post(a, at, wkr, wki);
        mp_mul_rc_store(a, at, pa);
        mp_mul_rc_pre_store(b, at, mp_mul_rc_square(pa), wkr, wki);
    });
}

// a holds a saved transform; its square replaces it.
void mp_mul_rcsqu_nt_in(int32_t nfft, double* a) {
    mp_mul_rc_middle_square(a, a, nfft / 2);
    mp_mul_rc_pairs(nfft, [=](auto at, auto wkr, auto wki) {
        mp_mul_rc_pre_store(a, at, mp_mul_rc_square(mp_mul_rc_load(a, at)), wkr, wki);
    });
}
