// SPDX-License-Identifier: MIT
/* chudnovsky-pi: the parallel peer of the whole-program benchmark and an independent reference
 * for pi-agm's digits. Computes pi by the Chudnovsky series with GMP integers (binary splitting,
 * the top levels of the splitting tree as OpenMP tasks), and writes the decimals in pi-agm's
 * digit-file layout, so that the two files can be compared with cmp.
 *
 *   chudnovsky-pi [-t THREADS] DECIMALS [FILE]
 *
 * THREADS 0 takes every core of the process's affinity mask; the default is 1. FILE defaults to
 * chudnovsky<DECIMALS>.txt. The DECIMALS decimals written are pi's, truncated (not rounded).
 * Nothing goes to stdout; one timing line goes to stderr.
 *
 * GMP itself is single-threaded: every multiplication, the division, the square root and the
 * decimal conversion run on one thread. The threads come from running independent GMP calls at
 * once: the subtrees of the splitting and the products of one merge, the square root beside the
 * series, and the pieces of the decimal text (the number is cut by divisions by powers of ten, and
 * each piece goes through mpz_get_str). */
#define _GNU_SOURCE
#include <errno.h>
#include <limits.h>
#include <sched.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>

#include <gmp.h>
#include <omp.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif

#if ULONG_MAX < 0xffffffffffffffffUL
#error "chudnovsky-pi needs a 64-bit unsigned long (the series' leaf factors use its range)"
#endif

/* 1/pi = 12 sum_k (-1)^k (6k)! (A + B k) / ((3k)! (k!)^3 C^(3k + 3/2)). Each term adds
 * log10(C^3 / 1728) decimals. */
enum { kMaxThreads = 1024 };
static const unsigned long kA = 13591409UL;
static const unsigned long kB = 545140134UL;
static const unsigned long kCCubedOver24 = 10939058860032000UL; /* 640320^3 / 24 */
static const unsigned long kPiFactor = 426880UL; /* 640320^(3/2) / 12 / sqrt(10005) */
static const unsigned long kRadicand = 10005UL;
static const double kDecimalsPerTerm = 14.181647462725477;
static const double kBitsPerDecimal = 3.3219280948873623;
static const long kMaxDecimals = 1000000000L;

/* Guard decimals computed beyond the ones written. The computed value is within a few units of
 * its last place, so the truncation is right unless the guard decimals (but their last three)
 * are all 0 or all 9; then the run is repeated with more of them. */
static const long kGuardDecimals = 24;
static const long kGuardStep = 32;
static const long kGuardSlack = 3;

/* The tree's subtrees below this many terms stay on one thread even above the task depth. */
static const unsigned long kMinTaskTerms = 4096;
/* Extra task levels beyond log2(threads): the subtrees differ in cost (later terms are larger),
 * so more tasks than threads balance the load. */
static const int kExtraTaskLevels = 3;
/* Blocks from this size up come from mmap when threads run (see main). */
static const int kMmapThresholdBytes = 4 << 20;
/* Products of factors below this many bits are never split into tasks. */
static const size_t kMinSplitBits = (size_t)1 << 22;
/* Extra levels of the decimal text's cuts beyond log2(threads). */
static const int kExtraTextLevels = 1;
/* Pieces of the decimal text below this many decimals are converted on one thread. */
static const long kMinTaskDecimals = 1L << 18;

/* P, Q and T of the terms [a, b): P = prod p(k), Q = prod q(k), T the sum's numerator. */
typedef struct {
    mpz_t p, q, t;
} series_part;

static double seconds_now(void) {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (double)ts.tv_sec + 1e-9 * (double)ts.tv_nsec;
}

static void part_init(series_part* s) {
    mpz_init(s->p);
    mpz_init(s->q);
    mpz_init(s->t);
}

static void part_clear(series_part* s) {
    mpz_clear(s->p);
    mpz_clear(s->q);
    mpz_clear(s->t);
}

/* The term k alone: p = -(6k-5)(2k-1)(6k-1), q = k^3 C^3/24, t = p (A + B k); the term 0 has
 * p = q = 1 and t = A. */
