// SPDX-License-Identifier: MIT
// Every instruction-set form of the vectorised number routines that runs on this processor gives
// the bits of the scalar form: the spectral pair steps, packing, carry recovery and the digit
// carries, on random inputs and on the inputs where the vector forms take their other paths
// (partial twiddle blocks, digits at the balancing edge, runs of digits that carry across
// blocks, aliased results).
#include <cstring>

#include "base/isa.h"
#include "mp/forms.h"
#include "mp/transform_arrays.h"
#include "support/mp_support.h"

using pi_agm::mp::mp_mul_cmul;
using pi_agm::mp::mp_mul_i2d;

namespace {

using pi_agm::isa_form;
using pi_agm::mp::mp_forms;
using pi_agm::mp::mp_forms_of;

class Forms : public testing::TestWithParam<isa_form> {
  protected:
    void SetUp() override {
        if (!pi_agm::isa_runs(GetParam())) GTEST_SKIP() << "the form does not run here";
    }
    const mp_forms& form() const { return mp_forms_of(GetParam()); }
    static const mp_forms& scalar() { return mp_forms_of(isa_form::scalar); }
};

INSTANTIATE_TEST_SUITE_P(EveryForm, Forms,
                         testing::Values(isa_form::sse2, isa_form::avx2, isa_form::avx512),
                         [](const testing::TestParamInfo<isa_form>& info) {
                             return std::string(pi_agm::isa_name(info.param));
                         });

std::vector<double> random_array(int32_t nfft, std::mt19937_64& rng) {
    std::uniform_real_distribution<double> uniform(-1.0, 1.0);
    std::vector<double> d = mp_array(nfft);
    for (double& v : d) v = uniform(rng);
    return d;
}

bool same_bits(const std::vector<double>& a, const std::vector<double>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), sizeof(double) * a.size()) == 0;
}

// 4 has no pairs, 8 one, 1024 a full and a partial twiddle block, 2048 and 1 << 14 the blocks of
// several chains run side by side.
constexpr int32_t kLengths[] = {4, 8, 16, 32, 64, 256, 1024, 2048, 4096, 1 << 14};

TEST_P(Forms, PairStepsGiveTheScalarBits) {
    std::mt19937_64 rng(7);
    for (const int32_t nfft : kLengths) {
        const std::vector<double> a0 = random_array(nfft, rng), b0 = random_array(nfft, rng),
                                  c0 = random_array(nfft, rng);
        // Runs a routine of both forms on copies of the arrays and compares every array.
        const auto check = [&](const char* name, auto run) {
            std::vector<double> a = a0, b = b0, c = c0, sa = a0, sb = b0, sc = c0;
            // The form's step in three parts one after the other (the parts of a threaded
            // step), the scalar form's whole.
            for (int32_t part = 0; part < 3; ++part) {
                run(form(), a.data() + 1, b.data() + 1, c.data() + 1, part, 3);
            }
            run(scalar(), sa.data() + 1, sb.data() + 1, sc.data() + 1, 0, 1);
            EXPECT_TRUE(same_bits(a, sa) && same_bits(b, sb) && same_bits(c, sc))
                << name << " at nfft " << nfft;
        };
        check("rcmul", [&](const mp_forms& t, double* a, double* b, double*, int32_t p,
                           int32_t ps) { t.rcmul(nfft, a, b, p, ps); });
        check("rcmul_nt_in1", [&](const mp_forms& t, double* a, double* b, double*, int32_t p,
                                  int32_t ps) { t.rcmul_nt_in1(nfft, a, b, p, ps); });
        check("rcmul_nt_in2", [&](const mp_forms& t, double* a, double* b, double*, int32_t p,
                                  int32_t ps) { t.rcmul_nt_in2(nfft, a, b, p, ps); });
        check("rcmul_nt_out", [&](const mp_forms& t, double* a, double* b, double*, int32_t p,
                                  int32_t ps) { t.rcmul_nt_out(nfft, a, b, p, ps); });
        check("rcmul_nt_in1_add", [&](const mp_forms& t, double* a, double* b, double* c, int32_t p,
                                      int32_t ps) { t.rcmul_nt_in1_add(nfft, a, b, c, p, ps); });
        check("rcsqu", [&](const mp_forms& t, double* a, double*, double*, int32_t p, int32_t ps) {
            t.rcsqu(nfft, a, p, ps);
        });
        check("rcsqu_save", [&](const mp_forms& t, double* a, double* b, double*, int32_t p,
                                int32_t ps) { t.rcsqu_save(nfft, a, b, p, ps); });
        check("rcsqu_nt_in", [&](const mp_forms& t, double* a, double*, double*, int32_t p,
                                 int32_t ps) { t.rcsqu_nt_in(nfft, a, p, ps); });
    }
}

// A random number whose digits are often at the balancing edge radix/2 - 1 (in runs, which
// carry through a whole block), at radix/2, or radix - 1.
void edgy_digits(int32_t n, int32_t radix, std::mt19937_64& rng, mp_buffer* x) {
    mp_random(n, radix, rng, x->get());
    std::uniform_int_distribution<int> pick(0, 5);
    const int16_t special[] = {static_cast<int16_t>(radix / 2 - 1), static_cast<int16_t>(radix / 2),
                               static_cast<int16_t>(radix - 1)};
    int16_t* d = x->digits();
    for (int32_t i = 1; i < n; ++i) {
        const int k = pick(rng);
        if (k < 3) {
            const int32_t run = std::min<int32_t>(n - i, 1 + pick(rng) * 4);
            for (int32_t r = 0; r < run; ++r) d[i + r] = special[k];
            i += run - 1;
        }
    }
}

