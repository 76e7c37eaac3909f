// SPDX-License-Identifier: MIT
// The forms mechanism: a list of routines in groups, the groups each form has of its own, and the
// fallback of a form without a routine of its own to the best form of lower rank.
#include <gtest/gtest.h>

#include <array>

#include "base/forms.h"

// Two groups of routines; each routine returns which form's code it is.
#define TOY_FIRST(R, X)                                                                            \
    R(X, int, first_a, (int x), (x))                                                               \
    R(X, int, first_b, (int x), (x))
#define TOY_SECOND(R, X) R(X, int, second, (int x), (x))
#define TOY_ROUTINES(R, X) TOY_FIRST(R, X) TOY_SECOND(R, X)
// The scalar form has both groups, sse2 the first alone, avx512 the second alone; avx2 none.
#define TOY_OWN(G)                                                                                 \
    G(scalar, TOY_FIRST) G(scalar, TOY_SECOND) G(sse2, TOY_FIRST) G(avx512, TOY_SECOND)

namespace toy {

TOY_OWN(PI_AGM_FORMS_DECLARE)

struct toy_forms {
    TOY_ROUTINES(PI_AGM_FORM_MEMBER, ~)
    constexpr void fall_back_to(const toy_forms& below) {
        TOY_ROUTINES(PI_AGM_FORM_FALL_BACK, below)
    }
};

constexpr std::array<toy_forms, pi_agm::isa_form_count> own_toy_forms() {
    std::array<toy_forms, pi_agm::isa_form_count> own{};
    TOY_OWN(PI_AGM_FORMS_ENTER)
    return own;
}

constexpr auto kToyForms = pi_agm::base::form_tables(own_toy_forms());
const toy_forms& chosen_toy() {
    return pi_agm::base::form_table(kToyForms, pi_agm::isa_chosen());
}
TOY_ROUTINES(PI_AGM_FORM_CALL, chosen_toy)

// The forms' code: 10 times the form's rank plus the routine's number, plus its argument.
namespace scalar {
int first_a(int x) {
    return 0 + x;
}
int first_b(int x) {
    return 1 + x;
}
int second(int x) {
    return 2 + x;
}
} // namespace scalar
namespace sse2 {
int first_a(int x) {
    return 10 + x;
}
int first_b(int x) {
    return 11 + x;
}
} // namespace sse2
namespace avx512 {
int second(int x) {
    return 32 + x;
}
} // namespace avx512

} // namespace toy

namespace {

using pi_agm::isa_form;

// Each routine of each form is its own form's or that of the best form below it that has one.
TEST(Forms, AFormWithoutARoutineTakesTheBestOneBelow) {
    struct expected {
        isa_form form;
        int first_a, first_b, second;
    };
    for (const expected& e :
         {expected{isa_form::scalar, 0, 1, 2}, expected{isa_form::sse2, 10, 11, 2},
          expected{isa_form::avx2, 10, 11, 2}, expected{isa_form::avx512, 10, 11, 32}}) {
        const toy::toy_forms& t = pi_agm::base::form_table(toy::kToyForms, e.form);
        EXPECT_EQ(t.first_a(0), e.first_a) << pi_agm::isa_name(e.form);
        EXPECT_EQ(t.first_b(0), e.first_b) << pi_agm::isa_name(e.form);
        EXPECT_EQ(t.second(0), e.second) << pi_agm::isa_name(e.form);
    }
}

// The tables are made while compiling.
static_assert(pi_agm::base::form_table(toy::kToyForms, isa_form::avx2).first_a ==
              &toy::sse2::first_a);
static_assert(pi_agm::base::form_table(toy::kToyForms, isa_form::avx2).second ==
              &toy::scalar::second);

// The calls run the routines of the chosen form's table, with their arguments.
TEST(Forms, TheCallsRunTheChosenFormsRoutines) {
    const toy::toy_forms& t = pi_agm::base::form_table(toy::kToyForms, pi_agm::isa_chosen());
    EXPECT_EQ(toy::first_a(5), t.first_a(5));
    EXPECT_EQ(toy::first_b(5), t.first_b(5));
    EXPECT_EQ(toy::second(7), t.second(7));
}

} // namespace
