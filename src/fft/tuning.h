// SPDX-License-Identifier: MIT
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
// Blocks of up to kLevelOrderUpTo doubles are finished level by level (level_order.cpp), each
// stage length over all its blocks at once, so that the twiddles of a level are made once. A level
// then runs over the whole block, which must stay in L1: a round trip took 1.06-1.10 times
// FFTW_ESTIMATE at 2^17 doubles and 1.11-1.12 at 2^18 with 2^11, 1.08-1.10 and 1.07-1.09 with 2^12,
// 1.13-1.14 and 1.07 with 2^13, 1.12-1.15 and 1.41-1.43 with 2^14, 2.1 and 2.5 with 2^16 (AVX2
// form, AMD EPYC Zen 5, 1 core). Sharing the twiddles of the four quarters of longer blocks too
// (their stages in one call per kind, then each quarter depth first) did not pay: 1.11 and 1.11
// with it for blocks up to 2^16 doubles, against 1.08-1.10 and 1.06-1.08 without; 1.04-1.05
// and 1.04 for those up to 2^14, against 1.04-1.05 and 1.02-1.03 (AVX-512 form).
constexpr int kLevelOrderUpTo = 1 << 12; // doubles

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

// Threads (cdft_threads). From kThreadedCdftFrom doubles a transform runs on several threads,
// always the caller's count (libgomp ends the threads a smaller team leaves out and starts them
// again for a larger one, which a cap by length made it do in every Newton step): the top
// kFusedLevels levels of the recursion in one pass, each thread a range of the deepest one's
// steps in pieces of kFusedPieceSteps, then the blocks left as tasks down to blocks of
// kTaskBlockDoubles (128 KiB, which the second-level cache holds), each finished as on one
// thread, and the blocked bit reversal in parts. With the first stage on its own over the whole
// array, then the quarters' stages, a forward and a backward transform took (us, median of 5,
// AMD EPYC Zen 5, 15 cores shared with other developers' builds: load 3 for the first figure of
// each pair, 11 for the second; GOMP_SPINCOUNT=10000 as the program sets)
//   doubles   1 thread      2           4           8           15
//   2^15       47 / 53    47 / 54     47 / 54     46 / 53     46 / 53   (below the cut-off)
//   2^16      105 / 122   67 / 207    78 / 161    96 / 137  1020 / 1068
//   2^17      246 / 246  232 / 290   181 / 226   156 / 219  1126 / 1129
//   2^18      561 / 553  490 / 650   368 / 450   303 / 359  1138 / 1665
//   2^20     2451 / 2936 2052 / 2696 1408 / 2032 1174 / 1683 1915 / 2405
//   2^22    14157 / 18888 8815 / 14786 6433 / 12351 4304 / 9058 5225 / 9893
// and measured again with the other developers gone, blocks of 2^13 lost (479 against 339 us at
// 2^18 on 15 threads; the program 178 against 165 ms for 10^6 decimals on 15 threads, 1.90
// against 1.72 s for 1.6 * 10^7).
// With the two top levels fused (bench/cdft_threads_bench, this against the build before it,
// alternating runs, median of 5 pairs; AMD EPYC VM, Zen 5, 15 cores, load 2 to 9 from outside,
// so that one thread took 420 us at 2^17 where it took 246 above):
//   doubles   threads: 1       4       8      15     (new / old, us at 15 threads)
//   2^15              1.01    1.01    1.00    1.00   (below both cut-offs)
//   2^16              1.00    0.79    0.70    0.71   (142 / 198: the cut-off moved)
//   2^17              1.01    1.02    0.96    0.83   (189 / 224)
//   2^18              0.99    0.96    0.93    0.99   (292 / 289)
//   2^19              1.01    1.02    1.03    0.98   (507 / 529)
//   2^20              1.01    1.00    0.92    0.90   (889 / 985)
//   2^21              1.02    1.02    0.94    0.96   (1932 / 2012)
//   2^22              1.00    1.05    1.04    0.89   (3107 / 4027)
//   2^23              1.00    1.00    0.98    1.01   (9267 / 8869)
// the pairs' spread up to +-0.1 and more. In one process, the two drivers alternating (a round
// trip, median of 9), the fused one took 0.86-0.97 of the other at 2^17 to 2^22 on 15 and 8
// threads. The passes are bound by moving the array between the cores' caches (or memory, at
// 2^22): at 2^18 on 15 threads the fused levels took 41-56 us a transform, the blocks after them
// 56-63 and the reversal 34-43, with 4 threads 47, 90 and 68; at 2^22 on 15, 620-645, 690-720
// and 720-750.
// The program (median of 21 alternating runs, ratio to the build before, pair by pair) took
// 0.92-0.94 for 10^6 decimals on 15 threads (0.140-0.147 s), 0.96 on 8 and 0.98 on 4 with the
// cut-off at 2^16; 0.93-0.94, 0.95 and 0.98 with 2^15, 0.98-1.00, 0.99 and 1.00 with 2^17. For
// 1.6 * 10^7 on 15 threads it took 0.92 to 1.00 in three series (medians of 5 to 15 pairs,
// 1.58-1.73 s), within the spread of single runs (0.82 to 1.13).
constexpr int kThreadedCdftFrom = 1 << 16; // doubles
constexpr int kTaskBlockDoubles = 1 << 14; // doubles
// The fused levels (cdft_threads.cpp): a step of a block's stage reads and writes only what four
// steps of its parent's stage write, so each thread runs its range of the deepest level's steps
// together with the steps above that they need, kFusedPieceSteps (a multiple of kRunPoints) of
// the deepest level at a time (512 KiB over the four quarters with two levels, which the
// second-level cache holds), and no barrier or full pass comes between the levels. Three levels
// did not pay: their ranges get short (68 steps a thread at 2^18 on 15 threads) and every other
// range starts one step before a restart of the twiddles, 63 steps of recurrence away from the
// seed it needs: 1.44-1.53 times the round trip of two levels at 2^18 on 8 and 15 threads
// (pieces of 128 and 256 steps), 1.08 at 2^20, 0.96-1.01 at 2^22 and 2^23 (256 and 512). Pieces of
// 512 and 2048 steps took 0.97-1.00 of 1024. Task blocks of 2^13 took 1.36-1.48 times those of 2^14
// at 2^18 to 2^22 on 15 threads (1.06 on 8), of 2^15 and 2^16 0.99-1.04. Dealing out 64 blocks
// instead of the 16 that two fused levels leave (the next level's stages split over the threads in
// whole runs first) did not pay: the blocks took 56-61 us a transform at 2^18 on 15 threads either
// way, the program 0.995 of the time without it at 10^6 on 15 threads and 1.07 at 1.6 * 10^7.
constexpr int kFusedLevels = 2;
constexpr int kFusedPieceSteps = 1024;
// The threaded reversal's walk is cut into kReversalParts parts a thread, dealt out in turn: the
// early visits of the walk exchange more pairs than the late ones (a block v < rev(v) moves, the
// others wait for their partner), so one contiguous part a thread left the first thread with
// about three quarters of the exchanges on two threads. The reversal of 2^22 doubles took 2.9 -
// 3.7 ms on 2 threads and 1.65 ms on 8 with 1 part a thread, 2.4 - 2.8 and 1.3 - 1.5 with 4,
// 1.9 - 2.3 and 0.74 - 1.3 with 16, 1.9 - 2.7 and 1.3 - 2.4 with 64 (3.6 - 3.9 ms on one thread;
// AMD EPYC Zen 5, 8 cores of 15 shared with other work, load 6 - 10). The exchanges move points
// only, so the split changes no bit. On the quieter machine (15 threads) 8 and 32 parts took
// 226-240 and 236-237 us for a round trip of 2^17 doubles, 354-436 and 337-427 at 2^18, against
// 214-248 and 344-411 with 16: no difference above the noise.
constexpr int kReversalParts = 16;
// Beyond kScatteredUpTo doubles (the buffered exchanges) the reversal's parts go to the threads as
// they come free instead of in turn: the parts dealt in turn left the slowest thread at twice the
// fastest one's time (2^22 doubles on 15 threads: 785-836 against 373-396 us a reversal; AMD EPYC
// Zen 5 VM, 15 cores), taken as they come the slowest took 710-751 (0.90), at 2^20 and 2^21
// 172 and 355-362 against 217-239 and 442-453 (0.72-0.82). Up to 2^19 taking them as they come
// cost more than the imbalance (49 against 45 us at 2^18, 24 against 18 at 2^16).
constexpr int kSharedReversalFrom = kScatteredUpTo * 2; // doubles

