// SPDX-License-Identifier: MIT
// The convolution transform's passes, written once for every instruction-set form: a vector of 8
// doubles (one lane a column, or a row) in the compiler's vector extension, which each form's file
// compiles for its own instruction set (two AVX2 registers, one AVX-512 register, or pairs of
// doubles on the baseline). Every lane makes the same operations as every other and as a plain
// scalar would, products are never fused with sums, so every form computes the same bits.
//
// The including file defines PI_AGM_FORM_TARGET (the target attribute of its form) and
// PI_AGM_FORM_NAME (its namespace). Everything but the form's three entry points has internal
// linkage, so each form's file compiles its own copy.
#ifndef PI_AGM_FORM_TARGET
#error "define PI_AGM_FORM_TARGET before including conv_kernels.h"
#endif

#include <cstdint>
#include <cstring>
#include <numbers>

#include "base/trig.h"
#include "fft/conv_forms.h"

#define CONV_TARGET PI_AGM_FORM_TARGET

// The vectors of 8 doubles pass between functions of internal linkage, every one of them compiled
// for the same form, so GCC's note that such a vector is passed differently under other
// instruction sets concerns no call here. (GCC reports it when the file ends, so it stays off
// for the rest of the form's file, which holds nothing else; clang reports it as well.)
#if defined(__GNUC__)
#pragma GCC diagnostic ignored "-Wpsabi"
#endif