static void split_leaf(series_part* s, unsigned long k) {
    if (k == 0) {
        mpz_set_ui(s->p, 1);
        mpz_set_ui(s->q, 1);
        mpz_set_ui(s->t, kA);
        return;
    }
    mpz_set_ui(s->p, 6 * k - 5);
    mpz_mul_ui(s->p, s->p, 2 * k - 1);
    mpz_mul_ui(s->p, s->p, 6 * k - 1);
    mpz_neg(s->p, s->p);
    mpz_set_ui(s->q, k);
    mpz_mul_ui(s->q, s->q, k);
    mpz_mul_ui(s->q, s->q, k);
    mpz_mul_ui(s->q, s->q, kCCubedOver24);
    mpz_mul_ui(s->t, s->p, kA + kB * k);
}

/* left := left followed by right: T = T_l Q_r + P_l T_r, Q = Q_l Q_r, P = P_l P_r (only when
 * the caller needs P). */
static void merge_serial(series_part* left, series_part* right, int need_p) {
    mpz_mul(left->t, left->t, right->q);
    mpz_mul(right->t, right->t, left->p);
    mpz_add(left->t, left->t, right->t);
    mpz_mul(left->q, left->q, right->q);
    if (need_p) mpz_mul(left->p, left->p, right->p);
}

/* r := x y. With levels > 0 and both factors large, one Karatsuba step splits the product into
 * three of half the size, run as tasks (each split the same way with levels - 1): it does about
 * 1.4 times the work of one mpz_mul at these sizes, so it pays only where too few products are
 * left to keep the threads busy. */
static void product(mpz_t r, const mpz_t x, const mpz_t y, int levels) {
    const size_t x_bits = mpz_sizeinbase(x, 2);
    const size_t y_bits = mpz_sizeinbase(y, 2);
    const size_t small_bits = x_bits < y_bits ? x_bits : y_bits;
    if (levels <= 0 || small_bits < kMinSplitBits) {
        mpz_mul(r, x, y);
        return;
    }
    /* x = x1 2^h + x0 and y = y1 2^h + y0 with 0 <= x0, y0 < 2^h (floor division, so the sign
     * rides on x1, y1); x y = z2 2^2h + (z1 - z2 - z0) 2^h + z0 with z2 = x1 y1, z0 = x0 y0 and
     * z1 = (x1 + x0)(y1 + y0). */
    const mp_bitcnt_t h = (mp_bitcnt_t)(small_bits / 2);
    mpz_t x1, x0, y1, y0, x_sum, y_sum, z2, z1, z0;
    mpz_inits(x1, x0, y1, y0, x_sum, y_sum, z2, z1, z0, NULL);
    mpz_fdiv_q_2exp(x1, x, h);
    mpz_fdiv_r_2exp(x0, x, h);
    mpz_fdiv_q_2exp(y1, y, h);
    mpz_fdiv_r_2exp(y0, y, h);
    mpz_add(x_sum, x1, x0);
    mpz_add(y_sum, y1, y0);
#pragma omp task default(shared)
    product(z2, x1, y1, levels - 1);
#pragma omp task default(shared)
    product(z0, x0, y0, levels - 1);
    product(z1, x_sum, y_sum, levels - 1);
#pragma omp taskwait
    mpz_clears(x1, x0, y1, y0, x_sum, y_sum, NULL);
    mpz_sub(z1, z1, z2);
    mpz_sub(z1, z1, z0);
    /* (z2 2^h + z1) 2^h + z0, built in z2 so that no further number of the full size is made. */
    mpz_mul_2exp(z2, z2, h);
    mpz_add(z2, z2, z1);
    mpz_clear(z1);
    mpz_mul_2exp(z2, z2, h);
    mpz_add(z2, z2, z0);
    mpz_clear(z0);
    mpz_swap(r, z2);
    mpz_clear(z2);
}

/* merge_serial with the (up to) four products as tasks, each split by product with levels. */
static void merge_tasks(series_part* left, series_part* right, int need_p, int levels) {
    mpz_t tl, tr, q, p;
    mpz_inits(tl, tr, q, p, NULL);
#pragma omp task default(shared)
    product(tl, left->t, right->q, levels);
#pragma omp task default(shared)
    product(q, left->q, right->q, levels);
#pragma omp task default(shared)
    product(tr, right->t, left->p, levels);
    if (need_p) {
#pragma omp task default(shared)
        product(p, left->p, right->p, levels);
    }
#pragma omp taskwait
    mpz_add(tl, tl, tr);
    mpz_swap(left->t, tl);
    mpz_swap(left->q, q);
    if (need_p) mpz_swap(left->p, p);
    mpz_clears(tl, tr, q, p, NULL);
}

