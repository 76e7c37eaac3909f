// SPDX-License-Identifier: MIT
// The error test: squares the operand with the largest packed digits that a product at this
// transform length can have and measures how far the coefficients land from integers.
#include <algorithm>
#include <cmath>

#include "base/threads.h"
#include "fft/conv.h"
#include "mp/checks.h"
#include "mp/mp.h"
#include "mp/mul_internal.h"
#include "mp/parallel_copy.h"
#include "mp/tuning.h"

using namespace pi_agm::mp;

namespace {
// The test operand's packed values (element j + 1 of the array): radix - 1, radix, then h - 2
// values of (radix + 1)/2, then zeros, all of the largest magnitude packing gives them.
struct test_operand {
    int32_t radix;
    int64_t h;
};

double test_value(const test_operand& t, int64_t j) {
    if (j == 0) return t.radix - 1;
    if (j == 1) return t.radix;
    return j < t.h ? (t.radix + 1) / 2 : 0;
}

pi_agm::conv::sums test_tile(const void* context, int64_t first, int64_t stride, int32_t rows,
                             double* tile) {
    const test_operand& t = *static_cast<const test_operand*>(context);
    for (int32_t i = 0; i < rows; ++i) {
        for (int32_t l = 0; l < pi_agm::conv::kLanes; ++l) {
            const int64_t p = first + i * stride + l;
            tile[pi_agm::conv::kRowDoubles * i + l] = test_value(t, 2 * p);
            tile[pi_agm::conv::kRowDoubles * i + pi_agm::conv::kLanes + l] =
                test_value(t, 2 * p + 1);
        }
    }
    return {0, 0};
}
} // namespace

double mp_mul_radix_test_threads(int32_t n, int32_t radix, int32_t nfft, double* d,
                                 int32_t threads) {
    // n counts digits but reads none: every n >= 1 is valid (only the first nfft/2 + 1 matter).
    if (!mp_radix_ok(radix) || !mp_nfft_ok(nfft) || n < 1) return -1;
    const int32_t h = std::min(n, (nfft >> 1) + 1);
    if (pi_agm::conv::plan_exists(nfft)) {
        // The square as the products make it, on the convolution transform: the largest
        // distance of a coefficient from its integer, the same measure as the watchdog's.
        const pi_agm::conv::plan p = pi_agm::conv::make_plan(nfft);
        const test_operand t{radix, h};
        d[0] = 0.0;
        d[nfft + 1] = static_cast<double>(radix - 1) * (radix - 1); // the square's leading one
        pi_agm::conv::forward(p, d + 1, test_tile, &t, (h + 1) / 2, threads);
        pi_agm::conv::rows(p, pi_agm::conv::row_op::square, d + 1, nullptr, nullptr, threads);
        return 2.0 * pi_agm::conv::backward(p, d + 1, 2.0 / nfft, threads).distance;
    }
    d[nfft + 1] = radix - 1;
    if (h + 1 <= nfft) mp_fill_threads(d + h + 1, nfft - h, 0.0, threads);
    if (h >= 3) mp_fill_threads(d + 3, h - 2, static_cast<double>((radix + 1) / 2), threads);
    d[0] = 0.0;
    d[2] = radix;
    d[1] = radix - 1;
    mp_mul_csqu_threads(nfft, d, threads);
    return 2.0 * mp_mul_d2i_test_threads(radix, nfft, d, threads);
}

double mp_mul_radix_test(int32_t n, int32_t radix, int32_t nfft, double* d) {
    return mp_mul_radix_test_threads(n, radix, nfft, d, 1);
}

