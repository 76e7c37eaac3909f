// SPDX-License-Identifier: MIT
// The work of the convolution transform's passes as each instruction-set form does it: one tile
// of a column level, one group (or pair of groups) of the row pass. conv.cpp deals the tiles and
// groups out to the threads and makes the twiddle tables they read.
#ifndef PI_AGM_FFT_CONV_FORMS_H
#define PI_AGM_FFT_CONV_FORMS_H

#include <cstdint>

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
    double scale;        // the backward first level's scale before rounding
};

// The row pass of a row_op (conv.h). Item 0 is group 0 (rows 0 .. 7, which pair among
// themselves), item 1 group 1 (likewise), item i >= 2 a group and the group it pairs with.
struct row_job {
    row_op op;
    double* d1;
    double* d2;
    double* d3;
    int32_t log_points;   // log2 N
    int32_t row_log;      // log2 C
    int32_t last_log_m;   // rows of the last column level, whose twiddle the rows take
    const double* eighth; // w_8C^t, t < 8C, as (cos, sin) pairs
    const double* lanes;  // C vector-rows: lane l of row n holds w_8C^(n rev3(l))
    const double* pair;   // exp(i pi rev_C(n) / C), n < C, as (cos, sin) pairs
    power_table last;     // powers of w_B, B = C * 2^last_log_m
};

// What one tile of the backward first level found.
struct tile_rounding {
    double distance;
    sums total;
};

struct conv_forms {
    sums (*column_forward)(const column_job& job, int64_t tile, double* buffer);
    // With rounding (the first level), the tile's rounding; else zeros.
    tile_rounding (*column_backward)(const column_job& job, int64_t tile, double* buffer,
                                     bool rounding);
    // buffers: 2 C vector-rows.
    void (*row_item)(const row_job& job, int32_t item, double* buffers);
};

// Items of the row pass of R = 2^row_count_log rows.
int32_t row_items(int32_t rows_log);

// The forms' tables; only a form that runs here may be called.
const conv_forms& conv_forms_of(isa_form f);
const conv_forms& conv_forms_chosen();

#define PI_AGM_CONV_FORM_DECLARATIONS                                                              \
    sums column_forward(const column_job& job, int64_t tile, double* buffer);                      \
    tile_rounding column_backward(const column_job& job, int64_t tile, double* buffer,             \
                                  bool rounding);                                                  \
    void row_item(const row_job& job, int32_t item, double* buffers);

namespace scalar {
PI_AGM_CONV_FORM_DECLARATIONS
}
#if defined(__x86_64__)
namespace avx2 {
PI_AGM_CONV_FORM_DECLARATIONS
}
namespace avx512 {
PI_AGM_CONV_FORM_DECLARATIONS
}
#endif
#undef PI_AGM_CONV_FORM_DECLARATIONS

} // namespace pi_agm::conv

#endif
