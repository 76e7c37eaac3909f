// SPDX-License-Identifier: MIT
// Products and squares against exact integer arithmetic.
#include <cmath>
#include <string>

#include "support/mp_support.h"

namespace {

// An exact value mant * radix^exp, on GMP integers: fast enough for numbers of 65538 digits.
struct exact {
    exact() { mpz_init(mant); }
    exact(const exact& o) : exp(o.exp) { mpz_init_set(mant, o.mant); }
    exact& operator=(const exact&) = delete;
    ~exact() { mpz_clear(mant); }
    mpz_t mant;
    int64_t exp = 0;
};

int32_t log10_of(int32_t radix) {
    return radix == 10 ? 1 : radix == 100 ? 2 : radix == 1000 ? 3 : 4;
}

// The digits first .. last - 1 of a, each at its own place, with a's sign.
exact digits_of(int32_t radix, const mp_number* a, int32_t first, int32_t last) {
    exact v;
    std::string text;
    const int16_t* d = mp_digits(a);
    const int32_t w = log10_of(radix);
    for (int32_t i = first; i < last; ++i) {
        std::string s = std::to_string(d[i]);
        text += std::string(static_cast<std::size_t>(w) - s.size(), '0') + s;
    }
    if (!text.empty()) mpz_set_str(v.mant, text.c_str(), 10);
    if (a->sign < 0) mpz_neg(v.mant, v.mant);
    if (a->sign == 0) mpz_set_ui(v.mant, 0);
    v.exp = int64_t{a->exponent} - (last - 1);
    return v;
}

void align(int32_t radix, exact& a, int64_t exp) {
    mpz_t p;
    mpz_init(p);
    mpz_ui_pow_ui(p, static_cast<unsigned long>(radix), static_cast<unsigned long>(a.exp - exp));
    mpz_mul(a.mant, a.mant, p);
    a.exp = exp;
    mpz_clear(p);
}

exact times(const exact& a, const exact& b) {
    exact v;
    mpz_mul(v.mant, a.mant, b.mant);
    v.exp = a.exp + b.exp;
    return v;
}

exact minus(int32_t radix, exact a, exact b) {
    const int64_t e = std::min(a.exp, b.exp);
    align(radix, a, e);
    align(radix, b, e);
    exact v;
    mpz_sub(v.mant, a.mant, b.mant);
    v.exp = e;
    return v;
}

// v cut (toward zero) to its first n digits.
exact truncated(int32_t radix, const exact& v, int32_t n) {
    exact t(v);
    const int32_t w = log10_of(radix);
    int64_t decimals = static_cast<int64_t>(mpz_sizeinbase(t.mant, 10));
    mpz_t p;
    mpz_init(p);
    mpz_ui_pow_ui(p, 10, static_cast<unsigned long>(decimals - 1));
    if (decimals > 1 && mpz_cmpabs(t.mant, p) < 0) --decimals; // sizeinbase may be one too many
    const int64_t digits = (decimals + w - 1) / w;
    if (digits > n) {
        mpz_ui_pow_ui(p, static_cast<unsigned long>(radix), static_cast<unsigned long>(digits - n));
        mpz_tdiv_q(t.mant, t.mant, p);
        t.exp += digits - n;
    }
    mpz_clear(p);
    return t;
}

// (want - z) in units of z's last digit (of radix^(1 - n) for a zero z), signed.
double signed_ulps(int32_t n, int32_t radix, const mp_number* z, const exact& want) {
    exact got = digits_of(radix, z, 0, n);
    if (z->sign == 0) got.exp = 1 - n;
    const int64_t unit = got.exp;
    exact diff = minus(radix, want, got);
    mpq_holder q;
    mpz_set(mpq_numref(q.q), diff.mant);
    mpz_ui_pow_ui(mpq_denref(q.q), static_cast<unsigned long>(radix),
                  static_cast<unsigned long>(unit - diff.exp));
    mpq_canonicalize(q.q);
    return mpq_get_d(q.q);
}

// |z - want| in units of z's last digit (of radix^(1 - n) for a zero z).
double ulps(int32_t n, int32_t radix, const mp_number* z, const exact& want) {
    return std::fabs(signed_ulps(n, radix, z, want));
}

// The split index, found here on its own: from nfft/2 + 1 past the places where both are zero.
int32_t split_at(int32_t n, int32_t nfft, const mp_number* x, const mp_number* y) {
    int32_t i = nfft / 2 + 1;
    while (i < n && mp_digits(x)[i] == 0 && mp_digits(y)[i] == 0) ++i;
    return i;
}

enum class Kind { random, nines, short_operand, zeros_after_split, zero, mixed_lead };

struct Case {
    int32_t nfft, radix;
    Kind kind;
};

std::string name_of(const Case& c) {
    static const char* const kinds[] = {"random", "nines",     "short", "zeros_after_split",
                                        "zero",   "mixed_lead"};
    return "nfft " + std::to_string(c.nfft) + " radix " + std::to_string(c.radix) + " " +
           kinds[static_cast<int>(c.kind)];
}

// Operands of one case, with the checks of every product operation on them.
class Products {
  public:
    explicit Products(const Case& c) : kind(c.kind) {
        nfft = c.nfft;
        radix = c.radix;
        n = nfft + 2;
        h = nfft / 2 + 1;
        std::mt19937_64 rng(static_cast<uint64_t>(nfft) * 31 + static_cast<uint64_t>(radix) +
                            static_cast<uint64_t>(c.kind) * 7);
        x = mp_buffer(n);
        y = mp_buffer(n);
        mp_random(n, radix, rng, x.get());
        mp_random(n, radix, rng, y.get());
        switch (c.kind) {
        case Kind::random:
            break;
        case Kind::nines:
            for (int32_t i = 0; i < n; ++i) x.digits()[i] = static_cast<int16_t>(radix - 1);
            for (int32_t i = 0; i < n; ++i) y.digits()[i] = static_cast<int16_t>(radix - 1);
            break;
        case Kind::short_operand:
            for (int32_t i = h; i < n; ++i) x.digits()[i] = y.digits()[i] = 0;
            break;
        case Kind::zeros_after_split:
            for (int32_t i = h; i < std::min(n - 1, h + 3); ++i) x.digits()[i] = y.digits()[i] = 0;
            break;
        case Kind::zero:
            mp_load_0(n, radix, y.get());
            break;
        case Kind::mixed_lead:
            // A small leading digit times a large one: the leading coefficient has one digit.
            x.digits()[0] = 1;
            y.digits()[0] = static_cast<int16_t>(radix - 1);
            break;
        }
        for (mp_buffer* b : {&x, &y}) EXPECT_TRUE(mp_record_ok(n, radix, b->get()));
        i = split_at(n, nfft, x.get(), y.get());
        ix = split_at(n, nfft, x.get(), x.get());
        iy = split_at(n, nfft, y.get(), y.get());
        for (std::vector<double>* d : {&d1, &d2, &d3}) *d = mp_array(nfft);
    }

