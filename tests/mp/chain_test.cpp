// SPDX-License-Identifier: MIT
// Random chains of operations at every radix: each result is fed to the next operation, and every
// result is checked with the record checker and against exact rational arithmetic on the very
// operands it was computed from. Results written over an operand must equal those written into a
// separate record.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "support/mp_support.h"

namespace {

enum class Op { add, sub, imul, idiv, mul, squ, inv, sqrt, count };

const char* op_name(Op op) {
    static const char* const names[] = {"mp_add", "mp_sub", "mp_imul", "mp_idiv",
                                        "mp_mul", "mp_squ", "mp_inv",  "mp_sqrt"};
    return names[static_cast<int>(op)];
}

// The error a Newton result may carry, in units of its last digit: the last step starts from the
// approximation rounded to half the digits plus one, so the last digit is a guard digit that can
// be off by about radix units.
constexpr double newton_bound(int32_t radix) {
    return 4.0 * radix;
}

// radix^power as an exact rational.
void radix_power(int32_t radix, int64_t power, mpq_t out) {
    mpz_ui_pow_ui(mpq_numref(out), static_cast<unsigned long>(radix),
                  static_cast<unsigned long>(power < 0 ? -power : power));
    mpz_set_ui(mpq_denref(out), 1);
    if (power < 0) mpq_inv(out, out);
}

// |value(z) - exact| in units of radix^(top - count + 1): the last of count digits whose first
// carries the power top.
double units_off(int32_t count, int32_t radix, const mp_number* z, const mpq_t exact, int64_t top) {
    mpq_holder got, unit;
    mp_to_mpq(count, radix, z, got);
    mpq_sub(got, got, exact);
    mpq_abs(got, got);
    radix_power(radix, top - count + 1, unit);
    mpq_div(got, got, unit);
    return mpq_get_d(got);
}

// |x - sqrt(value)| in units of x's last digit, for x > 0 and value >= 0, from
// |x^2 - value| / (2 x unit); the two differ by the factor (x + sqrt(value)) / (2 x), which is
// within a tiny fraction of 1 for any x that passes.
double sqrt_units_off(int32_t count, int32_t radix, const mp_number* x, const mpq_t value) {
    mpq_holder xv, diff, unit;
    mp_to_mpq(count, radix, x, xv);
    mpq_mul(diff, xv, xv);
    mpq_sub(diff, diff, value);
    mpq_abs(diff, diff);
    radix_power(radix, int64_t{x->exponent} - count + 1, unit);
    mpq_mul(unit, unit, xv);
    mpq_add(unit, unit, unit);
    mpq_div(diff, diff, unit);
    return mpq_get_d(diff);
}

// The radix the error test picks at each length of the chains, written out so that a change of
// the test fails ChainLengths below instead of changing the cases. Measured as the program
// measures it: mp_radix_select(nfft + 2, mp_mul_radix_test(nfft + 2, 10, nfft, d)). After a change
// of the transform or the test that moves a pick, the failure of ChainLengths prints this table
// as measured (`build/tests/mp_chain_test --gtest_filter=ChainLengths.*`).
struct Picked {
    int32_t nfft, radix;
};
constexpr Picked kPicked[] = {
    {2, 10000}, {4, 10000}, {8, 10000}, {32, 10000}, {128, 10000}, {1024, 10000},
};

// The radix the error test picks at transform length nfft.
int32_t picked_radix(int32_t nfft) {
    std::vector<double> d = mp_array(nfft);
    return mp_radix_select(nfft + 2, mp_mul_radix_test(nfft + 2, 10, nfft, d.data())).radix;
}

TEST(ChainLengths, TheErrorTestPicksTheRadixOfTheTable) {
    bool same = true;
    testing::Message measured;
    for (const Picked& p : kPicked) {
        const int32_t radix = picked_radix(p.nfft);
        same = same && radix == p.radix;
        measured << "{" << p.nfft << ", " << radix << "}, ";
    }
    EXPECT_TRUE(same) << "the error test picks, by length: " << measured;
}

struct Pair {
    int32_t radix, nfft, steps;
};

// One chain: the running value v, a second operand w and the records and arrays of the calls.
class Chain {
  public:
    explicit Chain(const Pair& p)
        : radix(p.radix), nfft(p.nfft), n(p.nfft + 2), v(n), w(n), z(n), y(n), tmp1(n), tmp2(n),
          d1(mp_array(nfft)), d2(mp_array(nfft)), d3(mp_array(nfft)),
          rng(static_cast<uint64_t>(p.radix) * 7919u + static_cast<uint64_t>(p.nfft)) {
        reseed();
    }

