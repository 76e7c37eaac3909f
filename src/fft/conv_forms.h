// SPDX-License-Identifier: MIT
// The work of the convolution transform's passes as each instruction-set form does it: one tile
// of a column level, one group (or pair of groups) of the row pass. conv.cpp deals the tiles and
// groups out to the threads and makes the twiddle tables they read.
#ifndef PI_AGM_FFT_CONV_FORMS_H
#define PI_AGM_FFT_CONV_FORMS_H

#include <array>
#include <cstdint>

#include "base/forms.h"
#include "base/isa.h"
#include "fft/conv.h"

namespace pi_agm::conv {

// The powers w^t = exp(2 pi i t / B), t < B, of a block of B points, as the product of up to
// three table entries: part k holds w^(j 2^shift[k]) for j <= mask[k], as (cos, sin) pairs. The
// parts are multiplied from the last to the first, so every power is the same bits wherever it
// is taken.
struct power_table {
    int32_t parts;
    int32_t shift[3];
    int64_t mask[3];
    const double* part[3];
};

// One column level. Its tiles: for each block of `block` points, the stride / 8 groups of 8
// adjacent columns; tile t is column group t % (stride / 8) of block t / (stride / 8).
struct column_job {
    double* a;           // the array, at point 0
    int32_t log_m;       // rows of the level (M = 2^log_m)
    int64_t stride;      // points from one row to the next
    const double* stage; // w_M^t, t < M, as (cos, sin) pairs
    // The second level of two: before its forward transform (after its backward one) each point
    // v of block b (v < stride * M) is multiplied by w_N^(v k) (its conjugate), k = rev(b) the
    // frequency of the first level that the block holds, with `first` the powers of w_N.
    bool twisted;
    int32_t first_log_m; // rows of the first level
    power_table first;   // powers of w_N
    source src;          // the forward first level's source
    const void* context; // and its context
    int64_t extent;      // the source's points from this one on are zero
    double scale;        // the backward first level's scale before rounding
};

// The row pass of a row_op (conv.h). Item 0 is group 0 (rows 0 .. 7, which pair among
// themselves), item 1 group 1 (likewise), item i >= 2 a group and the group it pairs with.
struct row_job {
    row_op op;
    double* d1;
    double* d2;
    double* d3;
    int32_t log_points;  // log2 N
    int32_t row_log;     // log2 C
    int32_t last_log_m;  // rows of the last column level, whose twiddle the rows take
    const double* unit;  // w_C^t, t < C, as (cos, sin) pairs
    const double* lanes; // C vector-rows: lane l of row n holds w_8C^(n rev3(l))
    const double* pair;  // exp(i pi rev_C(n) / C), n < C, as (cos, sin) pairs
    power_table last;    // powers of w_B, B = C * 2^last_log_m
};

// What one tile of the backward first level found.
struct tile_rounding {
    double distance;
    sums total;
};

// The passes' work in each form:
// - column_forward: a tile of a forward column level;
// - column_backward: a tile of a backward column level; with rounding (the first level), the
//   tile's rounding, else zeros;
// - row_item: an item of the row pass; buffers: 2 C vector-rows.
#define PI_AGM_CONV_PASSES(R, X)                                                                   \
    R(X, sums, column_forward, (const column_job& job, int64_t tile, double* buffer),              \
      (job, tile, buffer))                                                                         \
    R(X, tile_rounding, column_backward,                                                           \
      (const column_job& job, int64_t tile, double* buffer, bool rounding),                        \
      (job, tile, buffer, rounding))                                                               \
    R(X, void, row_item, (const row_job& job, int32_t item, double* buffers), (job, item, buffers))

// The forms with passes of their own (SSE2 takes the baseline's, which is SSE2 code already).
#if defined(__x86_64__)
#define PI_AGM_CONV_OWN(G)                                                                         \
    G(scalar, PI_AGM_CONV_PASSES) G(avx2, PI_AGM_CONV_PASSES) G(avx512, PI_AGM_CONV_PASSES)
#else
#define PI_AGM_CONV_OWN(G) G(scalar, PI_AGM_CONV_PASSES)
#endif

PI_AGM_CONV_OWN(PI_AGM_FORMS_DECLARE)

PI_AGM_FORM_TABLE(conv_forms, PI_AGM_CONV_PASSES, PI_AGM_CONV_OWN)

// Items of the row pass of R = 2^row_count_log rows.
int32_t row_items(int32_t rows_log);

inline constexpr std::array<conv_forms, isa_form_count> kConvForms =
    base::form_tables(own_conv_forms());

// The table of form f; only a form that runs here may be called.
constexpr const conv_forms& conv_forms_of(isa_form f) {
    return base::form_table(kConvForms, f);
}

} // namespace pi_agm::conv

#endif
