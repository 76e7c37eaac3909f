// SPDX-License-Identifier: MIT
// The convolution transform: the transform the number library's products run on. It computes the
// same spectra as cdft followed by the real-sequence split step, but in the order the passes leave
// them (bit-reversed) rather than in natural order, so that no pass is spent on reordering, and it
// reads and writes each array as few times as the products allow: the forward transform takes
// its input straight from a source (the packing of a number's digits), and the backward transform
// rounds its output to integers on the way out.
//
// A transform of N = nfft/2 complex points is cut into rows of C points (R = N/C rows). The
// column levels transform down the columns: a level of M rows at a stride of S points takes tiles
// of 8 adjacent columns at a time, gathers them into a buffer on the thread's stack, runs an
// M-point transform there on all 8 columns at once (one lane a column) and puts the tile back.
// One column level serves up to 2^11 rows; longer transforms take two, the second within each
// block the first leaves. The row pass then transforms 8 rows at a time, one lane a row, and does
// everything a product does between the forward and the backward transform on those rows and the
// rows they pair with, so a product's spectra are never written and read back in between.
//
// Between the passes an array holds its points in natural places (point p at doubles 2p, 2p + 1
// from the pointer given, which is element 1 of a transform array). A spectrum a row pass leaves
// for a later one (a saved transform, a spectral accumulator) is kept in the row pass's own
// layout: group g of 8 rows holds its C vector-rows of 16 doubles (8 real parts, then 8
// imaginary parts, one lane a row) where the group's points were. Only the row pass reads it.
//
// Every value is computed by the same operations in the same order in every instruction-set form
// and on every thread count: the forms differ in how many lanes a register holds, the threads in
// which tiles and rows they take.
#ifndef PI_AGM_FFT_CONV_H
#define PI_AGM_FFT_CONV_H

#include <cstdint>

// The transform library exports the functions below (and nothing else beyond fft.h): they are
// the number library's way into it.
#pragma GCC visibility push(default)
namespace pi_agm {
// The instruction-set forms (the library's own; the overloads that take one are for its tests).
enum class isa_form : int;
} // namespace pi_agm
namespace pi_agm::conv {

// Points of a vector-row (one lane a column or a row), and its doubles.
constexpr int32_t kLanes = 8;
constexpr int32_t kRowDoubles = 2 * kLanes;
// The shortest transform: 64 points, 8 rows of 8 (nfft = 128).
constexpr int32_t kMinNfft = 128;
// Row and column lengths: a row pass keeps two groups of C vector-rows (2 x 256 KiB at 2^11)
// and a column level one tile of M vector-rows (512 KiB at 2^12) on the thread's stack, which
// the second-level cache holds.
constexpr int32_t kRowLogMax = 11;
constexpr int32_t kColumnLogMax = 12;

// The cut of a transform of 2^log_points points into column levels and rows.
struct plan {
    int32_t nfft;         // doubles, 2^(log_points + 1)
    int32_t log_points;   // log2 N
    int32_t row_log;      // log2 C
    int32_t levels;       // column levels, 1 or 2
    int32_t level_log[2]; // log2 M of each, summing to log_points - row_log
};

// Whether the convolution transform takes nfft (a power of two of at least kMinNfft and at most
// 2^32 points), and its plan.
bool plan_exists(int64_t nfft);
plan make_plan(int32_t nfft);

// Exact sums of a sequence x_0, x_1, ... of integers, modulo 2^64: of the even-indexed and of the
// odd-indexed terms (the values of its polynomial at 1 and at -1 are their sum and difference).
// Point p of the complex view holds x_2p (real part) and x_2p+1 (imaginary part), so these are
// the sums of the real and of the imaginary parts.
struct sums {
    uint64_t even;
    uint64_t odd;
};

// A source fills `rows` vector-rows of a tile: vector-row i gets points first + i * stride + l,
// l = 0 .. 7, real parts in its doubles 0 .. 7 and imaginary parts in 8 .. 15. It returns the
// exact sums of the integer values it wrote (a source of integers) or zeros. A source writes no
// negative zeros (an integer's conversion never gives one).
using source = sums (*)(const void* context, int64_t first, int64_t stride, int32_t rows,
                        double* tile);

// The forward column levels: the array a (nfft doubles, the points of the plan) is written from
// the source, which is called once for every tile; a's previous contents are not read. Returns
// the sum of what the source returned over all tiles. On up to `threads` threads.
//
// Every point from `extent` on is zero (extent = N where any point may be non-zero). A tile whose
// second half of rows lies wholly there has only its first half filled by the source, and its
// first stage leaves out the arithmetic on the zeros, which would change nothing. A product's
// operands fill at most half the points (and one more), so this serves every tile but one.
sums forward(const plan& p, double* a, source s, const void* context, int64_t extent,
             int32_t threads);
[[gnu::visibility("hidden")]] sums forward(const plan& p, double* a, source s, const void* context,
                                           int64_t extent, int32_t threads, isa_form form);

// The row pass of a product, on arrays whose columns are transformed (forward) or that hold a
// spectrum a row pass left (saved, accumulator). The product lands ready for `backward`, in
// natural places; with d1 raw the spectrum of d1 is left there, saved. See the table in conv.cpp.
enum class row_op : int32_t {
    mul,            // d1, d2 raw: d2 = d1 d2, d1 saved
    mul_saved1,     // d1 saved, d2 raw: d2 = d1 d2
    mul_saved2,     // d1 raw, d2 saved: d2 = d1 d2, d1 saved
    mul_out,        // d1, d2 raw: d2 = the accumulator d1 d2, d1 saved
    mul_saved1_add, // d1 saved, d2 raw, d3 an accumulator: d3 = d3 + d1 d2 (d2 is left spent)
    square,         // d1 raw: d1 = d1 d1
    square_save,    // d1 raw: d2 = d1 d1, d1 saved
    square_saved,   // d1 saved: d1 = d1 d1
};
void rows(const plan& p, row_op op, double* d1, double* d2, double* d3, int32_t threads);
[[gnu::visibility("hidden")]] void rows(const plan& p, row_op op, double* d1, double* d2,
                                        double* d3, int32_t threads, isa_form form);

// What the backward transform found while rounding: the largest distance of a coefficient from
// the nearest integer (infinity where one was not finite or beyond 2^51), and the exact sums of
// the rounded coefficients.
struct rounded {
    double distance;
    sums total;
};

// The backward column levels on an array a row pass left a product in. Each coefficient (double
// j of the array) is multiplied by `scale`, rounded to the nearest integer (half up) and stored
// as that integer, in natural places. On up to `threads` threads; the same result for every
// count.
rounded backward(const plan& p, double* a, double scale, int32_t threads);
[[gnu::visibility("hidden")]] rounded backward(const plan& p, double* a, double scale,
                                               int32_t threads, isa_form form);

// (Each in the form this process takes, or in the form given, which must run here.)

} // namespace pi_agm::conv
#pragma GCC visibility pop

#endif