/* How the tree is spread over the threads: the levels whose left halves are tasks, and the
 * levels (from the root) whose merge products are split further by product. */
typedef struct {
    int task_levels;
    int split_levels;
} split_plan;

/* The terms [a, b) into s, plan counted from this node. Where the plan has task levels left the
 * left half is a task and the merge's products are tasks; below them the recursion runs on the
 * calling thread. */
static void split(series_part* s, unsigned long a, unsigned long b, int need_p, split_plan plan) {
    if (b - a == 1) {
        split_leaf(s, a);
        return;
    }
    const unsigned long m = a + (b - a) / 2;
    series_part right;
    part_init(&right);
    if (plan.task_levels > 0 && b - a >= kMinTaskTerms) {
        const split_plan below = {plan.task_levels - 1, plan.split_levels - 1};
#pragma omp task default(shared)
        split(s, a, m, 1, below);
        split(&right, m, b, need_p, below);
#pragma omp taskwait
        merge_tasks(s, &right, need_p, plan.split_levels > 0 ? 1 : 0);
    } else {
        const split_plan serial = {0, 0};
        split(s, a, m, 1, serial);
        split(&right, m, b, need_p, serial);
        merge_serial(s, &right, need_p);
    }
    part_clear(&right);
}

/* The decimal text of n, 0 <= n < 10^width, as exactly width digits (leading zeros) at out.
 * Wide pieces are cut in two by a division by a power of ten and the halves written as tasks.
 * Consumes n. */
static void put_decimals(mpz_t n, long width, char* out, int depth) {
    if (depth > 0 && width >= 2 * kMinTaskDecimals) {
        const long low_width = width / 2;
        mpz_t power, low;
        mpz_inits(power, low, NULL);
        mpz_ui_pow_ui(power, 10, (unsigned long)low_width);
        mpz_tdiv_qr(n, low, n, power);
        mpz_clear(power);
#pragma omp task default(shared)
        put_decimals(low, low_width, out + (width - low_width), depth - 1);
        put_decimals(n, width - low_width, out, depth - 1);
#pragma omp taskwait
        mpz_clear(low);
        return;
    }
    const size_t length = mpz_sizeinbase(n, 10);
    char* text = malloc(length + 2);
    if (text == NULL) {
        fprintf(stderr, "chudnovsky-pi: out of memory\n");
        exit(1);
    }
    mpz_get_str(text, 10, n);
    /* mpz_sizeinbase may be one too large. */
    const long digits = (mpz_sgn(n) == 0) ? 0 : (long)strlen(text);
    memset(out, '0', (size_t)(width - digits));
    memcpy(out + (width - digits), text, (size_t)digits);
    free(text);
    mpz_set_ui(n, 0);
}

/* ceil(log2(threads)) + extra task levels for threads > 1, none for one thread. */
static int task_depth(int threads, int extra) {
    if (threads <= 1) return 0;
    int levels = 0;
    while ((1 << levels) < threads) ++levels;
    return levels + extra;
}

/* The tree levels from the root, level L with 2^L merges of four products, that have fewer
 * products than twice the threads: there the products are split. */
static int split_levels(int threads) {
    int levels = 0;
    while ((4 << levels) < 2 * threads) ++levels;
    return levels;
}

/* floor(pi 10^precision) within a few units, as the text of its precision + 1 digits
 * (malloc'ed). Times of the phases go to the three slots of phase_seconds. */
