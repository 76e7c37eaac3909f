// SPDX-License-Identifier: MIT
// Internal: how the carry recoveries report to the rounding watchdog.
#ifndef PI_AGM_MP_ROUNDING_WATCH_H
#define PI_AGM_MP_ROUNDING_WATCH_H

#include <cstdint>

namespace pi_agm::mp {
// Notes one carry recovery of a product at nfft and radix whose largest distance of a coefficient
// from its nearest integer was max_error, in the calling thread's record.
void rounding_note(double max_error, int32_t nfft, int32_t radix);
// The calling thread's bound.
double rounding_bound();
// Notes the exact check of a product at nfft and radix: wrong, the sums it got wrong (1 at 1,
// 2 at -1, both 3; 0 for a product that passed).
void check_note(int32_t wrong, int32_t nfft, int32_t radix);
} // namespace pi_agm::mp

#endif