    // An output record holding leftovers: every operation must write what it leaves there.
    mp_buffer dirty() const {
        mp_buffer z(n);
        mp_set(z.get(), n, 1, 99, {}, radix - 1);
        return z;
    }

    exact value(const mp_buffer& a) const { return digits_of(radix, a.get(), 0, n); }
    exact high(const mp_buffer& a) const { return digits_of(radix, a.get(), 0, std::min(n, h)); }
    exact low(const mp_buffer& a, int32_t from) const {
        exact v = digits_of(radix, a.get(), from, n);
        if (from >= n) mpz_set_ui(v.mant, 0);
        return v;
    }

    void expect_near(const mp_buffer& z, const exact& want, double bound, const char* what) const {
        EXPECT_TRUE(mp_record_ok(n, radix, z.get())) << what;
        EXPECT_LE(ulps(n, radix, z.get(), want), bound)
            << what << ": " << mp_describe(z.get(), std::min(n, 6));
    }

    void full_product_and_square();
    void high_part_products();
    void high_times_full();

    Kind kind;
    int32_t nfft = 0, radix = 0, n = 0, h = 0, i = 0, ix = 0, iy = 0;
    mp_buffer x{1}, y{1};
    std::vector<double> d1, d2, d3;
};

// The full product and square come within one unit of the exact result cut to n digits, also
// when the product of the first digits is below radix and the term Xl Yl, formed only in its
// leading coefficients, reaches into the last digit.

// A sum of a high and a low term is right to within the rounding of the low term and the
// truncation of the sum.
constexpr double sum_bound = 2.0;

void Products::full_product_and_square() {
    mp_buffer z = dirty(), tmp = dirty();
    mp_mul(n, radix, x.get(), y.get(), z.get(), tmp.get(), nfft, d1.data(), d2.data(), d3.data());
    const exact xy = times(value(x), value(y));
    expect_near(z, truncated(radix, xy, n), 1.0, "mp_mul against the exact product cut");
    if (kind == Kind::short_operand || kind == Kind::zero) {
        expect_near(z, xy, 0.0, "mp_mul of short operands");
    }

    // mp_mul_rem: the product (its cross terms cut, not rounded, at their last digit), and what
    // the exact one has beyond its last digit.
    mp_buffer zr = dirty();
    const double rem = mp_mul_rem(n, radix, x.get(), y.get(), zr.get(), tmp.get(), nfft, d1.data(),
                                  d2.data(), d3.data());
    expect_near(zr, truncated(radix, xy, n), 1.0, "mp_mul_rem against the exact product cut");
    if (zr->sign != 0) {
        // At the shortest lengths more of the low-times-low term lies beyond its leading
        // coefficients.
        EXPECT_NEAR(signed_ulps(n, radix, zr.get(), xy), rem, nfft <= 4 ? 0.25 : 0.01)
            << "mp_mul_rem: " << mp_describe(zr.get(), std::min(n, 6));
    } else {
        EXPECT_EQ(rem, 0.0);
    }

    // The product written over either operand.
    mp_buffer xs = x, ys = y;
    mp_mul(n, radix, xs.get(), y.get(), xs.get(), tmp.get(), nfft, d1.data(), d2.data(), d3.data());
    EXPECT_EQ(mp_describe(xs.get(), n), mp_describe(z.get(), n));
    mp_mul(n, radix, x.get(), ys.get(), ys.get(), tmp.get(), nfft, d1.data(), d2.data(), d3.data());
    EXPECT_EQ(mp_describe(ys.get(), n), mp_describe(z.get(), n));

    mp_buffer s = dirty();
    mp_squ(n, radix, x.get(), s.get(), tmp.get(), nfft, d1.data(), d2.data());
    const exact xx = times(value(x), value(x));
    expect_near(s, truncated(radix, xx, n), 1.0, "mp_squ against the exact square cut");
    xs = x;
    mp_squ(n, radix, xs.get(), xs.get(), tmp.get(), nfft, d1.data(), d2.data());
    EXPECT_EQ(mp_describe(xs.get(), n), mp_describe(s.get(), n));
}

void Products::high_part_products() {
    // Xh Yh fits the transform: exact with n = nfft + 2 digits.
    mp_buffer z = dirty();
    mp_mulh(n, radix, x.get(), y.get(), z.get(), nfft, d1.data(), d2.data());
    expect_near(z, times(high(x), high(y)), 0.0, "mp_mulh");
    // d1 now holds the saved transform of Xh: Xh times Y's digits from the split index on.
    mp_buffer zl = dirty();
    mp_mulh_use_in1fft(n, radix, d1.data(), h, y.get(), zl.get(), nfft, d2.data());
    expect_near(zl, times(high(x), low(y, iy)), 0.0, "mp_mulh_use_in1fft");

    mp_buffer q = dirty();
    mp_squh(n, radix, x.get(), q.get(), nfft, d1.data());
    const exact xhxh = times(high(x), high(x));
    expect_near(q, xhxh, 0.0, "mp_squh");
    mp_buffer xs = x;
    mp_squh(n, radix, xs.get(), xs.get(), nfft, d1.data());
    EXPECT_EQ(mp_describe(xs.get(), n), mp_describe(q.get(), n));

    // A saved transform reused gives the product of a fresh one.
    mp_buffer q2 = dirty();
    mp_squh_save_infft(n, radix, x.get(), q2.get(), nfft, d1.data(), d2.data());
    expect_near(q2, xhxh, 0.0, "mp_squh_save_infft");
    std::vector<double> saved = d1;
    mp_buffer q3 = dirty();
    mp_squh_use_in1fft(n, radix, saved.data(), q3.get(), nfft);
    EXPECT_EQ(mp_describe(q3.get(), n), mp_describe(q.get(), n));
}

void Products::high_times_full() {
    mp_buffer z = dirty(), tmp = dirty();
    mp_mulhf(n, radix, x.get(), y.get(), z.get(), tmp.get(), nfft, d1.data(), d2.data());
    const exact xhy = times(high(x), value(y));
    expect_near(z, xhy, sum_bound, "mp_mulhf");
    // d1 holds the saved transform of Xh: the same product again, and Xh X from it.
    const std::vector<double> saved = d1;
    mp_buffer z2 = dirty();
    mp_mulhf_use_in1fft(n, radix, d1.data(), y.get(), z2.get(), tmp.get(), nfft, d2.data());
    EXPECT_EQ(mp_describe(z2.get(), n), mp_describe(z.get(), n));
    EXPECT_EQ(d1, saved);
    mp_buffer ys = y;
    mp_mulhf(n, radix, x.get(), ys.get(), ys.get(), tmp.get(), nfft, d1.data(), d2.data());
    EXPECT_EQ(mp_describe(ys.get(), n), mp_describe(z.get(), n));

    // Xh X, not the square: the cross term is not doubled.
    mp_buffer xs = x;
    mp_squh_save_infft(n, radix, x.get(), z2.get(), nfft, d1.data(), d2.data());
    mp_squhf_use_infft(n, radix, d1.data(), xs.get(), xs.get(), tmp.get(), nfft, d2.data());
    expect_near(xs, times(high(x), value(x)), sum_bound, "mp_squhf_use_infft");
}

std::vector<Case> cases_at(int32_t nfft) {
    std::vector<Case> all;
    const Kind kinds[] = {Kind::random,        Kind::nines,
                          Kind::short_operand, Kind::zeros_after_split,
                          Kind::zero,          Kind::mixed_lead};
    for (int32_t radix : {10, 100, 1000, 10000}) {
        if (nfft > 1024 && radix != 10000) continue; // keeps the large lengths brief
        for (Kind k : kinds) {
            if (nfft > 4096 && k != Kind::random && k != Kind::nines) continue;
            all.push_back({nfft, radix, k});
        }
    }
    return all;
}

class ProductsAt : public testing::TestWithParam<int32_t> {};

INSTANTIATE_TEST_SUITE_P(Lengths, ProductsAt,
                         testing::Values(2, 4, 8, 16, 32, 64, 128, 256, 512, 1024, 2048, 4096, 8192,
                                         16384, 32768, 65536));

TEST_P(ProductsAt, FullProductAndSquare) {
    for (const Case& c : cases_at(GetParam())) {
        SCOPED_TRACE(name_of(c));
        Products(c).full_product_and_square();
    }
}

TEST_P(ProductsAt, HighPartProducts) {
    for (const Case& c : cases_at(GetParam())) {
        SCOPED_TRACE(name_of(c));
        Products(c).high_part_products();
    }
}

TEST_P(ProductsAt, HighTimesFull) {
    for (const Case& c : cases_at(GetParam())) {
        SCOPED_TRACE(name_of(c));
        Products(c).high_times_full();
    }
}

// The low term's exponent can come within i - 2 places of the high product's: here the cross
// terms reach radix^2 while the high product stays below radix. The sum then reads one digit of
// the low term beyond those converted; what the output record held before must not show.
TEST(Products, LowTermCloseToTheHighProduct) {
    constexpr int32_t radix = 10000, nfft = 8, n = nfft + 2;
    mp_buffer x(n), y(n);
    mp_set(x.get(), n, 1, 0, {radix - 1, radix / 2, 0, 0, 0}, radix - 1);
    mp_set(y.get(), n, 1, 0, {1, 0, 0, 0, 0}, radix - 1);
    std::vector<double> d1 = mp_array(nfft), d2 = mp_array(nfft), d3 = mp_array(nfft);
    std::vector<std::string> results;
    for (int fill : {0, radix - 1}) {
        mp_buffer z(n), tmp(n);
        mp_set(z.get(), n, 1, 0, {}, fill);
        mp_set(tmp.get(), n, 1, 0, {}, fill);
        mp_mul(n, radix, x.get(), y.get(), z.get(), tmp.get(), nfft, d1.data(), d2.data(),
               d3.data());
        const exact xy = times(digits_of(radix, x.get(), 0, n), digits_of(radix, y.get(), 0, n));
        EXPECT_LE(ulps(n, radix, z.get(), xy), sum_bound) << mp_describe(z.get(), n);
        results.push_back(mp_describe(z.get(), n));
    }
    EXPECT_EQ(results[0], results[1]);
}

// With n <= nfft/2 + 1 digits the low parts are empty: the full product is the high product, the
// exact product rounded at its last digit (half up, plus 0.5 / radix of a unit from the rounding
// of the cut-off tail; a whole unit when a carry runs out of the top).
TEST(Products, ShortRecordsGiveTheRoundedExactProduct) {
    std::mt19937_64 rng(99);
    for (int32_t radix : {10, 10000}) {
        for (int32_t nfft : {2, 8, 64}) {
            for (int32_t n = 1; n <= nfft / 2 + 1; ++n) {
                mp_buffer x(n), y(n), z(n), zh(n), tmp(n);
                mp_random(n, radix, rng, x.get());
                mp_random(n, radix, rng, y.get());
                std::vector<double> d1 = mp_array(nfft), d2 = mp_array(nfft), d3 = mp_array(nfft);
                mp_set(z.get(), n, 1, 5, {}, radix - 1);
                mp_mul(n, radix, x.get(), y.get(), z.get(), tmp.get(), nfft, d1.data(), d2.data(),
                       d3.data());
                mp_mulh(n, radix, x.get(), y.get(), zh.get(), nfft, d1.data(), d2.data());
                EXPECT_EQ(mp_describe(z.get(), n), mp_describe(zh.get(), n));
                const exact xy =
                    times(digits_of(radix, x.get(), 0, n), digits_of(radix, y.get(), 0, n));
                EXPECT_LE(ulps(n, radix, z.get(), xy), 1.0)
                    << "radix " << radix << " nfft " << nfft << " n " << n;
                const bool two_digit_lead = mp_digits(x.get())[0] * mp_digits(y.get())[0] >= radix;
                if (z->exponent == x->exponent + y->exponent + (two_digit_lead ? 1 : 0)) {
                    EXPECT_LE(ulps(n, radix, z.get(), xy), 0.5 + 0.5 / radix + 1e-9);
                }
            }
        }
    }
}

} // namespace
