// SPDX-License-Identifier: MIT
// The length contract of the six public transforms: a length that is not a power of two of at
// least 2 returns without touching (or reading) the array.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <vector>

#include "fft/fft.h"

namespace {

struct transform_case {
    const char* name;
    void (*run)(int n, double* a);
};

const transform_case kTransforms[] = {
    {"cdft+", [](int n, double* a) { cdft(n, 1, a); }},
    {"cdft-", [](int n, double* a) { cdft(n, -1, a); }},
    {"rdft+", [](int n, double* a) { rdft(n, 1, a); }},
    {"rdft-", [](int n, double* a) { rdft(n, -1, a); }},
    {"ddct+", [](int n, double* a) { ddct(n, 1, a); }},
    {"ddct-", [](int n, double* a) { ddct(n, -1, a); }},
    {"ddst+", [](int n, double* a) { ddst(n, 1, a); }},
    {"ddst-", [](int n, double* a) { ddst(n, -1, a); }},
    {"dfct", [](int n, double* a) { dfct(n, a); }},
    {"dfst", [](int n, double* a) { dfst(n, a); }},
};

// Not powers of two, or below 2: zero, one, odd, even non-powers, negative ones (a negative power
// of two's bit pattern included), the most negative int.
constexpr int kBadLengths[] = {0, 1, 3, 5, 6, 12, 24, 48, 100, -1, -2, -4, -8, -12, INT_MIN};

// A patterned block with the transform's array in the middle, so that writes below a[0] or past
// the end show as well as writes inside.
constexpr std::size_t kMargin = 64;
constexpr std::size_t kInside = 128; // beyond every bad length above

std::vector<double> patterned() {
    std::vector<double> block(2 * kMargin + kInside);
    for (std::size_t i = 0; i < block.size(); ++i) block[i] = 0.25 * static_cast<double>(i) - 7;
    return block;
}

TEST(TransformLengthContract, BadLengthsLeaveTheArrayUntouched) {
    for (const transform_case& t : kTransforms) {
        for (const int n : kBadLengths) {
            SCOPED_TRACE(testing::Message() << t.name << " n = " << n);
            std::vector<double> block = patterned();
            const std::vector<double> before = block;
            t.run(n, block.data() + kMargin);
            EXPECT_EQ(std::memcmp(block.data(), before.data(), block.size() * sizeof(double)), 0);
        }
    }
}

// A refused length does not read the array either: a null one is never dereferenced.
TEST(TransformLengthContract, BadLengthsDoNotReadTheArray) {
    for (const transform_case& t : kTransforms) {
        for (const int n : kBadLengths) t.run(n, nullptr);
    }
}

} // namespace
