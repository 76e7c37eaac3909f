// SPDX-License-Identifier: MIT
// The instruction-set forms of the vectorised routines of both libraries, and the one choice
// among them that a process makes. Every form gives the bits of the scalar form; they differ only
// in speed.
#ifndef PI_AGM_BASE_ISA_H
#define PI_AGM_BASE_ISA_H

namespace pi_agm {

// The forms, by rank: a form of higher rank is tried first, and a form that cannot run gives way
// to the best one of lower rank that can. Other architectures (aarch64) run the scalar form.
enum class isa_form : int { scalar, sse2, avx2, avx512 };
constexpr int isa_form_count = static_cast<int>(isa_form::avx512) + 1;

// The name of a form as PI_AGM_ISA (the environment variable and the build's option) takes it:
// "scalar", "sse2", "avx2", "avx512". The one list of the names, which isa_parse reads too.
const char* isa_name(isa_form f);
// The form a name stands for, in any case ("AVX2" is avx2); false for a name that is none ("auto"
// included).
bool isa_parse(const char* name, isa_form* f);

// Whether this build holds the form and this processor (with its operating system) runs it.
bool isa_runs(isa_form f);

// The best form that runs and ranks no higher than `wanted`.
isa_form isa_best_up_to(isa_form wanted);

// The form every vectorised routine takes in this process, chosen on the first call and kept:
// the form named by the environment variable PI_AGM_ISA if it names one, else the form the build
// was configured with (CMake PI_AGM_ISA, "auto" by default), else the best form that runs;
// always lowered to one that runs.
isa_form isa_chosen();

} // namespace pi_agm

// The attributes that compile a function for an x86 form: the instruction sets isa_runs asks the
// processor for, in __attribute__((...)). In AVX-512 code GCC 12's vectorisers fuse
// multiplications and additions into multiply-adds in spite of -ffp-contract=off; the _UNFUSED
// attribute turns its straight-line vectoriser off, _UNVECTORISED every vectoriser (for code that
// writes every vector out). clang keeps -ffp-contract=off and has no optimize attribute.
#if defined(__x86_64__)
#define PI_AGM_AVX2 target("avx2")
#define PI_AGM_AVX512 target("avx512f,avx512dq,avx512bw,avx512vl")
#if defined(__clang__)
#define PI_AGM_AVX512_UNFUSED PI_AGM_AVX512
#define PI_AGM_AVX512_UNVECTORISED PI_AGM_AVX512
#else
#define PI_AGM_AVX512_UNFUSED PI_AGM_AVX512, optimize("no-tree-slp-vectorize")
#define PI_AGM_AVX512_UNVECTORISED PI_AGM_AVX512, optimize("no-tree-vectorize")
#endif
#endif

#endif
