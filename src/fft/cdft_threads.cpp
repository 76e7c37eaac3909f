// SPDX-License-Identifier: MIT
// The complex transform on several threads. The first stage runs over the whole array, and the
// stages of its four quarters over each of them, in one part a thread; after a block's stage its
// four quarters are independent transforms, so the recursion's next levels become OpenMP tasks down
// to blocks of tuning::kTaskBlockDoubles, below which a task finishes its block as the one-thread
// recursion does. Every block goes through the same routines in the same order as in cdft, so
// the result is the same bits for any thread count. The blocked bit reversal ends the transform,
// its walk split into tuning::kReversalParts parts a thread, dealt out in turn.
#include "fft/fft_internal.h"
#include "fft/threads.h"
#include "fft/tuning.h"

namespace pi_agm::fft {
namespace {

using tuning::kLeafLength;
using tuning::kReversalParts;
using tuning::kTaskBlockDoubles;

static_assert(kTaskBlockDoubles >= kLeafLength, "a task block is finished by the recursion");
static_assert(tuning::kThreadedCdftFrom >= tuning::kBlockedFrom, "the reversal is the blocked one");
static_assert(tuning::kThreadedCdftFrom / 4 > kTaskBlockDoubles, "the quarters' stages are split");

void block_tasks(int n, double* a, bool twiddled);

// Whether quarter i of a block needs the twiddled kind: after a plain-kind stage quarter 1 is
// twiddled, after a twiddled-kind stage quarters 1 and 3 are.
constexpr bool twiddled_quarter(int i, bool twiddled) {
    return i == 1 || (twiddled && i == 3);
}

// Tasks for the quarters of a block of n doubles whose stage is done; they run before the next
// taskwait or barrier.
void spawn_quarters(int n, double* a, bool twiddled) {
    const int q = n >> 2;
    for (int i = 0; i < 4; ++i) {
        const bool t = twiddled_quarter(i, twiddled);
        double* part = a + i * q;
#pragma omp task default(none) firstprivate(q, part, t)
        block_tasks(q, part, t);
    }
}

void quarter_tasks(int n, double* a, bool twiddled) {
    spawn_quarters(n, a, twiddled);
#pragma omp taskwait
}

// cftrec1 (plain) or cftrec2 (twiddled) of a block, its quarters as tasks while it is long.
void block_tasks(int n, double* a, bool twiddled) {
    if (n <= kTaskBlockDoubles) {
        if (twiddled) {
            cftrec2(n, a);
        } else {
            cftrec1(n, a);
        }
        return;
    }
    if (twiddled) {
        cftmdl2(n, a);
    } else {
        cftmdl1(n, a);
    }
    quarter_tasks(n, a, twiddled);
}

} // namespace

void cftsub_threads(int n, int isgn, double* a, int threads) {
    const int q = n >> 2;
#pragma omp parallel num_threads(threads) default(none) shared(n, q, a, isgn, threads)
    {
        // The first stage over the whole array and the stages of its four quarters, each in one
        // part a thread (whole runs between the twiddles' restarts); then the quarters' quarters
        // as tasks, and the reversal's parts, which exchange disjoint points.
#pragma omp for schedule(static)
        for (int part = 0; part < threads; ++part) {
            if (isgn >= 0) {
                cftmdl1_part(n, a, part, threads);
            } else {
                cftb1st_part(n, a, part, threads);
            }
        }
#pragma omp for schedule(dynamic)
        for (int item = 0; item < 4 * threads; ++item) {
            const int i = item / threads;
            if (twiddled_quarter(i, false)) {
                cftmdl2_part(q, a + i * q, item % threads, threads);
            } else {
                cftmdl1_part(q, a + i * q, item % threads, threads);
            }
        }
#pragma omp single
        for (int i = 0; i < 4; ++i) spawn_quarters(q, a + i * q, twiddled_quarter(i, false));
#pragma omp for schedule(static, 1)
        for (int part = 0; part < kReversalParts * threads; ++part) {
            if (isgn >= 0) {
                bitrv2_blocked_part(n, a, part, kReversalParts * threads);
            } else {
                bitrv2conj_blocked_part(n, a, part, kReversalParts * threads);
            }
        }
    }
}

} // namespace pi_agm::fft

void cdft_threads(int n, int isgn, double* a, int threads) {
    using namespace pi_agm::fft;
    if (n < 2 || (n & (n - 1)) != 0) return;
    const int t = use_threads(threads, n, pi_agm::tuning::kThreadedCdftFrom);
    if (t <= 1) {
        cdft(n, isgn, a);
        return;
    }
    cftsub_threads(n, isgn, a, t);
}
