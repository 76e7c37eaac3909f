// The inner layer of the spectral products and squares, in the form this process takes: the
// post-processing of complex transforms into transforms of real sequences, the pointwise product
// or square, and the pre-processing of the result, for every point but point 0. All pointers
// address element 1 of a transform array.
#ifndef PI_AGM_MP_SPECTRAL_H
#define PI_AGM_MP_SPECTRAL_H

#include <cstdint>

#include "mp/forms.h"

namespace pi_agm::mp {

// b = a b; a is left post-processed (a saved transform).
inline void mp_mul_rcmul(int32_t nfft, double* a, double* b) {
    mp_forms_chosen().rcmul(nfft, a, b);
}
// b = a b with a a saved transform, read only.
inline void mp_mul_rcmul_nt_in1(int32_t nfft, const double* a, double* b) {
    mp_forms_chosen().rcmul_nt_in1(nfft, a, b);
}
// b = a b with b a saved transform; a is left post-processed.
inline void mp_mul_rcmul_nt_in2(int32_t nfft, double* a, double* b) {
    mp_forms_chosen().rcmul_nt_in2(nfft, a, b);
}
// b = a b left without pre-processing, to be accumulated; a is left post-processed.
inline void mp_mul_rcmul_nt_out(int32_t nfft, double* a, double* b) {
    mp_forms_chosen().rcmul_nt_out(nfft, a, b);
}
// acc = acc + a b, pre-processed, with a a saved transform; b is read, not written.
inline void mp_mul_rcmul_nt_in1_add(int32_t nfft, const double* a, double* b, double* acc) {
    mp_forms_chosen().rcmul_nt_in1_add(nfft, a, b, acc);
}
// a = a a.
inline void mp_mul_rcsqu(int32_t nfft, double* a) {
    mp_forms_chosen().rcsqu(nfft, a);
}
// b = a a; a is left post-processed (a saved transform).
inline void mp_mul_rcsqu_save(int32_t nfft, double* a, double* b) {
    mp_forms_chosen().rcsqu_save(nfft, a, b);
}
// a = a a with a a saved transform.
inline void mp_mul_rcsqu_nt_in(int32_t nfft, double* a) {
    mp_forms_chosen().rcsqu_nt_in(nfft, a);
}

} // namespace pi_agm::mp

#endif