// ---- end of the transform package

// ---- Number operations

// The twiddle-pair walker (fft/twiddle_pairs.h) of the spectral products' pair steps, shared with
// the real transform's split and join steps. Its recurrence restarts from sin_cos every
// kTwiddleBlockPairs pairs, which changes the bits of every result: part of the definition, not a
// speed knob. The recurrences of kTwiddleChains blocks run side by side into stack buffers (16 KiB
// for 8), so that their latencies overlap: the pair steps of a square at nfft 2^16 took 49, 37,
// 24, 20 and 21.5 us in the AVX-512 form with 1, 2, 4, 8 and 16 chains (47 and 69.8 us for SSE2
// with 8 and 1), AMD EPYC (Zen 5), 1 core.
constexpr int kTwiddleBlockPairs = 128;
constexpr int kTwiddleChains = 8;
// From kThreadedPairsFrom (nfft) the pair steps run in one part a thread. A square's pair step
// took 10.5, 7.4, 6.1, 5.1 us at nfft 2^15 with 1, 2, 4, 8 threads, 5.2, 4.5, 3.9, 4.0 at 2^14
// and 2.8, 3.2, 3.7, 4.3 at 2^13 (AMD EPYC Zen 5, others' work running).
constexpr int kThreadedPairsFrom = 1 << 15;

