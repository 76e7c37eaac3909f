// SPDX-License-Identifier: MIT
// Directly summed complex transforms in long double, for checking the transform package. They
// share no code with it: every root of unity comes from a long double table built here.
#ifndef PI_AGM_TESTS_DFT_REFERENCE_H
#define PI_AGM_TESTS_DFT_REFERENCE_H

#include <cstdint>
#include <vector>

// The powers of two from `from` to `to`, for tables of lengths.
std::vector<int> dft_lengths(int from, int to);

// n doubles (n/2 interleaved points) drawn uniformly from [-1, 1).
std::vector<double> dft_random_points(int n, uint64_t seed);

// The transform of the n/2 points in x: Y(k) = sum_j x(j) exp(sign 2 pi i j k / N), N = n/2, in
// natural order. With twiddled, element j is first multiplied by exp(+i pi j / N) (sign must then
// be +1): the "twiddled" half-step transform of the block routines.
std::vector<long double> dft_direct(const std::vector<double>& x, int sign, bool twiddled = false);

// One frequency k of the plain transform, for spot checks of long transforms.
void dft_direct_at(const std::vector<double>& x, int sign, int k, long double& re, long double& im);

// k with its `bits` low bits in reverse order.
int dft_reverse_bits(int k, int bits);

// Point k of the result is point rev(k) of x (log2 N bits), any power of two N.
template <typename T> std::vector<T> dft_bit_reversed(const std::vector<T>& x) {
    const int points = static_cast<int>(x.size() / 2);
    int bits = 0;
    while ((1 << bits) < points) ++bits;
    std::vector<T> out(x.size());
    for (int k = 0; k < points; ++k) {
        const int s = dft_reverse_bits(k, bits);
        out[2 * k] = x[2 * s];
        out[2 * k + 1] = x[2 * s + 1];
    }
    return out;
}

// max over i of |got[i] - want[i]|.
long double dft_max_deviation(const std::vector<double>& got, const std::vector<long double>& want);

// max over i of |x[i]|.
double dft_max_abs(const std::vector<double>& x);

#endif
