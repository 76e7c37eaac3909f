// SPDX-License-Identifier: MIT
// The convolution transform's plans, twiddle tables and passes (conv.h): each pass deals its
// tiles or groups out to the threads one at a time, as they come free, so that a thread that
// loses its processor for a while holds up at most the one it is working on.
//
// The row operations (d1, d2, d3 as rows() takes them):
//   op              reads                         leaves
//   mul             d1, d2 raw                    d1 saved, d2 the product
//   mul_saved1      d1 saved, d2 raw              d1 as it was, d2 the product
//   mul_saved2      d1 raw, d2 saved              d1 saved, d2 the product
//   mul_out         d1, d2 raw                    d1 saved, d2 an accumulator of the product
//   mul_saved1_add  d1 saved, d2 raw, d3 acc.     d1 as it was, d2 spent, d3 acc. + product
//   square          d1 raw                        d1 the square
//   square_save     d1 raw                        d1 saved, d2 the square
//   square_saved    d1 saved                      d1 the square
// A product is left ready for backward(); raw is what forward() left.
#include "fft/conv.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

#include "base/threads.h"
#include "base/trig.h"
#include "fft/conv_forms.h"
#include "fft/tuning.h"

namespace pi_agm::conv {

namespace {

// Power tables: up to three parts of up to 2^11 entries.
constexpr int32_t kPowerPartLog = 11;

// w_T^t = exp(2 pi i t / T), t < T, as (cos, sin) pairs: one sine and cosine for each t up to
// T/8, the rest by the symmetries of the circle, which are exact.
void unit_table(int64_t t_count, double* out) {
    if (t_count == 1) {
        out[0] = 1.0;
        out[1] = 0.0;
        return;
    }
    if (t_count == 2) {
        out[0] = 1.0;
        out[1] = 0.0;
        out[2] = -1.0;
        out[3] = 0.0;
        return;
    }
    if (t_count == 4) {
        const double v[8] = {1.0, 0.0, 0.0, 1.0, -1.0, 0.0, 0.0, -1.0};
        std::copy(v, v + 8, out);
        return;
    }
    const int64_t eighth = t_count / 8;
    const double step = 2.0 * std::numbers::pi / static_cast<double>(t_count);
    for (int64_t t = 0; t <= eighth; ++t) {
        double s, c;
        pi_agm::sin_cos(static_cast<double>(t) * step, &s, &c);
        if (t == 0) {
            c = 1.0;
            s = 0.0;
        }
        if (t == eighth) s = c = 0.70710678118654752440; // cos(pi/4), the same bits both
        out[2 * t] = c;
        out[2 * t + 1] = s;
        // angle pi/2 - a: (s, c)
        out[2 * (2 * eighth - t)] = s;
        out[2 * (2 * eighth - t) + 1] = c;
    }
    // The second quadrant from the first: angle pi/2 + a is (-sin a, cos a).
    const int64_t quarter = t_count / 4;
    for (int64_t t = 0; t < quarter; ++t) {
        out[2 * (quarter + t)] = -out[2 * t + 1];
        out[2 * (quarter + t) + 1] = out[2 * t];
    }
    // The lower half: angle pi + a is the negation.
    const int64_t half = t_count / 2;
    for (int64_t t = 0; t < half; ++t) {
        out[2 * (half + t)] = -out[2 * t];
        out[2 * (half + t) + 1] = -out[2 * t + 1];
    }
    // The four axis points exactly, zeros positive.
    const double axes[4][2] = {{1.0, 0.0}, {0.0, 1.0}, {-1.0, 0.0}, {0.0, -1.0}};
    for (int64_t k = 0; k < 4; ++k) {
        out[2 * k * quarter] = axes[k][0];
        out[2 * k * quarter + 1] = axes[k][1];
    }
}

// The parts of a power table of w_B, B = 2^log_b, each of at most 2^kPowerPartLog entries.
constexpr int32_t power_parts(int32_t log_b) {
    return std::max((log_b + kPowerPartLog - 1) / kPowerPartLog, 1);
}
// The doubles of such a table, its parts one after the other: every part but part 0 of
// log_b / parts bits, part 0 of the rest.
constexpr int64_t power_doubles(int32_t log_b) {
    const int32_t parts = power_parts(log_b);
    const int32_t low = log_b / parts;
    return 2 * ((int64_t{1} << (log_b - (parts - 1) * low)) + (parts - 1) * (int64_t{1} << low));
}
// The most doubles a table of up to 2^max_log_b points takes.
constexpr int64_t power_doubles_up_to(int32_t max_log_b) {
    int64_t most = 0;
    for (int32_t log_b = 0; log_b <= max_log_b; ++log_b)
        most = std::max(most, power_doubles(log_b));
    return most;
}

// The powers of w_B, B = 2^log_b, in up to three parts (conv_forms.h), into storage (at least
// power_doubles(log_b) doubles).
power_table make_power_table(int32_t log_b, double* storage) {
    power_table p{};
    p.parts = power_parts(log_b);
    // Bits per part, the highest part taking the remainder.
    const int32_t low = log_b / p.parts;
    int32_t shift = 0;
    double* part = storage;
    for (int32_t k = p.parts - 1; k >= 0; --k) {
        const int32_t bits = k == 0 ? log_b - shift : low;
        p.shift[k] = shift;
        p.mask[k] = (int64_t{1} << bits) - 1;
        p.part[k] = part;
        if (k == 0) {
            // The whole circle in 2^bits steps.
            unit_table(int64_t{1} << bits, part);
        } else {
            // 2^shift and 2^log_b (log_b at most 32) are exact in doubles.
            const double step = 2.0 * std::numbers::pi * static_cast<double>(int64_t{1} << shift) /
                                static_cast<double>(int64_t{1} << log_b);
            for (int64_t j = 0; j <= p.mask[k]; ++j) {
                double s, c;
                pi_agm::sin_cos(static_cast<double>(j) * step, &s, &c);
                if (j == 0) {
                    c = 1.0;
                    s = 0.0;
                }
                part[2 * j] = c;
                part[2 * j + 1] = s;
            }
        }
        part += 2 * (p.mask[k] + 1);
        shift += bits;
    }
    return p;
}

int64_t rev(int64_t x, int32_t bits) {
    int64_t r = 0;
    for (int32_t i = 0; i < bits; ++i) {
        r = (r << 1) | (x & 1);
        x >>= 1;
    }
    return r;
}

int32_t threads_for(const plan& p, int32_t threads) {
    return pi_agm::base::use_threads(threads, int64_t{1} << p.log_points,
                                     pi_agm::tuning::kThreadedConvFromPoints);
}

// What a pass gathers from its items: sums modulo 2^64 and a largest distance, which come out
// the same in any order.
struct gathered {
    uint64_t even = 0;
    uint64_t odd = 0;
    double worst = 0.0;
    void take(const gathered& g) {
        even += g.even;
        odd += g.odd;
        worst = g.worst > worst ? g.worst : worst;
    }
};

// work(item, buffer, gathered&) for item < count, on up to `threads` threads, each with a buffer
// of Doubles doubles on its stack and its own gathered record, folded into the result at the
// end; the items go to the threads as they come free.
// (The one-thread loop has a frame of its own: in the caller's its buffer would stand beside the
// team's on the calling thread's stack, every page of both touched.)
template <int64_t Doubles, typename Work>
[[gnu::noinline]] gathered run_alone(int64_t count, Work& work) {
    gathered all;
    alignas(64) double buffer[Doubles];
    for (int64_t i = 0; i < count; ++i) work(i, buffer, all);
    return all;
}

template <int64_t Doubles, typename Work>
gathered run_items(int64_t count, int32_t threads, Work work) {
    const int32_t t = static_cast<int32_t>(std::min<int64_t>(threads, count));
    if (t <= 1) return run_alone<Doubles>(count, work);
    gathered all;
#pragma omp parallel num_threads(t)
    {
        alignas(64) double buffer[Doubles];
        gathered mine;
#pragma omp for schedule(dynamic, 1) nowait
        for (int64_t i = 0; i < count; ++i) work(i, buffer, mine);
#pragma omp critical(pi_agm_conv_gather)
        all.take(mine);
    }
    return all;
}

// The buffers and tables go on the stack in the size of the transform's class, so that a short
// transform does not touch the pages a long one needs.
// Only the second of two column levels takes the powers of w_N, of up to 2^33 points.
template <int32_t Log, bool Twisted> struct level_tables {
    alignas(64) double stage[2 << Log];
    alignas(64) double first[Twisted ? power_doubles_up_to(33) : 2];
};
// (Exactly the size: the compiler touches every page of a large frame as it makes it.)
constexpr int32_t size_class(int32_t log) {
    return log <= 7 ? 7 : log;
}
// The doubles of the row pass's longest power table in size class `log`: with one column level
// the table has the transform's points (at most 2^22 with rows of 2^10), with two fewer.
constexpr int64_t row_power_doubles(int32_t log) {
    return power_doubles_up_to(log < 10 ? 2 * log + 1 : 22);
}
// The size classes of a column level, for the switches that pick a level's instance.
#define PI_AGM_CONV_LEVEL_SIZES(X) X(7) X(8) X(9) X(10) X(11) X(12)

// Column level Level (0 or 1) of the plan; the second of two is the twisted one.
template <int32_t Log, int32_t Level>
column_job level_job(const plan& p, double* a, level_tables<Log, Level == 1>& t) {
    constexpr bool kTwisted = Level == 1;
    column_job job{};
    job.a = a;
    job.log_m = p.level_log[Level];
    job.stride = int64_t{1} << (kTwisted ? p.row_log : p.log_points - p.level_log[0]);
    unit_table(int64_t{1} << job.log_m, t.stage);
    job.stage = t.stage;
    job.twisted = kTwisted;
    if constexpr (kTwisted) {
        job.first_log_m = p.level_log[0];
        job.first = make_power_table(p.log_points, t.first);
    }
    return job;
}

// The plan of a transform of 2^log_points points (its nfft left for make_plan to fill in).
constexpr plan plan_of(int32_t log_points) {
    plan p{};
    p.log_points = log_points;
    // Rows of up to 2^10 points: the row pass then keeps its groups in the second-level cache
    // (2^11 took 1.3 times as long for a product's rows at 2^21 points, one thread).
    p.row_log = std::clamp(log_points / 2, 3, 10);
    const int32_t rows_log = log_points - p.row_log;
    if (rows_log <= kColumnLogMax) {
        p.levels = 1;
        p.level_log[0] = rows_log;
    } else {
        p.levels = 2;
        p.level_log[0] = (rows_log + 1) / 2;
        p.level_log[1] = rows_log / 2;
    }
    return p;
}

// Every plan's row pass finds room for its power table in the tables of its size class.
constexpr bool row_powers_fit() {
    for (int32_t log_points = 6; log_points <= 30; ++log_points) {
        const plan p = plan_of(log_points);
        const int32_t log_b = p.row_log + p.level_log[p.levels - 1];
        if (power_doubles(log_b) > row_power_doubles(size_class(p.row_log))) return false;
    }
    return true;
}
static_assert(row_powers_fit());

int64_t level_tiles(const plan& p, int32_t level) {
    // Every level has N/M points per row of its tiles' columns: N / (M * 8) tiles.
    return (int64_t{1} << (p.log_points - p.level_log[level])) / kLanes;
}

} // namespace

bool plan_exists(int64_t nfft) {
    return nfft >= kMinNfft && (nfft & (nfft - 1)) == 0 && nfft <= (int64_t{1} << 33);
}

plan make_plan(int32_t nfft) {
    plan p = plan_of(__builtin_ctz(static_cast<uint32_t>(nfft)) - 1);
    p.nfft = nfft;
    return p;
}

int32_t row_items(int32_t rows_log) {
    // Groups 0 and 1, then 2^(rows_log - 4) - 1 pairs of groups.
    if (rows_log <= 3) return 1;
    return 1 + (int32_t{1} << (rows_log - 4));
}

sums forward(const plan& p, double* a, source s, const void* context, int64_t extent,
             int32_t threads) {
    return forward(p, a, s, context, extent, threads, isa_chosen());
}

namespace {

template <int32_t Log, int32_t Level>
gathered forward_level(const plan& p, double* a, source s, const void* context, int64_t extent,
                       int32_t threads, const conv_forms& f) {
    level_tables<Log, Level == 1> tables;
    column_job job = level_job<Log, Level>(p, a, tables);
    if constexpr (Level == 0) {
        job.src = s;
        job.context = context;
        job.extent = extent;
    }
    return run_items<int64_t{kRowDoubles} << Log>(
        level_tiles(p, Level), threads, [&](int64_t tile, double* buffer, gathered& mine) {
            const sums got = f.column_forward(job, tile, buffer);
            mine.even += got.even;
            mine.odd += got.odd;
        });
}

template <int32_t Log, int32_t Level>
gathered backward_level(const plan& p, double* a, double scale, int32_t threads,
                        const conv_forms& f) {
    level_tables<Log, Level == 1> tables;
    column_job job = level_job<Log, Level>(p, a, tables);
    job.scale = scale;
    constexpr bool rounding = Level == 0;
    return run_items<int64_t{kRowDoubles} << Log>(
        level_tiles(p, Level), threads, [&](int64_t tile, double* buffer, gathered& mine) {
            const tile_rounding got = f.column_backward(job, tile, buffer, rounding);
            mine.take({got.total.even, got.total.odd, got.distance});
        });
}

} // namespace

sums forward(const plan& p, double* a, source s, const void* context, int64_t extent,
             int32_t threads, isa_form form) {
    const conv_forms& f = conv_forms_of(form);
    const int32_t t = threads_for(p, threads);
    sums total{0, 0};
    for (int32_t level = 0; level < p.levels; ++level) {
        gathered g;
        switch (size_class(p.level_log[level])) {
#define PI_AGM_CONV_LEVEL(L)                                                                       \
    case L:                                                                                        \
        g = level == 0 ? forward_level<L, 0>(p, a, s, context, extent, t, f)                       \
                       : forward_level<L, 1>(p, a, s, context, extent, t, f);                      \
        break;
            PI_AGM_CONV_LEVEL_SIZES(PI_AGM_CONV_LEVEL)
#undef PI_AGM_CONV_LEVEL
        }
        if (level == 0) total = {g.even, g.odd};
    }
    return total;
}

namespace {

// The row pass's tables of C points.
template <int32_t Log> struct row_tables {
    alignas(64) double lanes[kRowDoubles << Log];
    alignas(64) double pair[2 << Log];
    alignas(64) double unit[2 << Log];
    alignas(64) double last[row_power_doubles(Log)];
};

// The lanes' and the pairs' twiddles, from w_8C, whose table is needed for them only (so it
// stands in a frame of its own, which the pass's own buffers take over).
template <int32_t Log>
[[gnu::noinline]] void lane_tables(int64_t c, int32_t row_log, row_tables<Log>& tables) {
    alignas(64) double eighth[2 * 8 << Log];
    unit_table(8 * c, eighth);
    // Lane l of row n: w_8C^(n rev3(l)).
    for (int64_t n = 0; n < c; ++n) {
        for (int64_t l = 0; l < kLanes; ++l) {
            const int64_t e = (n * rev(l, 3)) & (8 * c - 1);
            tables.lanes[kRowDoubles * n + l] = eighth[2 * e];
            tables.lanes[kRowDoubles * n + kLanes + l] = eighth[2 * e + 1];
        }
    }
    // exp(i pi rev_C(n) / C) = w_8C^(4 rev_C(n)).
    for (int64_t n = 0; n < c; ++n) {
        const int64_t e = 4 * rev(n, row_log);
        tables.pair[2 * n] = eighth[2 * e];
        tables.pair[2 * n + 1] = eighth[2 * e + 1];
    }
}

template <int32_t Log>
void rows_sized(const plan& p, row_job job, int32_t threads, const conv_forms& f) {
    const int64_t c = int64_t{1} << p.row_log;
    row_tables<Log> tables;
    lane_tables<Log>(c, p.row_log, tables);
    // w_C^t is w_8C^(8t): the same angle, so the same bits as that table's entry.
    unit_table(c, tables.unit);
    job.unit = tables.unit;
    job.lanes = tables.lanes;
    job.pair = tables.pair;
    job.last = make_power_table(job.last_log_m + p.row_log, tables.last);
    run_items<2 * int64_t{kRowDoubles} << Log>(row_items(p.log_points - p.row_log), threads,
                                               [&](int64_t item, double* buffers, gathered&) {
                                                   f.row_item(job, static_cast<int32_t>(item),
                                                              buffers);
                                               });
}

} // namespace

void rows(const plan& p, row_op op, double* d1, double* d2, double* d3, int32_t threads) {
    rows(p, op, d1, d2, d3, threads, isa_chosen());
}

void rows(const plan& p, row_op op, double* d1, double* d2, double* d3, int32_t threads,
          isa_form form) {
    const conv_forms& f = conv_forms_of(form);
    const int32_t t = threads_for(p, threads);
    row_job job{};
    job.op = op;
    job.d1 = d1;
    job.d2 = d2;
    job.d3 = d3;
    job.log_points = p.log_points;
    job.row_log = p.row_log;
    job.last_log_m = p.level_log[p.levels - 1];
    switch (size_class(p.row_log)) {
#define PI_AGM_CONV_ROWS(L)                                                                        \
    case L:                                                                                        \
        rows_sized<L>(p, job, t, f);                                                               \
        break;
        PI_AGM_CONV_ROWS(7)
        PI_AGM_CONV_ROWS(8)
        PI_AGM_CONV_ROWS(9)
        PI_AGM_CONV_ROWS(10)
        PI_AGM_CONV_ROWS(11)
#undef PI_AGM_CONV_ROWS
    }
}

rounded backward(const plan& p, double* a, double scale, int32_t threads) {
    return backward(p, a, scale, threads, isa_chosen());
}

rounded backward(const plan& p, double* a, double scale, int32_t threads, isa_form form) {
    const conv_forms& f = conv_forms_of(form);
    const int32_t t = threads_for(p, threads);
    static_assert(kColumnLogMax == 12 && kRowLogMax == 11, "the size classes below");
    rounded out{0.0, {0, 0}};
    for (int32_t level = p.levels - 1; level >= 0; --level) {
        gathered g;
        switch (size_class(p.level_log[level])) {
#define PI_AGM_CONV_LEVEL(L)                                                                       \
    case L:                                                                                        \
        g = level == 0 ? backward_level<L, 0>(p, a, scale, t, f)                                   \
                       : backward_level<L, 1>(p, a, scale, t, f);                                  \
        break;
            PI_AGM_CONV_LEVEL_SIZES(PI_AGM_CONV_LEVEL)
#undef PI_AGM_CONV_LEVEL
        }
        if (level == 0) out = {g.worst, {g.even, g.odd}};
    }
    return out;
}

} // namespace pi_agm::conv
