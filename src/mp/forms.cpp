// SPDX-License-Identifier: MIT
// The tables of the forms: the forms' own routines, the one fallback rule, and i2d.cpp's forms.
#include "mp/forms.h"

namespace pi_agm::mp {

const mp_forms& mp_forms_of(isa_form f) {
    static const std::array<mp_forms, isa_form_count> tables = [] {
        std::array<mp_forms, isa_form_count> own = own_mp_forms();
        for (int32_t i = 0; i < isa_form_count; ++i) {
            mp_fill_i2d_forms(static_cast<isa_form>(i), &own[static_cast<std::size_t>(i)]);
        }
        return base::form_tables(own);
    }();
    return base::form_table(tables, f);
}

} // namespace pi_agm::mp
