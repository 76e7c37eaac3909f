// SPDX-License-Identifier: MIT
// The program under every instruction-set form that this processor runs, each forced through
// PI_AGM_ISA: every form writes the scalar form's digit file and prints the scalar form's output
// but for the times, the sizing (nfft, radix, error_margin) and the progress lines included.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/isa.h"
#include "support/run_support.h"
#include "support/temp_dir_test.h"

namespace {

using pi_agm::isa_form;

// The forms this processor runs, each once: a name of one it cannot run is lowered to one of
// these, so running it again would repeat a run.
std::vector<isa_form> forms_that_run() {
    std::vector<isa_form> forms;
    for (int i = 0; i < pi_agm::isa_form_count; ++i) {
        const auto form = static_cast<isa_form>(i);
        if (pi_agm::isa_runs(form)) forms.push_back(form);
    }
    return forms;
}

// What one run leaves: its exit status, its output without the times, and its digit file.
struct forced_run {
    int status;
    std::string out;
    std::string file_name;
    std::string digits;
};

// Where two texts first differ, for a message that does not print a digit file whole.
std::string first_difference(const std::string& a, const std::string& b) {
    const auto at = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
    const auto offset = static_cast<std::size_t>(at.first - a.begin());
    return "sizes " + std::to_string(a.size()) + " and " + std::to_string(b.size()) +
           ", first difference at byte " + std::to_string(offset) + ": '" + a.substr(offset, 40) +
           "' against '" + b.substr(offset, 40) + "'";
}

class IsaForms : public temp_dir_test<testing::TestWithParam<const char*>> {
  protected:
    // Runs the program for the request under the form, in the test's directory, and takes its
    // digit file away again.
    forced_run run_forced(isa_form form) {
        const run_result r = run_in_dir(dir, std::string("PI_AGM_ISA=") + pi_agm::isa_name(form) +
                                                 " " + pi_agm_command() + " " + GetParam());
        const taken_file f = take_digit_file(dir, r.out);
        return forced_run{r.status, untimed(r.out), f.name, f.contents};
    }
};

TEST_P(IsaForms, EveryFormGivesTheBitsOfTheScalarForm) {
    const forced_run scalar = run_forced(isa_form::scalar);
    ASSERT_EQ(scalar.status, 0) << scalar.out;
    ASSERT_FALSE(scalar.digits.empty()) << scalar.out;
    for (const isa_form form : forms_that_run()) {
        if (form == isa_form::scalar) continue;
        const char* name = pi_agm::isa_name(form);
        const forced_run r = run_forced(form);
        EXPECT_EQ(r.status, 0) << name;
        EXPECT_EQ(r.out, scalar.out) << name;
        EXPECT_EQ(r.file_name, scalar.file_name) << name;
        EXPECT_TRUE(r.digits == scalar.digits)
            << name << ": digit file " << first_difference(r.digits, scalar.digits);
    }
}

// Requests from the smallest transform (nfft 16) to 2^20 digits (nfft 2^18).
INSTANTIATE_TEST_SUITE_P(Requests, IsaForms, testing::Values("40", "1000", "100000", "1048576"));

} // namespace
