// SPDX-License-Identifier: MIT
// How both libraries list, choose and call the instruction-set forms of their vectorised
// routines.
//
// A library lists its routines once, in groups: a group is what one family of files defines for
// each form it has, an X-macro GROUP(R, X) of entries R(X, result, name, parameters, arguments).
// A second list, OWN(G), names with G(form, GROUP) the groups each form has of its own. From the
// two lists the macros below make
// - the declarations of a form's routines, in the namespace named for the form (the files of the
//   form define them there): OWN(PI_AGM_FORMS_DECLARE);
// - the table of one form, a struct of pointers, one member per routine, and the forms' tables of
//   their own routines: PI_AGM_FORM_TABLE, whose own_<table>() form_tables takes, which applies
//   the one fallback rule;
// - the calls through the table of the form the process chose: GROUP(PI_AGM_FORM_CALL, chosen),
//   with chosen() the function that returns that table.
// The table of the chosen form is the one of isa_chosen(), which makes the process's choice once
// and keeps it: no library keeps a choice of its own.
#ifndef PI_AGM_BASE_FORMS_H
#define PI_AGM_BASE_FORMS_H

#include <array>
#include <cstddef>

#include "base/isa.h"

// A form's routine declared in the form's namespace.
#define PI_AGM_FORM_DECLARE(form, result, name, parameters, arguments) result name parameters;
// The table's pointer to the routine, and whether it has one: none until a form enters one. (The
// flag, not a comparison of the pointer with null, which a sanitized build cannot evaluate while
// compiling.)
#define PI_AGM_FORM_MEMBER(unused, result, name, parameters, arguments)                            \
    result(*name) parameters = nullptr;                                                            \
    bool name##_entered = false;
// Form `form` enters its own routine into its table, own[form].
#define PI_AGM_FORM_ENTER(form, result, name, parameters, arguments)                               \
    own[static_cast<std::size_t>(pi_agm::isa_form::form)].name = form::name;                       \
    own[static_cast<std::size_t>(pi_agm::isa_form::form)].name##_entered = true;
// The routine, run in the form of the table chosen() returns.
#define PI_AGM_FORM_CALL(chosen, result, name, parameters, arguments)                              \
    inline result name parameters {                                                                \
        return chosen().name arguments;                                                            \
    }
// A routine the table lacks, taken from the table `below`; in the table's fall_back_to(below).
#define PI_AGM_FORM_FALL_BACK(below, result, name, parameters, arguments)                          \
    if (!name##_entered) {                                                                         \
        name = below.name;                                                                         \
        name##_entered = below.name##_entered;                                                     \
    }

// The table of one form, struct `table`, with a member for each routine of ROUTINES, and
// own_<table>(), the tables of every form with the routines of OWN's groups, for form_tables.
// clang-format off
#define PI_AGM_FORM_TABLE(table, routines, own_groups)                                             \
    struct table {                                                                                 \
        routines(PI_AGM_FORM_MEMBER, ~)                                                            \
        constexpr void fall_back_to(const table& below) {                                          \
            routines(PI_AGM_FORM_FALL_BACK, below)                                                 \
        }                                                                                          \
    };                                                                                             \
    constexpr std::array<table, pi_agm::isa_form_count> own_##table() {                            \
        std::array<table, pi_agm::isa_form_count> own{};                                           \
        own_groups(PI_AGM_FORMS_ENTER)                                                             \
        return own;                                                                                \
    }
// clang-format on

// Each entry G(form, GROUP) of a library's list of own groups: the declarations of the group's
// routines in the namespace of the form, and their entry into the form's table.
#define PI_AGM_FORMS_DECLARE(form, group)                                                          \
    namespace form {                                                                               \
    group(PI_AGM_FORM_DECLARE, form)                                                               \
    }
#define PI_AGM_FORMS_ENTER(form, group) group(PI_AGM_FORM_ENTER, form)

namespace pi_agm::base {

// The tables of every form from the forms' own routines, `own` indexed by isa_form. The one
// fallback rule: a form without a routine of its own takes the one of the form of next lower
// rank, which has taken it from below in turn where it has none either, so every form gets the
// best routine of a rank not above its own. The scalar form has every routine, on every
// architecture; the other forms of an architecture that has none of them are the scalar form's.
// Table::fall_back_to(below) takes from `below` each routine the table lacks.
template <typename Table>
constexpr std::array<Table, isa_form_count> form_tables(std::array<Table, isa_form_count> own) {
    for (std::size_t f = 1; f < own.size(); ++f) own[f].fall_back_to(own[f - 1]);
    return own;
}

// The table of form f among `tables` (form_tables); f must be one that runs here (isa_runs).
template <typename Table>
constexpr const Table& form_table(const std::array<Table, isa_form_count>& tables, isa_form f) {
    return tables[static_cast<std::size_t>(f)];
}

} // namespace pi_agm::base

#endif
