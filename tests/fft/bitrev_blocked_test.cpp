// SPDX-License-Identifier: MIT
// The blocked bit reversal of every instruction-set form against the reversed-counter walk and a
// naive index reversal, at every power of two from 2 to 2^22 doubles, plain and conjugating, at
// 16-byte and at 8-byte alignment. Bit patterns are compared, so a lost or doubled negation (+0.0
// against -0.0) shows.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "every_form.h"
#include "fft/fft_internal.h"

namespace {

using namespace pi_agm::fft;

constexpr int kLongest = 1 << 22; // doubles

// Every real part distinct; imaginary parts +0.0, -0.0 and distinct non-zero values in turn.
void code_points(int n, double* a) {
    for (int k = 0; k < n / 2; ++k) {
        a[2 * k] = k + 0.25;
        switch (k % 4) {
        case 0:
            a[2 * k + 1] = 0.0;
            break;
        case 1:
            a[2 * k + 1] = -0.0;
            break;
        default:
            a[2 * k + 1] = -(k + 0.5);
            break;
        }
    }
}

// Element k <- element rev(k), conjugated if asked, by reversing the bits of each index.
void naive_reversal(int n, const double* in, double* out, bool conj) {
    int p = 0;
    while ((2 << p) < n) ++p;
    for (int k = 0; k < n / 2; ++k) {
        int r = 0;
        for (int i = 0; i < p; ++i) r |= ((k >> i) & 1) << (p - 1 - i);
        out[2 * k] = in[2 * r];
        out[2 * k + 1] = conj ? -in[2 * r + 1] : in[2 * r + 1];
    }
}

// Index of the first double whose bits differ, or -1.
long first_difference(const double* got, const double* want, int n) {
    for (int i = 0; i < n; ++i) {
        if (std::memcmp(got + i, want + i, sizeof(double)) != 0) return i;
    }
    return -1;
}

struct Form {
    const char* name;
    bool conj;
    void (*blocked)(int, double*);
    void (*counter)(int, double*);
    void (*entry)(int, double*);
};

class BlockedReversal : public testing::TestWithParam<std::tuple<int, pi_agm::isa_form>> {};

// For each length: naive result once, then every routine of the permutation on a fresh copy: the
// blocked reversal of the test's instruction-set form, the counter walk and the entry point.
TEST_P(BlockedReversal, EqualsCounterWalkAndNaiveReversal) {
    const int offset = std::get<0>(GetParam()); // in doubles from a 16-byte boundary
    PI_AGM_FORMS_OR_SKIP(std::get<1>(GetParam()), table);
    const Form kForms[] = {
        {"bitrv2", false, table.bitrv2_blocked, bitrv2_counter, bitrv2},
        {"bitrv2conj", true, table.bitrv2conj_blocked, bitrv2conj_counter, bitrv2conj},
    };
    std::vector<double> in_buf(kLongest + 2);
    std::vector<double> want(kLongest);
    std::vector<double> work_buf(kLongest + 2);
    double* in = in_buf.data() + offset;
    double* work = work_buf.data() + offset;
    ASSERT_EQ(reinterpret_cast<std::uintptr_t>(in_buf.data()) % 16, 0u);
    for (const Form& form : kForms) {
        for (int n = form.conj ? 4 : 2; n <= kLongest; n *= 2) {
            code_points(n, in);
            naive_reversal(n, in, want.data(), form.conj);
            for (auto [label, routine] :
                 {std::pair{"blocked", form.blocked}, std::pair{"counter", form.counter},
                  std::pair{"entry", form.entry}}) {
                std::memcpy(work, in, sizeof(double) * static_cast<std::size_t>(n));
                routine(n, work);
                EXPECT_EQ(first_difference(work, want.data(), n), -1)
                    << form.name << " " << label << " n=" << n << " offset=" << offset;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Alignments, BlockedReversal,
                         testing::Combine(testing::Values(0, 1), testing::ValuesIn(every_form())),
                         [](const testing::TestParamInfo<BlockedReversal::ParamType>& info) {
                             return std::string(std::get<0>(info.param) == 0 ? "Aligned16_"
                                                                             : "Aligned8_") +
                                    pi_agm::isa_name(std::get<1>(info.param));
                         });

} // namespace
