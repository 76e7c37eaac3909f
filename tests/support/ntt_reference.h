// SPDX-License-Identifier: MIT
// Exact cyclic convolutions of integer sequences by a number-theoretic transform modulo the prime
// 2^64 - 2^32 + 1, for checking the products' transforms: it shares no code with them and makes
// no rounding. Exact while every coefficient of the result is below 2^62 in magnitude.
#ifndef PI_AGM_TESTS_NTT_REFERENCE_H
#define PI_AGM_TESTS_NTT_REFERENCE_H

#include <cstdint>
#include <vector>

// c_k = sum over i + j = k (mod n) of a_i b_j, n = a.size() = b.size() a power of two up to 2^32.
std::vector<int64_t> ntt_cyclic_convolution(const std::vector<int64_t>& a,
                                            const std::vector<int64_t>& b);

#endif
