// SPDX-License-Identifier: MIT
// A counter that counts in reversed bit order, shared by the bit-reversal permutations.
#ifndef PI_AGM_FFT_REVERSED_COUNTER_H
#define PI_AGM_FFT_REVERSED_COUNTER_H

// One step of the counter: adds one to r counted from its top bit `top` downwards (top a power
// of two; 0 for a one-value counter, which stays at 0).
namespace pi_agm::fft {

inline int reversed_next(int r, int top) {
    int b = top;
    r ^= b;
    while (b > r) {
        b >>= 1;
        r ^= b;
    }
    return r;
}

} // namespace pi_agm::fft

#endif
