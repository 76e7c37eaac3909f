// Sine and cosine from additions and multiplications alone (see trig.h).
#include "fft/trig.h"

namespace pi_agm {

void sin_cos(double x, double* s, double* c) {
    trig::sin_cos_value(x, s, c);
}

} // namespace pi_agm