static char* pi_digits(long precision, int threads, double phase_seconds[3]) {
    const double start = seconds_now();
    const unsigned long terms = (unsigned long)((double)precision / kDecimalsPerTerm) + 2;
    const split_plan plan = {task_depth(threads, kExtraTaskLevels), split_levels(threads)};

    series_part sum;
    part_init(&sum);
    mpz_t root;
    mpz_init(root);
#pragma omp parallel num_threads(threads)
#pragma omp single
    {
        /* floor(sqrt(10005) 10^precision), beside the series. */
#pragma omp task default(shared)
        {
            mpz_ui_pow_ui(root, 10, 2 * (unsigned long)precision);
            mpz_mul_ui(root, root, kRadicand);
            mpz_sqrt(root, root);
        }
        split(&sum, 0, terms, 0, plan);
#pragma omp taskwait
    }
    const double series_end = seconds_now();

    /* Q and T carry far more bits than the ratio Q / T needs: keep 64 bits beyond the result's. */
    const size_t keep_bits = (size_t)((double)precision * kBitsPerDecimal) + 64;
    const size_t q_bits = mpz_sizeinbase(sum.q, 2);
    if (q_bits > keep_bits) {
        mpz_tdiv_q_2exp(sum.q, sum.q, q_bits - keep_bits);
        mpz_tdiv_q_2exp(sum.t, sum.t, q_bits - keep_bits);
    }
    /* pi = 426880 sqrt(10005) Q / T. */
    mpz_t numerator;
    mpz_init(numerator);
#pragma omp parallel num_threads(threads)
#pragma omp single
    product(numerator, root, sum.q, threads >= 4 ? 1 : 0);
    mpz_mul_ui(numerator, numerator, kPiFactor);
    mpz_tdiv_q(root, numerator, sum.t);
    mpz_clear(numerator);
    part_clear(&sum);
    const double division_end = seconds_now();

    if (mpz_sizeinbase(root, 10) < (size_t)precision + 1 ||
        mpz_sizeinbase(root, 10) > (size_t)precision + 2) {
        fprintf(stderr, "chudnovsky-pi: internal error: the result has the wrong size\n");
        exit(1);
    }
    char* text = malloc((size_t)precision + 2);
    if (text == NULL) {
        fprintf(stderr, "chudnovsky-pi: out of memory\n");
        exit(1);
    }
#pragma omp parallel num_threads(threads)
#pragma omp single
    put_decimals(root, precision + 1, text, task_depth(threads, kExtraTextLevels));
    text[precision + 1] = '\0';
    mpz_clear(root);
    if (text[0] != '3') {
        fprintf(stderr, "chudnovsky-pi: internal error: the result does not start with 3\n");
        exit(1);
    }
    phase_seconds[0] = series_end - start;
    phase_seconds[1] = division_end - series_end;
    phase_seconds[2] = seconds_now() - division_end;
    return text;
}

/* Whether the guard decimals (the text's last guard ones) leave the truncation in doubt. */
static int truncation_in_doubt(const char* guard, long guard_decimals) {
    int all_zero = 1, all_nine = 1;
    for (long i = 0; i < guard_decimals - kGuardSlack; ++i) {
        all_zero &= guard[i] == '0';
        all_nine &= guard[i] == '9';
    }
    return all_zero || all_nine;
}

/* Buffered output to a file; the first failed write is kept in error. (The layout is built in
 * this buffer rather than with putc, which locks the stream once threads have run.) */
typedef struct {
    FILE* file;
    int error;
    size_t used;
    char block[1 << 16];
} block_output;

static void flush_block(block_output* out) {
    if (out->error == 0 && fwrite(out->block, 1, out->used, out->file) != out->used)
        out->error = errno != 0 ? errno : EIO;
    out->used = 0;
}

static void put(block_output* out, char c) {
    if (out->used == sizeof out->block) flush_block(out);
    out->block[out->used++] = c;
}

/* Writes "3.", an empty line, the decimals in groups of ten, five groups a line, an empty line
 * after every twenty lines, then "e0" on a line of its own after an empty line or the last
 * partial line, as pi-agm's digit files are laid out. Returns 0 or an errno value; a regular
 * file that could not be written whole is removed (a device such as /dev/full is left alone). */
static int write_digit_file(const char* name, const char* decimals, long count) {
    block_output* out = malloc(sizeof(block_output));
    if (out == NULL) return ENOMEM;
    out->file = fopen(name, "w");
    if (out->file == NULL) {
        const int error = errno;
        free(out);
        return error;
    }
    errno = 0;
    out->error = 0;
    out->used = 0;
    put(out, '3');
    put(out, '.');
    put(out, '\n');
    put(out, '\n');
    int in_group = 0, groups_in_line = 0, lines_in_block = 0;
    for (long i = 0; i < count; ++i) {
        put(out, decimals[i]);
        if (++in_group < 10) continue;
        in_group = 0;
        if (++groups_in_line < 5) {
            put(out, ' ');
            continue;
        }
        groups_in_line = 0;
        put(out, '\n');
        if (++lines_in_block < 20) continue;
        lines_in_block = 0;
        put(out, '\n');
    }
    put(out, '\n');
    put(out, 'e');
    put(out, '0');
    put(out, '\n');
    flush_block(out);
    int error = out->error;
    struct stat status;
    const int regular = fstat(fileno(out->file), &status) == 0 && S_ISREG(status.st_mode);
    if (fclose(out->file) != 0 && error == 0) error = errno != 0 ? errno : EIO;
    free(out);
    if (error != 0 && regular) remove(name);
    return error;
}

