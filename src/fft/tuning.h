// SPDX-License-Identifier: MIT
// The transform package's speed knobs: lengths from which one way of doing a step beats another,
// block sizes and parts. None of them changes a result. The measurements that set them are in
// doc/tuning.md; the constants that define the bits stand beside their algorithms
// (fft/constants.h, base/twiddle_pairs.h).
#ifndef PI_AGM_FFT_TUNING_H
#define PI_AGM_FFT_TUNING_H

namespace pi_agm::tuning {

constexpr int kLeafLength = 512;           // doubles: the recursion's leaves, finished in one go
constexpr int kLevelOrderUpTo = 1 << 12;   // doubles: blocks finished level by level up to this
constexpr int kBlockedFrom = 1 << 9;       // doubles: the blocked bit reversal from this length
constexpr int kScatteredUpTo = 1 << 19;    // doubles: 8 x 8 blocks in scattered order up to this
constexpr int kThreadedCdftFrom = 1 << 16; // doubles: a transform on several threads from this
constexpr int kTaskBlockDoubles = 1 << 14; // doubles: the threaded transform's task blocks
constexpr int kFusedLevels = 2;            // top levels of the threaded transform in one pass
constexpr int kFusedPieceSteps = 1024;     // steps of the deepest fused level a thread takes
constexpr int kReversalParts = 16;         // parts a thread of the threaded bit reversal
constexpr int kSharedReversalFrom = kScatteredUpTo * 2; // doubles: parts taken as threads free
constexpr int kThreadedConvFromPoints = 1 << 15; // points: the convolution transform threaded

} // namespace pi_agm::tuning

#endif
