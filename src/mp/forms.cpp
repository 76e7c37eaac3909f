// SPDX-License-Identifier: MIT
// The tables of the forms, made once per process.
#include "mp/forms.h"

#include <array>

namespace pi_agm::mp {

namespace {

// Fills a table for each form, even ones this machine cannot run: that only stores pointers and
// calls none of the routines.
std::array<mp_forms, isa_form_count> make_tables() {
    std::array<mp_forms, isa_form_count> tables{};
    for (int32_t i = 0; i < isa_form_count; ++i) {
        const auto f = static_cast<isa_form>(i);
        mp_forms* t = &tables[static_cast<std::size_t>(i)];
        mp_fill_rcmul_forms(f, t);
        mp_fill_rcsqu_forms(f, t);
        mp_fill_i2d_forms(f, t);
        mp_fill_d2i_forms(f, t);
        mp_fill_digit_carry_forms(f, t);
    }
    return tables;
}

} // namespace

// The tables are built on the first call, which C++ makes thread-safe; f is an unchecked index.
const mp_forms& mp_forms_of(isa_form f) {
    static const std::array<mp_forms, isa_form_count> tables = make_tables();
    return tables[static_cast<std::size_t>(f)];
}

const mp_forms& mp_forms_chosen() {
    // Bound once, so isa_chosen() is not asked again on later calls.
    static const mp_forms& chosen = mp_forms_of(isa_chosen());
    return chosen;
}

} // namespace pi_agm::mp
