// SPDX-License-Identifier: MIT
/* The number library's public header from plain C: records laid out with the header's helpers,
 * a product, a sum, a threaded twin, the text conversions and the watchdog. Exits 0 when all
 * agree, 1 otherwise. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "mp/mp.h"

static int failures = 0;

static void expect_text(const char* what, const char* got, const char* want) {
    if (strcmp(got, want) != 0) {
        printf("%s: got \"%s\", want \"%s\"\n", what, got, want);
        ++failures;
    }
}

static void expect_int(const char* what, long got, long want) {
    if (got != want) {
        printf("%s: got %ld, want %ld\n", what, got, want);
        ++failures;
    }
}

enum { kNfft = 16, kN = kNfft + 2, kRadix = 10000, kLog10 = 4 };

int main(void) {
    /* Records of kN digits, each in a block of mp_record_bytes bytes. */
    mp_number* x = malloc(mp_record_bytes(kN));
    mp_number* y = malloc(mp_record_bytes(kN));
    mp_number* z = malloc(mp_record_bytes(kN));
    mp_number* tmp = malloc(mp_record_bytes(kN));
    double* d1 = malloc(mp_array_doubles(kNfft) * sizeof(double));
    double* d2 = malloc(mp_array_doubles(kNfft) * sizeof(double));
    double* d3 = malloc(mp_array_doubles(kNfft) * sizeof(double));
    char* text = malloc(mp_sprintf_bytes(kN, kLog10));
    if (!x || !y || !z || !tmp || !d1 || !d2 || !d3 || !text) return 1;

    expect_int("sscanf", mp_sscanf(kN, kLog10, "12345.678", x), 0);
    expect_int("sscanf", mp_sscanf(kN, kLog10, "-0.5", y), 0);
    expect_int("first digit", mp_const_digits(x)[0], 1);
    expect_int("second digit", mp_digits(x)[1], 2345);

    expect_int("mul", mp_mul(kN, kRadix, x, y, z, tmp, kNfft, d1, d2, d3), 0);
    expect_int("sprintf", mp_sprintf(4, kLog10, z, text) > 0, 1);
    expect_text("x y", text, "-6.172839000000000e3");

    expect_int("add_threads", mp_add_threads(kN, kRadix, z, x, z, 2), 0);
    expect_int("sprintf", mp_sprintf(4, kLog10, z, text) > 0, 1);
    expect_text("x y + x", text, "6.172839000000000e3");
    expect_int("cmp", mp_cmp(kN, kRadix, z, x), -1);

    /* A refusal: radix 7 is none of the four. */
    expect_int("refused", mp_load_1(kN, 7, z), -1);
    expect_int("exponent limit", kMpExponentLimit, 1 << 29);

    mp_rounding_reset();
    expect_int("squh", mp_squh(kN, kRadix, x, z, kNfft, d1), 0);
    const mp_rounding_watch watch = mp_rounding_read();
    expect_int("watched", watch.products >= 1, 1);
    expect_int("bound", watch.bound == kMpRoundingBound, 1);
    expect_text("version", mp_version(), PI_AGM_MP_VERSION);

    free(x);
    free(y);
    free(z);
    free(tmp);
    free(d1);
    free(d2);
    free(d3);
    free(text);
    return failures == 0 ? 0 : 1;
}