namespace pi_agm::mp {

namespace {

// Where the measurement's carry chain stands before a coefficient: the carries into the next two
// places.
struct test_state {
    int32_t u = 0;
    int32_t t = 0;
    bool operator==(const test_state&) const = default;
};

// The chain over coefficients hi down to lo (hi >= lo) from *s, which it leaves at the state
// after lo; returns the largest distance of a coefficient from its integer (0 for none).
double test_chain(double r, double f, double r2, const double* d, int32_t hi, int32_t lo,
                  test_state* s) {
    int32_t u = s->u;
    int32_t t = s->t;
    double maxdev = 0.0;
    for (int32_t j = hi; j >= lo; --j) {
        const double y = (u + f * d[j] + 0.5) * r2;
        const int32_t t_next = static_cast<int32_t>(y) - 1;
        const double z = (y - t_next) * r;
        const int32_t k = static_cast<int32_t>(z);
        const double w = (z - k) * r;
        const double dev = (w - 0.5) - std::trunc(w);
        maxdev = std::max(maxdev, std::fabs(dev));
        u = k + t;
        t = t_next;
    }
    *s = {u, t};
    return maxdev;
}

} // namespace

// The carry recovery of mp_mul_d2i over coefficients nfft down to 1, recording each one's
// distance from the nearest integer instead of producing digits.
double mp_mul_d2i_test(int32_t radix, int32_t nfft, double* d) {
    return mp_mul_d2i_test_parts(radix, nfft, d, 1, 0);
}

// The chain in parts, side by side. Every part but the first guesses the state it starts from by
// running the chain over the `overlap` coefficients above it from a zero state: the carries of a
// chain forget where they started within a few places (each place divides what came in by the
// radix). Once the parts are done, their guesses are checked from the top down against the
// states the parts before them ended in; a part whose guess was wrong runs again from the right
// state. So every part measures what the one chain measures, and the largest of the parts'
// distances (a maximum, whatever their order) is the one chain's, bit for bit.
double mp_mul_d2i_test_parts(int32_t radix, int32_t nfft, double* d, int32_t parts,
                             int32_t overlap) {
    const double r = radix;
    const double f = 2.0 / nfft;
    const double r2 = (1.0 / r) * (1.0 / r);
    const double lead = d[nfft + 1] * nfft * 0.5;
    d[nfft + 1] = d[1] - std::fabs(lead);
    // Coefficients nfft + 1 down to 2: part p takes those from top - start(p) down.
    const int32_t top = nfft + 1;
    const int64_t count = nfft;
    parts = std::clamp(parts, 1, std::min(nfft, tuning::kMaxCarrySegments));
    if (parts == 1) {
        test_state s;
        return test_chain(r, f, r2, d, top, 2, &s);
    }
    const auto hi_of = [&](int32_t p) {
        return top - static_cast<int32_t>(mp_part_start(count, parts, p));
    };
    test_state guess[tuning::kMaxCarrySegments];
    test_state end[tuning::kMaxCarrySegments];
    double dev[tuning::kMaxCarrySegments];
#pragma omp parallel for num_threads(parts) schedule(static, 1)
    for (int32_t p = 0; p < parts; ++p) {
        const int32_t hi = hi_of(p);
        test_state s;
        if (p > 0) {
            const int32_t from = std::min(top, hi + std::max(overlap, 0));
            if (from > hi) test_chain(r, f, r2, d, from, hi + 1, &s);
        }
        guess[p] = s;
        dev[p] = test_chain(r, f, r2, d, hi, hi_of(p + 1) + 1, &s);
        end[p] = s;
    }
    double maxdev = dev[0];
    for (int32_t p = 1; p < parts; ++p) {
        if (!(guess[p] == end[p - 1])) {
            test_state s = end[p - 1];
            dev[p] = test_chain(r, f, r2, d, hi_of(p), hi_of(p + 1) + 1, &s);
            end[p] = s;
        }
        maxdev = std::max(maxdev, dev[p]);
    }
    return maxdev;
}

double mp_mul_d2i_test_threads(int32_t radix, int32_t nfft, double* d, int32_t threads) {
    constexpr int32_t kOverlap = 32;
    return mp_mul_d2i_test_parts(
        radix, nfft, d, pi_agm::base::use_threads(threads, nfft, tuning::kThreadedCarryFrom),
        kOverlap);
}

} // namespace pi_agm::mp
