// SPDX-License-Identifier: MIT
// The number operations' speed knobs: lengths from which a step runs on several threads, and
// the shape of carry recovery's chains. None of them changes a result. The measurements that set
// them are in doc/tuning.md.
#ifndef PI_AGM_MP_TUNING_H
#define PI_AGM_MP_TUNING_H

namespace pi_agm::tuning {

constexpr int kThreadedPairsFrom = 1 << 15;        // nfft: the pair steps in one part a thread
constexpr int kCarryChains = 4;                    // carry recovery's chains side by side
constexpr int kCarryChainPairs = 64;               // digit pairs a chain
constexpr int kThreadedCarryFrom = 1 << 16;        // digits: carry recovery and packing threaded
constexpr int kMaxCarrySegments = 1024;            // the most segments they are cut into
constexpr int kBalanceSegmentDigits = 1 << 12;     // digits: packing's least balancing segment
constexpr int kThreadedDigitCarryFrom = 1 << 15;   // digits: additions and subtractions threaded
constexpr int kThreadedCopyFromBytes = 1 << 19;    // bytes: copies and fills threaded
constexpr int kThreadedTextFrom = 1 << 12;         // digits: the decimal text threaded
constexpr int kProductCarryChunk = 2048;           // coefficients: a product's least carry chunk
constexpr int kProductCarryChains = 8;             // its chunks carried side by side
constexpr int kThreadedProductCarryFrom = 1 << 16; // coefficients: its carries threaded
constexpr int kSmallIntSideBySide = 4;             // parts a thread works side by side in a
constexpr int kSmallIntSideBySideFrom = 4096;      // product or quotient by a small integer, from
                                                   // this many digits

} // namespace pi_agm::tuning

#endif
