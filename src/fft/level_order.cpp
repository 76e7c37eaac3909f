// SPDX-License-Identifier: MIT
// The recursive decomposition of a short block (recursion.cpp) run level by level instead of
// depth first: the stages of one length run over all the blocks of that length together, the
// plain-kind blocks in one call and the twiddled-kind ones in another, so each twiddle factor is
// made once for the level rather than once a block. The block stays in the first-level cache
// throughout. Every block goes through the same stages with the same twiddles as in the depth-first
// order, and blocks of one level are disjoint, so the results are the same bits.
#include "fft/fft_internal.h"
#include "fft/tuning.h"

namespace pi_agm::fft {
namespace {

using tuning::kLeafLength;
using tuning::kLevelOrderUpTo;

// The shortest stage is 64 doubles (the expansion of a 256-double block).
constexpr int kMaxBlocks = kLevelOrderUpTo / 64;

// The blocks of one level, by kind: offsets in doubles from the start of the whole block.
struct level {
    int plain[kMaxBlocks];
    int twisted[kMaxBlocks];
    int plain_count = 0;
    int twisted_count = 0;
};

// The quarters of every block of `from` (blocks of 4q doubles): after a plain-kind stage quarters
// 0, 2 and 3 take plain transforms and quarter 1 a twiddled one; after a twiddled-kind stage
// quarters 0 and 2 plain, 1 and 3 twiddled.
void quarters(const level& from, int q, level& to) {
    to.plain_count = 0;
    to.twisted_count = 0;
    const auto split = [&to, q](const int* blocks, int count, bool twisted) {
        for (int i = 0; i < count; ++i) {
            const int o = blocks[i];
            to.plain[to.plain_count++] = o;
            to.twisted[to.twisted_count++] = o + q;
            to.plain[to.plain_count++] = o + 2 * q;
            if (twisted) {
                to.twisted[to.twisted_count++] = o + 3 * q;
            } else {
                to.plain[to.plain_count++] = o + 3 * q;
            }
        }
    };
    split(from.plain, from.plain_count, false);
    split(from.twisted, from.twisted_count, true);
}

void stages(int n, double* a, const level& blocks) {
    if (blocks.plain_count > 0) cftmdl1_blocks(n, a, blocks.plain, blocks.plain_count);
    if (blocks.twisted_count > 0) cftmdl2_blocks(n, a, blocks.twisted, blocks.twisted_count);
}

} // namespace

void cftrec_levels(int n, double* a, bool twisted) {
    level levels[2];
    level* current = &levels[0];
    level* next = &levels[1];
    if (twisted) {
        current->twisted[current->twisted_count++] = 0;
    } else {
        current->plain[current->plain_count++] = 0;
    }
    for (int length = n;; length >>= 2) {
        stages(length, a, *current);
        const int q = length >> 2;
        quarters(*current, q, *next);
        if (length <= kLeafLength) {
            // The expansion: one more stage on the quarters, then the kernels.
            stages(q, a, *next);
            for (int i = 0; i < next->plain_count; ++i) cftfx41(q, a + next->plain[i]);
            for (int i = 0; i < next->twisted_count; ++i) cftfx42(q, a + next->twisted[i]);
            return;
        }
        level* done = current;
        current = next;
        next = done;
    }
}

} // namespace pi_agm::fft