// Carry recovery (mp/d2i.cpp) carries the digits in chunks of kCarryChains parts of
// kCarryChainPairs digit pairs, one chain of carries a part, side by side, so that the chains'
// divisions overlap. The AVX-512 form took 46, 34 and 31 us at nfft 2^16 (2^16 + 2 digits) with
// 2, 3 and 4 chains of 64 pairs, 33 and 34 us with 6 and 8 of 32, against 66 us for one chain;
// SSE2 57, 52, 51 us for 2, 3, 4 chains (AMD EPYC, Zen 5, 1 core). The digits do not change.
constexpr int kCarryChains = 4;
constexpr int kCarryChainPairs = 64;
// From kThreadedCarryFrom digits carry recovery runs in segments of whole chunks, one a thread,
// at most kMaxCarrySegments, and so does packing (from that nfft). Measured on the whole program,
// where the transform's threads leave the coefficients spread over their caches: 8 threads took
// 0.59-0.76 s for 4 * 10^6 digits and 3.2-3.5 s for 1.6 * 10^7 with both on from 2^16, against
// 0.83-1.19 and 4.1-4.5 s with both on one thread (AMD EPYC Zen 5, 15 cores, others' work
// running). On its own, with the array just written by one thread, carry recovery gained
// nothing below 2^22 (the other threads fetch the data from that thread's cache).
constexpr int kThreadedCarryFrom = 1 << 16;
constexpr int kMaxCarrySegments = 1024;
// Packing balances its digits in segments of at least kBalanceSegmentDigits, one a thread, from
// the same length (the carries between digits are one bit; a segment's carry in is absorbed
// within a digit or two).
constexpr int kBalanceSegmentDigits = 1 << 12;

// From kThreadedDigitCarryFrom digits the additions and subtractions carry in one part a thread
// (mp/digit_carry_threads.cpp). A sum and a difference of equal exponents took (us each, median
// of 7, the operands in the caches, AMD EPYC Zen 5, 8 cores of 15 shared with other work,
// GOMP_SPINCOUNT=10000)
//   digits    1 thread   2       4       8
//   2^14        3.2     4.2     3.6     4.3
//   2^15        6.4     6.2     4.3     4.5
//   2^16       13.0    10.1     5.9     5.7
//   2^18       51.2    36.0    15.8    12.3
//   2^22        913     539     216     173
// The products with and quotients by a small integer and the halvings take the same cut-off; they
// pay earlier (a product times 3 took 22, 88 and 23000 us for 2^12, 2^14 and 2^22 digits on one
// thread, 13, 45, 11600 on 2 and 8.6 (2^13), 14.5, 2900 on 8; a quotient by 2^22 44, 173, 46000
// on one thread and 18, 52, 11300 on 8, same machine and settings), but the program has them on
// long numbers only. The quotient works each part twice (its remainder, then its digits), so
// it takes threads from 3 on: on 2 it took as long as on one.
constexpr int kThreadedDigitCarryFrom = 1 << 15;
// From kThreadedCopyFromBytes the copies, fills and leading-zero moves of the additions and
// subtractions, and the zero fill of packing, run in one part a thread. A fill took 1.7, 3.5, 7.2
// and 18 us at 256 KiB, 512 KiB, 1 MiB and 2 MiB on one thread, 1.5, 2.5, 4.3, 9.6 on 2 and 3.3,
// 3.7, 4.1, 5.4 on 8 (a copy 2.3, 11.6, 20, 45 against 1.9, 3.0, 7.6, 23 and 3.3, 3.8, 4.5, 6.2;
// same machine and settings): 8 threads pay from 512 KiB on.
constexpr int kThreadedCopyFromBytes = 1 << 19;
// From kThreadedTextFrom digits the decimal text is written in one part a thread. Base 10^4 text
// took 13, 26, 52 and 27000 us for 2^11, 2^12, 2^13 and 2^22 digits on one thread, 13, 16, 28
// and 13400 on 2, 7.7, 10, 15 and 5500 on 8 (same machine and settings).
constexpr int kThreadedTextFrom = 1 << 12;

// The cut-offs above measured again on the whole program, each halved and doubled, with the
// other developers gone (AMD EPYC VM, Zen 5, 15 cores; load 1 to 10 from outside the machine).
// Milliseconds, median of 9 for 10^6 decimals on 15 and 8 threads, of 5 for 1.6 * 10^7 on 15:
//                            10^6, 15   10^6, 8   1.6 * 10^7, 15
//   as they are                 152       138         1715
//   kThreadedPairsFrom  2^14    161       138         1682     2^16   155   142
//   kThreadedCarryFrom  2^15    155       135         1635     2^17   153   142
//   kThreadedDigitCarry 2^14    190       138         1663     2^16   153   143
//   kThreadedCopyFrom   2^18    154       136         1630     2^20   159   149
// (1.6 * 10^7 on 8 threads: 1955 as they are, 1991 with carries from 2^15, 1941 with copies
// from 2^18.) No change is outside the run-to-run spread (up to 10 %, and single runs of 1.7 to
// 3 s on 15 threads while outside load came and went), so none moved. kBalanceSegmentDigits
// and kThreadedTextFrom do not act at these lengths: packing from 2^16 digits has at least 16
// segments of 2^12, and the text of 10^6 decimals is 2^18 digits.

// ---- end of the number operations

} // namespace pi_agm::tuning

#endif
