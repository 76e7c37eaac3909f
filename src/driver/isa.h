// SPDX-License-Identifier: MIT
// The instruction-set form of a run as the user sees it: PI_AGM_ISA checked before anything runs,
// and the forms named in --version and the summary.
#ifndef PI_AGM_DRIVER_ISA_H
#define PI_AGM_DRIVER_ISA_H

#include <cstddef>

// Checks PI_AGM_ISA: unset, empty, "auto" or the name of a form this processor runs, in any case.
// Returns true for those; otherwise writes into message why not, naming the values allowed here
// ("PI_AGM_ISA=avx9: unknown form (auto, scalar, sse2, avx2 or avx512)"), and returns false.
bool driver_isa_check(const char* value, char* message, std::size_t size);

// The forms this processor runs, by rank: "scalar, sse2, avx2, avx512".
void driver_isa_forms_text(char* text, std::size_t size);

// The name of the form the run takes, "avx512".
const char* driver_isa_chosen_name();

#endif
