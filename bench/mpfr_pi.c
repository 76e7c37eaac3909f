// SPDX-License-Identifier: MIT
/* mpfr-pi: the peer program of the whole-program benchmark. Computes pi with MPFR's
 * mpfr_const_pi to the given number of decimals, converts it to decimal text with mpfr_get_str
 * and writes the text to mpfr_pi<decimals>.txt in the current directory, so its work matches
 * pi-agm's: compute, convert to decimal, write. Usage: mpfr-pi DECIMALS */
#include <math.h>
#include <stdio.h>
#include <stdlib.h>

#include <mpfr.h>

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "Usage: %s decimals\n", argc > 0 ? argv[0] : "mpfr-pi");
        return 1;
    }
    const long decimals = strtol(argv[1], NULL, 10);
    if (decimals < 1 || decimals > 1000000000L) {
        fprintf(stderr, "decimals out of range: %s\n", argv[1]);
        return 1;
    }
    /* The digit before the point, the decimals, and 64 guard bits so the truncated decimal text
     * is correct to its last place. */
    const size_t digits = (size_t)decimals + 1;
    const mpfr_prec_t bits = (mpfr_prec_t)ceil((double)digits * 3.321928094887362) + 64;

    mpfr_t pi;
    mpfr_init2(pi, bits);
    mpfr_const_pi(pi, MPFR_RNDN);

    mpfr_exp_t exponent = 0;
    char* text = mpfr_get_str(NULL, &exponent, 10, digits, pi, MPFR_RNDZ);
    if (text == NULL || exponent != 1) {
        fprintf(stderr, "conversion failed\n");
        return 1;
    }

    char name[64];
    snprintf(name, sizeof name, "mpfr_pi%ld.txt", decimals);
    FILE* file = fopen(name, "w");
    if (file == NULL) {
        fprintf(stderr, "cannot open %s\n", name);
        return 1;
    }
    /* "3." followed by the decimals on one line. */
    const int ok = fputc(text[0], file) != EOF && fputc('.', file) != EOF &&
                   fwrite(text + 1, 1, (size_t)decimals, file) == (size_t)decimals &&
                   fputc('\n', file) != EOF;
    if (fclose(file) != 0 || !ok) {
        fprintf(stderr, "cannot write %s\n", name);
        return 1;
    }
    printf("%s: %ld decimals\n", name, decimals);

    mpfr_free_str(text);
    mpfr_clear(pi);
    mpfr_free_cache();
    return 0;
}
