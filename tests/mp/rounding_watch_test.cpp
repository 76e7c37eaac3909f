// SPDX-License-Identifier: MIT
// The rounding watchdog: each carry recovery notes the largest distance of a coefficient it
// rounded from its integer in the calling thread's record, the same bits in every form and thread
// count, and reports a product past the thread's bound as a fault (exact zero, -1).
#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <set>
#include <thread>
#include <utility>

#include "base/isa.h"
#include "mp/forms.h"
#include "mp/mul_internal.h"
#include "mp/transform_arrays.h"
#include "mp/tuning.h"
#include "support/mp_support.h"

using pi_agm::mp::mp_mul_cmul;
using pi_agm::mp::mp_mul_d2i;
using pi_agm::mp::mp_mul_i2d;

namespace {

using pi_agm::isa_form;

constexpr double kInf = std::numeric_limits<double>::infinity();

bool same_bits(double a, double b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// An inverse-transformed array whose coefficients are exact integers (random digits, scaled by
// nfft/2 as the transform leaves them) with a positive leading coefficient of 1.
std::vector<double> integer_array(int32_t nfft, int32_t radix, std::mt19937_64& rng) {
    std::uniform_int_distribution<int32_t> digit(0, radix - 1);
    const double half = nfft / 2;
    std::vector<double> d = mp_array(nfft);
    d[0] = 0.0;
    for (int32_t j = 2; j <= nfft; ++j) d[static_cast<std::size_t>(j)] = half * digit(rng);
    // Element 1 holds the leading coefficient folded onto coefficient nfft; element nfft + 1 the
    // signed leading coefficient itself.
    d[1] = half * (1 + digit(rng));
    d[static_cast<std::size_t>(nfft + 1)] = 1.0;
    return d;
}

// x with every digit radix/2 - 1: packed, every element is radix/2 - 1 and of one sign, and its
// square has the largest coefficients (and transform errors) a square of that length can have.
void worst_operand(int32_t n, int32_t radix, mp_number* x) {
    mp_set(x, n, 1, 0, {}, radix / 2 - 1);
}

// The square of x through mp_squ at n = nfft + 2: its status and the record it left.
struct square_result {
    int32_t status;
    mp_rounding_watch watch;
};
square_result square_noted(int32_t nfft, int32_t radix, const mp_number* x, mp_number* out) {
    const int32_t n = nfft + 2;
    mp_buffer tmp(n);
    std::vector<double> d1 = mp_array(nfft), d2 = mp_array(nfft);
    const double bound = mp_rounding_read().bound;
    mp_rounding_reset();
    mp_rounding_set_bound(bound);
    const int32_t status = mp_squ(n, radix, x, out, tmp.get(), nfft, d1.data(), d2.data());
    return {status, mp_rounding_read()};
}

TEST(RoundingWatch, ResetReadAndBound) {
    mp_rounding_set_bound(0.125);
    std::mt19937_64 rng(1);
    std::vector<double> d = integer_array(16, 10, rng);
    mp_buffer z(18);
    ASSERT_EQ(mp_mul_d2i(18, 10, 16, d.data(), z.get()), 0);
    mp_rounding_reset();
    const mp_rounding_watch w = mp_rounding_read();
    EXPECT_EQ(w.max_error, 0.0);
    EXPECT_EQ(w.bound, kMpRoundingBound);
    EXPECT_EQ(w.nfft, 0);
    EXPECT_EQ(w.radix, 0);
    EXPECT_EQ(w.products, 0);
    EXPECT_GT(kMpRoundingBound, 0.0);
    EXPECT_LT(kMpRoundingBound, 0.5);

    // A bound outside (0, 0.5] is taken as 0.5.
    const struct {
        double set, taken;
    } kBounds[] = {
        {0.125, 0.125},
        {0.5, 0.5},
        {std::numeric_limits<double>::denorm_min(), std::numeric_limits<double>::denorm_min()},
        {0.0, 0.5},
        {-0.0, 0.5},
        {-0.25, 0.5},
        {0.5000000000000001, 0.5},
        {1.0, 0.5},
        {kInf, 0.5},
        {-kInf, 0.5},
        {std::numeric_limits<double>::quiet_NaN(), 0.5}};
    for (const auto& b : kBounds) {
        mp_rounding_set_bound(b.set);
        EXPECT_TRUE(same_bits(mp_rounding_read().bound, b.taken)) << b.set;
        EXPECT_EQ(mp_rounding_read().products, 0) << "setting the bound keeps the record";
    }
    mp_rounding_reset();
    EXPECT_EQ(mp_rounding_read().bound, kMpRoundingBound);
}

// One coefficient of an exact array moved by a known distance: the record holds exactly that
// distance, and the conversion is a fault only where it passes the bound.
TEST(RoundingWatch, OneCoefficientOffGivesThatDistance) {
    constexpr int32_t kNfft = 2048;
    constexpr double kStrict = 0.0625;
    const struct {
        const char* what;
        int32_t n;     // digits converted
        int32_t index; // the element moved (coefficient index - 1)
        double offset; // in coefficient units
        double bound;
        double noted; // the distance the record is to hold
    } kCases[] = {
        {"none moved", kNfft + 2, 7, 0.0, kMpRoundingBound, 0.0},
        {"a chunk's coefficient, within", kNfft + 2, 1000, 0.1875, kMpRoundingBound, 0.1875},
        {"a chunk's coefficient, below", kNfft + 2, 1000, -0.1875, kMpRoundingBound, 0.1875},
        {"just at the bound", kNfft + 2, 1000, kMpRoundingBound, kMpRoundingBound,
         kMpRoundingBound},
        {"past the bound", kNfft + 2, 1000, 0.3125, kMpRoundingBound, 0.3125},
        {"past the bound, below", kNfft + 2, 1000, -0.3125, kMpRoundingBound, 0.3125},
        {"rounds to the next integer", kNfft + 2, 1000, 0.625, kMpRoundingBound, 0.375},
        {"the last coefficient", kNfft + 2, kNfft, 0.3125, kMpRoundingBound, 0.3125},
        // At 700 digits the chunks take digits 699 down to 188, pairs those down to 2 and digit 1
        // is rounded on its own; digit d has coefficient d + 1.
        {"the coefficient of digit 1", 700, 2, 0.3125, kMpRoundingBound, 0.3125},
        {"a pair after the chunks", 700, 100, -0.3125, kMpRoundingBound, 0.3125},
        {"a chunk's first coefficient", kNfft + 2, 2, 0.3125, kMpRoundingBound, 0.3125},
        {"the last kept digit", 700, 700, 0.1875, kMpRoundingBound, 0.1875},
        {"a stricter bound", kNfft + 2, 1000, 0.09375, kStrict, 0.09375},
        {"within a stricter bound", kNfft + 2, 1000, kStrict, kStrict, kStrict},
        // Past the kept digits the coefficients are summed into the last one, not rounded: they
        // do not count.
        {"summed into the tail", 700, 701, 0.375, kMpRoundingBound, 0.0},
        {"far in the tail", 700, 1500, 0.375, kMpRoundingBound, 0.0},
    };
    std::mt19937_64 rng(3);
    for (const int32_t radix : {10, 10000}) {
        for (const auto& c : kCases) {
            SCOPED_TRACE(testing::Message() << c.what << ", radix " << radix);
            std::vector<double> d = integer_array(kNfft, radix, rng);
            const std::vector<double> exact = d;
            d[static_cast<std::size_t>(c.index)] += kNfft / 2 * c.offset;
            const std::vector<double> moved = d;
            mp_buffer z(c.n + 1), w(c.n + 1);
            mp_rounding_reset();
            mp_rounding_set_bound(c.bound);
            mp_digits(z.get())[c.n] = 0x5a5a;
            const int32_t status = mp_mul_d2i(c.n, radix, kNfft, d.data(), z.get());
            const mp_rounding_watch r = mp_rounding_read();
            EXPECT_TRUE(same_bits(r.max_error, c.noted)) << r.max_error;
            EXPECT_EQ(r.products, 1);
            EXPECT_EQ(r.nfft, c.noted > 0.0 ? kNfft : 0);
            EXPECT_EQ(r.radix, c.noted > 0.0 ? radix : 0);
            EXPECT_EQ(mp_digits(z.get())[c.n], 0x5a5a) << "a digit beyond n was written";
            // What a conversion within the bound gives, for the digits and what `in` holds.
            std::vector<double> e = moved;
            mp_rounding_set_bound(0.5);
            ASSERT_EQ(mp_mul_d2i(c.n, radix, kNfft, e.data(), w.get()), 0);
            EXPECT_EQ(std::memcmp(d.data(), e.data(), d.size() * sizeof(double)), 0)
                << "a fault leaves in as a conversion does";
            if (c.noted > c.bound) {
                EXPECT_EQ(status, -1);
                EXPECT_EQ(z->sign, 0);
                EXPECT_EQ(z->exponent, 0);
                EXPECT_TRUE(mp_record_ok(c.n, radix, z.get()));
            } else {
                EXPECT_EQ(status, 0);
                EXPECT_EQ(mp_describe(z.get(), c.n), mp_describe(w.get(), c.n));
                EXPECT_EQ(z->sign, 1);
            }
        }
    }
}

// What a product at the radix mp_radix_select picks can meet: the choice keeps the error test's
// measure (twice the largest distance its square of the worst-case operand meets) below 0.4 for
// every radix above 10, and no product at that length and radix meets more than that square. The
// production bound must pass all of it, and lie no more than kBoundMargin above it: the square
// of the worst-case operand at radix 10000 meets 0.25 at nfft 2^25, the first length where
// radix 1000 is picked, and 0.48 at 2^26 (below), which the bound must catch.
constexpr double kPickedRadixMeets = 0.2;
constexpr double kBoundMargin = 0.0625;

TEST(RoundingWatch, ProductionBoundPassesWhatThePickedRadixMeetsAndLittleMore) {
    // The largest error_margin of a choice above radix 10, over test results a factor 1.0001
    // apart across every step of the choice, at a short, a middle and the longest length that
    // takes radix 10000: just below 0.4.
    double largest = 0.0;
    for (const int32_t n : {4, 1026, (1 << 24) + 2}) {
        for (double t = 1e-17; t < 0.01; t *= 1.0001) {
            const mp_radix_choice c = mp_radix_select(n, t);
            if (c.radix > 10) largest = std::max(largest, c.error_margin);
        }
    }
    EXPECT_LT(largest / 2, kPickedRadixMeets);
    EXPECT_GT(largest / 2, 0.999 * kPickedRadixMeets);
    EXPECT_GE(kMpRoundingBound, kPickedRadixMeets);
    EXPECT_LE(kMpRoundingBound, kPickedRadixMeets + kBoundMargin);

    // What the watchdog does with the bound a thread starts with, and after a reset: one
    // coefficient of an exact array moved by each distance.
    constexpr int32_t kNfft = 2048;
    const struct {
        double distance;
        bool fault;
    } kCases[] = {
        {0.0, false},
        {0.166, false}, // the square of the worst-case operand at nfft 2^24, radix 10000
        {kPickedRadixMeets, false},
        {kPickedRadixMeets + kBoundMargin + 0x1p-10, true},
        {0.28, true},
        {0.48, true}, // radix 10000 at nfft 2^26
        {0.4375, true},
        {0.5, true},
    };
    const auto check = [&](const char* thread) {
        std::mt19937_64 rng(13);
        const std::vector<double> exact = integer_array(kNfft, 10000, rng);
        for (const auto& c : kCases) {
            std::vector<double> d = exact;
            d[1000] += kNfft / 2 * c.distance;
            mp_buffer z(kNfft + 2);
            const int32_t status = mp_mul_d2i(kNfft + 2, 10000, kNfft, d.data(), z.get());
            EXPECT_EQ(status, c.fault ? -1 : 0) << thread << ", distance " << c.distance;
            EXPECT_NEAR(mp_rounding_read().max_error, c.distance, 1e-9) << thread;
            mp_rounding_reset();
        }
    };
    std::thread fresh(check, "a thread that set nothing");
    fresh.join();
    mp_rounding_set_bound(0.5);
    mp_rounding_reset();
    check("after a reset");
}

// The smallest honest product past the bound: the square of the worst-case operand at nfft 2^26,
// where radix 10000 passes kMpRoundingBound (at 2^25 it meets 0.25, the bound itself) and the
// radix the program picks (1000) stays far within it.
TEST(RoundingWatch, SquareAtATooLargeRadixIsAFault) {
    constexpr int32_t kNfft = 1 << 26;
    constexpr int32_t kN = kNfft + 2;
    std::vector<double> d1 = mp_array(kNfft), d2 = mp_array(kNfft);
    const mp_radix_choice choice = mp_radix_select(kN, mp_mul_radix_test(kN, 10, kNfft, d1.data()));
    ASSERT_EQ(choice.radix, 1000);
    mp_buffer x(kN), out(kN), tmp(kN);
    for (const int32_t radix : {1000, 10000}) {
        SCOPED_TRACE(testing::Message() << "radix " << radix);
        worst_operand(kN, radix, x.get());
        mp_rounding_reset();
        const int32_t status =
            mp_squ(kN, radix, x.get(), out.get(), tmp.get(), kNfft, d1.data(), d2.data());
        const mp_rounding_watch w = mp_rounding_read();
        EXPECT_EQ(w.nfft, kNfft);
        EXPECT_EQ(w.radix, radix);
        EXPECT_LE(w.max_error, 0.5);
        if (radix == choice.radix) {
            EXPECT_EQ(status, 0);
            EXPECT_LT(w.max_error, kMpRoundingBound / 10);
        } else {
            EXPECT_EQ(status, -1);
            EXPECT_GT(w.max_error, kMpRoundingBound);
            EXPECT_EQ(out->sign, 0);
            EXPECT_TRUE(mp_record_ok(kN, radix, out.get()));
        }
    }
    mp_rounding_reset();
}

TEST(RoundingWatch, ArrayThatCannotBeConvertedNotesInfinity) {
    constexpr int32_t kNfft = 64;
    std::mt19937_64 rng(5);
    for (const double spoiled : {std::numeric_limits<double>::quiet_NaN(), kInf, 0x1p52 * kNfft}) {
        std::vector<double> d = integer_array(kNfft, 100, rng);
        d[9] = spoiled;
        mp_buffer z(kNfft);
        mp_rounding_reset();
        mp_rounding_set_bound(0.5);
        EXPECT_EQ(mp_mul_d2i(kNfft, 100, kNfft, d.data(), z.get()), -1);
        const mp_rounding_watch r = mp_rounding_read();
        EXPECT_EQ(r.max_error, kInf) << spoiled;
        EXPECT_EQ(r.nfft, kNfft);
        EXPECT_EQ(r.radix, 100);
        EXPECT_EQ(r.products, 1);
        EXPECT_EQ(z->sign, 0);
    }
}

// The array is checked as carry recovery reads it: one element that cannot be converted (a NaN,
// an infinity, a coefficient or an exponent past its bound), wherever it lies (the exponent, the
// two places the unfolding takes, the edges of the carried chunks, the tail, the coefficients no
// step reads), makes every form on every thread count report infinity and leave the array as it
// was, on both sides of the threaded cut-off.
TEST(RoundingWatch, EveryPlaceThatCannotBeConvertedFailsInEveryForm) {
    constexpr int32_t kChunk = 2 * pi_agm::tuning::kCarryChains * pi_agm::tuning::kCarryChainPairs;
    std::mt19937_64 rng(11);
    for (const int32_t nfft : {64, pi_agm::tuning::kThreadedCarryFrom}) {
        const std::vector<double> clean = integer_array(nfft, 100, rng);
        for (const int32_t n : {nfft + 2, nfft / 2 + 1, 3}) {
            const int32_t m = std::min(n, nfft + 1); // g = 0: the leading coefficient is 1
            std::set<int32_t> places{0, 1, 2, 3, nfft / 2, nfft / 2 + 1, nfft, nfft + 1, m, m + 1};
            for (int32_t k = 1; k <= 2; ++k) {
                places.insert(std::max(2, m - k * kChunk + 1));
                places.insert(std::max(2, m - k * kChunk));
            }
            for (const int32_t place : places) {
                if (place > nfft + 1) continue; // past the array
                const double past = place == 0 ? 0x1p31 : 0x1p50 * nfft;
                for (const double spoiled :
                     {std::numeric_limits<double>::quiet_NaN(), kInf, -kInf, past, -past}) {
                    std::vector<double> bad = clean;
                    bad[static_cast<std::size_t>(place)] = spoiled;
                    for (const isa_form f :
                         {isa_form::scalar, isa_form::sse2, isa_form::avx2, isa_form::avx512}) {
                        if (!pi_agm::isa_runs(f)) continue;
                        for (const int32_t threads : {1, 3, 8}) {
                            std::vector<double> d = bad;
                            mp_buffer z(n);
                            const double noted = pi_agm::mp::mp_forms_of(f).d2i(
                                n, 100, nfft, d.data(), z.get(), threads);
                            EXPECT_EQ(noted, kInf)
                                << pi_agm::isa_name(f) << ", " << threads << " threads, nfft "
                                << nfft << ", n " << n << ", element " << place << " = " << spoiled;
                            EXPECT_EQ(std::memcmp(d.data(), bad.data(), d.size() * sizeof(double)),
                                      0)
                                << pi_agm::isa_name(f) << ", nfft " << nfft << ", n " << n
                                << ", element " << place;
                        }
                    }
                }
            }
            // The clean array converts, and gives the same result in every form.
            std::vector<double> d = clean;
            mp_buffer z(n);
            EXPECT_LT(
                pi_agm::mp::mp_forms_of(isa_form::scalar).d2i(n, 100, nfft, d.data(), z.get(), 1),
                0.5);
        }
    }
}

// The error test measures distances of its own and notes nothing; refused calls note nothing.
TEST(RoundingWatch, ErrorTestAndRefusalsNoteNothing) {
    std::vector<double> d = mp_array(1024);
    mp_buffer z(8);
    mp_rounding_reset();
    EXPECT_GT(mp_mul_radix_test(1026, 10000, 1024, d.data()), 0.0);
    EXPECT_EQ(mp_mul_d2i(8, 7, 1024, d.data(), z.get()), -1);
    EXPECT_EQ(mp_mul_d2i(0, 10, 1024, d.data(), z.get()), -1);
    EXPECT_EQ(mp_rounding_read().products, 0);
    EXPECT_EQ(mp_rounding_read().max_error, 0.0);
}

// Real squares of the worst-case operand: the radix the program picks for the length stays well
// within the bound, and a bound below what the square meets makes it a fault that mp_squ passes
// on. (Radix 10000 passes kMpRoundingBound at nfft 2^26: SquareAtATooLargeRadixIsAFault.)
TEST(RoundingWatch, StricterBoundTripsARealSquare) {
    for (const int32_t nfft : {1 << 10, 1 << 14}) {
        SCOPED_TRACE(testing::Message() << "nfft " << nfft);
        const int32_t n = nfft + 2;
        std::vector<double> test = mp_array(nfft);
        const mp_radix_choice choice =
            mp_radix_select(n, mp_mul_radix_test(n, 10, nfft, test.data()));
        mp_buffer x(n), out(n);
        worst_operand(n, choice.radix, x.get());
        mp_rounding_reset();
        const square_result honest = square_noted(nfft, choice.radix, x.get(), out.get());
        EXPECT_EQ(honest.status, 0);
        EXPECT_GT(honest.watch.max_error, 0.0);
        EXPECT_LT(honest.watch.max_error, choice.error_margin);
        EXPECT_EQ(honest.watch.nfft, nfft);
        EXPECT_EQ(honest.watch.radix, choice.radix);

        mp_rounding_set_bound(honest.watch.max_error);
        EXPECT_EQ(square_noted(nfft, choice.radix, x.get(), out.get()).status, 0)
            << "a bound the square only reaches";
        mp_rounding_set_bound(honest.watch.max_error / 2);
        const square_result strict = square_noted(nfft, choice.radix, x.get(), out.get());
        EXPECT_EQ(strict.status, -1);
        EXPECT_TRUE(same_bits(strict.watch.max_error, honest.watch.max_error));
        EXPECT_TRUE(mp_record_ok(n, choice.radix, out.get()));
        mp_rounding_reset();
    }
}

// The maximum of every form on every thread count, bit for bit the scalar form's on one thread.
TEST(RoundingWatch, EveryFormAndThreadCountNotesTheScalarBits) {
    const pi_agm::mp::mp_forms& scalar = pi_agm::mp::mp_forms_of(isa_form::scalar);
    std::mt19937_64 rng(7);
    for (const int32_t radix : {10, 100, 1000, 10000}) {
        for (const int32_t nfft : {2, 4, 16, 1024, 4096, 1 << 14}) {
            const int32_t h = nfft / 2 + 1;
            mp_buffer x(h), y(h);
            mp_random(h, radix, rng, x.get());
            if (nfft >= 1024) {
                worst_operand(h, radix, y.get());
            } else {
                mp_random(h, radix, rng, y.get());
            }
            std::vector<double> p = mp_array(nfft), q = mp_array(nfft);
            mp_mul_i2d(h, radix, nfft, 0, x.get(), p.data());
            mp_mul_i2d(h, radix, nfft, 0, y.get(), q.data());
            mp_mul_cmul(nfft, p.data(), q.data());
            for (const int32_t n : {1, 3, h, nfft + 2}) {
                std::vector<double> s = q;
                mp_buffer w(n);
                const double expected = scalar.d2i(n, radix, nfft, s.data(), w.get(), 1);
                if (nfft >= 1024 && n == nfft + 2) {
                    EXPECT_GT(expected, 0.0);
                }
                for (const isa_form f :
                     {isa_form::scalar, isa_form::sse2, isa_form::avx2, isa_form::avx512}) {
                    if (!pi_agm::isa_runs(f)) continue;
                    for (const int32_t threads : {1, 2, 3, 8}) {
                        std::vector<double> d = q;
                        mp_buffer z(n);
                        const double noted = pi_agm::mp::mp_forms_of(f).d2i(
                            n, radix, nfft, d.data(), z.get(), threads);
                        EXPECT_TRUE(same_bits(noted, expected))
                            << pi_agm::isa_name(f) << " " << threads << " threads, radix " << radix
                            << " nfft " << nfft << " n " << n << ": " << noted << " against "
                            << expected;
                    }
                }
            }
        }
    }
}

// Each thread's record is its own: what one thread's products meet and the bound it sets are
// not seen by another.
TEST(RoundingWatch, RecordsOfTwoThreadsStayIndependent) {
    constexpr int32_t kNfft = 1 << 12;
    constexpr int32_t kN = kNfft + 2;
    mp_rounding_reset();
    mp_rounding_set_bound(0.375);
    mp_rounding_watch seen[2];
    const auto work = [&](int32_t which) {
        const int32_t radix = which == 0 ? 10000 : 10;
        if (which == 0) mp_rounding_set_bound(0.125);
        mp_buffer x(kN), out(kN);
        worst_operand(kN, radix, x.get());
        for (int32_t i = 0; i < 50; ++i) {
            mp_buffer tmp(kN);
            std::vector<double> d1 = mp_array(kNfft), d2 = mp_array(kNfft);
            mp_squ(kN, radix, x.get(), out.get(), tmp.get(), kNfft, d1.data(), d2.data());
        }
        seen[which] = mp_rounding_read();
    };
    std::thread a(work, 0), b(work, 1);
    a.join();
    b.join();
    EXPECT_EQ(mp_rounding_read().products, 0) << "the calling thread's record saw neither";
    mp_buffer x(kN), out(kN);
    worst_operand(kN, 10000, x.get());
    const square_result alone = square_noted(kNfft, 10000, x.get(), out.get());
    EXPECT_TRUE(same_bits(seen[0].max_error, alone.watch.max_error));
    EXPECT_EQ(seen[0].products, 50 * alone.watch.products);
    EXPECT_EQ(seen[0].radix, 10000);
    EXPECT_EQ(seen[0].bound, 0.125);
    EXPECT_LT(seen[1].max_error, alone.watch.max_error);
    EXPECT_EQ(seen[1].products, seen[0].products);
    EXPECT_EQ(seen[1].bound, kMpRoundingBound);
    EXPECT_EQ(mp_rounding_read().bound, 0.375);
    mp_rounding_reset();
}

// A threaded product carries in segments on worker threads; the record of its caller holds the
// largest distance of them all, the one-thread product's bits.
TEST(RoundingWatch, ThreadedProductsFoldTheWorkersIntoTheCaller) {
    constexpr int32_t kNfft = 1 << 17;
    constexpr int32_t kN = kNfft + 2;
    constexpr int32_t kRadix = 10000;
    std::mt19937_64 rng(9);
    mp_buffer x(kN), y(kN), out(kN), tmp(kN);
    mp_random(kN, kRadix, rng, x.get(), 0, 0, false);
    worst_operand(kN, kRadix, y.get());
    std::vector<double> d1 = mp_array(kNfft), d2 = mp_array(kNfft), d3 = mp_array(kNfft);
    const auto product = [&](int32_t threads) {
        return mp_mul_threads(kN, kRadix, x.get(), y.get(), out.get(), tmp.get(), kNfft, d1.data(),
                              d2.data(), d3.data(), threads);
    };
    const auto square = [&](int32_t threads) {
        return mp_squh_threads(kN, kRadix, y.get(), out.get(), kNfft, d1.data(), threads);
    };
    const auto noted = [](const auto& run, int32_t threads) {
        mp_rounding_reset();
        EXPECT_EQ(run(threads), 0);
        return mp_rounding_read();
    };
    for (const auto& [what, run] :
         {std::pair{"mp_mul_threads", std::function<int32_t(int32_t)>(product)},
          std::pair{"mp_squh_threads", std::function<int32_t(int32_t)>(square)}}) {
        const mp_rounding_watch one = noted(run, 1);
        EXPECT_GT(one.max_error, 0.0) << what;
        EXPECT_EQ(one.nfft, kNfft) << what;
        for (const int32_t threads : {2, 4, 16}) {
            const mp_rounding_watch many = noted(run, threads);
            EXPECT_TRUE(same_bits(many.max_error, one.max_error))
                << what << ", " << threads << " threads: " << many.max_error << " against "
                << one.max_error;
            EXPECT_EQ(many.products, one.products) << what;
            EXPECT_EQ(many.nfft, one.nfft) << what;
            EXPECT_EQ(many.radix, one.radix) << what;
        }
    }
    mp_rounding_reset();
}

} // namespace
