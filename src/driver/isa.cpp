// SPDX-License-Identifier: MIT
#include "driver/isa.h"

#include <strings.h>

#include <cstdio>
#include <cstring>

#include "base/isa.h"

namespace {

// Appends the forms this processor runs to text, separated by sep and the last one by last;
// `before` items of the same list stand in text already (auto), so that a lone form is the last.
void append_forms(char* text, std::size_t size, const char* sep, const char* last, int before) {
    int items = before;
    for (int i = 0; i < pi_agm::isa_form_count; ++i) {
        if (pi_agm::isa_runs(static_cast<pi_agm::isa_form>(i))) ++items;
    }
    int written = before;
    for (int i = 0; i < pi_agm::isa_form_count; ++i) {
        const auto f = static_cast<pi_agm::isa_form>(i);
        if (!pi_agm::isa_runs(f)) continue;
        const std::size_t used = std::strlen(text);
        std::snprintf(text + used, size - used, "%s%s",
                      written == 0 ? "" : (written == items - 1 ? last : sep), pi_agm::isa_name(f));
        ++written;
    }
}

} // namespace

bool driver_isa_check(const char* value, char* message, std::size_t size) {
    if (value == nullptr || value[0] == '\0' || strcasecmp(value, "auto") == 0) return true;
    pi_agm::isa_form f{};
    const bool known = pi_agm::isa_parse(value, &f);
    if (known && pi_agm::isa_runs(f)) return true;
    std::snprintf(message, size, "PI_AGM_ISA=%s: %s (auto", value,
                  known ? "this processor lacks it" : "unknown form");
    append_forms(message, size, ", ", " or ", 1);
    const std::size_t used = std::strlen(message);
    std::snprintf(message + used, size - used, ")");
    return false;
}

void driver_isa_forms_text(char* text, std::size_t size) {
    if (size == 0) return;
    text[0] = '\0';
    append_forms(text, size, ", ", ", ", 0);
}

const char* driver_isa_chosen_name() {
    return pi_agm::isa_name(pi_agm::isa_chosen());
}
