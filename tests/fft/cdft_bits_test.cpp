// The vectorised complex transform gives exactly the bits of the plain scalar transform it
// replaced (frozen in scalar_cdft.h): whole transforms in both directions, and each stage, kernel
// and permutation on its own, for arrays at 16-byte and at 8-byte alignment (the multiplication
// layer hands the transform element 1 of its arrays). Bit patterns are compared, so a sign of
// zero or a last-bit change from a reordered sum or a fused multiply-add shows.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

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

// Each instruction-set form of the stages on its own, whichever the entry points choose here.
TEST(CdftBits, StagesOfEveryInstructionSet) {
    for (int f = 0; f < pi_agm::isa_form_count; ++f) {
        const auto form = static_cast<pi_agm::isa_form>(f);
        if (!pi_agm::isa_runs(form)) {
            std::printf("%s does not run here: its forms are not checked\n",
                        pi_agm::isa_name(form));
            continue;
        }
        const transform_forms& t = forms_of(form);
        const NamedRoutine stages[] = {
            {"cftmdl1", t.cftmdl1, scalar_cdft::cftmdl1, 32, 1 << 18},
            {"cftb1st", t.cftb1st, scalar_cdft::cftb1st, 32, 1 << 18},
            {"cftmdl2", t.cftmdl2, scalar_cdft::cftmdl2, 32, 1 << 18},
        };
        for (const NamedRoutine& r : stages) {
            const std::string what = std::string(r.name) + " " + pi_agm::isa_name(form);
            for (int n : lengths(r.from, r.to)) {
                const std::vector<double> x = inputs(n, static_cast<uint64_t>(5 * n + 3));
                for (int offset : {0, 1}) expect_same_bits(r.got, r.want, n, x, offset, what);
                // Zeros and a negative impulse: the signs of zero in every lane.
                std::vector<double> z(static_cast<std::size_t>(n), 0.0);
                expect_same_bits(r.got, r.want, n, z, 1, what);
                z[static_cast<std::size_t>(n / 2 + 1)] = -1.0;
                expect_same_bits(r.got, r.want, n, z, 0, what);
            }
        }
    }
}

template <void (*Got)(double*), void (*Want)(double*)> struct Fixed {
    static void got(int, double* a) { Got(a); }
    static void want(int, double* a) { Want(a); }
};

TEST(CdftBits, FixedKernels) {
    const NamedRoutine kernels[] = {
        {"cftx020", Fixed<cftx020, scalar_cdft::cftx020>::got,
         Fixed<cftx020, scalar_cdft::cftx020>::want, 4, 4},
        {"cftf040", Fixed<cftf040, scalar_cdft::cftf040>::got,
         Fixed<cftf040, scalar_cdft::cftf040>::want, 8, 8},
        {"cftb040", Fixed<cftb040, scalar_cdft::cftb040>::got,
         Fixed<cftb040, scalar_cdft::cftb040>::want, 8, 8},
        {"cftf081", Fixed<cftf081, scalar_cdft::cftf081>::got,
         Fixed<cftf081, scalar_cdft::cftf081>::want, 16, 16},
        {"cftf082", Fixed<cftf082, scalar_cdft::cftf082>::got,
         Fixed<cftf082, scalar_cdft::cftf082>::want, 16, 16},
        {"cftf161", Fixed<cftf161, scalar_cdft::cftf161>::got,
         Fixed<cftf161, scalar_cdft::cftf161>::want, 32, 32},
        {"cftf162", Fixed<cftf162, scalar_cdft::cftf162>::got,
         Fixed<cftf162, scalar_cdft::cftf162>::want, 32, 32},
    };
    for (const NamedRoutine& k : kernels) {
        for (uint64_t seed = 0; seed < 8; ++seed) {
            const std::vector<double> x = inputs(k.from, seed);
            for (int offset : {0, 1}) expect_same_bits(k.got, k.want, k.from, x, offset, k.name);
        }
    }
}

} // namespace
