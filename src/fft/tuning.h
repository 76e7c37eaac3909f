// The tuning thresholds of both libraries in one place, each with the measurement that set it:
// lengths from which one way of doing a step beats another, block sizes and restart intervals.
// None of them changes a result unless it says so.
#ifndef PI_AGM_FFT_TUNING_H
#define PI_AGM_FFT_TUNING_H

namespace pi_agm::tuning {

// ---- Transform package

// Twiddle recurrences. The radix-4 stages restart their three-term recurrences from sin_cos every
// kRunPoints points, and the rotation steps of the cosine and sine transforms every
// kRotationRunElements elements, so rounding never accumulates over more than one run. Both
// change the bits of every result: they are part of the transforms' definition, not speed knobs.
constexpr int kRunPoints = 64;
constexpr int kRotationRunElements = 128;
// The runs' recurrences are independent, but advancing two or four of them side by side in the
// stages (one step of each per iteration, the same values) did not pay: the two-point stages
// take 0.30-0.34 ns a point with one run, 0.29-0.34 with two and 0.31-0.40 with four from 2^11
// to 2^20 doubles (cftmdl2 0.50-0.57 with one, 0.49-0.60 with two), and the same stages with
// constant factors, no recurrence at all, 0.18-0.21 ns: most likely the factors' shuffles, not
// the recurrences' latency, cost the difference (AMD EPYC Zen 5, 1 core; its virtual machine has
// no counters to tell).

// The complex transform recurses one radix-4 stage per level down to blocks of kLeafLength
// doubles, which the expansion routines finish in one go (a block of 512 doubles, 4 KiB, and its
// stage stay in the first-level cache).
constexpr int kLeafLength = 512; // doubles

// Bit reversal. From kBlockedFrom doubles on, the exchange of B x B blocks beats the walk of two
// reversed counters, whose far point lands in another row on every swap (about 0.5 against
// 0.63 ns a point at 512 to 4096 doubles, in L1; 0.8 against 1.3 to 3.9 from 65536 on).
constexpr int kBlockedFrom = 1 << 9; // doubles
// Up to kScatteredUpTo doubles (4 MiB) the blocked reversal exchanges 8 x 8 blocks in a
// scattered order; beyond, where the array no longer stays in the caches between passes, the
// scattered order measured 10-20 % slower than counting order (its near block jumps at every
// step), and buffered 16 x 16 blocks in counting order took 2.5 to 4 % off a whole run of
// 4 * 10^6 decimals against direct 8 x 8 ones.
constexpr int kScatteredUpTo = 1 << 19; // doubles

// ---- end of the transform package

// ---- Number operations

// The twiddle-pair walker (fft/twiddle_pairs.h) of the spectral products' pair steps, shared with
// the real transform's split and join steps. Its recurrence restarts from sin_cos every
// kTwiddleBlockPairs pairs, which changes the bits of every result: part of the definition, not a
// speed knob. The recurrences of kTwiddleChains blocks run side by side into stack buffers (16 KiB
// for 8), so that their latencies overlap: the pair steps of a square at nfft 2^16 took 49, 37,
// 24, 20 and 21.5 us in the AVX-512 form with 1, 2, 4, 8 and 16 chains (47 and 69.8 us for SSE2
// with 8 and 1), AMD EPYC (Zen 4), 1 core.
constexpr int kTwiddleBlockPairs = 128;
constexpr int kTwiddleChains = 8;

// Carry recovery (mp/d2i.cpp) carries the digits in chunks of kCarryChains parts of
// kCarryChainPairs digit pairs, one chain of carries a part, side by side, so that the chains'
// divisions overlap. The AVX-512 form took 46, 34 and 31 us at nfft 2^16 (2^16 + 2 digits) with
// 2, 3 and 4 chains of 64 pairs, 33 and 34 us with 6 and 8 of 32, against 66 us for one chain;
// SSE2 57, 52, 51 us for 2, 3, 4 chains (AMD EPYC, Zen 4, 1 core). The digits do not change.
constexpr int kCarryChains = 4;
constexpr int kCarryChainPairs = 64;

// ---- end of the number operations

} // namespace pi_agm::tuning

#endif
