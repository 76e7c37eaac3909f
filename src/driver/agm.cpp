// SPDX-License-Identifier: MIT
// Pi by the Gauss-Legendre arithmetic-geometric mean, carried on scaled squares of the two means:
// with a_0 = 1, b_0 = 1/sqrt(2) and j iterations done,
//   agm_a = x = 2^j a_j^2,  agm_b = y = 2^j b_j^2,  agm_diff = D_j = 2^j (a_j^2 - b_j^2),
//   agm_sum = S = 1/2 - (D_1 + ... + D_j),
// so that each iteration costs one product and one square root and takes its difference term
// from a subtraction. The first two iterations are done in closed form.
#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>

#include "driver/checkpoint.h"
#include "driver/driver.h"
#include "driver/free_cores.h"
#include "driver/progress.h"

namespace {
double seconds_between(int64_t start_ms, int64_t end_ms) {
    return static_cast<double>(end_ms - start_ms) / 1000.0;
}

// What rem units of p's last digit left out of p = x y move sqrt(p) = g by, in units of g's last
// digit: rem ulp(p) / (2 g ulp(g)).
double rem_through_root(int32_t n, int32_t radix, const mp_number* p, const mp_number* g,
                        double rem) {
    if (rem == 0 || g->sign == 0 || p->sign == 0) return 0;
    double v = rem / (2 * mp_unexp_mp2d(std::min(n, 4), radix, mp_digits(g)));
    const int64_t shift = int64_t{p->exponent} - 2 * int64_t{g->exponent};
    for (int64_t k = 0; k < shift; ++k) v *= radix;
    for (int64_t k = 0; k > shift; --k) v /= radix;
    return v;
}

// The costs of the phases in units of the error test (one square at the full length), as
// measured from 2^20 to 2^24 points: an iteration 2.6 to 4 of them, the set-up and the final
// combination together about 16. They give the progress line its estimates until the iterations
// measure themselves.
constexpr double kIterationTests = 3.5;
constexpr double kSetupTests = 9;
constexpr double kFinalTests = 7;

// The iterations a run of this many decimals takes (64 decimals 2 iterations, 2^26 decimals 22):
// the binary digits of the decimal count less five.
int32_t iterations_expected(int64_t decimals) {
    int32_t expected = 1;
    while ((decimals >> (expected + 5)) != 0) ++expected;
    return expected;
}

// One AGM iteration's arithmetic on the records of s: from x = agm_a and y = agm_b, the new
// pair, S = agm_sum less the difference term D (left in agm_diff), and p, the precision of D.
// Returns -1 where a product met a fault.
int32_t agm_step(int32_t n, int32_t radix, int32_t nfft, run_storage& s, int64_t* p,
                 int32_t threads) {
    mp_number* a = s.agm_a;
    mp_number* b = s.agm_b;
    mp_number* sum = s.agm_sum;
    mp_number* diff = s.agm_diff;
    int32_t fault = 0;
    // D = M - G with M = (x + y)/2 and G = sqrt(x y). Once the means outgrow the radix, the
    // last digits of x y and G are worth more than a unit of pi's last decimal, and D enters
    // S at face value; so D is formed as ((x - G) + (y - G))/2, exactly, and corrected by
    // what the product and the root left below their last digits. x and y then take the
    // rounded G, which shifts both alike and leaves x - y = D; such a shift moves pi by a
    // part in x of itself only. G lives in fft3, free between the product and the next one.
    // A record of n = nfft + 2 digits fits fft3 (8 nfft + 16 bytes), tightest at nfft = 2.
    static_assert(mp_record_bytes(2 + 2) <= 8 * 2 + 16);
    mp_number* g = reinterpret_cast<mp_number*>(s.fft3);
    const double product_rem = mp_mul_rem_threads(n, radix, a, b, diff, s.work1, nfft, s.fft1,
                                                  s.fft2, s.fft3, threads); // x y
    if (std::isnan(product_rem)) fault = -1;
    double root_rem = 0;
    fault |= mp_sqrt_full_threads(n, radix, diff, g, s.work1, s.work2, nfft, s.fft1, s.fft2,
                                  &root_rem, threads);
    const double left = root_rem + rem_through_root(n, radix, diff, g, product_rem);
    mp_sub_threads(n, radix, a, g, a, threads);
    mp_sub_threads(n, radix, b, g, b, threads);
    mp_add_threads(n, radix, a, b, diff, threads);
    mp_idiv_2_threads(n, radix, diff, diff, threads);
    mp_add_d_threads(n, radix, -left, int64_t{g->exponent} - n + 1, diff, s.work1,
                     threads);                         // D = M - G
    mp_sub_threads(n, radix, sum, diff, sum, threads); // S = S - D
    mp_add_threads(n, radix, g, g, b, threads);        // y = 2G
    mp_add_threads(n, radix, diff, b, a, threads);     // x = D + 2G = M + G
    *p = diff->sign != 0 ? -int64_t{diff->exponent} : n;
    return fault;
}

// pi from the state after the last iteration, as decimal text in fft1: with X = x + y and Xh
// its first nfft/2 + 1 digits, pi = (Xh X - 3 D^2/8) / ((Xh S - D^2/4) 2^j), where the factor Xh
// cancels in the quotient, so both main terms are half-length products, and the second reuses
// the transform of Xh that the first leaves in fft1. Returns -1 where a product met a fault.
int32_t final_combination(int32_t n, int32_t radix, int32_t log10_radix, int32_t nfft,
                          run_storage& s, int32_t pow2, int32_t threads) {
    mp_number* a = s.agm_a;
    mp_number* b = s.agm_b;
    mp_number* sum = s.agm_sum;
    mp_number* diff = s.agm_diff;
    int32_t fault = 0;
    mp_idiv_2_threads(n, radix, diff, diff, threads);
    fault |= mp_squh_threads(n, radix, diff, diff, nfft, s.fft1, threads); // D^2/4
    mp_add_threads(n, radix, a, b, a, threads);                            // X
    fault |= mp_mulhf_threads(n, radix, a, sum, sum, s.work1, nfft, s.fft1, s.fft2, threads);
    mp_sub_threads(n, radix, sum, diff, sum, threads); // Xh S - D^2/4
    // fft1 holds the transform of Xh: the reciprocal works in fft2 and fft3 only.
    fault |= mp_inv_threads(n, radix, sum, b, s.work1, s.work2, nfft, s.fft2, s.fft3, threads);
    fault |= mp_squhf_use_infft_threads(n, radix, s.fft1, a, a, s.work1, nfft, s.fft2, threads);
    mp_sub_threads(n, radix, a, diff, a, threads);
    mp_idiv_2_threads(n, radix, diff, diff, threads);
    mp_sub_threads(n, radix, a, diff, a, threads); // Xh X - 3 D^2/8
    fault |= mp_mul_threads(n, radix, a, b, a, s.work1, nfft, s.fft1, s.fft2, s.fft3, threads);
    mp_idiv_threads(n, radix, a, pow2, a, threads);
    // The last digit of the record is left out: the text holds log10_radix * nfft decimals. It
    // needs at most 4 nfft + 19 bytes and fft1 has 8 nfft + 16, which is tightest at nfft = 2.
    static_assert(mp_sprintf_bytes(2 + 1, 4) <= 8 * 2 + 16);
    mp_sprintf_threads(n - 1, log10_radix, a, reinterpret_cast<char*>(s.fft1), threads);
    return fault;
}

} // namespace

