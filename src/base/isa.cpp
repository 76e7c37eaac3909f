// SPDX-License-Identifier: MIT
// The choice of instruction-set form, made once per process.
#include "base/isa.h"

#include <strings.h>

#include <atomic>
#include <cstdlib>

namespace pi_agm {

namespace {

constexpr const char* kFormNames[isa_form_count] = {"scalar", "sse2", "avx2", "avx512"};

// The form of the build's configuration, or none for "auto".
bool configured_form(isa_form* f) {
#ifdef PI_AGM_ISA_DEFAULT
    return isa_parse(PI_AGM_ISA_DEFAULT, f);
#else
    (void)f;
    return false;
#endif
}

isa_form choose() {
    isa_form wanted = isa_form::avx512;
    const char* env = std::getenv("PI_AGM_ISA");
    if (!(env != nullptr && isa_parse(env, &wanted)) && !configured_form(&wanted)) {
        wanted = isa_form::avx512;
    }
    return isa_best_up_to(wanted);
}

} // namespace

const char* isa_name(isa_form f) {
    return kFormNames[static_cast<int>(f)];
}

bool isa_parse(const char* name, isa_form* f) {
    for (int i = 0; i < isa_form_count; ++i) {
        if (strcasecmp(name, kFormNames[i]) == 0) {
            *f = static_cast<isa_form>(i);
            return true;
        }
    }
    return false;
}

bool isa_runs(isa_form f) {
    switch (f) {
    case isa_form::scalar:
        return true;
#if defined(__x86_64__)
    case isa_form::sse2:
        return true;
    case isa_form::avx2:
        return __builtin_cpu_supports("avx2");
    case isa_form::avx512:
        // libgcc's feature bits include the operating system's support for the register state.
        return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq") &&
               __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl");
#endif
    default:
        return false;
    }
}

isa_form isa_best_up_to(isa_form wanted) {
    isa_form best = isa_form::scalar;
    for (int i = 0; i < isa_form_count; ++i) {
        const auto f = static_cast<isa_form>(i);
        if (isa_runs(f) && f <= wanted && f >= best) best = f;
    }
    return best;
}

isa_form isa_chosen() {
    // A constant-initialised atomic rather than a static with a computed initialiser: that one
    // would need the C++ runtime's guard functions, and the library links from plain C. Two
    // threads that both find no choice yet make the same one.
    constexpr int kNone = -1;
    static std::atomic<int> chosen{kNone};
    int f = chosen.load(std::memory_order_relaxed);
    if (f == kNone) {
        f = static_cast<int>(choose());
        chosen.store(f, std::memory_order_relaxed);
    }
    return static_cast<isa_form>(f);
}

} // namespace pi_agm