namespace pi_agm::conv {
namespace {

using v8 = double __attribute__((vector_size(64)));
using i8 = int64_t __attribute__((vector_size(64)));
using u8 = uint64_t __attribute__((vector_size(64)));

constexpr int64_t kRow = kRowDoubles;

// A vector-row: 8 points, one a lane.
struct cv {
    v8 re;
    v8 im;
};
// One complex value (the scalar steps of row 0).
struct sc {
    double re;
    double im;
};

CONV_TARGET inline v8 load8(const double* p) {
    v8 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
CONV_TARGET inline void store8(double* p, v8 v) {
    std::memcpy(p, &v, sizeof v);
}
CONV_TARGET inline cv load(const double* p) {
    return {load8(p), load8(p + kLanes)};
}
CONV_TARGET inline void store(double* p, const cv& v) {
    store8(p, v.re);
    store8(p + kLanes, v.im);
}

template <typename T> CONV_TARGET inline T add(const T& a, const T& b) {
    return {a.re + b.re, a.im + b.im};
}
template <typename T> CONV_TARGET inline T sub(const T& a, const T& b) {
    return {a.re - b.re, a.im - b.im};
}
// a (c + i s) and a (c - i s); c and s a scalar (in every lane) or a lane each.
template <typename T, typename W> CONV_TARGET inline T times(const T& a, const W& c, const W& s) {
    return {a.re * c - a.im * s, a.re * s + a.im * c};
}
template <typename T, typename W>
CONV_TARGET inline T times_conj(const T& a, const W& c, const W& s) {
    return {a.re * c + a.im * s, a.im * c - a.re * s};
}
// The complex product and square of the spectra.
template <typename T> CONV_TARGET inline T product(const T& a, const T& b) {
    return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re};
}
template <typename T> CONV_TARGET inline T square(const T& a) {
    return {a.re * a.re - a.im * a.im, (2.0 * a.re) * a.im};
}

// The transform of two rows (b and the row after it), the same in both directions: their sum
// and their difference.
CONV_TARGET inline void two_rows(double* b) {
    const cv x0 = load(b);
    const cv x1 = load(b + kRow);
    store(b, add(x0, x1));
    store(b + kRow, sub(x0, x1));
}

// ---- The M-point transforms of a buffer of M vector-rows, one lane a column (or a row).
// Forward: decimation in frequency, natural order in, bit-reversed order out, exp(+2 pi i/M).
// Backward: its mirror, decimation in time, bit-reversed order in, natural order out,
// exp(-2 pi i/M); backward(forward(x)) = M x. tw holds w_T^t = exp(2 pi i t / T) for t < T as
// (cos, sin); a block of m rows takes w_m^j = tw[j ts], ts = T / m. Radix-4 stages, depth first,
// so that the blocks below a few hundred rows run in the first-level cache; where log2 M is odd
// the blocks of 2 rows at the bottom take a radix-2 step (there the buffer is in that cache: a
// radix-2 stage at the top, or a radix-8 one, took more).
// The first radix-4 stage of forward_rows on m >= 4 rows. With UpperZero the rows from m/2 on
// are zero and are not read: the sums and differences with them are the other terms themselves
// (x + 0 and x - 0 are x for every x but -0, which no source writes), so every value is the same.
template <bool UpperZero>
CONV_TARGET inline void forward_top(int64_t m, double* b, const double* tw, int64_t ts) {
    const int64_t h = m / 4;
    for (int64_t j = 0; j < h; ++j) {
        double* p0 = b + j * kRow;
        double* p1 = p0 + h * kRow;
        double* p2 = p1 + h * kRow;
        double* p3 = p2 + h * kRow;
        const cv x0 = load(p0);
        const cv x1 = load(p1);
        cv a0 = x0, a1 = x0, a2 = x1, a3 = x1;
        if constexpr (!UpperZero) {
            const cv x2 = load(p2);
            const cv x3 = load(p3);
            a0 = add(x0, x2);
            a1 = sub(x0, x2);
            a2 = add(x1, x3);
            a3 = sub(x1, x3);
        }
        const cv y0 = add(a0, a2);
        cv y2 = sub(a0, a2);
        cv y1{a1.re - a3.im, a1.im + a3.re}; // a1 + i a3
        cv y3{a1.re + a3.im, a1.im - a3.re}; // a1 - i a3
        if (j != 0) {
            const double* w1 = tw + 2 * j * ts;
            const double* w2 = tw + 4 * j * ts;
            const double* w3 = tw + 6 * j * ts;
            y1 = times(y1, w1[0], w1[1]);
            y2 = times(y2, w2[0], w2[1]);
            y3 = times(y3, w3[0], w3[1]);
        }
        store(p0, y0);
        store(p1, y2);
        store(p2, y1);
        store(p3, y3);
    }
}

CONV_TARGET void forward_rows(int64_t m, double* b, const double* tw, int64_t ts) {
    if (m <= 1) return;
    if (m == 2) {
        two_rows(b);
        return;
    }
    forward_top<false>(m, b, tw, ts);
    const int64_t h = m / 4;
    for (int64_t q = 0; q < 4; ++q) forward_rows(h, b + q * h * kRow, tw, 4 * ts);
}

// forward_rows on a buffer whose rows from m/2 on are zero (m >= 4), which it does not read.
CONV_TARGET void forward_rows_half(int64_t m, double* b, const double* tw, int64_t ts) {
    forward_top<true>(m, b, tw, ts);
    const int64_t h = m / 4;
    for (int64_t q = 0; q < 4; ++q) forward_rows(h, b + q * h * kRow, tw, 4 * ts);
}

CONV_TARGET void backward_rows(int64_t m, double* b, const double* tw, int64_t ts) {
    if (m <= 1) return;
    if (m == 2) {
        two_rows(b);
        return;
    }
    const int64_t h = m / 4;
    for (int64_t q = 0; q < 4; ++q) backward_rows(h, b + q * h * kRow, tw, 4 * ts);
    for (int64_t j = 0; j < h; ++j) {
        double* p0 = b + j * kRow;
        double* p1 = p0 + h * kRow;
        double* p2 = p1 + h * kRow;
        double* p3 = p2 + h * kRow;
        const cv z0 = load(p0); // Y0
        cv z1 = load(p1);       // Y2
        cv z2 = load(p2);       // Y1
        cv z3 = load(p3);       // Y3
        if (j != 0) {
            const double* w1 = tw + 2 * j * ts;
            const double* w2 = tw + 4 * j * ts;
            const double* w3 = tw + 6 * j * ts;
            z2 = times_conj(z2, w1[0], w1[1]);
            z1 = times_conj(z1, w2[0], w2[1]);
            z3 = times_conj(z3, w3[0], w3[1]);
        }
        const cv b0 = add(z0, z1);
        const cv b1 = sub(z0, z1);
        const cv b2 = add(z2, z3);
        const cv b3 = sub(z2, z3);
        store(p0, add(b0, b2));
        store(p1, cv{b1.re + b3.im, b1.im - b3.re}); // b1 - i b3
        store(p2, sub(b0, b2));
        store(p3, cv{b1.re - b3.im, b1.im + b3.re}); // b1 + i b3
    }
}

// ---- Moving points between an array (interleaved, natural places) and vector-rows.
// Points p .. p + 7 of an array (16 doubles from p) as one vector-row, and back.
CONV_TARGET inline cv split_points(const double* p) {
    const v8 x = load8(p);
    const v8 y = load8(p + kLanes);
    return {__builtin_shufflevector(x, y, 0, 2, 4, 6, 8, 10, 12, 14),
            __builtin_shufflevector(x, y, 1, 3, 5, 7, 9, 11, 13, 15)};
}
CONV_TARGET inline void join_points(double* p, const cv& v) {
    store8(p, __builtin_shufflevector(v.re, v.im, 0, 8, 1, 9, 2, 10, 3, 11));
    store8(p + kLanes, __builtin_shufflevector(v.re, v.im, 4, 12, 5, 13, 6, 14, 7, 15));
}

// Rows ahead of the one being read or written that a column tile asks the memory for: its rows
// lie a row of the array apart, where the processor's own prefetching does not follow.
constexpr int64_t kAheadRows = 16;

// The tile's rows out of the buffer into the array, and in.
CONV_TARGET inline void put_tile(double* a, int64_t first, int64_t stride, int64_t rows,
                                 const double* buffer) {
    for (int64_t i = 0; i < rows; ++i) {
        double* p = a + 2 * (first + (i + kAheadRows) * stride);
        if (i + kAheadRows < rows) {
            __builtin_prefetch(p, 1);
            __builtin_prefetch(p + kLanes, 1);
        }
        join_points(a + 2 * (first + i * stride), load(buffer + i * kRow));
    }
}
CONV_TARGET inline void get_tile(const double* a, int64_t first, int64_t stride, int64_t rows,
                                 double* buffer) {
    for (int64_t i = 0; i < rows; ++i) {
        if (i + kAheadRows < rows) {
            const double* p = a + 2 * (first + (i + kAheadRows) * stride);
            __builtin_prefetch(p);
            __builtin_prefetch(p + kLanes);
        }
        store(buffer + i * kRow, split_points(a + 2 * (first + i * stride)));
    }
}

// The 8 x 8 transpose of r (r[i] lane j to r[j] lane i).
CONV_TARGET inline void transpose(v8* r) {
    const v8 a0 = __builtin_shufflevector(r[0], r[1], 0, 8, 2, 10, 4, 12, 6, 14);
    const v8 a1 = __builtin_shufflevector(r[0], r[1], 1, 9, 3, 11, 5, 13, 7, 15);
    const v8 a2 = __builtin_shufflevector(r[2], r[3], 0, 8, 2, 10, 4, 12, 6, 14);
    const v8 a3 = __builtin_shufflevector(r[2], r[3], 1, 9, 3, 11, 5, 13, 7, 15);
    const v8 a4 = __builtin_shufflevector(r[4], r[5], 0, 8, 2, 10, 4, 12, 6, 14);
    const v8 a5 = __builtin_shufflevector(r[4], r[5], 1, 9, 3, 11, 5, 13, 7, 15);
    const v8 a6 = __builtin_shufflevector(r[6], r[7], 0, 8, 2, 10, 4, 12, 6, 14);
    const v8 a7 = __builtin_shufflevector(r[6], r[7], 1, 9, 3, 11, 5, 13, 7, 15);
    const v8 b0 = __builtin_shufflevector(a0, a2, 0, 1, 8, 9, 4, 5, 12, 13);
    const v8 b2 = __builtin_shufflevector(a0, a2, 2, 3, 10, 11, 6, 7, 14, 15);
    const v8 b1 = __builtin_shufflevector(a1, a3, 0, 1, 8, 9, 4, 5, 12, 13);
    const v8 b3 = __builtin_shufflevector(a1, a3, 2, 3, 10, 11, 6, 7, 14, 15);
    const v8 b4 = __builtin_shufflevector(a4, a6, 0, 1, 8, 9, 4, 5, 12, 13);
    const v8 b6 = __builtin_shufflevector(a4, a6, 2, 3, 10, 11, 6, 7, 14, 15);
    const v8 b5 = __builtin_shufflevector(a5, a7, 0, 1, 8, 9, 4, 5, 12, 13);
    const v8 b7 = __builtin_shufflevector(a5, a7, 2, 3, 10, 11, 6, 7, 14, 15);
    r[0] = __builtin_shufflevector(b0, b4, 0, 1, 2, 3, 8, 9, 10, 11);
    r[4] = __builtin_shufflevector(b0, b4, 4, 5, 6, 7, 12, 13, 14, 15);
    r[2] = __builtin_shufflevector(b2, b6, 0, 1, 2, 3, 8, 9, 10, 11);
    r[6] = __builtin_shufflevector(b2, b6, 4, 5, 6, 7, 12, 13, 14, 15);
    r[1] = __builtin_shufflevector(b1, b5, 0, 1, 2, 3, 8, 9, 10, 11);
    r[5] = __builtin_shufflevector(b1, b5, 4, 5, 6, 7, 12, 13, 14, 15);
    r[3] = __builtin_shufflevector(b3, b7, 0, 1, 2, 3, 8, 9, 10, 11);
    r[7] = __builtin_shufflevector(b3, b7, 4, 5, 6, 7, 12, 13, 14, 15);
}

// The low `bits` bits of x in reverse order.
inline int64_t reversed(int64_t x, int32_t bits) {
    int64_t r = 0;
    for (int32_t i = 0; i < bits; ++i) {
        r = (r << 1) | (x & 1);
        x >>= 1;
    }
    return r;
}

// w^t from a power table.
CONV_TARGET inline sc power(const power_table& p, int64_t t) {
    const double* e = p.part[0] + 2 * ((t >> p.shift[0]) & p.mask[0]);
    sc w{e[0], e[1]};
    for (int32_t k = 1; k < p.parts; ++k) {
        const double* f = p.part[k] + 2 * ((t >> p.shift[k]) & p.mask[k]);
        w = times(w, f[0], f[1]);
    }
    return w;
}

// ---- Column levels.
struct tile_place {
    int64_t block; // the block the tile lies in
    int64_t first; // its first point
    int64_t u0;    // its first column within the block's rows
    int64_t rows;
};

inline tile_place place_of(const column_job& job, int64_t tile) {
    const int64_t groups = job.stride / kLanes;
    const int64_t rows = int64_t{1} << job.log_m;
    const int64_t block = tile / groups;
    const int64_t u0 = (tile % groups) * kLanes;
    return {block, block * job.stride * rows + u0, u0, rows};
}

// The twiddle of the second of two levels on row i of a tile: w_N^(v k) for the tile's points
// v = i stride + u0 + l of its block, k the block's first-level frequency.
template <bool Conj>
CONV_TARGET inline void twist_tile(const column_job& job, const tile_place& t, double* buffer) {
    const int64_t k = reversed(t.block, job.first_log_m);
    double lane_re[kLanes], lane_im[kLanes];
    for (int64_t l = 0; l < kLanes; ++l) {
        const sc w = power(job.first, l * k);
        lane_re[l] = w.re;
        lane_im[l] = w.im;
    }
    const cv lanes{load8(lane_re), load8(lane_im)};
    for (int64_t i = 0; i < t.rows; ++i) {
        const sc w = power(job.first, (i * job.stride + t.u0) * k);
        const cv f = times(lanes, w.re, w.im);
        double* p = buffer + i * kRow;
        const cv x = load(p);
        store(p, Conj ? times_conj(x, f.re, f.im) : times(x, f.re, f.im));
    }
}

CONV_TARGET sums column_forward_tile(const column_job& job, int64_t tile, double* buffer) {
    const tile_place t = place_of(job, tile);
    sums s{0, 0};
    // Row i of the tile holds points first + i stride: from row rows/2 on, all beyond the extent?
    const bool half =
        job.src != nullptr && t.rows >= 4 && t.first + (t.rows / 2) * job.stride >= job.extent;
    if (job.src != nullptr) {
        const int64_t filled = half ? t.rows / 2 : t.rows;
        s = job.src(job.context, t.first, job.stride, static_cast<int32_t>(filled), buffer);
    } else {
        get_tile(job.a, t.first, job.stride, t.rows, buffer);
    }
    if (job.twisted) twist_tile<false>(job, t, buffer);
    if (half) {
        forward_rows_half(t.rows, buffer, job.stage, 1);
    } else {
        forward_rows(t.rows, buffer, job.stage, 1);
    }
    put_tile(job.a, t.first, job.stride, t.rows, buffer);
    return s;
}

// 1.5 * 2^52: adding it rounds to an integer, to nearest (exact below 2^51 in magnitude).
constexpr double kRoundingShift = 6755399441055744.0;
constexpr double kRoundingBound = 0x1p51;

// What a tile's rounding gathers, lane by lane: the largest distance, the lanes that met a
// coefficient not finite or beyond 2^51, and the sums of the even- and odd-indexed integers.
struct rounding_lanes {
    v8 worst{};
    i8 bad{};
    u8 even{};
    u8 odd{};
};

// The 8 coefficients x at p, each c = scale x to floor(c + 1/2) in place, its distance
// |c - floor(c + 1/2)| into the largest, and a coefficient that is not finite or beyond 2^51 into
// `bad` (it is then stored as 0, so that no conversion leaves the integers' range).
CONV_TARGET inline void round_lanes(double* p, double scale, rounding_lanes& r, u8& total) {
    const v8 zero{};
    const v8 one = zero + 1.0;
    const i8 magnitude = i8{} + INT64_MAX;
    const v8 bound = zero + kRoundingBound;
    const v8 c = load8(p) * scale;
    const v8 h = c + 0.5;
    const v8 shifted = h + kRoundingShift;
    const v8 nearest = shifted - kRoundingShift;
    const i8 up = nearest > h;
    const v8 down = nearest - reinterpret_cast<v8>(up & reinterpret_cast<i8>(one));
    const v8 d = reinterpret_cast<v8>(reinterpret_cast<i8>(c - down) & magnitude);
    const v8 size = reinterpret_cast<v8>(reinterpret_cast<i8>(c) & magnitude);
    const i8 ok = size < bound;
    r.bad |= ~ok;
    r.worst = d > r.worst ? d : r.worst;
    const v8 kept = reinterpret_cast<v8>(reinterpret_cast<i8>(down) & ok);
#ifndef PI_AGM_BENCH_UNCHECKED
    // The integer `kept` holds, without a conversion: below 2^51 in magnitude, h + 1.5 * 2^52
    // lies in [2^52, 2^53), where the bits grow by one for each unit, so its bits less those of
    // 1.5 * 2^52 are the nearest integer; `up` (-1 where true) takes it down to floor(c + 1/2).
    const i8 shift_bits = i8{} + static_cast<int64_t>(0x4338000000000000);
    const i8 whole = (reinterpret_cast<i8>(shifted) - shift_bits + up) & ok;
    total += reinterpret_cast<u8>(whole);
#else
    (void)total;
#endif
    store8(p, kept);
}

CONV_TARGET tile_rounding column_backward_tile(const column_job& job, int64_t tile, double* buffer,
                                               bool rounding) {
    const tile_place t = place_of(job, tile);
    get_tile(job.a, t.first, job.stride, t.rows, buffer);
    backward_rows(t.rows, buffer, job.stage, 1);
    if (job.twisted) twist_tile<true>(job, t, buffer);
    if (!rounding) {
        put_tile(job.a, t.first, job.stride, t.rows, buffer);
        return {0.0, {0, 0}};
    }
    rounding_lanes r;
    for (int64_t i = 0; i < t.rows; ++i) {
        double* p = buffer + i * kRow;
        round_lanes(p, job.scale, r, r.even);
        round_lanes(p + kLanes, job.scale, r, r.odd);
    }
    put_tile(job.a, t.first, job.stride, t.rows, buffer);
    tile_rounding out{0.0, {0, 0}};
    bool any_bad = false;
    for (int32_t l = 0; l < kLanes; ++l) {
        out.distance = r.worst[l] > out.distance ? r.worst[l] : out.distance;
        any_bad = any_bad || r.bad[l] != 0;
        out.total.even += r.even[l];
        out.total.odd += r.odd[l];
    }
    if (any_bad) out.distance = __builtin_inf();
    return out;
}

// ---- The row pass.
struct row_frame {
    int64_t c;        // points of a row
    int64_t rows_log; // log2 R
    int64_t g;        // the item's group
    int64_t g2;       // the group it pairs with (g itself for items 0 and 1)
    int32_t mode;     // 0: group 0, 1: group 1, 2: a pair of groups
    cv a;             // exp(i pi k1 / N) of the group's rows
};

// Group 0 pairs lane l with lane partner(l) (the mirror of its row among rows of the same
// octave; row 0 pairs within itself and is done apart), the other groups lane l with lane 7 - l.
template <int32_t Mode> CONV_TARGET inline cv partner_lanes(const cv& v) {
    if constexpr (Mode == 0) {
        return {__builtin_shufflevector(v.re, v.re, 0, 1, 3, 2, 7, 6, 5, 4),
                __builtin_shufflevector(v.im, v.im, 0, 1, 3, 2, 7, 6, 5, 4)};
    } else {
        return {__builtin_shufflevector(v.re, v.re, 7, 6, 5, 4, 3, 2, 1, 0),
                __builtin_shufflevector(v.im, v.im, 7, 6, 5, 4, 3, 2, 1, 0)};
    }
}

// The split step (post: the complex transform at frequencies q and N - q to the transform of the
// real sequence there) and the join step (pre: its inverse on a product) of the pair's values,
// with the twiddle (wr, wi) = (1/2 - sin(pi q / N)/2, cos(pi q / N)/2) of j's frequency q.
template <typename T, typename W>
CONV_TARGET inline void split_pair(T& j, T& k, const W& wr, const W& wi) {
    const W xr = j.re - k.re;
    const W xi = j.im + k.im;
    const W yr = wr * xr - wi * xi;
    const W yi = wr * xi + wi * xr;
    j.re = j.re - yr;
    j.im = j.im - yi;
    k.re = k.re + yr;
    k.im = k.im - yi;
}
template <typename T, typename W>
CONV_TARGET inline void join_pair(T& j, T& k, const W& wr, const W& wi) {
    const W xr = j.re - k.re;
    const W xi = j.im + k.im;
    const W yr = wr * xr + wi * xi;
    const W yi = wr * xi - wi * xr;
    j.re = j.re - yr;
    j.im = j.im - yi;
    k.re = k.re + yr;
    k.im = k.im - yi;
}

// The group's rows from the array's natural places into the buffer, one lane a row, with the
// last column level's twiddle, transformed forward.
CONV_TARGET void load_rows(const row_job& job, const row_frame& f, const double* a, int64_t g,
                           double* buffer) {
    const int64_t c = f.c;
    const double* base = a + 2 * (g * kLanes * c);
    const int64_t m = int64_t{1} << job.last_log_m;
    const int64_t k = reversed((g * kLanes) & (m - 1), job.last_log_m);
    const int64_t block_mask = (m * c) - 1;
    for (int64_t n0 = 0; n0 < c; n0 += kLanes) {
        v8 re[kLanes], im[kLanes];
        for (int64_t l = 0; l < kLanes; ++l) {
            const cv v = split_points(base + 2 * (l * c + n0));
            re[l] = v.re;
            im[l] = v.im;
        }
        transpose(re);
        transpose(im);
        for (int64_t t = 0; t < kLanes; ++t) {
            const int64_t n = n0 + t;
            cv x{re[t], im[t]};
            if (n != 0) {
                const sc w = power(job.last, (n * k) & block_mask);
                const cv f8 = times(load(job.lanes + n * kRow), w.re, w.im);
                x = times(x, f8.re, f8.im);
            }
            store(buffer + n * kRow, x);
        }
    }
    forward_rows(c, buffer, job.unit, 1);
}

// The inverse of load_rows: the buffer transformed backward, the twiddle undone, into the
// array's natural places.
CONV_TARGET void store_rows(const row_job& job, const row_frame& f, double* a, int64_t g,
                            double* buffer) {
    const int64_t c = f.c;
    backward_rows(c, buffer, job.unit, 1);
    const int64_t m = int64_t{1} << job.last_log_m;
    const int64_t k = reversed((g * kLanes) & (m - 1), job.last_log_m);
    const int64_t block_mask = (m * c) - 1;
    double* base = a + 2 * (g * kLanes * c);
    for (int64_t n0 = 0; n0 < c; n0 += kLanes) {
        v8 re[kLanes], im[kLanes];
        for (int64_t t = 0; t < kLanes; ++t) {
            const int64_t n = n0 + t;
            cv x = load(buffer + n * kRow);
            if (n != 0) {
                const sc w = power(job.last, (n * k) & block_mask);
                const cv f8 = times(load(job.lanes + n * kRow), w.re, w.im);
                x = times_conj(x, f8.re, f8.im);
            }
            re[t] = x.re;
            im[t] = x.im;
        }
        transpose(re);
        transpose(im);
        for (int64_t l = 0; l < kLanes; ++l) join_points(base + 2 * (l * c + n0), cv{re[l], im[l]});
    }
}

// Where group g's vector-rows of a saved spectrum lie.
inline double* spectrum(double* a, int64_t g, int64_t c) {
    return a + kRow * g * c;
}

// Calls pair(nj, nk, wr, wi) for every pair of the item: j's vector-row nj of group g, k's
// vector-row nk of group g2 (its lanes to be taken through partner_lanes<Mode>), with the
// twiddle of j's frequencies.
template <int32_t Mode, typename Pair>
CONV_TARGET inline void for_pairs(const row_job& job, const row_frame& f, Pair pair) {
    const int64_t c = f.c;
    const int64_t end = Mode == 2 ? c : c / 2;
    for (int64_t n = 0; n < end; ++n) {
        const double* b = job.pair + 2 * n;
        const cv e = times(f.a, b[0], b[1]);
        const v8 wr = 0.5 - 0.5 * e.im;
        const v8 wi = 0.5 * e.re;
        pair(n, c - 1 - n, wr, wi);
    }
}

// Row 0 of group 0 (lane 0), which pairs within itself: the points nj and nk = mirror of nj in
// its octave, for nj in the lower half of each octave from 2 on; point 0 and point 1 (the
// frequencies 0 and N/2) have no pair.
template <typename Pair>
CONV_TARGET inline void for_row0_pairs(const row_job& job, const row_frame& f, Pair pair) {
    for (int64_t octave = 2; octave < f.c; octave *= 2) {
        for (int64_t n = octave; n < octave + octave / 2; ++n) {
            const double* b = job.pair + 2 * n;
            pair(n, 3 * octave - 1 - n, 0.5 - 0.5 * b[1], 0.5 * b[0]);
        }
    }
}

// Lane 0 of a group's vector-rows (row 0): copied out and put back, so that row 0 can be done
// apart from the vector steps, which pair its lane with a wrong one.
struct row0 {
    sc* v;
};
CONV_TARGET inline void save_row0(const double* rows, int64_t c, row0& r) {
    for (int64_t n = 0; n < c; ++n) r.v[n] = {rows[n * kRow], rows[n * kRow + kLanes]};
}
CONV_TARGET inline void put_row0(double* rows, int64_t c, const row0& r) {
    for (int64_t n = 0; n < c; ++n) {
        rows[n * kRow] = r.v[n].re;
        rows[n * kRow + kLanes] = r.v[n].im;
    }
}

// Point 0 holds (sum of the even-indexed values, sum of the odd-indexed ones) of a transform,
// its product is formed in the same form; point 1 of row 0 (frequency N/2) is a plain complex
// value.
inline sc product0(const sc& x, const sc& y) {
    return {x.re * y.re + x.im * y.im, x.re * y.im + x.im * y.re};
}
inline sc square0(const sc& x) {
    return {x.im * x.im + x.re * x.re, x.im * (2.0 * x.re)};
}

// ---- The row operations. Each works on the item's group g (buffer A) and the group it pairs
// with g2 (buffer B; for items 0 and 1 the same group, buffer A).
template <int32_t Mode> struct item_rows {
    const row_job& job;
    const row_frame& f;
    double* buffer_a;
    double* buffer_b;

    CONV_TARGET double* buf(bool second) const { return Mode == 2 && second ? buffer_b : buffer_a; }
    // Loads raw array a's groups into the buffers.
    CONV_TARGET void load_raw(const double* a) const {
        load_rows(job, f, a, f.g, buffer_a);
        if (Mode == 2) load_rows(job, f, a, f.g2, buffer_b);
    }
    CONV_TARGET void store_out(double* a) const {
        store_rows(job, f, a, f.g, buffer_a);
        if (Mode == 2) store_rows(job, f, a, f.g2, buffer_b);
    }
    // The vector-row nj of group g and nk of group g2 (its lanes as partner_lanes takes them) of
    // a set of rows: the buffers, or a spectrum in an array.
    CONV_TARGET cv get_j(const double* rows_g, int64_t nj) const {
        return load(rows_g + nj * kRow);
    }
    CONV_TARGET cv get_k(const double* rows_g2, int64_t nk) const {
        return partner_lanes<Mode>(load(rows_g2 + nk * kRow));
    }
    CONV_TARGET void put_j(double* rows_g, int64_t nj, const cv& v) const {
        store(rows_g + nj * kRow, v);
    }
    CONV_TARGET void put_k(double* rows_g2, int64_t nk, const cv& v) const {
        store(rows_g2 + nk * kRow, partner_lanes<Mode>(v));
    }
};

// Runs op on one item. `row0_fix` is called for group 0 after the vector steps.
template <int32_t Mode>
CONV_TARGET void run_item(const row_job& job, const row_frame& f, double* buffer_a,
                          double* buffer_b) {
    const item_rows<Mode> r{job, f, buffer_a, buffer_b};
    const int64_t c = f.c;
    double* const ba = buffer_a;
    double* const bb = r.buf(true);
    const auto spec_g = [&](double* a) { return spectrum(a, f.g, c); };
    const auto spec_g2 = [&](double* a) { return spectrum(a, f.g2, c); };
    // Row 0 of the operands and of the product, for group 0, which takes one buffer only: the
    // other holds them (4 C values of 2 doubles, in its 16 C doubles).
    sc* scratch = reinterpret_cast<sc*>(buffer_b);
    row0 s1{scratch}, s2{scratch + c}, s3{scratch + 2 * c}, p{scratch + 3 * c};
    const bool first_group = Mode == 0;
    // Split step of the buffers into the spectrum of array a (its own groups).
    const auto split_into = [&](double* a) {
        if (first_group) save_row0(ba, c, s1);
        double* sg = spec_g(a);
        double* sg2 = spec_g2(a);
        for_pairs<Mode>(job, f, [&](int64_t nj, int64_t nk, const v8& wr, const v8& wi) {
            cv j = r.get_j(ba, nj);
            cv k = r.get_k(bb, nk);
            split_pair(j, k, wr, wi);
            r.put_j(sg, nj, j);
            r.put_k(sg2, nk, k);
        });
        if (first_group) {
            for_row0_pairs(job, f, [&](int64_t nj, int64_t nk, double wr, double wi) {
                split_pair(s1.v[nj], s1.v[nk], wr, wi);
            });
            put_row0(sg, c, s1);
        }
    };
    switch (job.op) {
    case row_op::mul:
    case row_op::mul_out:
    case row_op::mul_saved2:
        r.load_raw(job.d1);
        split_into(job.d1);
        break;
    default:
        break;
    }
    // The operand in the buffers (raw, transformed above) and the spectrum it is multiplied by.
    switch (job.op) {
    case row_op::mul:
    case row_op::mul_out:
    case row_op::mul_saved1:
    case row_op::mul_saved1_add: {
        r.load_raw(job.d2);
        if (first_group) save_row0(ba, c, s2);
        const double* sa_g = spec_g(job.d1);
        const double* sa_g2 = spec_g2(job.d1);
        const bool accumulate = job.op == row_op::mul_saved1_add;
        const bool out = job.op == row_op::mul_out;
        double* acc_g = accumulate ? spec_g(job.d3) : nullptr;
        double* acc_g2 = accumulate ? spec_g2(job.d3) : nullptr;
        double* out_g = out ? spec_g(job.d2) : nullptr;
        double* out_g2 = out ? spec_g2(job.d2) : nullptr;
        if (first_group && accumulate) save_row0(acc_g, c, s3);
        for_pairs<Mode>(job, f, [&](int64_t nj, int64_t nk, const v8& wr, const v8& wi) {
            cv j = r.get_j(ba, nj);
            cv k = r.get_k(bb, nk);
            split_pair(j, k, wr, wi);
            cv pj = product(j, r.get_j(sa_g, nj));
            cv pk = product(k, r.get_k(sa_g2, nk));
            if (accumulate) {
                pj = add(r.get_j(acc_g, nj), pj);
                pk = add(r.get_k(acc_g2, nk), pk);
            }
            if (out) {
                r.put_j(out_g, nj, pj);
                r.put_k(out_g2, nk, pk);
                return;
            }
            join_pair(pj, pk, wr, wi);
            r.put_j(ba, nj, pj);
            r.put_k(bb, nk, pk);
        });
        if (first_group) {
            // s1: row 0 of d1's spectrum (for mul and mul_out just made, else read).
            if (job.op == row_op::mul_saved1 || job.op == row_op::mul_saved1_add) {
                save_row0(sa_g, c, s1);
            }
            row0& x = s2;
            p.v[0] = product0(s1.v[0], x.v[0]);
            p.v[1] = product(s1.v[1], x.v[1]);
            if (accumulate) {
                p.v[0] = add(s3.v[0], p.v[0]);
                p.v[1] = add(s3.v[1], p.v[1]);
            }
            for_row0_pairs(job, f, [&](int64_t nj, int64_t nk, double wr, double wi) {
                sc j = x.v[nj];
                sc k = x.v[nk];
                split_pair(j, k, wr, wi);
                sc pj = product(j, s1.v[nj]);
                sc pk = product(k, s1.v[nk]);
                if (accumulate) {
                    pj = add(s3.v[nj], pj);
                    pk = add(s3.v[nk], pk);
                }
                if (!out) join_pair(pj, pk, wr, wi);
                p.v[nj] = pj;
                p.v[nk] = pk;
            });
            put_row0(out ? out_g : ba, c, p);
        }
        if (out) return;
        r.store_out(accumulate ? job.d3 : job.d2);
        return;
    }
    case row_op::mul_saved2: {
        // d1 is now a spectrum (split above), d2 a saved one: the product into the buffers.
        const double* sa_g = spec_g(job.d1);
        const double* sa_g2 = spec_g2(job.d1);
        const double* sb_g = spec_g(job.d2);
        const double* sb_g2 = spec_g2(job.d2);
        if (first_group) save_row0(sb_g, c, s2);
        for_pairs<Mode>(job, f, [&](int64_t nj, int64_t nk, const v8& wr, const v8& wi) {
            cv pj = product(r.get_j(sa_g, nj), r.get_j(sb_g, nj));
            cv pk = product(r.get_k(sa_g2, nk), r.get_k(sb_g2, nk));
            join_pair(pj, pk, wr, wi);
            r.put_j(ba, nj, pj);
            r.put_k(bb, nk, pk);
        });
        if (first_group) {
            p.v[0] = product0(s1.v[0], s2.v[0]);
            p.v[1] = product(s1.v[1], s2.v[1]);
            for_row0_pairs(job, f, [&](int64_t nj, int64_t nk, double wr, double wi) {
                sc pj = product(s1.v[nj], s2.v[nj]);
                sc pk = product(s1.v[nk], s2.v[nk]);
                join_pair(pj, pk, wr, wi);
                p.v[nj] = pj;
                p.v[nk] = pk;
            });
            put_row0(ba, c, p);
        }
        r.store_out(job.d2);
        return;
    }
    case row_op::square:
    case row_op::square_save:
    case row_op::square_saved: {
        const bool saved = job.op == row_op::square_saved;
        const bool save = job.op == row_op::square_save;
        if (!saved) r.load_raw(job.d1);
        const double* src_g = saved ? spec_g(job.d1) : ba;
        const double* src_g2 = saved ? spec_g2(job.d1) : bb;
        double* keep_g = save ? spec_g(job.d1) : nullptr;
        double* keep_g2 = save ? spec_g2(job.d1) : nullptr;
        if (first_group) save_row0(src_g, c, s1);
        for_pairs<Mode>(job, f, [&](int64_t nj, int64_t nk, const v8& wr, const v8& wi) {
            cv j = r.get_j(src_g, nj);
            cv k = r.get_k(src_g2, nk);
            if (!saved) split_pair(j, k, wr, wi);
            if (save) {
                r.put_j(keep_g, nj, j);
                r.put_k(keep_g2, nk, k);
            }
            cv pj = square(j);
            cv pk = square(k);
            join_pair(pj, pk, wr, wi);
            r.put_j(ba, nj, pj);
            r.put_k(bb, nk, pk);
        });
        if (first_group) {
            row0& x = s1;
            p.v[0] = square0(x.v[0]);
            p.v[1] = square(x.v[1]);
            for_row0_pairs(job, f, [&](int64_t nj, int64_t nk, double wr, double wi) {
                sc j = x.v[nj];
                sc k = x.v[nk];
                if (!saved) split_pair(j, k, wr, wi);
                x.v[nj] = j;
                x.v[nk] = k;
                sc pj = square(j);
                sc pk = square(k);
                join_pair(pj, pk, wr, wi);
                p.v[nj] = pj;
                p.v[nk] = pk;
            });
            if (save) put_row0(keep_g, c, x);
            put_row0(ba, c, p);
        }
        r.store_out(save ? job.d2 : job.d1);
        return;
    }
    }
}

CONV_TARGET void row_item_of(const row_job& job, int32_t item, double* buffers) {
    row_frame f{};
    f.c = int64_t{1} << job.row_log;
    f.rows_log = job.log_points - job.row_log;
    if (item <= 1) {
        f.g = item;
        f.g2 = item;
        f.mode = item;
    } else {
        // Pairs of the octaves of 16 rows and more: octave o (rows [2^o, 2^(o+1)), groups
        // [2^(o-3), 2^(o-2))) has 2^(o-4) pairs; item 2 is the first of octave 4.
        const int64_t k = item - 1; // 1, 2, ...
        int32_t o = 4;
        while ((int64_t{1} << (o - 3)) <= k) ++o; // 2^(o-4) <= k < 2^(o-3)
        const int64_t first = int64_t{1} << (o - 3);
        f.g = first + (k - (int64_t{1} << (o - 4)));
        f.g2 = 3 * first - 1 - f.g;
        f.mode = 2;
    }
    const double n_points = static_cast<double>(int64_t{1} << job.log_points);
    double lane_re[kLanes], lane_im[kLanes];
    for (int64_t l = 0; l < kLanes; ++l) {
        const int64_t k1 = reversed(f.g * kLanes + l, static_cast<int32_t>(f.rows_log));
        pi_agm::sin_cos(std::numbers::pi * static_cast<double>(k1) / n_points, &lane_im[l],
                        &lane_re[l]);
    }
    f.a = {load8(lane_re), load8(lane_im)};
    double* a = buffers;
    double* b = buffers + kRow * f.c;
    switch (f.mode) {
    case 0:
        run_item<0>(job, f, a, b);
        break;
    case 1:
        run_item<1>(job, f, a, b);
        break;
    default:
        run_item<2>(job, f, a, b);
        break;
    }
}

} // namespace
} // namespace pi_agm::conv

namespace pi_agm::conv::PI_AGM_FORM_NAME {

CONV_TARGET __attribute__((flatten)) sums column_forward(const column_job& job, int64_t tile,
                                                         double* buffer) {
    return column_forward_tile(job, tile, buffer);
}
CONV_TARGET __attribute__((flatten)) tile_rounding
column_backward(const column_job& job, int64_t tile, double* buffer, bool rounding) {
    return column_backward_tile(job, tile, buffer, rounding);
}
CONV_TARGET __attribute__((flatten)) void row_item(const row_job& job, int32_t item,
                                                   double* buffers) {
    row_item_of(job, item, buffers);
}

} // namespace pi_agm::conv::PI_AGM_FORM_NAME

#undef CONV_TARGET