    void step(int32_t index);

  private:
    void reseed() { mp_random(n, radix, rng, v.get(), -4, 4); }
    int32_t pick(int32_t below) {
        return static_cast<int32_t>(rng() % static_cast<uint64_t>(below));
    }
    // A record filled with leftovers: an operation must write everything it leaves there.
    void dirty(mp_buffer& b) { mp_set(b.get(), n, -1, 77, {}, radix - 1); }
    void choose_operand();
    int32_t choose_factor();
    bool same(const mp_buffer& a, const mp_buffer& b) const {
        return mp_describe(a.get(), n) == mp_describe(b.get(), n);
    }
    void check_add_sub(Op op);
    void check_imul();
    void check_idiv();
    void check_mul(Op op);
    void check_inv();
    void check_sqrt();
    std::string where() const {
        return "v " + mp_describe(v.get(), std::min(n, 8)) + " w " +
               mp_describe(w.get(), std::min(n, 8));
    }

    int32_t radix, nfft, n;
    mp_buffer v, w, z, y, tmp1, tmp2;
    std::vector<double> d1, d2, d3;
    std::mt19937_64 rng;
    bool advanced = false; // whether z holds the next value of the chain
};

// The second operand of an addition, subtraction or product: the kinds of operand that take
// the different paths of the digit routines.
void Chain::choose_operand() {
    const int32_t ev = v->exponent;
    switch (pick(7)) {
    case 0: // overlapping digits
    case 1:
        mp_random(n, radix, rng, w.get(), ev - 3, ev + 3);
        break;
    case 2: // the running value itself: doubling, exact cancellation, squaring
        w = v;
        break;
    case 3: // equal except in the low digits: deep cancellation in a subtraction
        if (v->sign == 0) {
            mp_random(n, radix, rng, w.get());
            break;
        }
        w = v;
        for (int32_t i = std::max(1, n - 1 - pick(3)); i < n; ++i)
            w.digits()[i] = static_cast<int16_t>(pick(radix));
        if (pick(2) == 0) w->sign = -w->sign;
        break;
    case 4: // zero
        mp_load_0(n, radix, w.get());
        break;
    case 5: // shifted by the whole digit count or more: nothing of it is kept
        mp_random(n, radix, rng, w.get(), ev - n - pick(3), ev - n);
        break;
    default: // all digits radix - 1: carries run through every digit
        mp_set(w.get(), n, pick(2) ? 1 : -1, ev + pick(3) - 1, {}, radix - 1);
        break;
    }
}

int32_t Chain::choose_factor() {
    const int32_t table[] = {0,         1,     -1,        2,          3,       -7,     10,
                             radix - 1, radix, 123456789, -987654321, INT_MAX, INT_MIN};
    constexpr int32_t entries = static_cast<int32_t>(sizeof table / sizeof table[0]);
    if (pick(4) == 0) return static_cast<int32_t>(static_cast<uint32_t>(rng()));
    return table[pick(entries)];
}

void Chain::check_add_sub(Op op) {
    choose_operand();
    SCOPED_TRACE(where());
    auto run = [&](const mp_number* a, const mp_number* b, mp_number* out) {
        return op == Op::add ? mp_add(n, radix, a, b, out) : mp_sub(n, radix, a, b, out);
    };
    dirty(z);
    ASSERT_EQ(run(v.get(), w.get(), z.get()), 0);
    ASSERT_TRUE(mp_record_ok(n, radix, z.get()));
    mpq_holder a, b, exact;
    mp_to_mpq(n, radix, v.get(), a);
    mp_to_mpq(n, radix, w.get(), b);
    if (op == Op::add) {
        mpq_add(exact, a, b);
    } else {
        mpq_sub(exact, a, b);
    }
    // The digits of the smaller operand below the larger one's last digit are dropped (less than
    // one unit of that digit), and a carry out of the top drops the sum's last digit (less than
    // one unit of the result's last digit).
    int64_t top = INT64_MIN;
    for (const mp_number* r : {v.get(), w.get(), z.get()}) {
        if (r->sign != 0) top = std::max<int64_t>(top, r->exponent);
    }
    if (top == INT64_MIN) top = 0;
    EXPECT_LE(units_off(n, radix, z.get(), exact, top), 2.0) << "z " << mp_describe(z.get(), n);
    if (mpq_sgn(exact.q) == 0) {
        EXPECT_EQ(z->sign, 0);
    }

    // In place: over the first operand, over the second, and over both when they are one.
    mp_buffer over = v;
    run(over.get(), w.get(), over.get());
    EXPECT_TRUE(same(over, z)) << "written over the first operand";
    over = w;
    run(v.get(), over.get(), over.get());
    EXPECT_TRUE(same(over, z)) << "written over the second operand";
    if (same(v, w)) {
        over = v;
        run(over.get(), over.get(), over.get());
        EXPECT_TRUE(same(over, z)) << "both operands and the result in one record";
    }
    advanced = true;
}

void Chain::check_imul() {
    const int32_t k = choose_factor();
    SCOPED_TRACE("k " + std::to_string(k));
    dirty(z);
    mp_imul(n, radix, v.get(), k, z.get());
    ASSERT_TRUE(mp_record_ok(n, radix, z.get()));
    mpq_holder exact, factor;
    mp_to_mpq(n, radix, v.get(), exact);
    mpq_set_si(factor, k, 1);
    mpq_mul(exact, exact, factor);
    // Truncated: below one unit of the last digit.
    EXPECT_LT(units_off(n, radix, z.get(), exact, z->exponent), 1.0)
        << "z " << mp_describe(z.get(), n);
    if (k == 0 || v->sign == 0) {
        EXPECT_EQ(z->sign, 0);
    }
    mp_buffer over = v;
    mp_imul(n, radix, over.get(), k, over.get());
    EXPECT_TRUE(same(over, z)) << "written over the operand";
    advanced = true;
}

void Chain::check_idiv() {
    const int32_t k = choose_factor();
    SCOPED_TRACE("k " + std::to_string(k));
    dirty(z);
    const mp_buffer before = z;
    if (k == 0) {
        EXPECT_EQ(mp_idiv(n, radix, v.get(), k, z.get()), -1);
        EXPECT_TRUE(same(z, before)) << "a division by zero must leave the result alone";
        return;
    }
    ASSERT_EQ(mp_idiv(n, radix, v.get(), k, z.get()), 0);
    ASSERT_TRUE(mp_record_ok(n, radix, z.get()));
    mpq_holder exact, divisor;
    mp_to_mpq(n, radix, v.get(), exact);
    mpq_set_si(divisor, k, 1);
    mpq_div(exact, exact, divisor);
    EXPECT_LT(units_off(n, radix, z.get(), exact, z->exponent), 1.0)
        << "z " << mp_describe(z.get(), n);
    mp_buffer over = v;
    ASSERT_EQ(mp_idiv(n, radix, over.get(), k, over.get()), 0);
    EXPECT_TRUE(same(over, z)) << "written over the operand";
    advanced = true;
}

void Chain::check_mul(Op op) {
    if (op == Op::mul) {
        choose_operand();
    } else {
        w = v;
    }
    SCOPED_TRACE(where());
    dirty(z);
    dirty(tmp1);
    if (op == Op::mul) {
        mp_mul(n, radix, v.get(), w.get(), z.get(), tmp1.get(), nfft, d1.data(), d2.data(),
               d3.data());
    } else {
        mp_squ(n, radix, v.get(), z.get(), tmp1.get(), nfft, d1.data(), d2.data());
    }
    ASSERT_TRUE(mp_record_ok(n, radix, z.get()));
    mpq_holder a, b, exact;
    mp_to_mpq(n, radix, v.get(), a);
    mp_to_mpq(n, radix, w.get(), b);
    mpq_mul(exact, a, b);
    // The product of the two low halves is not formed: it lies below the last digit when the
    // leading digits' product has two digits, and reaches up to radix units into it otherwise.
    const int32_t lead = v.digits()[0] * w.digits()[0];
    const double bound = lead >= radix || lead == 0 ? 2.0 : radix + 2.0;
    EXPECT_LE(units_off(n, radix, z.get(), exact, z->exponent), bound)
        << "z " << mp_describe(z.get(), n);
    if (mpq_sgn(exact.q) == 0) {
        EXPECT_EQ(z->sign, 0);
    }
    mp_buffer over = v;
    if (op == Op::mul) {
        mp_mul(n, radix, over.get(), w.get(), over.get(), tmp1.get(), nfft, d1.data(), d2.data(),
               d3.data());
    } else {
        mp_squ(n, radix, over.get(), over.get(), tmp1.get(), nfft, d1.data(), d2.data());
    }
    EXPECT_TRUE(same(over, z)) << "written over the operand";
    advanced = true;
}

void Chain::check_inv() {
    dirty(z);
    const mp_buffer before = z;
    const int32_t result =
        mp_inv(n, radix, v.get(), z.get(), tmp1.get(), tmp2.get(), nfft, d1.data(), d2.data());
    if (v->sign == 0) {
        EXPECT_EQ(result, -1);
        EXPECT_TRUE(same(z, before)) << "the reciprocal of zero must leave the result alone";
        return;
    }
    ASSERT_EQ(result, 0);
    ASSERT_TRUE(mp_record_ok(n, radix, z.get()));
    EXPECT_EQ(z->sign, v->sign);
    mpq_holder exact;
    mp_to_mpq(n, radix, v.get(), exact);
    mpq_inv(exact, exact);
    EXPECT_LE(units_off(n, radix, z.get(), exact, z->exponent), newton_bound(radix))
        << "z " << mp_describe(z.get(), n);
    advanced = true;
}

void Chain::check_sqrt() {
    dirty(z);
    dirty(y);
    const mp_buffer z_before = z, y_before = y;
    const int32_t result =
        mp_sqrt(n, radix, v.get(), z.get(), y.get(), tmp1.get(), nfft, d1.data(), d2.data());
    if (v->sign < 0) {
        EXPECT_EQ(result, -1);
        EXPECT_TRUE(same(z, z_before) && same(y, y_before))
            << "the square root of a negative number must leave the results alone";
        return;
    }
    ASSERT_EQ(result, 0);
    ASSERT_TRUE(mp_record_ok(n, radix, z.get()));
    if (v->sign == 0) {
        EXPECT_EQ(z->sign, 0);
        advanced = true;
        return;
    }
    ASSERT_TRUE(mp_record_ok(n, radix, y.get()));
    EXPECT_EQ(z->sign, 1);
    mpq_holder value;
    mp_to_mpq(n, radix, v.get(), value);
    EXPECT_LE(sqrt_units_off(n, radix, z.get(), value), newton_bound(radix))
        << "z " << mp_describe(z.get(), n);
    advanced = true;
}

void Chain::step(int32_t index) {
    // A zero or a value driven far out by repeated products or quotients starts a fresh chain.
    if ((v->sign == 0 && pick(2) == 0) || v->exponent > 200 || v->exponent < -200) reseed();
    const auto op = static_cast<Op>(pick(static_cast<int32_t>(Op::count)));
    SCOPED_TRACE(std::string("step ") + std::to_string(index) + " " + op_name(op) + " of v " +
                 mp_describe(v.get(), n));
    advanced = false;
    switch (op) {
    case Op::add:
    case Op::sub:
        check_add_sub(op);
        break;
    case Op::imul:
        check_imul();
        break;
    case Op::idiv:
        check_idiv();
        break;
    case Op::mul:
    case Op::squ:
        check_mul(op);
        break;
    case Op::inv:
        check_inv();
        break;
    case Op::sqrt:
        check_sqrt();
        break;
    case Op::count:
        break;
    }
    if (advanced) v = z;
}

class Chains : public testing::TestWithParam<Pair> {};

TEST_P(Chains, EveryResultIsAValidRecordNearTheExactValue) {
    const Pair p = GetParam();
    Chain chain(p);
    for (int32_t i = 0; i < p.steps && !HasFatalFailure() && !HasNonfatalFailure(); ++i) {
        chain.step(i);
    }
}

// Every radix up to the one the error test picks, at every length of the table.
std::vector<Pair> pairs() {
    std::vector<Pair> all;
    for (int32_t radix : {10, 100, 1000, 10000}) {
        for (const Picked& p : kPicked) {
            if (radix <= p.radix) all.push_back({radix, p.nfft, p.nfft >= 1024 ? 60 : 200});
        }
    }
    return all;
}

std::string pair_name(const testing::TestParamInfo<Pair>& info) {
    return "radix" + std::to_string(info.param.radix) + "_nfft" + std::to_string(info.param.nfft);
}

INSTANTIATE_TEST_SUITE_P(EveryRadix, Chains, testing::ValuesIn(pairs()), pair_name);

} // namespace