static void usage(void) {
    fprintf(stderr, "Usage: chudnovsky-pi [-t THREADS] DECIMALS [FILE]\n"
                    "Writes DECIMALS decimals of pi (truncated) to FILE (default "
                    "chudnovsky<DECIMALS>.txt)\nin pi-agm's digit-file layout. THREADS 0 takes "
                    "every core the process may run on;\nthe default is 1.\n");
}

/* A whole number from first to last (inclusive) written as plain decimal digits, or -1. */
static long parse_count(const char* text, long first, long last) {
    if (text[0] < '0' || text[0] > '9') return -1;
    errno = 0;
    char* end = NULL;
    const long value = strtol(text, &end, 10);
    if (errno != 0 || *end != '\0' || value < first || value > last) return -1;
    return value;
}

static int affinity_cores(void) {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
    const int count = CPU_COUNT(&set);
    return count > 0 ? count : 1;
}

int main(int argc, char** argv) {
    long threads = 1;
    int arg = 1;
    if (arg < argc && strncmp(argv[arg], "-t", 2) == 0) {
        const char* value = argv[arg][2] != '\0' ? argv[arg] + 2 : (++arg < argc ? argv[arg] : "");
        threads = parse_count(value, 0, kMaxThreads);
        if (threads < 0) {
            fprintf(stderr, "chudnovsky-pi: bad thread count '%s' (0 to %d)\n", value, kMaxThreads);
            usage();
            return 1;
        }
        ++arg;
    }
    if (arg < argc && strcmp(argv[arg], "--") == 0) ++arg;
    if (argc - arg < 1 || argc - arg > 2) {
        usage();
        return 1;
    }
    const long decimals = parse_count(argv[arg], 1, kMaxDecimals);
    if (decimals < 0) {
        fprintf(stderr, "chudnovsky-pi: bad number of decimals '%s' (1 to %ld)\n", argv[arg],
                kMaxDecimals);
        usage();
        return 1;
    }
    char default_name[48];
    snprintf(default_name, sizeof default_name, "chudnovsky%ld.txt", decimals);
    const char* name = argc - arg == 2 ? argv[arg + 1] : default_name;
    if (threads == 0) threads = affinity_cores();
#ifdef __GLIBC__
    /* With threads, glibc's arenas keep the large blocks a thread frees, and its mmap threshold
     * grows to the largest block freed; a fixed threshold returns the numbers above it to the
     * system when freed (16,777,216 decimals on 15 threads: about 410 MiB peak instead of 600). */
    if (threads > 1) mallopt(M_MMAP_THRESHOLD, kMmapThresholdBytes);
#endif

    const double start = seconds_now();
    double phases[3] = {0, 0, 0};
    long guard = kGuardDecimals;
    char* text = pi_digits(decimals + guard, (int)threads, phases);
    while (truncation_in_doubt(text + 1 + decimals, guard)) {
        free(text);
        guard += kGuardStep;
        text = pi_digits(decimals + guard, (int)threads, phases);
    }
    const double computed = seconds_now();
    const int error = write_digit_file(name, text + 1, decimals);
    free(text);
    if (error != 0) {
        fprintf(stderr, "chudnovsky-pi: cannot write %s: %s\n", name, strerror(error));
        return 1;
    }
    const double end = seconds_now();
    fprintf(stderr,
            "chudnovsky-pi: %ld decimals, %ld thread%s, %.2f s (series %.2f, division %.2f, "
            "decimal text %.2f, file %.2f)\n",
            decimals, threads, threads == 1 ? "" : "s", end - start, phases[0], phases[1],
            phases[2], end - computed);
    return 0;
}
