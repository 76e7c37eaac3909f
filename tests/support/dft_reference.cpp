// SPDX-License-Identifier: MIT
#include "support/dft_reference.h"

#include <cmath>
#include <random>

namespace {

// Sums complex Fourier transforms term by term in long double, and supplies the lengths, input
// points and error measures for comparing another transform with those sums. Points are
// interleaved, real part at 2j and imaginary part at 2j + 1. dft_direct tabulates the roots once
// and does N^2 steps for all frequencies, while dft_direct_at computes the angle of each term and
// needs N steps for one frequency.
constexpr long double kTwoPi = 6.283185307179586476925286766559005768L;

// exp(2 pi i t / period) for t = 0 .. period - 1.
void roots(int period, std::vector<long double>& re, std::vector<long double>& im) {
    re.resize(static_cast<std::size_t>(period));
    im.resize(static_cast<std::size_t>(period));
    for (int t = 0; t < period; ++t) {
        const long double angle = kTwoPi * t / period;
        re[static_cast<std::size_t>(t)] = cosl(angle);
        im[static_cast<std::size_t>(t)] = sinl(angle);
    }
}

} // namespace

std::vector<int> dft_lengths(int from, int to) {
    std::vector<int> out;
    // from must be positive, since doubling 0 never passes to. From 4 to 20 this gives 4, 8, 16.
    for (int n = from; n <= to; n *= 2) out.push_back(n);
    return out;
}

std::vector<double> dft_random_points(int n, uint64_t seed) {
    std::mt19937_64 rng(seed);
    std::uniform_real_distribution<double> dist(-1.0, 1.0);
    std::vector<double> x(static_cast<std::size_t>(n));
    for (double& v : x) v = dist(rng);
    return x;
}

std::vector<long double> dft_direct(const std::vector<double>& x, int sign, bool twiddled) {
    const int64_t points = static_cast<int64_t>(x.size() / 2);
    const int64_t period = 2 * points; // roots of order 2N serve both kinds
    std::vector<long double> cr, ci;
    roots(static_cast<int>(period), cr, ci);
    std::vector<long double> out(x.size());
    for (int64_t k = 0; k < points; ++k) {
        long double sr = 0, si = 0;
        // In units of 1/(2N) turn, j(2k + 1) is the plain 2jk plus the half-step j, so the odd
        // step includes the twiddle factor. For N = 4, k = 1, j = 3 it gives t = 9 % 8 = 1.
        const int64_t step = twiddled ? 2 * k + 1 : 2 * k;
        for (int64_t j = 0; j < points; ++j) {
            int64_t t = (j * step) % period;
            // The conjugate root sits at period - t; the second remainder sends t = 0 back to 0
            // instead of one past the table.
            if (sign < 0) t = (period - t) % period;
            const long double wr = cr[static_cast<std::size_t>(t)];
            const long double wi = ci[static_cast<std::size_t>(t)];
            const long double xr = x[static_cast<std::size_t>(2 * j)];
            const long double xi = x[static_cast<std::size_t>(2 * j + 1)];
            sr += xr * wr - xi * wi;
            si += xr * wi + xi * wr;
        }
        out[static_cast<std::size_t>(2 * k)] = sr;
        out[static_cast<std::size_t>(2 * k + 1)] = si;
    }
    return out;
}

void dft_direct_at(const std::vector<double>& x, int sign, int k, long double& re,
                   long double& im) {
    const int64_t points = static_cast<int64_t>(x.size() / 2);
    re = 0;
    im = 0;
    for (int64_t j = 0; j < points; ++j) {
        // Whole turns are dropped in integers, which keeps the angle below one turn and its
        // rounding error small.
        const int64_t t = (j * k) % points;
        const long double angle = (sign < 0 ? -kTwoPi : kTwoPi) * t / points;
        const long double wr = cosl(angle);
        const long double wi = sinl(angle);
        const long double xr = x[static_cast<std::size_t>(2 * j)];
        const long double xi = x[static_cast<std::size_t>(2 * j + 1)];
        re += xr * wr - xi * wi;
        im += xr * wi + xi * wr;
    }
}

int dft_reverse_bits(int k, int bits) {
    int r = 0;
    // With bits = 3, k = 6 (110) gives 3 (011); bits of k from position bits upward are dropped.
    for (int b = 0; b < bits; ++b) r |= ((k >> b) & 1) << (bits - 1 - b);
    return r;
}

long double dft_max_deviation(const std::vector<double>& got,
                              const std::vector<long double>& want) {
    long double worst = 0;
    for (std::size_t i = 0; i < got.size() && i < want.size(); ++i) {
        worst = std::fmax(worst, std::fabs(static_cast<long double>(got[i]) - want[i]));
    }
    return worst;
}

double dft_max_abs(const std::vector<double>& x) {
    double worst = 0;
    for (double v : x) worst = std::fmax(worst, std::fabs(v));
    return worst;
}
