// SPDX-License-Identifier: MIT
// Internal routines of the transform package, shared by the complex, real and trigonometric
// transforms. Lengths count doubles; arrays hold interleaved complex points, real part first.
#ifndef PI_AGM_FFT_INTERNAL_H
#define PI_AGM_FFT_INTERNAL_H

#include "fft/fft.h"
#include "fft/forms.h"

namespace pi_agm::fft {

// The length contract of the public transforms: a power of two of at least 2. Anything else
// leaves the array untouched rather than letting the stages index outside it.
inline bool transform_length_ok(int n) {
    return n >= 2 && (n & (n - 1)) == 0;
}

// Drivers of the complex transform: forward (+ exponent) and backward (- exponent).
void cftfsub(int n, double* a);
void cftbsub(int n, double* a);
// Either of them on `threads` threads (n above the recursion's leaf length), the bits of cdft.
void cftsub_threads(int n, int isgn, double* a, int threads);

// Bit-reversal permutations.
void bitrv2(int n, double* a);
void bitrv2conj(int n, double* a);
void bitrv216(double* a);
void bitrv216neg(double* a);
void bitrv208(double* a);
void bitrv208neg(double* a);
// The two orders behind bitrv2 and bitrv2conj (same results): the walk of two reversed counters,
// and the exchange of B x B blocks used for long arrays (fft/forms.h).
void bitrv2_counter(int n, double* a);
void bitrv2conj_counter(int n, double* a);

// The radix-4 stages, the fixed-size kernels cftf081 .. cftfx42 and the blocked bit reversal
// (bitrv2_blocked, ...) are the instruction-set forms' routines: fft/forms.h.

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