TEST_P(Forms, PackingGivesTheScalarBits) {
    std::mt19937_64 rng(11);
    for (const int32_t radix : {10, 100, 1000, 10000}) {
        // 1 << 15 and 1 << 16: the form balances its digits in segments (three threads asked for).
        for (const int32_t nfft : {4, 16, 64, 256, 1024, 1 << 15, 1 << 16}) {
            for (const int32_t n : {1, 2, 3, 9, 17, nfft / 2 + 1, nfft + 2}) {
                mp_buffer x(n);
                (n > 3 && nfft > 16 ? edgy_digits(n, radix, rng, &x)
                                    : mp_random(n, radix, rng, x.get()));
                for (const int32_t shift : {0, 1, 2, 5, n - 1, n}) {
                    if (shift < 0) continue;
                    std::vector<double> d = mp_array(nfft), s = mp_array(nfft);
                    form().i2d(n, radix, nfft, shift, x.get(), d.data(), 3);
                    scalar().i2d(n, radix, nfft, shift, x.get(), s.data(), 1);
                    EXPECT_TRUE(same_bits(d, s)) << "radix " << radix << " nfft " << nfft << " n "
                                                 << n << " shift " << shift;
                }
            }
        }
    }
}

TEST_P(Forms, CarryRecoveryGivesTheScalarDigits) {
    std::mt19937_64 rng(13);
    for (const int32_t radix : {10, 100, 1000, 10000}) {
        for (const int32_t nfft : {2, 4, 8, 16, 64, 256, 1024, 4096}) {
            const int32_t h = nfft / 2 + 1;
            mp_buffer x(h), y(h);
            edgy_digits(h, radix, rng, &x);
            mp_random(h, radix, rng, y.get());
            std::vector<double> p = mp_array(nfft), q = mp_array(nfft);
            mp_mul_i2d(h, radix, nfft, 0, x.get(), p.data());
            mp_mul_i2d(h, radix, nfft, 0, y.get(), q.data());
            mp_mul_cmul(nfft, p.data(), q.data());
            for (const int32_t n : {1, 2, 3, 7, h, nfft, nfft + 2, nfft + 5}) {
                std::vector<double> d = q, s = q;
                mp_buffer z(n), w(n);
                // The form's carries in three segments where the number is long enough.
                form().d2i(n, radix, nfft, d.data(), z.get(), 3);
                scalar().d2i(n, radix, nfft, s.data(), w.get(), 1);
                EXPECT_EQ(mp_describe(z.get(), n), mp_describe(w.get(), n))
                    << "radix " << radix << " nfft " << nfft << " n " << n;
                EXPECT_TRUE(same_bits(d, s));
            }
        }
    }
}

// Digit strings with long runs of the digits that pass a carry (radix - 1) or a borrow (0).
std::vector<int16_t> carry_runs(int32_t len, int32_t radix, std::mt19937_64& rng) {
    std::uniform_int_distribution<int> digit(0, radix - 1);
    std::uniform_int_distribution<int> pick(0, 3);
    std::vector<int16_t> d(static_cast<std::size_t>(len) + 1);
    for (int32_t i = 0; i < len;) {
        const int k = pick(rng);
        const int32_t run = std::min<int32_t>(len - i, k == 0 ? 1 : 1 + digit(rng) % 40);
        const int v = k == 1 ? radix - 1 : k == 2 ? 0 : digit(rng);
        for (int32_t r = 0; r < run; ++r)
            d[static_cast<std::size_t>(i + r)] = static_cast<int16_t>(v);
        i += run;
    }
    return d;
}

TEST_P(Forms, DigitCarriesGiveTheScalarDigits) {
    std::mt19937_64 rng(17);
    for (const int32_t radix : {10, 10000}) {
        for (const int32_t len : {0, 1, 31, 32, 33, 64, 95, 200, 1000}) {
            for (const bool subtract : {false, true}) {
                const auto run = [&](const mp_forms& t, const int16_t* a, const int16_t* b,
                                     int16_t* z, int32_t c) {
                    return subtract ? t.carry_sub(radix, len, a, b, z, c)
                                    : t.carry_add(radix, len, a, b, z, c);
                };
                const std::vector<int16_t> a = carry_runs(len, radix, rng),
                                           b = carry_runs(len, radix, rng);
                for (const int32_t carry : {0, 1}) {
                    // Apart, then in place over a and over b, then written one place down.
                    for (int alias = 0; alias < 4; ++alias) {
                        std::vector<int16_t> x = a, y = b, z(a.size() + 1), sx = a, sy = b,
                                             sz(a.size() + 1);
                        const auto target = [&](std::vector<int16_t>& xa, std::vector<int16_t>& yb,
                                                std::vector<int16_t>& zc) {
                            return alias == 0   ? zc.data()
                                   : alias == 1 ? xa.data()
                                   : alias == 2 ? yb.data()
                                                : xa.data() + 1;
                        };
                        const int32_t got = run(form(), x.data(), y.data(), target(x, y, z), carry);
                        const int32_t want =
                            run(scalar(), sx.data(), sy.data(), target(sx, sy, sz), carry);
                        EXPECT_EQ(got, want);
                        EXPECT_TRUE(x == sx && y == sy && z == sz)
                            << (subtract ? "sub" : "add") << " radix " << radix << " len " << len
                            << " alias " << alias;
                    }
                }
            }
        }
    }
}

} // namespace
