// SPDX-License-Identifier: MIT
// Recursive decomposition of long transforms: depth first, one radix-4 stage per level, until a
// block has 512 doubles or fewer; such a block is finished by the expansion routines, which run
// the next stage on each quarter and hand the quarters to the kernel dispatchers.
//
// After a plain-kind stage (cftmdl1, cftb1st) quarters 0, 2 and 3 need plain transforms and
// quarter 1 a twiddled one; after the twiddled-kind stage (cftmdl2) quarters 0 and 2 need plain
// transforms and quarters 1 and 3 twiddled ones.
#include "fft/fft_internal.h"
#include "fft/tuning.h"

namespace pi_agm::fft {

using tuning::kLeafLength;

void cftrec1(int n, double* a) {
    if (n <= tuning::kLevelOrderUpTo) {
        cftrec_levels(n, a, false);
        return;
    }
    cftmdl1(n, a);
    if (n > kLeafLength) {
        const int q = n >> 2;
        cftrec1(q, a);
        cftrec2(q, a + q);
        cftrec1(q, a + 2 * q);
        cftrec1(q, a + 3 * q);
    } else {
        cftexp1(n, a);
    }
}

void cftrec2(int n, double* a) {
    if (n <= tuning::kLevelOrderUpTo) {
        cftrec_levels(n, a, true);
        return;
    }
    cftmdl2(n, a);
    if (n > kLeafLength) {
        const int q = n >> 2;
        cftrec1(q, a);
        cftrec2(q, a + q);
        cftrec1(q, a + 2 * q);
        cftrec2(q, a + 3 * q);
    } else {
        cftexp2(n, a);
    }
}

void cftexp1(int n, double* a) {
    const int q = n >> 2;
    cftmdl1(q, a);
    cftfx41(q, a);
    cftmdl2(q, a + q);
    cftfx42(q, a + q);
    cftmdl1(q, a + 2 * q);
    cftfx41(q, a + 2 * q);
    cftmdl1(q, a + 3 * q);
    cftfx41(q, a + 3 * q);
}

void cftexp2(int n, double* a) {
    const int q = n >> 2;
    cftmdl1(q, a);
    cftfx41(q, a);
    cftmdl1(q, a + 2 * q);
    cftfx41(q, a + 2 * q);
    cftmdl2(q, a + q);
    cftfx42(q, a + q);
    cftmdl2(q, a + 3 * q);
    cftfx42(q, a + 3 * q);
}

} // namespace pi_agm::fft
