// SPDX-License-Identifier: MIT
// The tables of the transform package's instruction-set forms.
#include <gtest/gtest.h>

#include "base/isa.h"
#include "fft/forms.h"

namespace {

using pi_agm::isa_form;

// The entry points take the table of the chosen form.
TEST(FftForms, TheChosenTableIsTheChosenFormsTable) {
    EXPECT_EQ(&pi_agm::fft::chosen_forms(), &pi_agm::fft::forms_of(pi_agm::isa_chosen()));
}

// Each form that runs has a table with every routine.
TEST(FftForms, EveryRunningFormHasEveryRoutine) {
    for (int i = 0; i < pi_agm::isa_form_count; ++i) {
        const auto f = static_cast<isa_form>(i);
        if (!pi_agm::isa_runs(f)) continue;
        const pi_agm::fft::transform_forms& t = pi_agm::fft::forms_of(f);
        EXPECT_TRUE(t.cftmdl1 && t.cftmdl2 && t.cftb1st && t.cftf081 && t.cftf082 && t.cftf161 &&
                    t.cftf162 && t.cftfx41 && t.cftfx42 && t.bitrv2_blocked && t.bitrv2conj_blocked)
            << pi_agm::isa_name(f);
        EXPECT_LE(t.form, f) << pi_agm::isa_name(f);
    }
}

} // namespace
