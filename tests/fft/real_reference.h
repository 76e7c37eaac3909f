// SPDX-License-Identifier: MIT
// Directly summed real, cosine and sine transforms in long double, in the packings of the public
// header, plus guarded arrays that show stray writes. The sums share no code with the transforms:
// every angle is reduced to an exact integer index into a table of one full circle.
#ifndef PI_AGM_TESTS_FFT_REAL_REFERENCE_H
#define PI_AGM_TESTS_FFT_REAL_REFERENCE_H

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

namespace real_reference {

constexpr long double pi = 3.141592653589793238462643383279502884L;

// cos and sin of 2 pi t / period for t = 0 .. period-1.
struct circle {
    explicit circle(int64_t period) : period(period), c(period), s(period) {
        for (int64_t t = 0; t < period; ++t) {
            const long double angle = 2 * pi * static_cast<long double>(t) / period;
            c[t] = std::cos(angle);
            s[t] = std::sin(angle);
        }
    }
    long double cos(int64_t t) const { return c[t % period]; }
    long double sin(int64_t t) const { return s[t % period]; }
    int64_t period;
    std::vector<long double> c, s;
};

// The real DFT packed as rdft packs it: a[0] = R(0), a[1] = R(n/2), a[2k] = R(k), a[2k+1] = I(k).
inline std::vector<long double> rdft_forward(const std::vector<double>& x) {
    const int64_t n = static_cast<int64_t>(x.size());
    const circle w(n);
    std::vector<long double> out(x.size());
    for (int64_t k = 0; k <= n / 2; ++k) {
        long double re = 0, im = 0;
        for (int64_t j = 0; j < n; ++j) {
            re += x[j] * w.cos(j * k);
            im += x[j] * w.sin(j * k);
        }
        if (k == 0)
            out[0] = re;
        else if (k == n / 2)
            out[1] = re;
        else {
            out[2 * k] = re;
            out[2 * k + 1] = im;
        }
    }
    return out;
}

// The inverse read from that packing, with the half weights of R(0) and R(n/2).
inline std::vector<long double> rdft_inverse(const std::vector<double>& p) {
    const int64_t n = static_cast<int64_t>(p.size());
    const circle w(n);
    std::vector<long double> out(p.size());
    for (int64_t j = 0; j < n; ++j) {
        long double sum = (static_cast<long double>(p[0]) + (j % 2 == 0 ? p[1] : -p[1])) / 2;
        for (int64_t k = 1; k < n / 2; ++k)
            sum += p[2 * k] * w.cos(j * k) + p[2 * k + 1] * w.sin(j * k);
        out[j] = sum;
    }
    return out;
}

// out[k % size] = sum over j in [j_begin, j_end) of term(j, k), for k in [k_begin, k_end).
template <typename Term>
std::vector<long double> direct_sums(std::size_t size, int64_t k_begin, int64_t k_end,
                                     int64_t j_begin, int64_t j_end, Term term) {
    std::vector<long double> out(size);
    for (int64_t k = k_begin; k < k_end; ++k) {
        long double sum = 0;
        for (int64_t j = j_begin; j < j_end; ++j) sum += term(j, k);
        out[static_cast<std::size_t>(k) % size] = sum;
    }
    return out;
}

// ddct, isgn >= 0: sum_j x_j cos(pi j (k + 1/2) / n); isgn < 0: sum_j x_j cos(pi (j + 1/2) k / n).
inline std::vector<long double> ddct_direct(const std::vector<double>& x, bool forward) {
    const int64_t n = static_cast<int64_t>(x.size());
    const circle w(4 * n);
    return direct_sums(x.size(), 0, n, 0, n, [&](int64_t j, int64_t k) {
        return x[j] * w.cos(forward ? j * (2 * k + 1) : (2 * j + 1) * k);
    });
}

// ddst, isgn >= 0: sum_{j=1..n} A_j sin(pi j (k + 1/2) / n) with A_n = x_0; isgn < 0:
// S(k) = sum_j x_j sin(pi (j + 1/2) k / n) for k = 1 .. n, S(n) in place 0.
inline std::vector<long double> ddst_direct(const std::vector<double>& x, bool forward) {
    const int64_t n = static_cast<int64_t>(x.size());
    const circle w(4 * n);
    if (forward)
        return direct_sums(x.size(), 0, n, 1, n + 1,
                           [&](int64_t j, int64_t k) { return x[j % n] * w.sin(j * (2 * k + 1)); });
    return direct_sums(x.size(), 1, n + 1, 0, n,
                       [&](int64_t j, int64_t k) { return x[j] * w.sin((2 * j + 1) * k); });
}

// dfct on x_0 .. x_n (x.size() = n + 1): sum_{j=0..n} x_j cos(pi j k / n), k = 0 .. n.
inline std::vector<long double> dfct_direct(const std::vector<double>& x) {
    const int64_t n = static_cast<int64_t>(x.size()) - 1;
    const circle w(2 * n);
    return direct_sums(x.size(), 0, n + 1, 0, n + 1,
                       [&](int64_t j, int64_t k) { return x[j] * w.cos(j * k); });
}

// dfst on x_1 .. x_{n-1} (x.size() = n): sum_{j=1..n-1} x_j sin(pi j k / n); place 0 is 0.
inline std::vector<long double> dfst_direct(const std::vector<double>& x) {
    const int64_t n = static_cast<int64_t>(x.size());
    const circle w(2 * n);
    return direct_sums(x.size(), 1, n, 1, n,
                       [&](int64_t j, int64_t k) { return x[j] * w.sin(j * k); });
}

// Uniform values in [-1, 1).
inline std::vector<double> random_values(std::size_t count, uint64_t seed) {
    std::mt19937_64 rng(seed);
    std::uniform_real_distribution<double> uniform(-1.0, 1.0);
    std::vector<double> x(count);
    for (double& v : x) v = uniform(rng);
    return x;
}

inline double largest_magnitude(const std::vector<double>& x) {
    double m = 0.0;
    for (double v : x) m = std::max(m, std::fabs(v));
    return m;
}

// size values, all zero but the first, which is height.
inline std::vector<double> impulse(std::size_t size, double height) {
    std::vector<double> v(size, 0.0);
    v[0] = height;
    return v;
}

// Largest |actual - expected|, skipping the first `skip` places.
template <typename T>
long double largest_difference(const double* actual, const std::vector<T>& expected,
                               std::size_t skip = 0) {
    long double m = 0;
    for (std::size_t i = skip; i < expected.size(); ++i)
        m = std::max(m, std::fabs(static_cast<long double>(actual[i]) - expected[i]));
    return m;
}

// A copy of the values with guard doubles on both sides; guards_intact() tells whether anything
// outside the values was written.
struct guarded {
    static constexpr std::size_t guard = 8;
    static constexpr double guard_value = -12345.678;
    explicit guarded(const std::vector<double>& x)
        : storage(x.size() + 2 * guard, guard_value), size(x.size()) {
        std::copy(x.begin(), x.end(), storage.begin() + guard);
    }
    double* data() { return storage.data() + guard; }
    double operator[](std::size_t i) const { return storage[guard + i]; }
    bool guards_intact() const {
        for (std::size_t i = 0; i < guard; ++i)
            if (storage[i] != guard_value || storage[guard + size + i] != guard_value) return false;
        return true;
    }
    std::vector<double> storage;
    std::size_t size;
};

// The powers of two from `from` to `to`.
inline std::vector<int> powers_of_two(int from, int to) {
    std::vector<int> v;
    for (int n = from; n <= to; n *= 2) v.push_back(n);
    return v;
}

} // namespace real_reference

#endif
