// SPDX-License-Identifier: MIT
/* Samples a signal made of two sines and some noise, transforms it with rdft and prints the
 * strongest frequency.  Usage: rdft_peak [frequency]  (default 37, in cycles per 1024 samples). */
#include <math.h>
#include <stdio.h>
#include <stdlib.h>

#include <pi-agm/fft.h>

enum { samples = 1024 };

int main(int argc, char** argv) {
    const int frequency = argc > 1 ? atoi(argv[1]) : 37;
    if (frequency < 1 || frequency >= samples / 2) {
        fprintf(stderr, "frequency must lie in 1 .. %d\n", samples / 2 - 1);
        return 2;
    }
    static double a[samples];
    const double pi = 3.14159265358979323846;
    unsigned seed = 12345;
    for (int j = 0; j < samples; ++j) {
        seed = seed * 1103515245u + 12345u;
        const double noise = ((seed >> 16) & 0x7fff) / 32768.0 - 0.5;
        a[j] = sin(2 * pi * frequency * j / samples) +
               0.3 * sin(2 * pi * 3 * frequency * j / samples) + 0.2 * noise;
    }
    rdft(samples, 1, a);
    /* a[2k], a[2k+1] hold the real and imaginary parts of frequency k for 0 < k < samples/2. */
    int best = 1;
    double best_power = 0.0;
    for (int k = 1; k < samples / 2; ++k) {
        const double power = a[2 * k] * a[2 * k] + a[2 * k + 1] * a[2 * k + 1];
        if (power > best_power) {
            best_power = power;
            best = k;
        }
    }
    printf("strongest frequency: %d\n", best);
    return 0;
}