int32_t driver_iterations_left(int64_t p, int32_t n) {
    int32_t left = 0;
    for (int64_t q = std::max<int64_t>(p, 1); 4 * q <= n; q *= 2) ++left;
    return left;
}

double driver_seconds_after_test(int64_t decimals, double test_seconds) {
    const int32_t iterations = iterations_expected(decimals);
    return (kSetupTests + iterations * kIterationTests + kFinalTests) * test_seconds;
}

namespace {

// What the phases of one computation share: its sizes and records, where it reports, and the
// thread count, which each phase takes anew from the cores others leave free.
struct agm_run {
    int32_t n, nfft, radix, log10_radix;
    run_storage& s;
    run_progress* progress;
    run_checkpoint* checkpoint;
    thread_steering* steering;
    int32_t threads;
    double* total;
};

void steer(agm_run& r, bool iteration) {
    if (r.steering != nullptr) r.threads = driver_steer(r.steering, iteration);
}

// The set-up, with g = sqrt(1 + 3/sqrt(8)): D_1 = 3/4 - 1/sqrt(2), D_2 = 3/8 + 3/sqrt(8) - g; the
// records then hold the state after two iterations.
int32_t agm_setup(agm_run& r) {
    const int32_t n = r.n, radix = r.radix, nfft = r.nfft;
    run_storage& s = r.s;
    mp_number* a = s.agm_a;
    mp_number* b = s.agm_b;
    mp_number* sum = s.agm_sum;
    mp_number* diff = s.agm_diff;
    steer(r, false);
    int32_t fault =
        mp_invisqrt_threads(n, radix, 8, sum, s.work1, s.work2, nfft, s.fft1, s.fft2, r.threads);
    mp_imul_threads(n, radix, sum, 3, diff, r.threads);
    mp_sscanf(n, r.log10_radix, "1", a);
    mp_add_threads(n, radix, a, diff, a, r.threads);
    steer(r, false);
    fault |= mp_sqrt_full_threads(n, radix, a, b, s.work1, s.work2, nfft, s.fft1, s.fft2, nullptr,
                                  r.threads);
    mp_sscanf(n, r.log10_radix, "0.625", diff);
    mp_sub_threads(n, radix, b, diff, diff, r.threads);
    mp_add_threads(n, radix, b, b, b, r.threads);        // 2g = 4 b_2^2
    mp_sub_threads(n, radix, diff, sum, sum, r.threads); // g - 0.625 - 1/sqrt(8) = 1/2 - D_1 - D_2
    mp_add_threads(n, radix, a, diff, a, r.threads);     // 3/8 + 3/sqrt(8) + g = 4 a_2^2
    return fault;
}

// The iterations, each reported on its line; the final formula's error is of the order of D^4,
// with D about radix^(-p): they stop once 4p digits exceed the record length. The progress line
// estimates each from the one before (iteration_seconds), and the final phase from it.
int32_t agm_iterations(agm_run& r, agm_state& state, int32_t expected, double iteration_seconds,
                       double final_seconds) {
    int64_t& p = state.p;
    do {
        const int64_t start = driver_clock_ms();
        const int32_t to_go = p == 0 ? expected : driver_iterations_left(p, r.n);
        driver_progress_phase(r.progress, iteration_seconds,
                              (to_go - 1) * iteration_seconds + final_seconds,
                              "AGM iteration %d of %d", state.done + 1, state.done + to_go);
        state.pow2 *= 2;
        steer(r, true);
        const int32_t fault = agm_step(r.n, r.radix, r.nfft, r.s, &p, r.threads);
        const double seconds = seconds_between(start, driver_clock_ms());
        driver_progress_pause(r.progress);
        // An iteration that met a fault has no precision to report: its numbers are not pi's.
        if (fault != 0) return fault;
        driver_report("precision= %" PRId64 ": %0.2f sec\n", 4 * r.log10_radix * p, seconds);
        std::fflush(stdout);
        *r.total += seconds;
        // The last iteration measured predicts the next, and the final phase (about two of them).
        iteration_seconds = seconds;
        ++state.done;
        // Between two iterations: the state a checkpoint keeps.
        state.iteration_seconds = seconds;
        if (4 * p <= r.n && r.checkpoint != nullptr) {
            driver_checkpoint_boundary(r.checkpoint, r.s, state,
                                       r.checkpoint->earlier_seconds + *r.total);
        }
    } while (4 * p <= r.n);
    return 0;
}

} // namespace

