// SPDX-License-Identifier: MIT
// The speed knobs of the layer beneath both libraries. None of them changes a result; the
// measurements that set them are in doc/tuning.md.
#ifndef PI_AGM_BASE_TUNING_H
#define PI_AGM_BASE_TUNING_H

namespace pi_agm::tuning {

constexpr int kTwiddleChains = 8; // twiddle-pair blocks whose recurrences run together

} // namespace pi_agm::tuning

#endif
