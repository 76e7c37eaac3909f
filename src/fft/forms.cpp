// SPDX-License-Identifier: MIT
// The tables of the instruction-set forms, and the entry points that run the chosen one.
#include "fft/forms.h"

#include <atomic>

#include "fft/fft_internal.h"

namespace pi_agm::fft {

namespace {

constexpr transform_forms kScalar{
    isa_form::scalar,
    scalar::cftmdl1,
    scalar::cftmdl2,
    scalar::cftb1st,
    scalar::cftmdl1_blocks,
    scalar::cftmdl2_blocks,
    scalar::cftmdl1_range,
    scalar::cftb1st_range,
    scalar::cftmdl2_range,
    scalar::cftmdl1_lower,
    scalar::cftmdl1_lower_range,
    scalar::cftf081,
    scalar::cftf082,
    scalar::cftf161,
    scalar::cftf162,
    scalar::cftfx41,
    scalar::cftfx42,
    scalar::bitrv2_blocked,
    scalar::bitrv2conj_blocked,
    scalar::bitrv2_blocked_part,
    scalar::bitrv2conj_blocked_part,
};

#if defined(__x86_64__)
constexpr transform_forms kSse2{
    isa_form::sse2,
    sse2::cftmdl1,
    sse2::cftmdl2,
    sse2::cftb1st,
    sse2::cftmdl1_blocks,
    sse2::cftmdl2_blocks,
    sse2::cftmdl1_range,
    sse2::cftb1st_range,
    sse2::cftmdl2_range,
    sse2::cftmdl1_lower,
    sse2::cftmdl1_lower_range,
    sse2::cftf081,
    sse2::cftf082,
    sse2::cftf161,
    sse2::cftf162,
    sse2::cftfx41,
    sse2::cftfx42,
    sse2::bitrv2_blocked,
    sse2::bitrv2conj_blocked,
    sse2::bitrv2_blocked_part,
    sse2::bitrv2conj_blocked_part,
};

// AVX2: two points per register in the stages; the kernels are the one-point code in VEX
// encoding (three-operand instructions, no register copies: 5-7 % faster than SSE2 in cftfx41 and
// cftfx42). The blocked bit reversal moves two points a register in its 8 x 8 exchanges (up to
// 2^19 doubles), regrouping 128-bit halves: the round trip against FFTW_ESTIMATE went from
// 1.03-1.05 to 0.99-1.00 at 2^17 doubles and from 1.03-1.04 to 0.98-0.99 at 2^18 (AVX-512 form,
// 3 runs each). The same one-point code in VEX encoding had measured no faster than SSE2 (0.45-0.48
// against 0.49-0.51 ns a point at 2^18 doubles), and so are the buffered 16 x 16 exchanges beyond
// 2^19 (SSE2 code in VEX encoding).
constexpr transform_forms kAvx2{
    isa_form::avx2,
    avx2::cftmdl1,
    avx2::cftmdl2,
    avx2::cftb1st,
    avx2::cftmdl1_blocks,
    avx2::cftmdl2_blocks,
    avx2::cftmdl1_range,
    avx2::cftb1st_range,
    avx2::cftmdl2_range,
    avx2::cftmdl1_lower,
    avx2::cftmdl1_lower_range,
    avx2::cftf081,
    avx2::cftf082,
    avx2::cftf161,
    avx2::cftf162,
    avx2::cftfx41,
    avx2::cftfx42,
    avx2::bitrv2_blocked,
    avx2::bitrv2conj_blocked,
    avx2::bitrv2_blocked_part,
    avx2::bitrv2conj_blocked_part,
};

// AVX-512: the two-point stages of the AVX2 form compiled for AVX-512VL, whose 32 registers hold
// a step's factors while the step runs over the blocks of a level (level_order.cpp): the round
// trip against FFTW_ESTIMATE went from 1.09 to 1.03 at 2^17 doubles and from 1.08 to 1.03 at
// 2^18. Four points per 512-bit register did not pay: not over single blocks (0.32 ns a point in
// cftmdl1, 0.54 in cftmdl2 from 4096 to 2^20 doubles, the same as two points; also with two runs
// of the recurrences side by side, round trip 238 against 219 us at 2^16 doubles), where the
// shuffles that build each point's factors from the serial recurrences cost as much a point as
// with two, nor over the blocks of a level, where the factors are shared (round trip 1.04 and 1.07
// against 1.04 and 1.04 times FFTW_ESTIMATE at 2^17 doubles, 1.04 and 1.03 against 1.04 and 1.03
// at 2^18). The kernels compiled for AVX-512 were slower than in VEX encoding (1.07-1.08 against
// 1.04-1.05 times FFTW_ESTIMATE at 2^17), and so was a bit reversal moving four points a register
// (a 4 x 4 transposition of 128-bit halves: 1.00-1.01 against 0.97-0.99 at 2^18), so the kernels
// and the bit reversal are kAvx2's.
constexpr transform_forms kAvx512 = [] {
    transform_forms t = kAvx2;
    t.form = isa_form::avx512;
    t.cftmdl1 = avx512::cftmdl1;
    t.cftmdl2 = avx512::cftmdl2;
    t.cftb1st = avx512::cftb1st;
    t.cftmdl1_blocks = avx512::cftmdl1_blocks;
    t.cftmdl2_blocks = avx512::cftmdl2_blocks;
    t.cftmdl1_range = avx512::cftmdl1_range;
    t.cftb1st_range = avx512::cftb1st_range;
    t.cftmdl2_range = avx512::cftmdl2_range;
    t.cftmdl1_lower = avx512::cftmdl1_lower;
    t.cftmdl1_lower_range = avx512::cftmdl1_lower_range;
    return t;
}();
#endif

} // namespace

const transform_forms& forms_of(isa_form f) {
    switch (f) {
#if defined(__x86_64__)
    case isa_form::sse2:
        return kSse2;
    case isa_form::avx2:
        return kAvx2;
    case isa_form::avx512:
        return kAvx512;
#endif
    default:
        return kScalar;
    }
}

const transform_forms& chosen_forms() {
    // Constant-initialised, so no guard of the C++ runtime (the library links from plain C); the
    // first calls of concurrent threads all store the same table.
    static std::atomic<const transform_forms*> chosen{nullptr};
    const transform_forms* t = chosen.load(std::memory_order_acquire);
    if (t == nullptr) {
        t = &forms_of(isa_chosen());
        chosen.store(t, std::memory_order_release);
    }
    return *t;
}

void cftmdl1(int n, double* a) {
    chosen_forms().cftmdl1(n, a);
}
void cftmdl2(int n, double* a) {
    chosen_forms().cftmdl2(n, a);
}
void cftb1st(int n, double* a) {
    chosen_forms().cftb1st(n, a);
}
void cftmdl1_blocks(int n, double* a, const int* offsets, int count) {
    chosen_forms().cftmdl1_blocks(n, a, offsets, count);
}
void cftmdl2_blocks(int n, double* a, const int* offsets, int count) {
    chosen_forms().cftmdl2_blocks(n, a, offsets, count);
}
void cftmdl1_range(int n, double* a, const int* offsets, int count, int lo, int hi) {
    chosen_forms().cftmdl1_range(n, a, offsets, count, lo, hi);
}
void cftb1st_range(int n, double* a, const int* offsets, int count, int lo, int hi) {
    chosen_forms().cftb1st_range(n, a, offsets, count, lo, hi);
}
void cftmdl2_range(int n, double* a, const int* offsets, int count, int lo, int hi) {
    chosen_forms().cftmdl2_range(n, a, offsets, count, lo, hi);
}
void cftmdl1_lower(int n, double* a) {
    chosen_forms().cftmdl1_lower(n, a);
}
void cftmdl1_lower_range(int n, double* a, int lo, int hi) {
    chosen_forms().cftmdl1_lower_range(n, a, lo, hi);
}
void cftf081(double* a) {
    chosen_forms().cftf081(a);
}
void cftf082(double* a) {
    chosen_forms().cftf082(a);
}
void cftf161(double* a) {
    chosen_forms().cftf161(a);
}
void cftf162(double* a) {
    chosen_forms().cftf162(a);
}
void cftfx41(int n, double* a) {
    chosen_forms().cftfx41(n, a);
}
void cftfx42(int n, double* a) {
    chosen_forms().cftfx42(n, a);
}
void bitrv2_blocked(int n, double* a) {
    chosen_forms().bitrv2_blocked(n, a);
}
void bitrv2conj_blocked(int n, double* a) {
    chosen_forms().bitrv2conj_blocked(n, a);
}
void bitrv2_blocked_part(int n, double* a, int part, int parts) {
    chosen_forms().bitrv2_blocked_part(n, a, part, parts);
}
void bitrv2conj_blocked_part(int n, double* a, int part, int parts) {
    chosen_forms().bitrv2conj_blocked_part(n, a, part, parts);
}

} // namespace pi_agm::fft
