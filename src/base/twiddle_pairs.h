// SPDX-License-Identifier: MIT
// The twiddles of the real-sequence split and join steps, shared by the real transform (rft.cpp)
// and the spectral products of the number library: pair j, k = n - j of double indices, for even
// j from n/2 - 2 down to 2, gets wr = 0.5 - 0.5 sin(j theta), wi = 0.5 cos(j theta), theta = pi /
// n.
//
// The twiddles of a block of 128 pairs come from a three-term recurrence of step 2 theta, started
// at the block's upper end from one sine and one cosine, so rounding never accumulates over more
// than one block. The recurrence is a chain of dependent multiplications and additions; the
// chains of several blocks are run side by side into buffers on the stack, so their latencies
// overlap, and the pairs are then visited from the buffers, several to a register. Every block
// makes the same operations in the same order whatever is run beside it, so the twiddles are the
// same bits however the pairs are grouped.
#ifndef PI_AGM_BASE_TWIDDLE_PAIRS_H
#define PI_AGM_BASE_TWIDDLE_PAIRS_H

#include <algorithm>
#include <cstdint>
#include <numbers>

#include "base/trig.h"
#include "base/tuning.h"

namespace pi_agm::base {

// Pairs between restarts of the recurrence from sin_cos: part of the definition of the pair
// steps, it changes the bits of every result. And blocks whose recurrences run side by side
// (a speed knob).
constexpr int32_t kTwiddleBlockPairs = 128;
constexpr int32_t kTwiddleChains = pi_agm::tuning::kTwiddleChains;

// The butterfly of a pair with its twiddle: the split step (Forward) turns the complex transform
// at j and k into the transform of the real sequence, the join step undoes it. T is double or a
// vector of doubles holding several pairs, one per lane; every width makes the same roundings.
template <bool Forward, typename T>
inline void twiddle_butterfly(T& jr, T& ji, T& kr, T& ki, const T& wr, const T& wi) {
    const T xr = jr - kr;
    const T xi = ji + ki;
    const T yr = Forward ? wr * xr - wi * xi : wr * xr + wi * xi;
    const T yi = Forward ? wr * xi + wi * xr : wr * xi - wi * xr;
    jr = jr - yr;
    ji = ji - yi;
    kr = kr + yr;
    ki = ki - yi;
}

// Visits every pair once: group(j, wr, wi) for Width pairs j, j - 2, ..., j - 2 (Width - 1) of one
// block, their twiddles at wr[0 .. Width - 1] and wi[0 .. Width - 1]; one(j, wr, wi) for a pair
// left over at the end of the last block. The order of the visits is not the order of j; each
// pair is visited once. Needs n >= 4 (no pair for n = 4).
//
// With parts > 1, only part `part` of the visits: the blocks are taken kTwiddleChains at a time
// from the top, and part p takes the groups from groups * p / parts up to the next part's first.
// Every group starts its recurrences afresh, so each part computes the twiddles of its pairs
// exactly as the whole walk does, and the parts visit disjoint pairs.
template <int32_t Width, typename Group, typename One>
inline void twiddle_pairs(int32_t n, Group group, One one, int32_t part = 0, int32_t parts = 1) {
    static_assert(kTwiddleBlockPairs % Width == 0);
    constexpr int32_t kBlockDoubles = 2 * kTwiddleBlockPairs;
    const double theta = std::numbers::pi / n;
    double sn, cs;
    pi_agm::sin_cos(theta, &sn, &cs);
    const double c2 = 1.0 - 2.0 * sn * sn; // cos(2 theta)
    const double s2 = 2.0 * sn * cs;       // sin(2 theta)
    const double w2 = 2.0 * s2;
    alignas(64) double wr[kTwiddleChains][kTwiddleBlockPairs];
    alignas(64) double wi[kTwiddleChains][kTwiddleBlockPairs];
    constexpr int32_t kGroupDoubles = kTwiddleChains * kBlockDoubles;
    const int32_t groups = n / 2 > 2 ? (n / 2 - 2 + kGroupDoubles - 1) / kGroupDoubles : 0;
    const int32_t first = static_cast<int32_t>(int64_t{groups} * part / parts);
    const int32_t last = static_cast<int32_t>(int64_t{groups} * (part + 1) / parts);
    for (int32_t top = n / 2 - first * kGroupDoubles, g = first; g < last;
         top -= kGroupDoubles, ++g) {
        // The recurrence of each block: the twiddle of its current pair (r, i) and of the pair
        // before it (pr, pi).
        double pr[kTwiddleChains], pi[kTwiddleChains], r[kTwiddleChains], i[kTwiddleChains];
        int32_t count[kTwiddleChains];
        int32_t blocks = 0;
        for (; blocks < kTwiddleChains; ++blocks) {
            const int32_t upper = top - blocks * kBlockDoubles;
            if (upper <= 2) break;
            count[blocks] = (upper - std::max(upper - kBlockDoubles, 2)) / 2;
            const int32_t b = blocks;
            if (upper == n / 2) {
                // The pair before the first is the middle one, j = n/2, with twiddle zero.
                pr[b] = 0.0;
                pi[b] = 0.0;
                r[b] = sn * sn;
                i[b] = sn * cs;
            } else {
                double sin_u, cos_u;
                pi_agm::sin_cos(upper * theta, &sin_u, &cos_u);
                const double s = 0.5 * sin_u;
                const double k = 0.5 * cos_u;
                pr[b] = 0.5 - s;
                pi[b] = k;
                r[b] = 0.5 - (s * c2 - k * s2);
                i[b] = k * c2 + s * s2;
            }
        }
        // The first block is the longest; the others' extra steps are never read.
        for (int32_t step = 0; step < count[0]; ++step) {
            for (int32_t b = 0; b < blocks; ++b) {
                wr[b][step] = r[b];
                wi[b][step] = i[b];
                const double next_i = pi[b] + w2 * (0.5 - r[b]);
                const double next_r = pr[b] + w2 * i[b];
                pr[b] = r[b];
                pi[b] = i[b];
                r[b] = next_r;
                i[b] = next_i;
            }
        }
        for (int32_t b = 0; b < blocks; ++b) {
            const int32_t first = top - b * kBlockDoubles - 2;
            int32_t step = 0;
            for (; step + Width <= count[b]; step += Width) {
                group(first - 2 * step, &wr[b][step], &wi[b][step]);
            }
            for (; step < count[b]; ++step) one(first - 2 * step, wr[b][step], wi[b][step]);
        }
    }
}

} // namespace pi_agm::base

#endif
