// SPDX-License-Identifier: MIT
#include "support/ntt_reference.h"

#include <cstddef>
#include <utility>

namespace {

// Convolves integer sequences by multiplying transforms modulo kP. Signed inputs become residues,
// both sequences pass through the same transform, and their pointwise product goes back through it
// with the inverse root, then is divided by n. The helpers keep values below kP, which add and sub
// rely on.
constexpr uint64_t kP = 0xffffffff00000001ULL; // 2^64 - 2^32 + 1
constexpr uint64_t kGenerator = 7;

// GCC's and clang's 128-bit integers (an extension, hence the marker).
__extension__ using u128 = unsigned __int128;

uint64_t mul(uint64_t a, uint64_t b) {
    return static_cast<uint64_t>(static_cast<u128>(a) * b % kP);
}
uint64_t add(uint64_t a, uint64_t b) {
    const uint64_t s = a + b;
    // A sum past 2^64 wraps and shows as s < a; subtracting kP wraps again and lands on the right
    // residue.
    return (s < a || s >= kP) ? s - kP : s;
}
uint64_t sub(uint64_t a, uint64_t b) {
    return a >= b ? a - b : a + (kP - b);
}
uint64_t power(uint64_t b, uint64_t e) {
    uint64_t r = 1;
    for (; e != 0; e >>= 1, b = mul(b, b)) {
        if (e & 1) r = mul(r, b);
    }
    return r;
}

// In place, natural order in and out; root an n-th root of unity.
void transform(std::vector<uint64_t>& v, uint64_t root) {
    const std::size_t n = v.size();
    // j is i with its bits reversed, advanced by carrying from the top bit down: for n = 8 it runs
    // 4, 2, 6, 1. Testing i < j swaps a pair once, not back again.
    for (std::size_t i = 1, j = 0; i < n; ++i) {
        std::size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        if (i < j) std::swap(v[i], v[j]);
    }
    for (std::size_t len = 2; len <= n; len <<= 1) {
        const uint64_t w = power(root, n / len);
        for (std::size_t i = 0; i < n; i += len) {
            uint64_t t = 1;
            for (std::size_t k = 0; k < len / 2; ++k) {
                const uint64_t x = v[i + k];
                const uint64_t y = mul(v[i + k + len / 2], t);
                v[i + k] = add(x, y);
                v[i + k + len / 2] = sub(x, y);
                t = mul(t, w);
            }
        }
    }
}

uint64_t residue(int64_t x) {
    return x >= 0 ? static_cast<uint64_t>(x) : kP - static_cast<uint64_t>(-x);
}

} // namespace

std::vector<int64_t> ntt_cyclic_convolution(const std::vector<int64_t>& a,
                                            const std::vector<int64_t>& b) {
    const std::size_t n = a.size();
    std::vector<uint64_t> x(n), y(n);
    for (std::size_t i = 0; i < n; ++i) {
        x[i] = residue(a[i]);
        y[i] = residue(b[i]);
    }
    const uint64_t root = power(kGenerator, (kP - 1) / n);
    transform(x, root);
    transform(y, root);
    for (std::size_t i = 0; i < n; ++i) x[i] = mul(x[i], y[i]);
    // Since root^n = 1, root^(n-1) is the inverse of root.
    transform(x, power(root, n - 1));
    // By Fermat's little theorem, n^(kP-2) is 1/n modulo the prime.
    const uint64_t scale = power(n % kP, kP - 2);
    std::vector<int64_t> c(n);
    for (std::size_t i = 0; i < n; ++i) {
        const uint64_t v = mul(x[i], scale);
        // Residues above kP / 2 stand for negative coefficients: kP - 3 becomes -3.
        c[i] = v > kP / 2 ? -static_cast<int64_t>(kP - v) : static_cast<int64_t>(v);
    }
    return c;
}
