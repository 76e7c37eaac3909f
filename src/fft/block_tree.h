// SPDX-License-Identifier: MIT
// The tree of blocks of the complex transform. After the radix-4 stage of a block of n doubles,
// each of its quarters (n/4 doubles at offsets 0, q, 2q, 3q) needs a transform of its own, of the
// plain or the twiddled kind: after a plain-kind stage (cftmdl1, cftb1st) quarter 1 the twiddled
// kind and the others the plain one, after the twiddled-kind stage (cftmdl2) quarters 1 and 3 the
// twiddled kind. Every traversal of the tree takes that rule from here: depth first
// (recursion.cpp, and the threaded transform's tasks), level by level (level_order.cpp, and the
// threaded transform's fused levels).
#ifndef PI_AGM_FFT_BLOCK_TREE_H
#define PI_AGM_FFT_BLOCK_TREE_H

#include "fft/fft_internal.h"

namespace pi_agm::fft {

// Whether quarter i (0 to 3) of a block of the twiddled kind (or else the plain kind) needs the
// twiddled kind.
constexpr bool twiddled_quarter(int i, bool twiddled) {
    return i == 1 || (twiddled && i == 3);
}

// The radix-4 stage of a block of either kind.
inline void block_stage(int n, double* a, bool twiddled) {
    if (twiddled) {
        cftmdl2(n, a);
    } else {
        cftmdl1(n, a);
    }
}

// The blocks of one level of the tree, Max of each kind at the most: their length and their
// offsets in doubles from the start of the whole array.
template <int Max> struct block_level {
    int length = 0;
    int plain_count = 0;
    int twiddled_count = 0;
    int plain[Max];
    int twiddled[Max];
};

// The top of a tree: one block of n doubles at offset 0.
template <int Max> void root_level(int n, bool twiddled, block_level<Max>& level) {
    level.length = n;
    level.plain_count = 0;
    level.twiddled_count = 0;
    if (twiddled) {
        level.twiddled[level.twiddled_count++] = 0;
    } else {
        level.plain[level.plain_count++] = 0;
    }
}

// down = the quarters of up's blocks: those of the plain-kind blocks first, each block's quarters
// in order.
template <int Max> void quarter_level(const block_level<Max>& up, block_level<Max>& down) {
    const int q = up.length >> 2;
    down.length = q;
    down.plain_count = 0;
    down.twiddled_count = 0;
    const auto add = [&down, q](int offset, bool twiddled) {
        for (int i = 0; i < 4; ++i) {
            if (twiddled_quarter(i, twiddled)) {
                down.twiddled[down.twiddled_count++] = offset + i * q;
            } else {
                down.plain[down.plain_count++] = offset + i * q;
            }
        }
    };
    for (int b = 0; b < up.plain_count; ++b) add(up.plain[b], false);
    for (int b = 0; b < up.twiddled_count; ++b) add(up.twiddled[b], true);
}

} // namespace pi_agm::fft

#endif
