// SPDX-License-Identifier: MIT
// The tables of the transform package's instruction-set forms.
#include <gtest/gtest.h>

#include "base/isa.h"
#include "fft/forms.h"

namespace {

using pi_agm::isa_form;
using pi_agm::fft::forms_of;

// The calls take the table of the chosen form.
TEST(FftForms, TheChosenTableIsTheChosenFormsTable) {
    EXPECT_EQ(&pi_agm::fft::chosen_forms(), &forms_of(pi_agm::isa_chosen()));
}

// Each form that runs has a table with every routine of the list.
TEST(FftForms, EveryRunningFormHasEveryRoutine) {
    for (int i = 0; i < pi_agm::isa_form_count; ++i) {
        const auto f = static_cast<isa_form>(i);
        if (!pi_agm::isa_runs(f)) continue;
        const pi_agm::fft::transform_forms& t = forms_of(f);
#define PI_AGM_EXPECT_ROUTINE(unused, result, name, parameters, arguments)                         \
    EXPECT_NE(t.name, nullptr) << pi_agm::isa_name(f) << " " #name;
        PI_AGM_FFT_ROUTINES(PI_AGM_EXPECT_ROUTINE, ~)
#undef PI_AGM_EXPECT_ROUTINE
    }
}

#if defined(__x86_64__)
// AVX-512 has stages of its own and takes the kernels and the bit reversal of AVX2; every x86
// form has stages, kernels and bit reversal of its own below that.
TEST(FftForms, AvxFiveTwelveTakesTheKernelsAndBitReversalOfAvx2) {
    const auto& avx512 = forms_of(isa_form::avx512);
    const auto& avx2 = forms_of(isa_form::avx2);
    EXPECT_NE(avx512.cftmdl1, avx2.cftmdl1);
    EXPECT_NE(avx512.cftmdl2_range, avx2.cftmdl2_range);
    EXPECT_EQ(avx512.cftf081, avx2.cftf081);
    EXPECT_EQ(avx512.cftfx42, avx2.cftfx42);
    EXPECT_EQ(avx512.bitrv2conj_blocked_part, avx2.bitrv2conj_blocked_part);
    EXPECT_NE(avx2.cftf081, forms_of(isa_form::sse2).cftf081);
    EXPECT_NE(forms_of(isa_form::sse2).cftf081, forms_of(isa_form::scalar).cftf081);
}
#endif

} // namespace