int32_t driver_compute_pi(const run_size& size, int32_t radix, int32_t log10_radix, int32_t threads,
                          run_storage& s, int64_t setup_start_ms, double* total,
                          run_progress* progress, double test_seconds, run_checkpoint* checkpoint,
                          thread_steering* steering) {
    run_progress idle;
    agm_run r{
        size.n,     size.nfft, radix,   log10_radix, s, progress != nullptr ? progress : &idle,
        checkpoint, steering,  threads, total};
    const int32_t expected = iterations_expected(int64_t{log10_radix} * size.nfft);
    // A run that resumes from a checkpoint has its records and the loop's state from it (see
    // checkpoint.h), and goes on with the next iteration.
    const bool resumed = checkpoint != nullptr && checkpoint->resume;
    agm_state state;
    if (resumed) state = checkpoint->found.state;
    const double iteration_seconds =
        resumed ? state.iteration_seconds : kIterationTests * test_seconds;
    const double final_seconds = kFinalTests * test_seconds;
    driver_progress_phase(r.progress, kSetupTests * test_seconds,
                          expected * iteration_seconds + final_seconds, "set-up");
    // Faults the products and iterations report (-1): with the sizes the driver chose no check
    // refuses a call, so only a product whose rounding the watchdog does not trust, or a
    // coefficient the carry recovery cannot convert, gets here. The digits that follow would not
    // be pi's: the run stops after the set-up or the iteration that met it.
    int32_t fault = resumed ? 0 : agm_setup(r);
    driver_progress_pause(r.progress);
    driver_report("AGM iteration\n");
    if (fault != 0) return fault;
    *total += seconds_between(setup_start_ms, driver_clock_ms());
    std::fflush(stdout);

    fault = agm_iterations(r, state, expected, iteration_seconds, final_seconds);
    if (fault != 0) return fault;

    // pi from the state the loop leaves (final_combination).
    const int64_t start = driver_clock_ms();
    driver_progress_phase(r.progress, state.iteration_seconds * kFinalTests / kIterationTests, 0,
                          "final combination");
    steer(r, false);
    fault = final_combination(size.n, radix, log10_radix, size.nfft, s, state.pow2, r.threads);
    *total += seconds_between(start, driver_clock_ms());
    driver_progress_pause(r.progress);
    return fault;
}
