// SPDX-License-Identifier: MIT
// Bit reversal in blocks, from 512 doubles on.
//
// With N = 2^p points, write an element index as k = (u, v, w): u its top q bits, w its low q
// bits and v the p - 2q bits between them. Then rev(k) = (rev(w), rev(v), rev(u)), so the
// B x B points of "block" v (all u and w, B = 2^q) trade places with the B x B points of block
// rev(v) and with nothing else. A block is B rows of B consecutive points, so one exchange of
// two blocks uses every point of the 2B rows that it fetches, and every cache line of them is
// fetched once. The result is the same exchange of pairs as the reversed-counter walk, done in
// another order: the pairs are disjoint, so the values and signs come out the same.
//
// Written once over the one-point register of point.h; bitrev_blocked_scalar.cpp and
// bitrev_blocked_sse2.cpp compile it for their forms. Everything here has internal linkage.
#ifndef PI_AGM_FFT_BITREV_BLOCKED_H
#define PI_AGM_FFT_BITREV_BLOCKED_H

#include <algorithm>

#include "fft/forms.h"
#include "fft/point.h"
#include "fft/tuning.h"

#define BITREV_TARGET PI_AGM_FORM_TARGET

namespace pi_agm::fft {
namespace {

// rev of the low q bits of x.
constexpr int reverse_low_bits(int x, int q) {
    int r = 0;
    for (int i = 0; i < q; ++i) r |= ((x >> i) & 1) << (q - 1 - i);
    return r;
}

// One complex point per register; the conjugate flips the sign bit of the imaginary part, which
// is what negation does.
template <bool Conj> BITREV_TARGET inline void swap_points(double* a, int x, int y) {
    const point px = load(a + x);
    const point py = load(a + y);
    if constexpr (Conj) {
        store(a + x, neg_im(py));
        store(a + y, neg_im(px));
    } else {
        store(a + x, py);
        store(a + y, px);
    }
}

// Exchanges block v (double index of its first point: near) with block rev(v) (far, Same when
// v = rev(v)); the rows of a block are row doubles apart. Within one block each pair is swapped
// once and the points that are their own reversal only have their imaginary part negated (Conj).
template <int Q, bool Conj, bool Same>
BITREV_TARGET inline void exchange_blocks(double* a, int near, int far, int row) {
    constexpr int B = 1 << Q;
    for (int u = 0; u < B; ++u) {
        for (int w = 0; w < B; ++w) {
            const int ru = reverse_low_bits(u, Q);
            const int rw = reverse_low_bits(w, Q);
            const int x = near + u * row + 2 * w;
            const int y = far + rw * row + 2 * ru;
            if (!Same || rw > u || (rw == u && ru > w)) {
                swap_points<Conj>(a, x, y);
            } else if (rw == u && ru == w) {
                if constexpr (Conj) a[x + 1] = -a[x + 1];
            }
        }
    }
}

// The same exchange through two buffers on the stack, for the long arrays: every row of both
// blocks is read whole, one after the other, before any point is written, so the reads stream
// through each row and no load waits on a store of the same exchange.
template <int Q, bool Conj, bool Same>
BITREV_TARGET inline void exchange_blocks_buffered(double* a, int near, int far, int row) {
    constexpr int B = 1 << Q;
    point from_near[B * B];
    point from_far[Same ? 1 : B * B];
    for (int u = 0; u < B; ++u) {
        for (int w = 0; w < B; ++w) from_near[u * B + w] = load(a + near + u * row + 2 * w);
        if constexpr (!Same) {
            for (int w = 0; w < B; ++w) from_far[u * B + w] = load(a + far + u * row + 2 * w);
        }
    }
    const auto put = [a](int x, point p) BITREV_TARGET {
        if constexpr (Conj) p = neg_im(p);
        store(a + x, p);
    };
    // Point (u, w) of one block takes point (rev w, rev u) of the other.
    for (int u = 0; u < B; ++u) {
        const int ru = reverse_low_bits(u, Q);
        for (int w = 0; w < B; ++w) {
            const int source = reverse_low_bits(w, Q) * B + ru;
            put(near + u * row + 2 * w, Same ? from_near[source] : from_far[source]);
        }
        if constexpr (!Same) {
            for (int w = 0; w < B; ++w) {
                put(far + u * row + 2 * w, from_near[reverse_low_bits(w, Q) * B + ru]);
            }
        }
    }
}

// Fetches the B rows of the block whose first point is at double index `first` (every line of
// each row, as a row need not start on a line).
template <int Q> BITREV_TARGET inline void prefetch_block(const double* a, int first, int row) {
    constexpr int B = 1 << Q;
    for (int u = 0; u < B; ++u) {
        for (int d = 0; d < 2 * B; d += 8) __builtin_prefetch(a + first + u * row + d);
        __builtin_prefetch(a + first + u * row + 2 * B - 1);
    }
}

#ifdef PI_AGM_BITREV_PAIRS
// The exchange of two 8 x 8 blocks two points a 256-bit register (the AVX2 form). Points w and
// w + 1 (w even) of rows u and u + 4 (u < 4) go to rows rev w and rev w + 4, columns rev u and
// rev u + 1, of the other block (rev(w + 1) = rev w + 4 and rev(u + 4) = rev u + 1 for three
// bits), so the four points are two registers in and, with their 128-bit halves regrouped, two
// out. Each such group of one block trades with one group of the other; within one block
// (Same) a group trades with its partner once, and a group that is its own partner regroups in
// place. The points move unchanged (or with the imaginary sign flipped), as in the other forms.
BITREV_TARGET inline __m256d bitrev_lower_halves(__m256d x, __m256d y) {
    return _mm256_permute2f128_pd(x, y, 0x20);
}
BITREV_TARGET inline __m256d bitrev_upper_halves(__m256d x, __m256d y) {
    return _mm256_permute2f128_pd(x, y, 0x31);
}
template <bool Conj> BITREV_TARGET inline void bitrev_put(double* p, __m256d x) {
    if constexpr (Conj) x = _mm256_xor_pd(x, _mm256_set_pd(-0.0, 0.0, -0.0, 0.0));
    _mm256_storeu_pd(p, x);
}
template <bool Conj, bool Same>
BITREV_TARGET inline void exchange_blocks_pairs(double* a, int near, int far, int row) {
    constexpr int kQ = 3;
    for (int u = 0; u < 4; ++u) {
        for (int w = 0; w < 8; w += 2) {
            const int ru = reverse_low_bits(u, kQ);
            const int rw = reverse_low_bits(w, kQ);
            if (Same && rw * 8 + ru < u * 8 + w) continue; // traded from the partner group
            double* n0 = a + near + u * row + 2 * w;
            double* n1 = n0 + 4 * row;
            double* f0 = a + far + rw * row + 2 * ru;
            double* f1 = f0 + 4 * row;
            const __m256d x0 = _mm256_loadu_pd(n0);
            const __m256d x1 = _mm256_loadu_pd(n1);
            const __m256d y0 = _mm256_loadu_pd(f0);
            const __m256d y1 = _mm256_loadu_pd(f1);
            bitrev_put<Conj>(f0, bitrev_lower_halves(x0, x1));
            bitrev_put<Conj>(f1, bitrev_upper_halves(x0, x1));
            if (!Same || n0 != f0) {
                bitrev_put<Conj>(n0, bitrev_lower_halves(y0, y1));
                bitrev_put<Conj>(n1, bitrev_upper_halves(y0, y1));
            }
        }
    }
}
#endif

// One exchange of block `near` with block `far`, directly or through buffers.
template <int Q, bool Conj, bool Same, bool Buffered>
BITREV_TARGET inline void exchange(double* a, int near, int far, int row) {
    if constexpr (Buffered) {
        exchange_blocks_buffered<Q, Conj, Same>(a, near, far, row);
#ifdef PI_AGM_BITREV_PAIRS
    } else if constexpr (Q == 3) {
        exchange_blocks_pairs<Conj, Same>(a, near, far, row);
#endif
    } else {
        exchange_blocks<Q, Conj, Same>(a, near, far, row);
    }
}

// Every block exchanged with its partner once. Direct exchanges visit the blocks in a scattered
// order and fetch the next pair ahead; buffered ones (the long arrays) go in counting order,
// where the near block moves on one block a step, and every row is read as 256 bytes in one go.
// Part `part` of `parts` of the walk: the visits k from blocks * part / parts on, up to the next
// part's first. The exchanges of different visits touch different points, so the parts can run
// side by side.
template <int Q, bool Conj, bool Buffered>
BITREV_TARGET void reverse_in_blocks(int p, double* a, int part, int parts) {
    const int mid_bits = p - 2 * Q;
    const int blocks = 1 << mid_bits;
    const int row = 2 << (p - Q); // doubles between the rows u and u + 1 of a block
    // From 2^(8+Q) points on the rows of a block lie a multiple of 4 KiB apart, so all of them
    // share the low twelve address bits, and so do the rows of the next block in counting order
    // when v and v + 1 agree in the bits that decide them (for the far block rev(v), v's top bits).
    // A load whose low address bits match a store still in flight waits for it, so in counting
    // order nearly every load of the next exchange waits. The scattered order is v = k ^ (low h
    // bits of k, moved to the top), in which consecutive blocks differ in their low bits and in
    // their top bits, so both of their rows move to other low address bits.
    constexpr int kAliasBits = 12 - 4 - Q; // bits of v that select the block within 4 KiB
    const int h = Buffered ? 0 : std::min(kAliasBits, mid_bits / 2);
    const int low_mask = (1 << h) - 1;
    const auto visit = [=](int k) { return k ^ ((k & low_mask) << (mid_bits - h)); };
    const int first = static_cast<int>(int64_t{blocks} * part / parts);
    const int last = static_cast<int>(int64_t{blocks} * (part + 1) / parts);
    int v = visit(first);
    int rv = reverse_low_bits(v, mid_bits);
    for (int k = first; k < last; ++k) {
        const int v_next = visit(k + 1);
        const int rv_next = reverse_low_bits(v_next, mid_bits);
        // Both blocks of the next exchange are a jump away: fetch their rows while this pair is
        // exchanged.
        if (!Buffered && k + 1 < blocks && v_next <= rv_next) {
            prefetch_block<Q>(a, (2 * v_next) << Q, row);
            if (v_next < rv_next) prefetch_block<Q>(a, (2 * rv_next) << Q, row);
        }
        if (v < rv) {
            exchange<Q, Conj, false, Buffered>(a, (2 * v) << Q, (2 * rv) << Q, row);
        } else if (v == rv) {
            exchange<Q, Conj, true, Buffered>(a, (2 * v) << Q, (2 * v) << Q, row);
        }
        v = v_next;
        rv = rv_next;
    }
}

// Up to tuning::kScatteredUpTo doubles the scattered order of 8 x 8 blocks; beyond, buffered
// 16 x 16 blocks in counting order.
template <bool Conj>
BITREV_TARGET void reverse_points_blocked(int n, double* a, int part = 0, int parts = 1) {
    int p = 0;
    while ((2 << p) < n) ++p;
    if (n > tuning::kScatteredUpTo) {
        reverse_in_blocks<4, Conj, true>(p, a, part, parts);
    } else if (p >= 6) {
        reverse_in_blocks<3, Conj, false>(p, a, part, parts);
    } else if (p >= 4) {
        reverse_in_blocks<2, Conj, false>(p, a, part, parts);
    } else if (p >= 2) {
        reverse_in_blocks<1, Conj, false>(p, a, part, parts);
    } else {
        reverse_in_blocks<0, Conj, false>(p, a, part, parts);
    }
}

} // namespace

// The form's routines, in the namespace the including file names (PI_AGM_FORM_NAME).
#ifdef PI_AGM_FORM_NAME
namespace PI_AGM_FORM_NAME {

BITREV_TARGET void bitrv2_blocked(int n, double* a) {
    reverse_points_blocked<false>(n, a);
}

BITREV_TARGET void bitrv2conj_blocked(int n, double* a) {
    reverse_points_blocked<true>(n, a);
}

BITREV_TARGET void bitrv2_blocked_part(int n, double* a, int part, int parts) {
    reverse_points_blocked<false>(n, a, part, parts);
}

BITREV_TARGET void bitrv2conj_blocked_part(int n, double* a, int part, int parts) {
    reverse_points_blocked<true>(n, a, part, parts);
}

} // namespace PI_AGM_FORM_NAME
#endif

} // namespace pi_agm::fft

#endif
