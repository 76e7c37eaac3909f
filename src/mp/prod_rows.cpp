// SPDX-License-Identifier: MIT
// The row operations of the products between their forward and backward transforms, with the
// scalar elements and the check each product must pass.
#include <cstring>

#include "fft/conv.h"
#include "mp/mul_internal.h"
#include "mp/prod.h"

namespace pi_agm::mp {

namespace {

// Point 0 of a transform holds the sum of its even-indexed values and the sum of its odd-indexed
// ones, and the forward transform forms them by additions alone: from integers below 2^53 they
// are those sums exactly, and a saved transform keeps them there (in the convolution transform's
// layout, lane 0 of the first vector-row, real parts and imaginary parts 8 doubles apart).
uint64_t integer_of(double v) {
    return static_cast<uint64_t>(static_cast<int64_t>(v));
}

bool saved_operand(prod_op op, int32_t which) {
    switch (op) {
    case prod_op::mul_saved1:
    case prod_op::mul_saved1_add:
        return which == 1;
    case prod_op::mul_saved2:
        return which == 2;
    case prod_op::square_saved:
        return which == 1;
    default:
        return false;
    }
}

// The classic steps for the short lengths (cdft and the spectral steps of mp_mul_cmul and its
// kin), scalars included.
void classic_rows(int32_t nfft, prod_op op, double* d1, double* d2, double* d3, int32_t threads) {
    switch (op) {
    case prod_op::mul:
        mp_mul_cmul_threads(nfft, d1, d2, threads);
        return;
    case prod_op::mul_saved1:
        mp_mul_cmul_nt_d1_threads(nfft, d1, d2, threads);
        return;
    case prod_op::mul_saved2:
        mp_mul_cmul_nt_d2_threads(nfft, d1, d2, threads);
        return;
    case prod_op::mul_out:
        mp_mul_cmul_nt_out_threads(nfft, d1, d2, threads);
        return;
    case prod_op::mul_saved1_add:
        mp_mul_cmul_nt_d1_add_threads(nfft, d1, d2, d3, threads);
        return;
    case prod_op::square:
        mp_mul_csqu_threads(nfft, d1, threads);
        return;
    case prod_op::square_save:
        mp_mul_csqu_save_d1_threads(nfft, d1, d2, threads);
        return;
    case prod_op::square_saved:
        mp_mul_csqu_nt_d1_threads(nfft, d1, threads);
        return;
    }
}

} // namespace

prod_sums prod_saved_sums(int32_t nfft, const double* d) {
    const int32_t im = pi_agm::conv::plan_exists(nfft) ? pi_agm::conv::kLanes : 1;
    return {integer_of(d[1]), integer_of(d[1 + im])};
}

prod_check prod_rows(int32_t nfft, prod_op op, double* d1, double* d2, double* d3, prod_sums raw1,
                     prod_sums raw2, int32_t threads) {
    const prod_sums s1 = saved_operand(op, 1) ? prod_saved_sums(nfft, d1) : raw1;
    const prod_sums s2 = saved_operand(op, 2) ? prod_saved_sums(nfft, d2) : raw2;
    const bool squares =
        op == prod_op::square || op == prod_op::square_save || op == prod_op::square_saved;
    const prod_check check = squares ? prod_check_of(s1, s1) : prod_check_of(s1, s2);
    if (!pi_agm::conv::plan_exists(nfft)) {
        classic_rows(nfft, op, d1, d2, d3, threads);
        return check;
    }
    switch (op) {
    case prod_op::mul:
    case prod_op::mul_saved1:
    case prod_op::mul_saved2:
    case prod_op::mul_out:
        d2[0] = d1[0] + d2[0];
        d2[nfft + 1] = d1[nfft + 1] * d2[nfft + 1];
        break;
    case prod_op::mul_saved1_add:
        d3[nfft + 1] += d1[nfft + 1] * d2[nfft + 1];
        break;
    case prod_op::square:
    case prod_op::square_saved:
        d1[0] = 2.0 * d1[0];
        d1[nfft + 1] = d1[nfft + 1] * d1[nfft + 1];
        break;
    case prod_op::square_save:
        d2[0] = 2.0 * d1[0];
        d2[nfft + 1] = d1[nfft + 1] * d1[nfft + 1];
        break;
    }
    pi_agm::conv::rows(pi_agm::conv::make_plan(nfft), op, d1 + 1, d2 ? d2 + 1 : nullptr,
                       d3 ? d3 + 1 : nullptr, threads);
    return check;
}

} // namespace pi_agm::mp
