// SPDX-License-Identifier: MIT
// Complex DFT entry and the two drivers that choose, by length, between the fixed-size kernels,
// the radix-4 stages and the recursive decomposition, and end with the bit-reversal permutation.
#include <algorithm>

#include "fft/fft_internal.h"
#include "fft/tuning.h"

namespace pi_agm::fft {
namespace {

using tuning::kLeafLength;

// After the first stage over the whole array (n > 32): finish the four quarters.
void finish_quarters(int n, double* a) {
    if (n > kLeafLength) {
        quarter_transforms(n, a, false);
    } else if ((n >> 2) > 32) {
        cftexp1(n, a);
    } else {
        cftfx41(n, a);
    }
}

} // namespace

void cftfsub(int n, double* a) {
    if (n > 32) {
        cftmdl1(n, a);
        finish_quarters(n, a);
        bitrv2(n, a);
    } else if (n > 8) {
        if (n == 32) {
            cftf161(a);
            bitrv216(a);
        } else {
            cftf081(a);
            bitrv208(a);
        }
    } else if (n == 8) {
        cftf040(a);
    } else if (n == 4) {
        cftx020(a);
    }
}

// The backward transform is the conjugate of the forward transform of the conjugated input
// (64 doubles and more), or the forward transform read at the negated frequency (16 and 32).
void cftbsub(int n, double* a) {
    if (n > 32) {
        cftb1st(n, a);
        finish_quarters(n, a);
        bitrv2conj(n, a);
    } else if (n > 8) {
        if (n == 32) {
            cftf161(a);
            bitrv216neg(a);
        } else {
            cftf081(a);
            bitrv208neg(a);
        }
    } else if (n == 8) {
        cftb040(a);
    } else if (n == 4) {
        cftx020(a);
    }
}

} // namespace pi_agm::fft

void cdft(int n, int isgn, double* a) {
    if (!pi_agm::fft::transform_length_ok(n)) return;
    if (isgn >= 0) {
        pi_agm::fft::cftfsub(n, a);
    } else {
        pi_agm::fft::cftbsub(n, a);
    }
}
