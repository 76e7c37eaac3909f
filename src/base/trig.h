// SPDX-License-Identifier: MIT
// Sine and cosine from additions and multiplications alone, so that the twiddle factors, and with
// them every transform and product, come out the same bits on every machine: the math library's
// sin and cos differ in their last bit between libraries and between the forms one library picks
// for a processor. Within about an ulp of the exact values for |x| <= 2^19 pi.
#ifndef PI_AGM_BASE_TRIG_H
#define PI_AGM_BASE_TRIG_H

namespace pi_agm {

// s = sin x and c = cos x. Out of line: the stages call it once every 64 points from inside
// their main loop, where an inlined copy would crowd the loop's registers.
void sin_cos(double x, double* s, double* c);

// The same values, always from the series: sin_cos takes the step angles (pi/2) 2^-j from a table
// made by this function while compiling.
void sin_cos_series(double x, double* s, double* c);

} // namespace pi_agm

#endif
