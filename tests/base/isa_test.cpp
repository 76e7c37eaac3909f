// SPDX-License-Identifier: MIT
// The instruction-set forms and the process's choice among them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "base/isa.h"

namespace {

using pi_agm::isa_form;

// The casts here and in the tests below rely on the forms being numbered from 0 to isa_form_count
// - 1 without gaps.
TEST(Dispatch, NamesAndParsingRoundTrip) {
    for (int i = 0; i < pi_agm::isa_form_count; ++i) {
        const auto f = static_cast<isa_form>(i);
        isa_form parsed = isa_form::scalar;
        ASSERT_TRUE(pi_agm::isa_parse(pi_agm::isa_name(f), &parsed)) << pi_agm::isa_name(f);
        EXPECT_EQ(parsed, f) << pi_agm::isa_name(f);
    }
    // In any case, as a user types it.
    for (const auto& [name, form] :
         {std::pair{"AVX2", isa_form::avx2}, std::pair{"Scalar", isa_form::scalar},
          std::pair{"AVX512", isa_form::avx512}}) {
        // None of the three cases expects sse2, so a parse that reported success without storing a
        // form would fail the comparison.
        isa_form parsed = isa_form::sse2;
        ASSERT_TRUE(pi_agm::isa_parse(name, &parsed)) << name;
        EXPECT_EQ(parsed, form) << name;
    }
    // A name must match as a whole: a prefix (sse), an extra character (avx5120), a trailing blank
    // or a hyphen is refused, and auto names no form.
    for (const char* name : {"auto", "", "AUTO", "sse", "avx5120", "scalar ", "avx-512", "neon"}) {
        isa_form parsed = isa_form::avx2;
        EXPECT_FALSE(pi_agm::isa_parse(name, &parsed)) << '"' << name << '"';
        EXPECT_EQ(parsed, isa_form::avx2) << "a failed parse leaves the form alone";
    }
}

// The build's option PI_AGM_ISA takes the names the library parses, in the order of the forms.
TEST(Dispatch, TheBuildTakesTheNamesOfTheForms) {
    std::istringstream configured(PI_AGM_ISA_FORMS);
    std::vector<std::string> names;
    for (std::string name; configured >> name;) names.push_back(name);
    // This must stop the test on a mismatch, because the loop below indexes names up to
    // isa_form_count and a shorter list would be read past its end.
    ASSERT_EQ(names.size(), static_cast<std::size_t>(pi_agm::isa_form_count)) << PI_AGM_ISA_FORMS;
    for (int i = 0; i < pi_agm::isa_form_count; ++i) {
        EXPECT_EQ(names[static_cast<std::size_t>(i)], pi_agm::isa_name(static_cast<isa_form>(i)));
    }
}

TEST(Dispatch, ScalarAlwaysRunsAndTheBestLowerFormRuns) {
    EXPECT_TRUE(pi_agm::isa_runs(isa_form::scalar));
    EXPECT_EQ(pi_agm::isa_best_up_to(isa_form::scalar), isa_form::scalar);
    for (int i = 0; i < pi_agm::isa_form_count; ++i) {
        const auto wanted = static_cast<isa_form>(i);
        const isa_form got = pi_agm::isa_best_up_to(wanted);
        EXPECT_TRUE(pi_agm::isa_runs(got)) << pi_agm::isa_name(wanted);
        EXPECT_LE(got, wanted) << pi_agm::isa_name(wanted);
        // A form that runs must be returned itself, not a lower one. For one that does not, only
        // the two checks above apply.
        if (pi_agm::isa_runs(wanted)) {
            EXPECT_EQ(got, wanted);
        }
    }
}

// The chosen form runs and follows PI_AGM_ISA where the environment names a form.
TEST(Dispatch, ChosenFormRunsAndFollowsTheEnvironment) {
    const isa_form chosen = pi_agm::isa_chosen();
    EXPECT_TRUE(pi_agm::isa_runs(chosen));
    EXPECT_EQ(pi_agm::isa_chosen(), chosen) << "chosen once";
    isa_form named = isa_form::scalar;
    const char* env = std::getenv("PI_AGM_ISA");
    // With the variable unset or holding no form's name, such as auto, only the checks above
    // apply.
    if (env != nullptr && pi_agm::isa_parse(env, &named)) {
        // The named form is an upper bound: avx512 on a machine without it must give the best
        // lower form that runs.
        EXPECT_EQ(chosen, pi_agm::isa_best_up_to(named)) << "PI_AGM_ISA=" << env;
    }
}

} // namespace
