// SPDX-License-Identifier: MIT
// The recursive decomposition of a short block (recursion.cpp) run level by level instead of
// depth first: the stages of one length run over all the blocks of that length together, the
// plain-kind blocks in one call and the twiddled-kind ones in another, so each twiddle factor is
// made once for the level rather than once a block. The block stays in the first-level cache
// throughout. Every block goes through the same stages with the same twiddles as in the depth-first
// order, and blocks of one level are disjoint, so the results are the same bits.
#include <utility>

#include "fft/block_tree.h"
#include "fft/tuning.h"

namespace pi_agm::fft {
namespace {

// The shortest stage is 64 doubles (the expansion of a 256-double block).
using level = block_level<tuning::kLevelOrderUpTo / 64>;

void stages(const level& blocks, double* a) {
    if (blocks.plain_count > 0) cftmdl1_blocks(blocks.length, a, blocks.plain, blocks.plain_count);
    if (blocks.twiddled_count > 0) {
        cftmdl2_blocks(blocks.length, a, blocks.twiddled, blocks.twiddled_count);
    }
}

} // namespace

void cftrec_levels(int n, double* a, bool twiddled) {
    level levels[2];
    level* current = &levels[0];
    level* next = &levels[1];
    root_level(n, twiddled, *current);
    for (;;) {
        stages(*current, a);
        quarter_level(*current, *next);
        if (current->length <= tuning::kLeafLength) {
            // The expansion: one more stage on the quarters, then the kernels.
            stages(*next, a);
            const int q = next->length;
            for (int i = 0; i < next->plain_count; ++i) cftfx41(q, a + next->plain[i]);
            for (int i = 0; i < next->twiddled_count; ++i) cftfx42(q, a + next->twiddled[i]);
            return;
        }
        std::swap(current, next);
    }
}

} // namespace pi_agm::fft
