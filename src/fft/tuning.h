// The tuning thresholds of both libraries in one place, each with the measurement that set it:
// lengths from which one way of doing a step beats another, block sizes and restart intervals.
// None of them changes a result unless it says so.
#ifndef PI_AGM_FFT_TUNING_H
#define PI_AGM_FFT_TUNING_H

namespace pi_agm::tuning {

// ---- Transform package

// ---- end of the transform package

// ---- Number operations

// ---- end of the number operations

} // namespace pi_agm::tuning

#endif
