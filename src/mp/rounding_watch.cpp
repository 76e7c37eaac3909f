// SPDX-License-Identifier: MIT
// The rounding watchdog's record: the largest distance of a coefficient from its nearest integer
// that the calling thread's carry recoveries have met since the last reset.
#include "mp/rounding_watch.h"
#include "mp/mp.h"

namespace pi_agm::mp {
namespace {
// One record per thread: the one piece of state the library keeps, so that a caller can read
// what its own products met without threading a record through every signature.
thread_local mp_rounding_watch watch{0.0, kMpRoundingBound, 0, 0, 0, 0, 0, 0, 0, 0};
} // namespace

void rounding_note(double max_error, int32_t nfft, int32_t radix) {
    ++watch.products;
    if (!(max_error <= watch.max_error)) {
        watch.max_error = max_error;
        watch.nfft = nfft;
        watch.radix = radix;
    }
}
double rounding_bound() {
    return watch.bound;
}
void check_note(int32_t wrong, int32_t nfft, int32_t radix) {
    ++watch.checked;
    if (wrong != 0) {
        ++watch.failed;
        watch.failed_nfft = nfft;
        watch.failed_radix = radix;
        watch.failed_sums = wrong;
    }
}
} // namespace pi_agm::mp

void mp_rounding_reset() {
    pi_agm::mp::watch = mp_rounding_watch{0.0, kMpRoundingBound, 0, 0, 0, 0, 0, 0, 0, 0};
}

void mp_rounding_set_bound(double bound) {
    pi_agm::mp::watch.bound = bound > 0.0 && bound <= 0.5 ? bound : 0.5;
}

mp_rounding_watch mp_rounding_read() {
    return pi_agm::mp::watch;
}
