// SPDX-License-Identifier: MIT
// Internal routines of the transform package, shared by the complex, real and trigonometric
// transforms. Lengths count doubles; arrays hold interleaved complex points, real part first.
#ifndef PI_AGM_FFT_INTERNAL_H
#define PI_AGM_FFT_INTERNAL_H

#include "fft/fft.h"

namespace pi_agm::fft {

// The length contract of the public transforms: a power of two of at least 2. Anything else
// leaves the array untouched rather than letting the stages index outside it.
inline bool transform_length_ok(int n) {
    return n >= 2 && (n & (n - 1)) == 0;
}

// Drivers of the complex transform: forward (+ exponent) and backward (- exponent).
void cftfsub(int n, double* a);
void cftbsub(int n, double* a);
// cftfsub of an array whose upper half, a[n/2 + 1 .. n), is taken as zero and not read: the
// forward transform of a product's packed factor, which leaves that half unwritten.
void cftfsub_lower(int n, double* a);
// Either of them on `threads` threads (n above the recursion's leaf length), the bits of cdft.
void cftsub_threads(int n, int isgn, double* a, int threads);
// cftfsub_lower the same way.
void cftfsub_lower_threads(int n, double* a, int threads);
// cftfsub_lower on up to `threads` threads (cdft_threads' cut-off and cap); the same bits for
// every count.
void cdft_lower_threads(int n, double* a, int threads);

// Bit-reversal permutations.
void bitrv2(int n, double* a);
void bitrv2conj(int n, double* a);
void bitrv216(double* a);
void bitrv216neg(double* a);
void bitrv208(double* a);
void bitrv208neg(double* a);
// The two orders behind bitrv2 and bitrv2conj (same results): the walk of two reversed counters,
// and the exchange of B x B blocks used for long arrays.
void bitrv2_counter(int n, double* a);
void bitrv2conj_counter(int n, double* a);
void bitrv2_blocked(int n, double* a);
void bitrv2conj_blocked(int n, double* a);
// Part `part` of `parts` of the blocked reversal: the parts exchange disjoint points, and all of
// them together make bitrv2_blocked (bitrv2conj_blocked).
void bitrv2_blocked_part(int n, double* a, int part, int parts);
void bitrv2conj_blocked_part(int n, double* a, int part, int parts);

// Radix-4 stages with computed twiddles.
void cftmdl1(int n, double* a);
void cftmdl2(int n, double* a);
void cftb1st(int n, double* a);
// cftmdl1 (cftmdl2) on `count` blocks of n doubles at a + offsets[i], with the twiddles made once
// for all of them.
void cftmdl1_blocks(int n, double* a, const int* offsets, int count);
void cftmdl2_blocks(int n, double* a, const int* offsets, int count);
// Steps [lo, hi) of cftmdl1, cftb1st and cftmdl2 on `count` blocks of n doubles (n >= 64) at
// a + offsets[i]: step j, for j in [0, n/16], is the butterfly at point j of the blocks' quarters
// and the one at its mirror n/8 - j. Ranges that cover the steps once each, in any order, make
// the whole stage, every value computed as in it.
void cftmdl1_range(int n, double* a, const int* offsets, int count, int lo, int hi);
void cftb1st_range(int n, double* a, const int* offsets, int count, int lo, int hi);
void cftmdl2_range(int n, double* a, const int* offsets, int count, int lo, int hi);
// cftmdl1 and its steps [lo, hi) on an array whose upper half, a[n/2 + 1 .. n), is taken as zero
// and not read (a[n/2] is read): the first stage of the forward transform of a sequence of at most
// n/2 + 1 reals, as a product's packing leaves it; every value is computed as cftmdl1 computes it
// with the upper half zero-filled.
void cftmdl1_lower(int n, double* a);
void cftmdl1_lower_range(int n, double* a, int lo, int hi);

// Recursive decomposition.
void cftrec1(int n, double* a);
void cftrec2(int n, double* a);
void cftexp1(int n, double* a);
void cftexp2(int n, double* a);
// cftrec2 (twiddled) or cftrec1 (plain) of a block of n doubles.
void block_transform(int n, double* a, bool twiddled);
// The transforms of the four quarters of a block of n doubles whose stage has run, each of the
// kind the block tree gives it (block_tree.h).
void quarter_transforms(int n, double* a, bool twiddled);
// block_transform level by level: every stage of one length over all the blocks of that length
// at once (n <= tuning::kLevelOrderUpTo).
void cftrec_levels(int n, double* a, bool twiddled);

// Fixed-size kernels.
void cftx020(double* a);
void cftf040(double* a);
void cftb040(double* a);
void cftf081(double* a);
void cftf082(double* a);
void cftf161(double* a);
void cftf162(double* a);
void cftfx41(int n, double* a);
void cftfx42(int n, double* a);

// Split and join stages of the real DFT (n >= 8); they leave a[0], a[1], a[n/2], a[n/2+1] alone.
void rftfsub(int n, double* a);
void rftbsub(int n, double* a);

// Rotation steps of the cosine and sine transforms: n >= 8, and the fixed forms for n = 2, 4.
void dctsub(int n, double* a);
void dstsub(int n, double* a);
void dctsub4(int n, double* a);
void dstsub4(int n, double* a);

// Bit reversal of n single doubles (n a power of two, n >= 1).
void bitrv1(int n, double* a);

} // namespace pi_agm::fft

#endif
