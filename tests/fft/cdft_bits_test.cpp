// SPDX-License-Identifier: MIT
// The vectorised complex transform gives exactly the bits of the plain scalar transform it
// replaced (frozen in scalar_cdft.h): whole transforms in both directions, and each stage, kernel
// and permutation on its own, for arrays at 16-byte and at 8-byte alignment (the multiplication
// layer hands the transform element 1 of its arrays). Bit patterns are compared, so a sign of
// zero or a last-bit change from a reordered sum or a fused multiply-add shows.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "base/trig.h"
#include "every_form.h"
#include "fft/fft.h"
#include "fft/fft_internal.h"
#include "fft/forms.h"
#include "scalar_cdft.h"

namespace {

using namespace pi_agm::fft;

// Deterministic inputs in [-1, 1) from splitmix64, the same on every platform.
std::vector<double> inputs(int n, uint64_t seed) {
    std::vector<double> x(static_cast<std::size_t>(n));
    uint64_t s = seed * 0x9e3779b97f4a7c15ULL + 1;
    for (double& v : x) {
        s += 0x9e3779b97f4a7c15ULL;
        uint64_t z = s;
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        z ^= z >> 31;
        v = static_cast<double>(z >> 11) * 0x1.0p-52 - 1.0;
    }
    return x;
}

// Index of the first double whose bits differ, or -1.
int first_difference(const double* got, const double* want, int n) {
    for (int i = 0; i < n; ++i) {
        if (std::memcmp(got + i, want + i, sizeof(double)) != 0) return i;
    }
    return -1;
}

using Routine = void (*)(int, double*);

// Runs a routine of the library and its scalar original on the same input, at the given offset
// in doubles from a 16-byte boundary, and compares the bits.
void expect_same_bits(Routine got, Routine want, int n, const std::vector<double>& x, int offset,
                      const std::string& what) {
    std::vector<double> a(x.size() + 2, 0.0);
    std::vector<double> b(x.size() + 2, 0.0);
    double* pa = a.data() + offset;
    double* pb = b.data() + offset;
    std::memcpy(pa, x.data(), x.size() * sizeof(double));
    std::memcpy(pb, x.data(), x.size() * sizeof(double));
    got(n, pa);
    want(n, pb);
    EXPECT_EQ(first_difference(pa, pb, n), -1) << what << " n=" << n << " offset=" << offset;
}

std::vector<int> lengths(int from, int to) {
    std::vector<int> out;
    for (int n = from; n <= to; n *= 2) out.push_back(n);
    return out;
}

void forward(int n, double* a) {
    cdft(n, 1, a);
}
void backward(int n, double* a) {
    cdft(n, -1, a);
}
void forward_scalar(int n, double* a) {
    scalar_cdft::cdft(n, 1, a);
}
void backward_scalar(int n, double* a) {
    scalar_cdft::cdft(n, -1, a);
}

// |got - want| in units of the last place of the double nearest want.
long double ulps(double got, long double want) {
    const double nearest = static_cast<double>(want);
    const double a = std::fabs(nearest);
    return std::fabs(static_cast<long double>(got) - want) /
           (std::nextafter(a, std::numeric_limits<double>::infinity()) - a);
}

// The oracle's twiddles come from its own frozen sine and cosine, which give the bits of the
// library's and lie within 1.5 ulp of a long double reference, at every angle k (pi/2) 2^-j up to
// pi/4 for j up to 20: the step angles and run starts of every stage up to 2^20 doubles among
// them. A change of the library's sine or cosine fails here and in the transforms below.
TEST(CdftBits, OracleAnglesAreTheLibrarysSineAndCosine) {
    constexpr double kHalfPi = 1.5707963267948966;
    int differ = 0;
    for (int j = 1; j <= 20; ++j) {
        for (int k = 1; k <= 1 << (j - 1); ++k) {
            const double x = k * kHalfPi / (1 << j);
            double s, c, want_s, want_c;
            pi_agm::sin_cos(x, &s, &c);
            scalar_cdft::sin_cos(x, &want_s, &want_c);
            if (std::memcmp(&s, &want_s, sizeof s) != 0 ||
                std::memcmp(&c, &want_c, sizeof c) != 0) {
                if (++differ <= 5) {
                    ADD_FAILURE() << "x = " << k << " (pi/2) 2^-" << j << ": the library gives "
                                  << s << ", " << c << ", the frozen copy " << want_s << ", "
                                  << want_c;
                }
            }
            const long double lx = x;
            EXPECT_LE(ulps(want_s, sinl(lx)), 1.5L) << "sin " << x;
            EXPECT_LE(ulps(want_c, cosl(lx)), 1.5L) << "cos " << x;
        }
    }
    EXPECT_EQ(differ, 0) << "angles where the library's sine or cosine left the frozen copy's bits";
}

TEST(CdftBits, WholeTransformsInBothDirections) {
    for (int n : lengths(2, 1 << 20)) {
        const std::vector<double> x = inputs(n, static_cast<uint64_t>(n));
        for (int offset : {0, 1}) {
            expect_same_bits(forward, forward_scalar, n, x, offset, "forward");
            expect_same_bits(backward, backward_scalar, n, x, offset, "backward");
        }
    }
}

// Round trips feed transformed data (large, with cancellations) back in; zeros and impulses
// show the signs of zero.
TEST(CdftBits, RoundTripsZerosAndImpulses) {
    for (int n : lengths(4, 1 << 14)) {
        std::vector<double> x = inputs(n, 77);
        scalar_cdft::cdft(n, 1, x.data());
        expect_same_bits(backward, backward_scalar, n, x, 1, "backward of forward");
        expect_same_bits(forward, forward_scalar, n, x, 0, "forward of forward");
        const std::vector<double> zeros(static_cast<std::size_t>(n), 0.0);
        expect_same_bits(forward, forward_scalar, n, zeros, 0, "zeros forward");
        expect_same_bits(backward, backward_scalar, n, zeros, 0, "zeros backward");
        for (int j : {0, 1, 2, n - 1}) {
            std::vector<double> impulse(static_cast<std::size_t>(n), 0.0);
            impulse[static_cast<std::size_t>(j)] = -1.0;
            expect_same_bits(forward, forward_scalar, n, impulse, 1, "impulse forward");
            expect_same_bits(backward, backward_scalar, n, impulse, 1, "impulse backward");
        }
    }
}

struct NamedRoutine {
    const char* name;
    Routine got;
    Routine want;
    int from; // shortest length the routine takes
    int to;
};

TEST(CdftBits, StagesRecursionAndPermutations) {
    const NamedRoutine routines[] = {
        {"cftmdl1", cftmdl1, scalar_cdft::cftmdl1, 32, 1 << 18},
        {"cftb1st", cftb1st, scalar_cdft::cftb1st, 32, 1 << 18},
        {"cftmdl2", cftmdl2, scalar_cdft::cftmdl2, 32, 1 << 18},
        {"cftrec1", cftrec1, scalar_cdft::cftrec1, 256, 1 << 14},
        {"cftrec2", cftrec2, scalar_cdft::cftrec2, 256, 1 << 14},
        {"cftexp1", cftexp1, scalar_cdft::cftexp1, 256, 512},
        {"cftexp2", cftexp2, scalar_cdft::cftexp2, 256, 512},
        {"cftfx41", cftfx41, scalar_cdft::cftfx41, 64, 128},
        {"cftfx42", cftfx42, scalar_cdft::cftfx42, 64, 128},
        {"bitrv2", bitrv2, scalar_cdft::bitrv2, 2, 1 << 18},
        {"bitrv2conj", bitrv2conj, scalar_cdft::bitrv2conj, 4, 1 << 18},
    };
    for (const NamedRoutine& r : routines) {
        for (int n : lengths(r.from, r.to)) {
            const std::vector<double> x = inputs(n, static_cast<uint64_t>(3 * n + 1));
            for (int offset : {0, 1}) expect_same_bits(r.got, r.want, n, x, offset, r.name);
        }
    }
}

class CdftBitsOfForm : public testing::TestWithParam<pi_agm::isa_form> {};

// Each instruction-set form of the stages, whichever the entry points choose here.
TEST_P(CdftBitsOfForm, Stages) {
    PI_AGM_FORMS_OR_SKIP(GetParam(), t);
    const NamedRoutine stages[] = {
        {"cftmdl1", t.cftmdl1, scalar_cdft::cftmdl1, 32, 1 << 18},
        {"cftb1st", t.cftb1st, scalar_cdft::cftb1st, 32, 1 << 18},
        {"cftmdl2", t.cftmdl2, scalar_cdft::cftmdl2, 32, 1 << 18},
    };
    for (const NamedRoutine& r : stages) {
        for (int n : lengths(r.from, r.to)) {
            const std::vector<double> x = inputs(n, static_cast<uint64_t>(5 * n + 3));
            for (int offset : {0, 1}) expect_same_bits(r.got, r.want, n, x, offset, r.name);
            // Zeros and a negative impulse: the signs of zero in every lane.
            std::vector<double> z(static_cast<std::size_t>(n), 0.0);
            expect_same_bits(r.got, r.want, n, z, 1, r.name);
            z[static_cast<std::size_t>(n / 2 + 1)] = -1.0;
            expect_same_bits(r.got, r.want, n, z, 0, r.name);
        }
    }
}

// The stages over several blocks of one length (the level order's calls), against the scalar
// stage on each block: blocks taken out of order and with gaps, so each block's twiddles and
// addressing must be its own.
TEST_P(CdftBitsOfForm, StagesOverBlocks) {
    PI_AGM_FORMS_OR_SKIP(GetParam(), t);
    struct BlocksRoutine {
        const char* name;
        blocks_routine got;
        Routine want;
    };
    const BlocksRoutine routines[] = {
        {"cftmdl1_blocks", t.cftmdl1_blocks, scalar_cdft::cftmdl1},
        {"cftmdl2_blocks", t.cftmdl2_blocks, scalar_cdft::cftmdl2},
    };
    constexpr int kBlocks = 5;
    const int offsets[][kBlocks] = {{0, 0, 0, 0, 0}, {3, 0, 2, 0, 0}, {4, 1, 3, 0, 2}};
    const int counts[] = {1, 3, 5};
    for (const BlocksRoutine& r : routines) {
        for (int n : lengths(64, 1 << 12)) {
            const std::vector<double> x = inputs(kBlocks * n, static_cast<uint64_t>(11 * n + 7));
            for (int c = 0; c < 3; ++c) {
                int scaled[kBlocks];
                for (int i = 0; i < counts[c]; ++i) scaled[i] = offsets[c][i] * n;
                for (int offset : {0, 1}) {
                    std::vector<double> a(x.size() + 2, 0.0);
                    std::memcpy(a.data() + offset, x.data(), x.size() * sizeof(double));
                    std::vector<double> b = a;
                    r.got(n, a.data() + offset, scaled, counts[c]);
                    for (int i = 0; i < counts[c]; ++i) r.want(n, b.data() + offset + scaled[i]);
                    EXPECT_EQ(first_difference(a.data(), b.data(), static_cast<int>(a.size())), -1)
                        << r.name << " n=" << n << " blocks=" << counts[c] << " offset=" << offset;
                }
            }
        }
    }
}

// The dispatchers and the blocked bit reversal of each form (the reversal against the scalar
// copy's entry, which takes the counter walk below 512 doubles and must agree everywhere).
TEST_P(CdftBitsOfForm, DispatchersAndBlockedReversal) {
    PI_AGM_FORMS_OR_SKIP(GetParam(), t);
    const NamedRoutine routines[] = {
        {"cftfx41", t.cftfx41, scalar_cdft::cftfx41, 64, 128},
        {"cftfx42", t.cftfx42, scalar_cdft::cftfx42, 64, 128},
        {"bitrv2_blocked", t.bitrv2_blocked, scalar_cdft::bitrv2, 2, 1 << 20},
        {"bitrv2conj_blocked", t.bitrv2conj_blocked, scalar_cdft::bitrv2conj, 4, 1 << 20},
    };
    for (const NamedRoutine& r : routines) {
        for (int n : lengths(r.from, r.to)) {
            const std::vector<double> x = inputs(n, static_cast<uint64_t>(7 * n + 5));
            for (int offset : {0, 1}) expect_same_bits(r.got, r.want, n, x, offset, r.name);
        }
    }
}

// A kernel of a form as a routine of (n, a), to run through expect_same_bits.
template <void (*Want)(double*)> void scalar_kernel(int, double* a) {
    Want(a);
}

TEST_P(CdftBitsOfForm, FixedKernels) {
    PI_AGM_FORMS_OR_SKIP(GetParam(), t);
    struct Kernel {
        const char* name;
        kernel_routine got;
        Routine want;
        int n;
    };
    // The 2- and 4-point kernels have one plain form only; the table holds the rest.
    const Kernel kernels[] = {
        {"cftx020", cftx020, scalar_kernel<scalar_cdft::cftx020>, 4},
        {"cftf040", cftf040, scalar_kernel<scalar_cdft::cftf040>, 8},
        {"cftb040", cftb040, scalar_kernel<scalar_cdft::cftb040>, 8},
        {"cftf081", t.cftf081, scalar_kernel<scalar_cdft::cftf081>, 16},
        {"cftf082", t.cftf082, scalar_kernel<scalar_cdft::cftf082>, 16},
        {"cftf161", t.cftf161, scalar_kernel<scalar_cdft::cftf161>, 32},
        {"cftf162", t.cftf162, scalar_kernel<scalar_cdft::cftf162>, 32},
    };
    for (const Kernel& k : kernels) {
        for (uint64_t seed = 0; seed < 8; ++seed) {
            const std::vector<double> x = inputs(k.n, seed);
            for (int offset : {0, 1}) {
                std::vector<double> a(x.size() + 2, 0.0);
                std::memcpy(a.data() + offset, x.data(), x.size() * sizeof(double));
                std::vector<double> b = a;
                k.got(a.data() + offset);
                k.want(k.n, b.data() + offset);
                EXPECT_EQ(first_difference(a.data() + offset, b.data() + offset, k.n), -1)
                    << k.name << " seed=" << seed << " offset=" << offset;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EveryForm, CdftBitsOfForm, testing::ValuesIn(every_form()), form_name);

} // namespace
