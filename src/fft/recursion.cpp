// SPDX-License-Identifier: MIT
// Recursive decomposition of long transforms: depth first, one radix-4 stage per level, until a
// block has 512 doubles or fewer; such a block is finished by the expansion routines, which run
// the next stage on each quarter and hand the quarters to the kernel dispatchers. Which quarter
// takes which kind comes from the block tree (block_tree.h).
#include "fft/block_tree.h"
#include "fft/tuning.h"

namespace pi_agm::fft {
namespace {

// The rest of a block's transform after its stage, for blocks of 256 and 512 doubles: the stage
// of each quarter, then the kernel dispatcher of its kind.
void block_expansion(int n, double* a, bool twiddled) {
    const int q = n >> 2;
    for (int i = 0; i < 4; ++i) {
        double* part = a + i * q;
        const bool t = twiddled_quarter(i, twiddled);
        block_stage(q, part, t);
        if (t) {
            cftfx42(q, part);
        } else {
            cftfx41(q, part);
        }
    }
}

} // namespace

void block_transform(int n, double* a, bool twiddled) {
    if (n <= tuning::kLevelOrderUpTo) {
        cftrec_levels(n, a, twiddled);
        return;
    }
    block_stage(n, a, twiddled);
    if (n > tuning::kLeafLength) {
        quarter_transforms(n, a, twiddled);
    } else {
        block_expansion(n, a, twiddled);
    }
}

void quarter_transforms(int n, double* a, bool twiddled) {
    const int q = n >> 2;
    for (int i = 0; i < 4; ++i) block_transform(q, a + i * q, twiddled_quarter(i, twiddled));
}

void cftrec1(int n, double* a) {
    block_transform(n, a, false);
}

void cftrec2(int n, double* a) {
    block_transform(n, a, true);
}

void cftexp1(int n, double* a) {
    block_expansion(n, a, false);
}

void cftexp2(int n, double* a) {
    block_expansion(n, a, true);
}

} // namespace pi_agm::fft
