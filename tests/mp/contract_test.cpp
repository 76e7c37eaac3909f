// SPDX-License-Identifier: MIT
// The contract of mp.h, rule by rule: every refused call returns -1 (NaN where the operation
// returns a double) and leaves every record, array and text it was handed byte for byte as it
// was; every alias mp.h allows gives the bits of the call on separate records; the Newton
// iterations end on an operand that never converges; exponents at the limit are accepted and
// those beyond it refused.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "mp/newton.h"
#include "mp/newton_schedule.h"
#include "mp/transform_arrays.h"
#include "support/mp_support.h"

using namespace pi_agm::mp;

namespace {

constexpr int32_t kNfft = 32;
constexpr int32_t kN = kNfft + 2;
constexpr int32_t kRadix = 10000;
constexpr int32_t kLog10 = 4;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The parameters of one call; each rule spoils one of them.
struct sizes {
    int32_t n = kN;
    int32_t radix = kRadix;
    int32_t nfft = kNfft;
    int32_t shift = 2;
    int32_t log10_radix = kLog10;
};

// Everything a call may touch: two positive inputs a and b (b < a), results and work records,
// transform arrays and a text buffer, all in one state whose bytes are compared.
struct bench {
    bench() : a(kN + 8), b(kN + 8), out(kN + 8), y(kN + 8), t1(kN + 8), t2(kN + 8) {
        std::mt19937_64 rng(1414);
        mp_random(kN + 8, kRadix, rng, a.get(), 0, 0, false);
        mp_random(kN + 8, kRadix, rng, b.get(), -1, -1, false);
        for (mp_buffer* r : {&out, &y, &t1, &t2}) {
            std::memset(r->words.data(), 0x5a, r->words.size() * sizeof(uint64_t));
        }
        for (std::vector<double>* d : {&d1, &d2, &d3}) {
            d->assign(mp_array_doubles(kNfft), 0.0);
            for (std::size_t i = 0; i < d->size(); ++i) (*d)[i] = 0.125 * static_cast<double>(i);
        }
        text.assign(mp_sprintf_bytes(kN + 8, kLog10) + 8, '#');
    }
    std::string bytes() const {
        std::string s;
        for (const mp_buffer* r : {&a, &b, &out, &y, &t1, &t2}) {
            s.append(reinterpret_cast<const char*>(r->words.data()),
                     r->words.size() * sizeof(uint64_t));
        }
        for (const std::vector<double>* d : {&d1, &d2, &d3}) {
            s.append(reinterpret_cast<const char*>(d->data()), d->size() * sizeof(double));
        }
        s.append(text.data(), text.size());
        s.append(reinterpret_cast<const char*>(&rem), sizeof rem);
        return s;
    }
    mp_buffer a, b, out, y, t1, t2;
    std::vector<double> d1, d2, d3;
    std::vector<char> text;
    double rem = 0.75;
};

using call = std::function<double(bench&, const sizes&)>;

struct op {
    const char* name;
    call run;
};

// Every operation that checks something, each with valid arguments apart from what `sizes` says.
const op kLoad0{"mp_load_0",
                [](bench& t, const sizes& s) { return mp_load_0(s.n, s.radix, t.out.get()); }};
const op kLoad1{"mp_load_1",
                [](bench& t, const sizes& s) { return mp_load_1(s.n, s.radix, t.out.get()); }};
const op kAdd{"mp_add", [](bench& t, const sizes& s) {
                  return mp_add(s.n, s.radix, t.a.get(), t.b.get(), t.out.get());
              }};
const op kSub{"mp_sub", [](bench& t, const sizes& s) {
                  return mp_sub(s.n, s.radix, t.a.get(), t.b.get(), t.out.get());
              }};
const op kAddD{"mp_add_d", [](bench& t, const sizes& s) {
                   return mp_add_d(s.n, s.radix, 1.5, -10, t.a.get(), t.t1.get());
               }};
const op kUnexpAdd{"mp_unexp_add", [](bench& t, const sizes& s) {
                       return mp_unexp_add(s.n, s.radix, s.shift, t.a.digits(), t.b.digits(),
                                           t.out.digits());
                   }};
const op kUnexpSub{"mp_unexp_sub", [](bench& t, const sizes& s) {
                       return mp_unexp_sub(s.n, s.radix, s.shift, t.a.digits(), t.b.digits(),
                                           t.out.digits());
                   }};
const op kRound{"mp_round",
                [](bench& t, const sizes& s) { return mp_round(s.n, s.radix, 3, t.a.get()); }};
const op kImul{"mp_imul", [](bench& t, const sizes& s) {
                   return mp_imul(s.n, s.radix, t.a.get(), 7, t.out.get());
               }};
const op kIdiv{"mp_idiv", [](bench& t, const sizes& s) {
                   return mp_idiv(s.n, s.radix, t.a.get(), 7, t.out.get());
               }};
const op kIdiv2{"mp_idiv_2", [](bench& t, const sizes& s) {
                    return mp_idiv_2(s.n, s.radix, t.a.get(), t.out.get());
                }};
const op kUnsgnImul{"mp_unsgn_imul", [](bench& t, const sizes& s) {
                        return mp_unsgn_imul(s.n, s.radix, t.a.get(), 7, t.out.get());
                    }};
const op kUnsgnIdiv{"mp_unsgn_idiv", [](bench& t, const sizes& s) {
                        return mp_unsgn_idiv(s.n, s.radix, t.a.get(), 7, t.out.get());
                    }};
const op kSprintf{"mp_sprintf", [](bench& t, const sizes& s) {
                      return mp_sprintf(s.n, s.log10_radix, t.a.get(), t.text.data());
                  }};
const op kSscanf{"mp_sscanf", [](bench& t, const sizes& s) {
                     return mp_sscanf(s.n, s.log10_radix, "3.14159", t.out.get());
                 }};
const op kCmul{"mp_mul_cmul", [](bench& t, const sizes& s) {
                   return mp_mul_cmul(s.nfft, t.d1.data(), t.d2.data());
               }};
const op kCmulNtD1{"mp_mul_cmul_nt_d1", [](bench& t, const sizes& s) {
                       return mp_mul_cmul_nt_d1(s.nfft, t.d1.data(), t.d2.data());
                   }};
const op kCmulNtD2{"mp_mul_cmul_nt_d2", [](bench& t, const sizes& s) {
                       return mp_mul_cmul_nt_d2(s.nfft, t.d1.data(), t.d2.data());
                   }};
const op kCmulNtOut{"mp_mul_cmul_nt_out", [](bench& t, const sizes& s) {
                        return mp_mul_cmul_nt_out(s.nfft, t.d1.data(), t.d2.data());
                    }};
const op kCmulNtD1Add{"mp_mul_cmul_nt_d1_add", [](bench& t, const sizes& s) {
                          return mp_mul_cmul_nt_d1_add(s.nfft, t.d1.data(), t.d2.data(),
                                                       t.d3.data());
                      }};
const op kCsqu{"mp_mul_csqu",
               [](bench& t, const sizes& s) { return mp_mul_csqu(s.nfft, t.d1.data()); }};
const op kCsquSave{"mp_mul_csqu_save_d1", [](bench& t, const sizes& s) {
                       return mp_mul_csqu_save_d1(s.nfft, t.d1.data(), t.d2.data());
                   }};
const op kCsquNt{"mp_mul_csqu_nt_d1",
                 [](bench& t, const sizes& s) { return mp_mul_csqu_nt_d1(s.nfft, t.d1.data()); }};
const op kMul{"mp_mul", [](bench& t, const sizes& s) {
                  return mp_mul(s.n, s.radix, t.a.get(), t.b.get(), t.out.get(), t.t1.get(), s.nfft,
                                t.d1.data(), t.d2.data(), t.d3.data());
              }};
const op kMulRem{"mp_mul_rem", [](bench& t, const sizes& s) {
                     return mp_mul_rem(s.n, s.radix, t.a.get(), t.b.get(), t.out.get(), t.t1.get(),
                                       s.nfft, t.d1.data(), t.d2.data(), t.d3.data());
                 }};
const op kSqu{"mp_squ", [](bench& t, const sizes& s) {
                  return mp_squ(s.n, s.radix, t.b.get(), t.out.get(), t.t1.get(), s.nfft,
                                t.d1.data(), t.d2.data());
              }};
const op kMulh{"mp_mulh", [](bench& t, const sizes& s) {
                   return mp_mulh(s.n, s.radix, t.a.get(), t.b.get(), t.out.get(), s.nfft,
                                  t.d1.data(), t.d2.data());
               }};
const op kMulhf{"mp_mulhf", [](bench& t, const sizes& s) {
                    return mp_mulhf(s.n, s.radix, t.a.get(), t.b.get(), t.out.get(), t.t1.get(),
                                    s.nfft, t.d1.data(), t.d2.data());
                }};
const op kMulhUse{"mp_mulh_use_in1fft", [](bench& t, const sizes& s) {
                      return mp_mulh_use_in1fft(s.n, s.radix, t.d1.data(), s.shift, t.b.get(),
                                                t.out.get(), s.nfft, t.d2.data());
                  }};
const op kMulhfUse{"mp_mulhf_use_in1fft", [](bench& t, const sizes& s) {
                       return mp_mulhf_use_in1fft(s.n, s.radix, t.d1.data(), t.b.get(), t.out.get(),
                                                  t.t1.get(), s.nfft, t.d2.data());
                   }};
const op kSquh{"mp_squh", [](bench& t, const sizes& s) {
                   return mp_squh(s.n, s.radix, t.b.get(), t.out.get(), s.nfft, t.d1.data());
               }};
const op kSquhSave{"mp_squh_save_infft", [](bench& t, const sizes& s) {
                       return mp_squh_save_infft(s.n, s.radix, t.b.get(), t.out.get(), s.nfft,
                                                 t.d1.data(), t.d2.data());
                   }};
const op kSquhUse{"mp_squh_use_in1fft", [](bench& t, const sizes& s) {
                      return mp_squh_use_in1fft(s.n, s.radix, t.d1.data(), t.out.get(), s.nfft);
                  }};
const op kSquhfUse{"mp_squhf_use_infft", [](bench& t, const sizes& s) {
                       return mp_squhf_use_infft(s.n, s.radix, t.d1.data(), t.b.get(), t.out.get(),
                                                 t.t1.get(), s.nfft, t.d2.data());
                   }};
const op kRadixTest{"mp_mul_radix_test", [](bench& t, const sizes& s) {
                        return mp_mul_radix_test(s.n, s.radix, s.nfft, t.d1.data());
                    }};
const op kInv{"mp_inv", [](bench& t, const sizes& s) {
                  return mp_inv(s.n, s.radix, t.a.get(), t.out.get(), t.t1.get(), t.t2.get(),
                                s.nfft, t.d1.data(), t.d2.data());
              }};
const op kSqrt{"mp_sqrt", [](bench& t, const sizes& s) {
                   return mp_sqrt(s.n, s.radix, t.a.get(), t.out.get(), t.y.get(), t.t1.get(),
                                  s.nfft, t.d1.data(), t.d2.data());
               }};
const op kSqrtFull{"mp_sqrt_full", [](bench& t, const sizes& s) {
                       return mp_sqrt_full(s.n, s.radix, t.a.get(), t.out.get(), t.y.get(),
                                           t.t1.get(), s.nfft, t.d1.data(), t.d2.data(), &t.rem);
                   }};
const op kInvisqrt{"mp_invisqrt", [](bench& t, const sizes& s) {
                       return mp_invisqrt(s.n, s.radix, 2, t.out.get(), t.t1.get(), t.t2.get(),
                                          s.nfft, t.d1.data(), t.d2.data());
                   }};

const std::vector<op> kRecordOps = {kLoad0, kLoad1, kAdd,  kSub,   kAddD,      kUnexpAdd, kUnexpSub,
                                    kRound, kImul,  kIdiv, kIdiv2, kUnsgnImul, kUnsgnIdiv};
const std::vector<op> kSpectralOps = {kCmul,        kCmulNtD1, kCmulNtD2, kCmulNtOut,
                                      kCmulNtD1Add, kCsqu,     kCsquSave, kCsquNt};
const std::vector<op> kProductOps = {kMul,      kMulRem, kSqu,      kMulh,    kMulhf,   kMulhUse,
                                     kMulhfUse, kSquh,   kSquhSave, kSquhUse, kSquhfUse};
const std::vector<op> kNewtonOps = {kInv, kSqrt, kSqrtFull, kInvisqrt};

std::vector<op> join(std::initializer_list<std::vector<op>> lists) {
    std::vector<op> all;
    for (const auto& l : lists) all.insert(all.end(), l.begin(), l.end());
    return all;
}

bool refused(double result) {
    return result == -1 || std::isnan(result);
}

// Runs o with s on a fresh bench (after prepare) and expects a refusal that wrote nothing.
void expect_refused(
    const op& o, const sizes& s, const std::function<void(bench&)>& prepare = [](bench&) {}) {
    bench t;
    prepare(t);
    const std::string before = t.bytes();
    const double result = o.run(t, s);
    EXPECT_TRUE(refused(result)) << o.name << " returned " << result;
    EXPECT_TRUE(t.bytes() == before) << o.name << " wrote although it refused";
}

// The operations that take a transform saved in d1. The bench's own d1 is no transform: a product
// made from it lies far from integers, a fault the carry recovery reports with the same -1.
bool takes_saved_transform(const op& o) {
    return std::string_view(o.name).find("_use_in") != std::string_view::npos;
}

// Runs o with s on a fresh bench (after prepare, and with a saved transform of a at s.nfft where
// o takes one) and expects neither a refusal nor a fault.
void expect_accepted(
    const op& o, const sizes& s, const std::function<void(bench&)>& prepare = [](bench&) {}) {
    bench t;
    prepare(t);
    if (takes_saved_transform(o)) {
        ASSERT_EQ(mp_squh_save_infft(std::min(kN, s.nfft + 2), kRadix, t.a.get(), t.y.get(), s.nfft,
                                     t.d1.data(), t.d2.data()),
                  0);
    }
    const double result = o.run(t, s);
    EXPECT_FALSE(refused(result)) << o.name << " refused valid arguments";
}

TEST(Contract, ValidCallsAreAccepted) {
    for (const op& o : join({kRecordOps,
                             kSpectralOps,
                             kProductOps,
                             kNewtonOps,
                             {kSprintf, kSscanf, kRadixTest}})) {
        expect_accepted(o, sizes{});
        // The smallest transform length and the largest n it takes.
        expect_accepted(o, sizes{.n = 4, .nfft = 2});
    }
}

TEST(Contract, RadixOutsideTheFourIsRefused) {
    for (const op& o : join({kRecordOps, kProductOps, kNewtonOps, {kRadixTest}})) {
        for (const int32_t radix : {0, 1, 2, 9, 11, 16, 99, 1001, 100000, -10, INT32_MIN}) {
            SCOPED_TRACE(testing::Message() << o.name << " radix " << radix);
            expect_refused(o, sizes{.radix = radix});
        }
    }
}

TEST(Contract, Log10RadixOutsideOneToFourIsRefused) {
    for (const op& o : {kSprintf, kSscanf}) {
        for (const int32_t log10_radix : {0, -1, 5, 64, INT32_MIN}) {
            SCOPED_TRACE(testing::Message() << o.name << " log10_radix " << log10_radix);
            expect_refused(o, sizes{.log10_radix = log10_radix});
        }
    }
}

TEST(Contract, NfftNotAPowerOfTwoOfAtLeastTwoIsRefused) {
    for (const op& o : join({kSpectralOps, kProductOps, kNewtonOps, {kRadixTest}})) {
        for (const int32_t nfft : {0, 1, 3, 6, 12, 24, -4, -32, INT32_MIN}) {
            SCOPED_TRACE(testing::Message() << o.name << " nfft " << nfft);
            expect_refused(o, sizes{.n = 4, .nfft = nfft});
        }
    }
}

TEST(Contract, NBeyondTheArraysIsRefused) {
    for (const op& o : join({kProductOps, kNewtonOps})) {
        for (const int32_t n : {kNfft + 3, kNfft + 8, 0, -1, INT32_MIN}) {
            SCOPED_TRACE(testing::Message() << o.name << " n " << n);
            expect_refused(o, sizes{.n = n});
        }
    }
    // The error test reads no digits: only a count below 1 is refused.
    expect_refused(kRadixTest, sizes{.n = 0});
    expect_refused(kRadixTest, sizes{.n = -5});
}

TEST(Contract, NegativeShiftIsRefused) {
    for (const op& o : {kUnexpAdd, kUnexpSub, kMulhUse}) {
        for (const int32_t shift : {-1, -2, INT32_MIN}) {
            SCOPED_TRACE(testing::Message() << o.name << " shift " << shift);
            expect_refused(o, sizes{.shift = shift});
        }
    }
}

// Operations reading a (or b): an exponent up to the limit is accepted, one beyond is refused.
TEST(Contract, ExponentBeyondTheLimitIsRefused) {
    const std::vector<op> reads_a = {kAdd,       kAddD,      kRound,   kImul,    kIdiv,   kIdiv2,
                                     kUnsgnImul, kUnsgnIdiv, kSprintf, kMul,     kMulRem, kMulh,
                                     kMulhf,     kInv,       kSqrt,    kSqrtFull};
    const std::vector<op> reads_b = {kAdd,   kSub,     kMul,      kMulRem, kSqu,      kMulh,
                                     kMulhf, kMulhUse, kMulhfUse, kSquh,   kSquhSave, kSquhfUse};
    for (const int32_t e : {kMpExponentLimit + 1, -kMpExponentLimit - 1, INT32_MAX, INT32_MIN}) {
        for (const op& o : reads_a) {
            SCOPED_TRACE(testing::Message() << o.name << " a's exponent " << e);
            expect_refused(o, sizes{}, [e](bench& t) { t.a->exponent = e; });
        }
        for (const op& o : reads_b) {
            SCOPED_TRACE(testing::Message() << o.name << " b's exponent " << e);
            expect_refused(o, sizes{}, [e](bench& t) { t.b->exponent = e; });
        }
    }
    for (const int32_t e : {kMpExponentLimit, -kMpExponentLimit}) {
        for (const op& o : reads_a) {
            SCOPED_TRACE(testing::Message() << o.name << " a's exponent " << e);
            expect_accepted(o, sizes{}, [e](bench& t) { t.a->exponent = e; });
        }
        for (const op& o : reads_b) {
            SCOPED_TRACE(testing::Message() << o.name << " b's exponent " << e);
            expect_accepted(o, sizes{}, [e](bench& t) { t.b->exponent = e; });
        }
    }
}

// A result from inputs within the range is exact even where it passes the limit; the operation
// it is handed to next refuses it.
TEST(Contract, ResultBeyondTheLimitIsExactAndRefusedNext) {
    bench t;
    t.a->exponent = kMpExponentLimit;
    t.b->exponent = kMpExponentLimit;
    ASSERT_EQ(mp_mul(kN, kRadix, t.a.get(), t.b.get(), t.out.get(), t.t1.get(), kNfft, t.d1.data(),
                     t.d2.data(), t.d3.data()),
              0);
    EXPECT_GE(t.out->exponent, 2 * kMpExponentLimit);
    EXPECT_LE(t.out->exponent, 2 * kMpExponentLimit + 1);
    EXPECT_TRUE(mp_record_ok(kN, kRadix, t.out.get()));
    const std::string before = t.bytes();
    EXPECT_EQ(mp_add(kN, kRadix, t.out.get(), t.b.get(), t.y.get()), -1);
    EXPECT_EQ(mp_imul(kN, kRadix, t.out.get(), 3, t.y.get()), -1);
    EXPECT_TRUE(t.bytes() == before);
}

TEST(Contract, SscanfRefusesTextBeyondTheExponentLimit) {
    // At base 10000 the limit is decimal exponent 4 * 2^29 + 3 for a leading 1 (1e2147483651).
    const struct {
        const char* text;
        int32_t log10_radix;
    } kTexts[] = {{"1e2147483652", 4},
                  {"-25e-2147483650", 4},
                  {"25e8589934592", 4},
                  {"1e99999999999999999999999999999", 4},
                  {"1e-99999999999999999999999999999", 4},
                  {"7e536870913", 1},
                  {"7e-536870913", 1},
                  {"7e2147483648", 1}};
    for (const auto& c : kTexts) {
        SCOPED_TRACE(c.text);
        const op o{"mp_sscanf", [&c](bench& t, const sizes& s) {
                       return mp_sscanf(s.n, s.log10_radix, c.text, t.out.get());
                   }};
        expect_refused(o, sizes{.log10_radix = c.log10_radix});
    }
}

TEST(Contract, AddDRefusesValuesBeyondTheLimit) {
    const struct {
        const char* what;
        double m;
        int64_t e;
        bool x_zero;
    } kCases[] = {{"above the limit", 1.0, kMpExponentLimit + 1, false},
                  {"far above", 3.0, int64_t{1} << 40, false},
                  {"below the limit into a zero", 1.0, -kMpExponentLimit - 1, true},
                  {"e beyond 2^62", 1.0, INT64_MAX, false},
                  {"e below -2^62", 1.0, INT64_MIN, false}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        const op o{"mp_add_d", [&c](bench& t, const sizes& s) {
                       return mp_add_d(s.n, s.radix, c.m, c.e, t.a.get(), t.t1.get());
                   }};
        expect_refused(o, sizes{}, [&c](bench& t) {
            if (c.x_zero) mp_load_0(kN + 8, kRadix, t.a.get());
        });
    }
}

// The magnitude routines take their factor and base as doubles: anything but a whole factor in
// range, one of the four bases, and (for the division) a non-zero magnitude is refused; these
// made the long division search forever before.
TEST(Contract, MagnitudeRoutinesRefuseWhatCannotEnd) {
    const struct {
        const char* what;
        bool divide;
        int32_t count;
        double radix, k;
        bool zero_a;
    } kCases[] = {{"divide by 0", true, kN, 1e4, 0, false},
                  {"divide by 0.5", true, kN, 1e4, 0.5, false},
                  {"divide by -3", true, kN, 1e4, -3, false},
                  {"divide by NaN", true, kN, 1e4, kNaN, false},
                  {"divide by 2^31 + 1", true, kN, 1e4, 0x1p31 + 1, false},
                  {"divide a zero", true, kN, 1e4, 7, true},
                  {"divide no digits", true, 0, 1e4, 7, false},
                  {"divide in base 10.5", true, kN, 10.5, 7, false},
                  {"divide in base NaN", true, kN, kNaN, 7, false},
                  {"multiply by -1", false, kN, 1e4, -1, false},
                  {"multiply by NaN", false, kN, 1e4, kNaN, false},
                  {"multiply by 2^32", false, kN, 1e4, 0x1p32, false},
                  {"multiply in base 12", false, kN, 12, 7, false}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        const op o{"magnitude", [&c](bench& t, const sizes&) {
                       return c.divide
                                  ? mp_unsgn_idiv(c.count, c.radix, t.a.get(), c.k, t.out.get())
                                  : mp_unsgn_imul(c.count, c.radix, t.a.get(), c.k, t.out.get());
                   }};
        expect_refused(o, sizes{}, [&c](bench& t) {
            if (c.zero_a) mp_load_0(kN + 8, kRadix, t.a.get());
        });
    }
}

// The operands the Newton iterations and mp_idiv cannot handle: -1 and the results untouched.
TEST(Contract, OperandsWithoutAResultAreRefused) {
    const auto zero_a = [](bench& t) { mp_load_0(kN + 8, kRadix, t.a.get()); };
    const auto negative_a = [](bench& t) { t.a->sign = -1; };
    expect_refused(kInv, sizes{}, zero_a);
    expect_refused(kSqrt, sizes{}, negative_a);
    const op idiv0{"mp_idiv by 0", [](bench& t, const sizes& s) {
                       return mp_idiv(s.n, s.radix, t.a.get(), 0, t.out.get());
                   }};
    expect_refused(idiv0, sizes{});
    for (const int32_t k : {0, -1, INT32_MIN}) {
        const op o{"mp_invisqrt", [k](bench& t, const sizes& s) {
                       return mp_invisqrt(s.n, s.radix, k, t.out.get(), t.t1.get(), t.t2.get(),
                                          s.nfft, t.d1.data(), t.d2.data());
                   }};
        expect_refused(o, sizes{});
    }
}

// The Newton iterations read a after writing their results and have no record for a copy: x (or
// y) on a, on part of it, or x on y, is refused with nothing written.
TEST(Contract, NewtonResultsOnTheOperandAreRefused) {
    // Offsets in bytes of the result from a: the same record, and records starting inside its
    // digits.
    for (const std::ptrdiff_t offset : {0, 8, 32}) {
        const auto at = [offset](bench& t) {
            return reinterpret_cast<mp_number*>(reinterpret_cast<char*>(t.a.get()) + offset);
        };
        const std::vector<op> cases = {
            {"mp_inv x",
             [&](bench& t, const sizes& s) {
                 return mp_inv(s.n, s.radix, t.a.get(), at(t), t.t1.get(), t.t2.get(), s.nfft,
                               t.d1.data(), t.d2.data());
             }},
            {"mp_sqrt x",
             [&](bench& t, const sizes& s) {
                 return mp_sqrt(s.n, s.radix, t.a.get(), at(t), t.y.get(), t.t1.get(), s.nfft,
                                t.d1.data(), t.d2.data());
             }},
            {"mp_sqrt y",
             [&](bench& t, const sizes& s) {
                 return mp_sqrt(s.n, s.radix, t.a.get(), t.out.get(), at(t), t.t1.get(), s.nfft,
                                t.d1.data(), t.d2.data());
             }},
            {"mp_sqrt_full x",
             [&](bench& t, const sizes& s) {
                 return mp_sqrt_full(s.n, s.radix, t.a.get(), at(t), t.y.get(), t.t1.get(), s.nfft,
                                     t.d1.data(), t.d2.data(), &t.rem);
             }},
            {"mp_sqrt_full y",
             [&](bench& t, const sizes& s) {
                 return mp_sqrt_full(s.n, s.radix, t.a.get(), t.out.get(), at(t), t.t1.get(),
                                     s.nfft, t.d1.data(), t.d2.data(), &t.rem);
             }},
        };
        for (const op& o : cases) {
            SCOPED_TRACE(testing::Message() << o.name << " at a + " << offset << " bytes");
            expect_refused(o, sizes{});
        }
    }
    const op x_on_y{"mp_sqrt x = y", [](bench& t, const sizes& s) {
                        return mp_sqrt(s.n, s.radix, t.a.get(), t.out.get(), t.out.get(),
                                       t.t1.get(), s.nfft, t.d1.data(), t.d2.data());
                    }};
    expect_refused(x_on_y, sizes{});
}

// An alias mp.h allows: the call with the result on an input gives the bits of the call with a
// separate result (and the same return value).
struct alias_case {
    const char* name;
    // Runs the operation with its result on the input (in_place) or on t.out, and returns the
    // record that holds the result.
    std::function<double(bench&, bool in_place, mp_number** result)> run;
};

// d1 holding the saved transform of a's high part, as the use_in1fft forms take it.
void save_a(bench& t) {
    ASSERT_EQ(mp_squh_save_infft(kN, kRadix, t.a.get(), t.y.get(), kNfft, t.d1.data(), t.d2.data()),
              0);
}

const std::vector<alias_case>& alias_cases() {
    static const std::vector<alias_case> cases = {
        {"mp_add z = a",
         [](bench& t, bool p, mp_number** r) {
             *r = p ? t.a.get() : t.out.get();
             return mp_add(kN, kRadix, t.a.get(), t.b.get(), *r);
         }},
        {"mp_add z = b",
         [](bench& t, bool p, mp_number** r) {
             *r = p ? t.b.get() : t.out.get();
             return mp_add(kN, kRadix, t.a.get(), t.b.get(), *r);
         }},
        {"mp_add z = a = b",
         [](bench& t, bool p, mp_number** r) {
             *r = p ? t.a.get() : t.out.get();
             return mp_add(kN, kRadix, t.a.get(), t.a.get(), *r);
         }},
        {"mp_sub z = a",
         [](bench& t, bool p, mp_number** r) {
             *r = p ? t.a.get() : t.out.get();
             return mp_sub(kN, kRadix, t.a.get(), t.b.get(), *r);
         }},
        {"mp_sub z = b",
         [](bench& t, bool p, mp_number** r) {
             *r = p ? t.b.get() : t.out.get();
             return mp_sub(kN, kRadix, t.a.get(), t.b.get(), *r);
         }},
        {"mp_unexp_add z = b",
         [](bench& t, bool p, mp_number** r) {
             *r = p ? t.b.get() : t.out.get();
             (*r)->sign = 1;
             (*r)->exponent = 0;
             return mp_unexp_add(kN, kRadix, 1, t.a.digits(), t.b.digits(), mp_digits(*r));
         }},
        {"mp_unexp_sub z = a",
         [](bench& t, bool p, mp_number** r) {
             *r = p ? t.a.get() : t.out.get();
             (*r)->sign = 1;
             (*r)->exponent = 0;
             return mp_unexp_sub(kN, kRadix, 1, t.a.digits(), t.b.digits(), mp_digits(*r));
         }},
        {"mp_imul z = a",
         [](bench& t, bool p, mp_number** r) {
             *r = p ? t.a.get() : t.out.get();
             return mp_imul(kN, kRadix, t.a.get(), -12345, *r);
         }},
        {"mp_idiv z = a",
         [](bench& t, bool p, mp_number** r) {
             *r = p ? t.a.get() : t.out.get();
             return mp_idiv(kN, kRadix, t.a.get(), 987, *r);
         }},
        {"mp_idiv_2 z = a",
         [](bench& t, bool p, mp_number** r) {
             *r = p ? t.a.get() : t.out.get();
             return mp_idiv_2(kN, kRadix, t.a.get(), *r);
         }},
        {"mp_mul out = x",
         [](bench& t, bool p, mp_number** r) {
             *r = p ? t.a.get() : t.out.get();
             return mp_mul(kN, kRadix, t.a.get(), t.b.get(), *r, t.t1.get(), kNfft, t.d1.data(),
                           t.d2.data(), t.d3.data());
         }},
        {"mp_mul out = y",
         [](bench& t, bool p, mp_number** r) {
             *r = p ? t.b.get() : t.out.get();
             return mp_mul(kN, kRadix, t.a.get(), t.b.get(), *r, t.t1.get(), kNfft, t.d1.data(),
                           t.d2.data(), t.d3.data());
         }},
        {"mp_mul out = x = y",
         [](bench& t, bool p, mp_number** r) {
             *r = p ? t.a.get() : t.out.get();
             return mp_mul(kN, kRadix, t.a.get(), t.a.get(), *r, t.t1.get(), kNfft, t.d1.data(),
                           t.d2.data(), t.d3.data());
         }},
        {"mp_mul_rem out = x",
         [](bench& t, bool p, mp_number** r) {
             *r = p ? t.a.get() : t.out.get();
             return mp_mul_rem(kN, kRadix, t.a.get(), t.b.get(), *r, t.t1.get(), kNfft, t.d1.data(),
                               t.d2.data(), t.d3.data());
         }},
        {"mp_squ out = x",
         [](bench& t, bool p, mp_number** r) {
             *r = p ? t.a.get() : t.out.get();
             return mp_squ(kN, kRadix, t.a.get(), *r, t.t1.get(), kNfft, t.d1.data(), t.d2.data());
         }},
        {"mp_mulh out = y",
         [](bench& t, bool p, mp_number** r) {
             *r = p ? t.b.get() : t.out.get();
             return mp_mulh(kN, kRadix, t.a.get(), t.b.get(), *r, kNfft, t.d1.data(), t.d2.data());
         }},
        {"mp_mulhf out = x",
         [](bench& t, bool p, mp_number** r) {
             *r = p ? t.a.get() : t.out.get();
             return mp_mulhf(kN, kRadix, t.a.get(), t.b.get(), *r, t.t1.get(), kNfft, t.d1.data(),
                             t.d2.data());
         }},
        {"mp_mulhf out = y",
         [](bench& t, bool p, mp_number** r) {
             *r = p ? t.b.get() : t.out.get();
             return mp_mulhf(kN, kRadix, t.a.get(), t.b.get(), *r, t.t1.get(), kNfft, t.d1.data(),
                             t.d2.data());
         }},
        {"mp_mulh_use_in1fft out = y",
         [](bench& t, bool p, mp_number** r) {
             save_a(t);
             *r = p ? t.b.get() : t.out.get();
             return mp_mulh_use_in1fft(kN, kRadix, t.d1.data(), 0, t.b.get(), *r, kNfft,
                                       t.d2.data());
         }},
        {"mp_mulhf_use_in1fft out = y",
         [](bench& t, bool p, mp_number** r) {
             save_a(t);
             *r = p ? t.b.get() : t.out.get();
             return mp_mulhf_use_in1fft(kN, kRadix, t.d1.data(), t.b.get(), *r, t.t1.get(), kNfft,
                                        t.d2.data());
         }},
        {"mp_squh out = x",
         [](bench& t, bool p, mp_number** r) {
             *r = p ? t.a.get() : t.out.get();
             return mp_squh(kN, kRadix, t.a.get(), *r, kNfft, t.d1.data());
         }},
        {"mp_squh_save_infft out = x",
         [](bench& t, bool p, mp_number** r) {
             *r = p ? t.a.get() : t.out.get();
             return mp_squh_save_infft(kN, kRadix, t.a.get(), *r, kNfft, t.d1.data(), t.d2.data());
         }},
        {"mp_squhf_use_infft out = x",
         [](bench& t, bool p, mp_number** r) {
             save_a(t);
             *r = p ? t.a.get() : t.out.get();
             return mp_squhf_use_infft(kN, kRadix, t.d1.data(), t.a.get(), *r, t.t1.get(), kNfft,
                                       t.d2.data());
         }},
    };
    return cases;
}

std::string record_bytes(const mp_number* r) {
    return std::string(reinterpret_cast<const char*>(r), mp_record_bytes(kN));
}

TEST(Contract, AllowedAliasesGiveTheSeparateCallsBits) {
    for (const alias_case& c : alias_cases()) {
        SCOPED_TRACE(c.name);
        bench separate, in_place;
        mp_number* r1 = nullptr;
        mp_number* r2 = nullptr;
        const double v1 = c.run(separate, false, &r1);
        const double v2 = c.run(in_place, true, &r2);
        EXPECT_FALSE(refused(v1));
        EXPECT_EQ(std::memcmp(&v1, &v2, sizeof v1), 0) << v1 << " " << v2;
        EXPECT_TRUE(record_bytes(r1) == record_bytes(r2)) << mp_describe(r1, kN) << "\n"
                                                          << mp_describe(r2, kN);
    }
}

// mp_round and mp_add_d work on their record in place by design; mp_sprintf and mp_sscanf take
// no record for their result. What remains of "a result may be an input" is covered above.

// The Newton bound. A record with a sign and a zero first digit is no number: the steps never
// agree to a digit, and the iterations end with -1 after the repeat limit instead of looping.
TEST(Contract, NewtonIterationsEndOnAnOperandThatNeverConverges) {
    for (const op& o : {kInv, kSqrt, kSqrtFull}) {
        SCOPED_TRACE(o.name);
        bench t;
        std::memset(t.a.digits(), 0, sizeof(int16_t) * (kN + 8));
        EXPECT_EQ(o.run(t, sizes{}), -1);
    }
}

// The same bound through the iterations' internal entries: a limit of zero repeats still lets a
// converging operand through (no step needs a repeat here), so the limit is what ends the calls
// above; and the schedule itself gives up after exactly the limit.
TEST(Contract, NewtonRepeatLimitIsWhatEndsTheIteration) {
    using namespace pi_agm::mp;
    bench t;
    EXPECT_EQ(mp_inv_limited(kN, kRadix, t.a.get(), t.out.get(), t.t1.get(), t.t2.get(), kNfft,
                             t.d1.data(), t.d2.data(), 0),
              0);
    EXPECT_EQ(mp_sqrt_limited(kN, kRadix, t.a.get(), t.out.get(), t.y.get(), t.t1.get(), kNfft,
                              t.d1.data(), t.d2.data(), false, nullptr, 0),
              0);
    EXPECT_EQ(mp_invisqrt_limited(kN, kRadix, 3, t.out.get(), t.t1.get(), t.t2.get(), kNfft,
                                  t.d1.data(), t.d2.data(), 0),
              0);
    for (const int32_t limit : {0, 1, 5, kMpNewtonRepeatLimit}) {
        SCOPED_TRACE(limit);
        mp_newton_schedule s = mp_newton_start(kRadix, 1 << 20, limit);
        // A step whose approximation never agrees to a digit.
        int32_t steps = 0;
        mp_newton_next next = mp_newton_again;
        while (next == mp_newton_again && steps < 1000) {
            next = mp_newton_advance(&s, mp_newton_precision(s, 1 << 20), 0);
            ++steps;
        }
        EXPECT_EQ(next, mp_newton_failed);
        EXPECT_EQ(steps, limit + 1);
    }
    // A step that converges after repeats starts the count afresh at the next length.
    mp_newton_schedule s = mp_newton_start(kRadix, 1 << 20, 2);
    for (int32_t length = 0; length < 3; ++length) {
        const int32_t prc = mp_newton_precision(s, 1 << 20);
        EXPECT_EQ(mp_newton_advance(&s, prc, 0), mp_newton_again);
        EXPECT_EQ(mp_newton_advance(&s, prc, 0), mp_newton_again);
        EXPECT_EQ(mp_newton_advance(&s, prc, prc), mp_newton_again);
    }
}

// Carry recovery never converts what has no integer: a NaN or an infinity anywhere in the array,
// a coefficient too large to round exactly, an exponent beyond the 32-bit range. It returns -1,
// leaves the array as it was and the result as the exact zero; the products through it pass the
// -1 on.
TEST(Contract, CarryRecoveryRefusesCoefficientsWithoutAnInteger) {
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        const char* what;
        int32_t index;
        double value;
    } kCases[] = {{"NaN exponent", 0, kNaN},
                  {"NaN first coefficient", 1, kNaN},
                  {"NaN middle coefficient", kNfft / 2, kNaN},
                  {"NaN last coefficient", kNfft, kNaN},
                  {"NaN leading coefficient", kNfft + 1, kNaN},
                  {"+infinity", 3, inf},
                  {"-infinity", kNfft + 1, -inf},
                  {"too large to round", 5, 0x1p51 * kNfft},
                  {"exponent beyond 32 bits", 0, 0x1p32}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        bench t;
        // A product to convert, spoiled at one element.
        ASSERT_EQ(
            mp_squh_save_infft(kN, kRadix, t.a.get(), t.y.get(), kNfft, t.d1.data(), t.d2.data()),
            0);
        ASSERT_EQ(mp_mul_csqu_nt_d1(kNfft, t.d1.data()), 0);
        t.d1[static_cast<std::size_t>(c.index)] = c.value;
        const std::vector<double> before = t.d1;
        EXPECT_EQ(mp_mul_d2i(kN, kRadix, kNfft, t.d1.data(), t.out.get()), -1);
        EXPECT_EQ(std::memcmp(t.d1.data(), before.data(), before.size() * sizeof(double)), 0);
        EXPECT_EQ(t.out->sign, 0);
        EXPECT_EQ(t.out->exponent, 0);
        EXPECT_TRUE(mp_record_ok(kN, kRadix, t.out.get()));
        EXPECT_EQ(mp_digits(t.out.get())[kN], 0x5a5a) << "a digit beyond n was written";
    }
    // Through the products: a saved transform spoiled by a NaN.
    for (const op& o : {kMulhUse, kMulhfUse, kSquhUse, kSquhfUse}) {
        SCOPED_TRACE(o.name);
        bench t;
        save_a(t);
        t.d1[7] = kNaN;
        EXPECT_EQ(o.run(t, sizes{.shift = 0}), -1);
        EXPECT_TRUE(mp_record_ok(kN, kRadix, t.out.get()));
    }
}

TEST(Contract, PackingAndCarryRecoveryRefuseSizesOutsideTheContract) {
    const op i2d{"mp_mul_i2d", [](bench& t, const sizes& s) {
                     return mp_mul_i2d(s.n, s.radix, s.nfft, s.shift, t.a.get(), t.d1.data());
                 }};
    const op d2i{"mp_mul_d2i", [](bench& t, const sizes& s) {
                     return mp_mul_d2i(s.n, s.radix, s.nfft, t.d1.data(), t.out.get());
                 }};
    for (const op& o : {i2d, d2i}) {
        expect_accepted(o, sizes{});
        for (const int32_t radix : {0, 9, 100000}) expect_refused(o, sizes{.radix = radix});
        for (const int32_t nfft : {0, 1, 12, -4}) expect_refused(o, sizes{.n = 4, .nfft = nfft});
    }
    expect_refused(i2d, sizes{.shift = -1});
    expect_refused(d2i, sizes{.n = 0});
    // Packing takes any exponent a record can carry: the partial products pass the limit.
    expect_accepted(i2d, sizes{}, [](bench& t) { t.a->exponent = INT32_MAX; });
}

} // namespace
