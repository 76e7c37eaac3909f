// The tables of the instruction-set forms, and the entry points that run the chosen one.
#include "fft/forms.h"

#include <atomic>

#include "fft/fft_internal.h"

namespace pi_agm::fft {

namespace {

constexpr transform_forms kScalar{
    isa_form::scalar, scalar::cftmdl1, scalar::cftmdl2,        scalar::cftb1st,
    scalar::cftf081,  scalar::cftf082, scalar::cftf161,        scalar::cftf162,
    scalar::cftfx41,  scalar::cftfx42, scalar::bitrv2_blocked, scalar::bitrv2conj_blocked,
};

#if defined(__x86_64__)
constexpr transform_forms kSse2{
    isa_form::sse2, sse2::cftmdl1, sse2::cftmdl2,        sse2::cftb1st,
    sse2::cftf081,  sse2::cftf082, sse2::cftf161,        sse2::cftf162,
    sse2::cftfx41,  sse2::cftfx42, sse2::bitrv2_blocked, sse2::bitrv2conj_blocked,
};

// AVX2 has forms of its own for the stages only; the kernels and the bit reversal move one point
// per register, where the SSE2 forms are as fast.
constexpr transform_forms kAvx2{
    isa_form::avx2, avx2::cftmdl1, avx2::cftmdl2,        avx2::cftb1st,
    sse2::cftf081,  sse2::cftf082, sse2::cftf161,        sse2::cftf162,
    sse2::cftfx41,  sse2::cftfx42, sse2::bitrv2_blocked, sse2::bitrv2conj_blocked,
};

constexpr transform_forms kAvx512{
    isa_form::avx512, avx2::cftmdl1, avx2::cftmdl2,        avx2::cftb1st,
    sse2::cftf081,    sse2::cftf082, sse2::cftf161,        sse2::cftf162,
    sse2::cftfx41,    sse2::cftfx42, sse2::bitrv2_blocked, sse2::bitrv2conj_blocked,
};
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
        return kScalar; // neon has no forms of its own yet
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

} // namespace pi_agm::fft
