// SPDX-License-Identifier: MIT
// The complex transform on several threads. The top levels of the recursion (the first stage
// over the whole array, the stages of its quarters, and so on for tuning::kFusedLevels levels)
// run as one pass with no barrier between the levels: a stage's step reads and writes only the
// points that a few steps of the stage above it write, so each thread takes a range of the
// deepest fused level's steps and runs, piece by piece from its own cache, the steps of every
// level above that its range needs, then its range. After that pass the blocks of the next level
// are independent transforms, dealt out to the threads and split into OpenMP tasks down to
// blocks of tuning::kTaskBlockDoubles, below which a task finishes its block as the one-thread
// recursion does. Every butterfly gets the inputs and twiddles it gets in cdft, so the result is
// the same bits for any thread count. The blocked bit reversal ends the transform, its walk split
// into tuning::kReversalParts parts a thread, dealt out in turn (or, on long arrays, as the threads
// come free).
#include <algorithm>

#include "base/threads.h"
#include "fft/block_tree.h"
#include "fft/fft_internal.h"
#include "fft/tuning.h"

namespace pi_agm::fft {
namespace {

using tuning::kFusedLevels;
using tuning::kFusedPieceSteps;
using tuning::kLeafLength;
using tuning::kReversalParts;
using tuning::kTaskBlockDoubles;

static_assert(kTaskBlockDoubles >= kLeafLength, "a task block is finished by the recursion");
static_assert(tuning::kThreadedCdftFrom >= tuning::kBlockedFrom, "the reversal is the blocked one");
static_assert(kFusedLevels >= 1 && kFusedLevels <= 3, "the lists of blocks stay small");
// The deepest fused level's blocks have stages of their own (64 doubles and more), and the
// blocks after the fused levels are finished by the recursion.
static_assert((tuning::kThreadedCdftFrom >> (2 * kFusedLevels)) >= kLeafLength,
              "the fused levels leave whole blocks for the recursion");

// 4^kFusedLevels: the blocks after the fused levels; the deepest fused level has a quarter of them
// and its steps come from at most that many ranges of the first stage's.
constexpr int kMaxBlocks = 1 << (2 * kFusedLevels);
constexpr int kMaxRanges = kMaxBlocks / 4;

void block_tasks(int n, double* a, bool twiddled);

// Tasks for the quarters of a block of n doubles whose stage is done; they run before the next
// taskwait or barrier.
void quarter_tasks(int n, double* a, bool twiddled) {
    const int q = n >> 2;
    for (int i = 0; i < 4; ++i) {
        const bool t = twiddled_quarter(i, twiddled);
        double* part = a + i * q;
#pragma omp task default(none) firstprivate(q, part, t)
        block_tasks(q, part, t);
    }
#pragma omp taskwait
}

// block_transform of a block, its quarters as tasks while it is long.
void block_tasks(int n, double* a, bool twiddled) {
    if (n <= kTaskBlockDoubles) {
        block_transform(n, a, twiddled);
        return;
    }
    block_stage(n, a, twiddled);
    quarter_tasks(n, a, twiddled);
}

using level_blocks = block_level<kMaxBlocks>;

// levels[0] is the whole array, levels[l + 1] the quarters of levels[l]'s blocks.
void make_levels(int n, int count, level_blocks* levels) {
    root_level(n, false, levels[0]);
    for (int l = 0; l + 1 < count; ++l) quarter_level(levels[l], levels[l + 1]);
}

// A range [lo, hi) of a stage's steps (fft_internal.h: step j is the butterfly at point j of the
// quarters and the one at its mirror M - j, M = N/4, j in [0, N/8]).
struct step_range {
    int lo, hi;
};

// The steps of a block's stage that steps s of its quarters' stages need (quarters of c doubles,
// M = c/8 points a quarter's quarter). Quarter step j reads points j, M - j, and the same plus M,
// 2M, 3M; they come from the block's steps j, M - j, M + j and 2M - j (point p from step p or
// from the mirror 4M - p), which write nothing else. Quarter step 0 needs 0, M and 2M; step
// M/2 (the quarters' middle), M/2 and 3M/2: M - j and 2M - j are taken for j < M/2 only, M + j for
// j > 0, so that the quarters' steps [0, M/2] need each of the block's [0, 2M] once. The ranges go
// to out; their count is returned.
int parent_steps(int c, step_range s, step_range* out) {
    const int m = c >> 3;
    const int below_middle = std::min(s.hi, c >> 4);
    int count = 0;
    const auto put = [&](int lo, int hi) {
        if (lo < hi) out[count++] = {lo, hi};
    };
    put(s.lo, s.hi);
    put(m - below_middle + 1, m - s.lo + 1);
    put(m + std::max(s.lo, 1), m + s.hi);
    put(2 * m - below_middle + 1, 2 * m - s.lo + 1);
    return count;
}

// The fused levels 0 .. fused - 1 for steps s of the deepest one's stages: each level's steps that
// the level below needs, then the levels in order, each over all its blocks.
void fused_steps(const level_blocks* levels, int fused, bool backward, double* a, step_range s) {
    step_range ranges[kFusedLevels][kMaxRanges];
    int counts[kFusedLevels];
    ranges[fused - 1][0] = s;
    counts[fused - 1] = 1;
    for (int l = fused - 1; l > 0; --l) {
        counts[l - 1] = 0;
        for (int i = 0; i < counts[l]; ++i) {
            counts[l - 1] +=
                parent_steps(levels[l].length, ranges[l][i], ranges[l - 1] + counts[l - 1]);
        }
    }
    for (int l = 0; l < fused; ++l) {
        const level_blocks& b = levels[l];
        for (int i = 0; i < counts[l]; ++i) {
            const step_range r = ranges[l][i];
            // One block at a time: the blocks lie a power of two apart, so that the steps of
            // several at once would run more streams at the same cache sets than the caches hold.
            for (int k = 0; k < b.plain_count; ++k) {
                (l == 0 && backward ? cftb1st_range : cftmdl1_range)(b.length, a, b.plain + k, 1,
                                                                     r.lo, r.hi);
            }
            for (int k = 0; k < b.twiddled_count; ++k) {
                cftmdl2_range(b.length, a, b.twiddled + k, 1, r.lo, r.hi);
            }
        }
    }
}

// The fused levels for n doubles: kFusedLevels, fewer where the blocks after them would be shorter
// than the recursion's leaves.
int fused_levels(int n) {
    int levels = kFusedLevels;
    while (levels > 1 && (n >> (2 * levels)) < kLeafLength) --levels;
    return levels;
}

} // namespace

void cftsub_threads(int n, int isgn, double* a, int threads) {
    const int fused = fused_levels(n);
    level_blocks levels[kFusedLevels + 1];
    make_levels(n, fused + 1, levels);
    const level_blocks* const deepest = levels + fused - 1;
    const level_blocks* const after = levels + fused;
    // Steps of the deepest fused level's stages, dealt out in one range a thread, each run in
    // pieces that start at a whole number of pieces from step 1 (so at the twiddles' restarts).
    const int steps = (deepest->length >> 4) + 1;
    const bool backward = isgn < 0;
#pragma omp parallel num_threads(threads) default(none)                                            \
    shared(n, a, isgn, threads, levels, fused, after, steps, backward)
    {
#pragma omp for schedule(static)
        for (int part = 0; part < threads; ++part) {
            const int lo = static_cast<int>(static_cast<long long>(steps) * part / threads);
            const int hi = static_cast<int>(static_cast<long long>(steps) * (part + 1) / threads);
            for (int j = lo; j < hi;) {
                const int next = std::min(
                    hi, (std::max(j - 1, 0) / kFusedPieceSteps + 1) * kFusedPieceSteps + 1);
                fused_steps(levels, fused, backward, a, {j, next});
                j = next;
            }
        }
        // The blocks after the fused levels, their quarters as tasks while they are long.
        const int blocks = after->plain_count + after->twiddled_count;
#pragma omp for schedule(dynamic, 1)
        for (int b = 0; b < blocks; ++b) {
            const bool twiddled = b >= after->plain_count;
            const int offset = twiddled ? after->twiddled[b - after->plain_count] : after->plain[b];
            block_tasks(after->length, a + offset, twiddled);
        }
        const auto reverse = [&](int part) {
            if (isgn >= 0) {
                bitrv2_blocked_part(n, a, part, kReversalParts * threads);
            } else {
                bitrv2conj_blocked_part(n, a, part, kReversalParts * threads);
            }
        };
        if (n >= tuning::kSharedReversalFrom) {
#pragma omp for schedule(dynamic, 1)
            for (int part = 0; part < kReversalParts * threads; ++part) reverse(part);
        } else {
#pragma omp for schedule(static, 1)
            for (int part = 0; part < kReversalParts * threads; ++part) reverse(part);
        }
    }
}

} // namespace pi_agm::fft

void cdft_threads(int n, int isgn, double* a, int threads) {
    using namespace pi_agm::fft;
    if (n < 2 || (n & (n - 1)) != 0) return;
    const int t = pi_agm::base::use_threads(threads, n, pi_agm::tuning::kThreadedCdftFrom);
    if (t <= 1) {
        cdft(n, isgn, a);
        return;
    }
    cftsub_threads(n, isgn, a, t);
}
