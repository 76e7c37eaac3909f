// SPDX-License-Identifier: MIT
// The convolution transform's forms, and the one the process takes.
#include "fft/conv_forms.h"

namespace pi_agm::conv {

namespace {
constexpr conv_forms kScalar{scalar::column_forward, scalar::column_backward, scalar::row_item};
#if defined(__x86_64__)
constexpr conv_forms kAvx2{avx2::column_forward, avx2::column_backward, avx2::row_item};
constexpr conv_forms kAvx512{avx512::column_forward, avx512::column_backward, avx512::row_item};
#endif
} // namespace

const conv_forms& conv_forms_of(isa_form f) {
#if defined(__x86_64__)
    if (f == isa_form::avx512) return kAvx512;
    if (f == isa_form::avx2) return kAvx2;
#endif
    (void)f;
    return kScalar;
}

const conv_forms& conv_forms_chosen() {
    return conv_forms_of(isa_chosen());
}

} // namespace pi_agm::conv
