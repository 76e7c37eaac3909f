// SPDX-License-Identifier: MIT
/* The public transform header from plain C: every transform on a tiny array, with results that
 * are exact in double precision. Exits 0 when all agree, 1 otherwise. */
#include <math.h>
#include <stdio.h>

#include "fft/fft.h"

static int failures = 0;

static void expect(const char* what, double got, double want) {
    if (!(fabs(got - want) <= 1e-12) || signbit(got) != signbit(want)) {
        printf("%s: got %.17g, want %.17g\n", what, got, want);
        ++failures;
    }
}

int main(void) {
    double c[4] = {1.0, 2.0, 3.0, 4.0}; /* two points: (1 + 2i), (3 + 4i) */
    cdft(4, 1, c);
    expect("cdft", c[0], 4.0);
    expect("cdft", c[3], -2.0);

    double r[4] = {1.0, 2.0, 4.0, 8.0};
    rdft(4, 1, r);
    expect("rdft R(0)", r[0], 15.0);
    expect("rdft R(2)", r[1], -5.0);
    expect("rdft I(1)", r[3], -6.0);

    double dc[2] = {3.0, 5.0};
    ddct(2, -1, dc);
    expect("ddct", dc[0], 8.0);

    double ds[2] = {3.0, 5.0};
    ddst(2, -1, ds);
    expect("ddst term of index 2", ds[0], -2.0);

    double fc[3] = {1.0, 2.0, 4.0};
    dfct(2, fc);
    expect("dfct", fc[0], 7.0);
    expect("dfct", fc[1], -3.0);
    expect("dfct", fc[2], 3.0);

    double fs[2] = {NAN, 5.0};
    dfst(2, fs);
    expect("dfst", fs[0], 0.0);
    expect("dfst", fs[1], 5.0);

    return failures == 0 ? 0 : 1;
}
