// SPDX-License-Identifier: MIT
// Filling and copying long arrays on several threads, one contiguous part a thread. The parts
// are disjoint, so the result is the one-thread fill or copy whatever the split.
#ifndef PI_AGM_MP_PARALLEL_COPY_H
#define PI_AGM_MP_PARALLEL_COPY_H

#include <algorithm>
#include <cstdint>
#include <cstring>
#if defined(_OPENMP)
#include <omp.h>
#endif

#include "base/threads.h"
#include "mp/tuning.h"

namespace pi_agm::mp {

// Element k of `len` elements split into `parts` parts, aligned down to 32 elements, so that the
// parts start on whole cache lines of each other.
inline int64_t mp_part_start(int64_t len, int32_t parts, int32_t k) {
    return k == parts ? len : len * k / parts / 32 * 32;
}

// p[0 .. len) = v, on up to `threads` threads from tuning::kThreadedCopyFromBytes.
template <typename T> void mp_fill_threads(T* p, int64_t len, T v, int32_t threads) {
    const int32_t t = pi_agm::base::use_threads(threads, len * static_cast<int64_t>(sizeof(T)),
                                                pi_agm::tuning::kThreadedCopyFromBytes);
    if (t <= 1) {
        std::fill(p, p + len, v);
        return;
    }
#pragma omp parallel for num_threads(t) schedule(static, 1)
    for (int32_t k = 0; k < t; ++k) {
        std::fill(p + mp_part_start(len, t, k), p + mp_part_start(len, t, k + 1), v);
    }
}

// dst[0 .. len) = src[0 .. len) for arrays that do not overlap, in the same way.
template <typename T> void mp_copy_threads(T* dst, const T* src, int64_t len, int32_t threads) {
    const int32_t t = pi_agm::base::use_threads(threads, len * static_cast<int64_t>(sizeof(T)),
                                                pi_agm::tuning::kThreadedCopyFromBytes);
    if (t <= 1) {
        std::memcpy(dst, src, sizeof(T) * static_cast<std::size_t>(len));
        return;
    }
#pragma omp parallel for num_threads(t) schedule(static, 1)
    for (int32_t k = 0; k < t; ++k) {
        const int64_t lo = mp_part_start(len, t, k);
        std::memcpy(dst + lo, src + lo,
                    sizeof(T) * static_cast<std::size_t>(mp_part_start(len, t, k + 1) - lo));
    }
}

// z[0 .. len) = z[shift .. shift + len) for digits, a move toward the start, on up to `threads`
// threads. A long shift moves in rounds of shift elements, each copied on the threads: a round
// reads only what later rounds write. A short one (kMaxMoveDownHeadBytes at most) moves in one
// contiguous part a thread: the last shift sources of a part are the first places the next part
// writes, so each thread copies them to its own stack before any thread writes, then moves the rest
// of its part within the part and puts them in at its end. Shifts between the two, and arrays too
// short for parts of at least shift elements, move on the calling thread.
constexpr int64_t kMaxMoveDownHeadBytes = 16384;
inline void mp_move_down_threads(int16_t* z, int64_t shift, int64_t len, int32_t threads) {
    using T = int16_t;
    const auto bytes = [](int64_t elements) {
        return sizeof(T) * static_cast<std::size_t>(elements);
    };
    if (shift * static_cast<int64_t>(sizeof(T)) >= pi_agm::tuning::kThreadedCopyFromBytes) {
        for (int64_t w = 0; w < len; w += shift) {
            mp_copy_threads(z + w, z + w + shift, std::min(shift, len - w), threads);
        }
        return;
    }
    constexpr int64_t kHead = kMaxMoveDownHeadBytes / static_cast<int64_t>(sizeof(T));
    const int32_t t = pi_agm::base::use_threads(threads, len * static_cast<int64_t>(sizeof(T)),
                                                pi_agm::tuning::kThreadedCopyFromBytes);
    if (t <= 1 || shift <= 0 || shift > kHead || len < (2 * shift + 64) * t) {
        std::memmove(z, z + shift, bytes(len));
        return;
    }
#pragma omp parallel num_threads(t)
    {
        int32_t k = 0;
        int32_t parts = 1;
#if defined(_OPENMP)
        k = omp_get_thread_num();
        parts = omp_get_num_threads();
#endif
        // Parts of at least len / parts - 32 > shift elements (mp_part_start aligns down to 32).
        const int64_t lo = mp_part_start(len, parts, k);
        const int64_t hi = mp_part_start(len, parts, k + 1);
        T head[kHead];
        const bool last = k + 1 == parts;
        if (!last) std::memcpy(head, z + hi, bytes(shift));
#pragma omp barrier
        if (last) {
            std::memmove(z + lo, z + lo + shift, bytes(hi - lo));
        } else {
            std::memmove(z + lo, z + lo + shift, bytes(hi - lo - shift));
            std::memcpy(z + hi - shift, head, bytes(shift));
        }
    }
}

// z[shift .. shift + len) = z[0 .. len) for digits, a move toward the end by a few places (at most
// kMaxMoveUp), on up to `threads` threads: one part of the sources a thread. The first shift
// sources of a part are the places the part before writes last, so they are read before the parts
// start; each part moves the rest of its own, then puts those in.
constexpr int64_t kMaxMoveUp = 16;
inline void mp_move_up_threads(int16_t* z, int64_t shift, int64_t len, int32_t threads) {
    using T = int16_t;
    constexpr int32_t kMaxParts = 256;
    const int32_t t =
        std::min(pi_agm::base::use_threads(threads, len * static_cast<int64_t>(sizeof(T)),
                                           pi_agm::tuning::kThreadedCopyFromBytes),
                 kMaxParts);
    if (t <= 1 || shift <= 0 || shift > kMaxMoveUp || len < shift * t) {
        std::memmove(z + shift, z, sizeof(T) * static_cast<std::size_t>(len));
        return;
    }
    const auto bytes = [](int64_t elements) {
        return sizeof(T) * static_cast<std::size_t>(elements);
    };
    T head[kMaxParts][kMaxMoveUp];
    for (int32_t k = 1; k < t; ++k)
        std::memcpy(head[k], z + mp_part_start(len, t, k), bytes(shift));
#pragma omp parallel for num_threads(t) schedule(static, 1)
    for (int32_t k = 0; k < t; ++k) {
        const int64_t lo = mp_part_start(len, t, k);
        const int64_t hi = mp_part_start(len, t, k + 1);
        if (k == 0) {
            std::memmove(z + shift, z, bytes(hi));
        } else {
            std::memmove(z + lo + 2 * shift, z + lo + shift, bytes(hi - lo - shift));
            std::memcpy(z + lo + shift, head[k], bytes(shift));
        }
    }
}

} // namespace pi_agm::mp

#endif
