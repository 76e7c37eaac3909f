// SPDX-License-Identifier: MIT
// Tests over every instruction-set form of the transform package: a parameter list of all forms,
// and the skip (with its reason) of a form that this build or this processor does not run.
#ifndef PI_AGM_TESTS_FFT_EVERY_FORM_H
#define PI_AGM_TESTS_FFT_EVERY_FORM_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/isa.h"
#include "fft/forms.h"

inline std::vector<pi_agm::isa_form> every_form() {
    std::vector<pi_agm::isa_form> forms;
    for (int f = 0; f < pi_agm::isa_form_count; ++f)
        forms.push_back(static_cast<pi_agm::isa_form>(f));
    return forms;
}

inline std::string form_name(const testing::TestParamInfo<pi_agm::isa_form>& info) {
    return pi_agm::isa_name(info.param);
}

// The table of the form, or a skip of the calling test where the form does not run.
#define PI_AGM_FORMS_OR_SKIP(form, table)                                                          \
    if (!pi_agm::isa_runs(form))                                                                   \
        GTEST_SKIP() << pi_agm::isa_name(form) << " does not run here (build or processor)";       \
    const pi_agm::fft::transform_forms& table = pi_agm::fft::forms_of(form)

#endif
