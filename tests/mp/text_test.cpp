// SPDX-License-Identifier: MIT
// Decimal text: writing records as text and reading text into records.
#include <array>
#include <climits>
#include <cstring>

#include "support/mp_support.h"

namespace {

int32_t radix_of(int32_t log10_radix) {
    int32_t radix = 1;
    for (int32_t i = 0; i < log10_radix; ++i) radix *= 10;
    return radix;
}

struct PrintCase {
    int32_t log10_radix, count;
    int32_t sign, exponent;
    std::array<int, 4> digits;
    const char* text;
};

void PrintTo(const PrintCase& c, std::ostream* os) {
    *os << '"' << c.text << '"';
}

class SprintfTable : public testing::TestWithParam<PrintCase> {};

TEST_P(SprintfTable, WritesListedText) {
    const PrintCase& c = GetParam();
    mp_buffer a(4);
    mp_set(a.get(), 4, c.sign, c.exponent, std::vector<int>(c.digits.begin(), c.digits.end()));
    const std::size_t size = mp_sprintf_bytes(static_cast<std::size_t>(c.count),
                                              static_cast<std::size_t>(c.log10_radix));
    // A guard region after the documented size must stay untouched.
    std::vector<char> text(size + 8, '#');
    const int32_t written = mp_sprintf(c.count, c.log10_radix, a.get(), text.data());
    EXPECT_STREQ(text.data(), c.text);
    const char* e = std::strrchr(text.data(), 'e');
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(written, static_cast<int32_t>(std::strlen(e + 1)));
    EXPECT_LE(std::strlen(text.data()) + 1, size);
    for (std::size_t i = size; i < text.size(); ++i) EXPECT_EQ(text[i], '#');
}

INSTANTIATE_TEST_SUITE_P(
    Listed, SprintfTable,
    testing::Values(PrintCase{4, 4, 1, 0, {3, 1415, 9265, 3589}, "3.141592653589e0"},
                    PrintCase{4, 3, 1, 0, {3, 1415, 9265, 3589}, "3.14159265e0"},
                    PrintCase{4, 4, -1, 2, {12, 3456, 7, 8900}, "-1.2345600078900e9"},
                    PrintCase{4, 4, 1, -1, {6250, 0, 0, 0}, "6.250000000000000e-1"},
                    PrintCase{4, 4, 0, 0, {0, 0, 0, 0}, "0.000000000000e0"},
                    PrintCase{4, 1, 1, 0, {1234, 0, 0, 0}, "1.234e3"},
                    PrintCase{2, 3, 1, -3, {5, 10, 99, 0}, "5.1099e-6"},
                    PrintCase{1, 4, -1, 0, {7, 0, 0, 1}, "-7.001e0"},
                    // Exponents at the ends of the record's range can need more than 32 bits
                    // once multiplied by the decimal digits per place.
                    PrintCase{4, 2, 1, kMpExponentLimit, {9999, 1, 0, 0}, "9.9990001e2147483651"},
                    PrintCase{4, 2, -1, -kMpExponentLimit, {1, 1, 0, 0}, "-1.0001e-2147483648"}));

struct ScanCase {
    const char* text;
    int32_t log10_radix, count;
    int32_t sign, exponent;
    std::array<int, 4> digits;
};

void PrintTo(const ScanCase& c, std::ostream* os) {
    *os << '"' << c.text << '"';
}

class SscanfTable : public testing::TestWithParam<ScanCase> {};

TEST_P(SscanfTable, ReadsListedRecord) {
    const ScanCase& c = GetParam();
    const int32_t n = c.count + 1;
    mp_buffer z(n);
    mp_set(z.get(), n, 1, 42, {}, 77);
    // The text is copied to storage of exactly its length, so a read past the end is caught by
    // the sanitizers.
    std::vector<char> text(c.text, c.text + std::strlen(c.text) + 1);
    mp_sscanf(c.count, c.log10_radix, text.data(), z.get());
    EXPECT_EQ(z->sign, c.sign) << mp_describe(z.get(), c.count);
    EXPECT_EQ(z->exponent, c.exponent) << mp_describe(z.get(), c.count);
    EXPECT_EQ(mp_digit_vector(z.get(), c.count),
              std::vector<int>(c.digits.begin(), c.digits.begin() + c.count));
    EXPECT_EQ(mp_digits(z.get())[c.count], 77) << "a digit beyond the count changed";
    EXPECT_TRUE(mp_record_ok(c.count, radix_of(c.log10_radix), z.get()));
}

const std::array<int, 4> zero{0, 0, 0, 0};

INSTANTIATE_TEST_SUITE_P(
    Listed, SscanfTable,
    testing::Values(
        ScanCase{"1", 4, 4, 1, 0, {1, 0, 0, 0}}, ScanCase{"0.625", 4, 4, 1, -1, {6250, 0, 0, 0}},
        ScanCase{"  -00012.5e3", 4, 4, -1, 1, {1, 2500, 0, 0}},
        ScanCase{"+314159265358979", 4, 4, 1, 3, {314, 1592, 6535, 8979}},
        ScanCase{".0012", 4, 4, 1, -1, {12, 0, 0, 0}},
        ScanCase{"1.5E-7", 4, 4, 1, -2, {15, 0, 0, 0}},
        ScanCase{"12d2", 4, 4, 1, 0, {1200, 0, 0, 0}},
        ScanCase{"3 1415 9265 35", 4, 4, 1, 2, {314, 1592, 6535, 0}},
        ScanCase{"0", 4, 4, 0, 0, zero}, ScanCase{"-0.000", 4, 4, 0, 0, zero},
        ScanCase{"", 4, 4, 0, 0, zero}, ScanCase{"abc", 4, 4, 0, 0, zero},
        ScanCase{"7x5", 4, 4, 1, 0, {7, 0, 0, 0}}, ScanCase{"1.2.3", 4, 4, 1, 0, {1, 2300, 0, 0}},
        ScanCase{"1e", 4, 4, 1, 0, {1, 0, 0, 0}},
        ScanCase{"99999999999", 4, 4, 1, 2, {999, 9999, 9999, 0}},
        ScanCase{"123.456789", 2, 3, 1, 1, {1, 23, 45, 0}},
        ScanCase{"0 0 .0 05", 1, 2, 1, -3, {5, 0, 0, 0}}, ScanCase{"-", 3, 2, 0, 0, zero},
        ScanCase{".", 3, 2, 0, 0, zero},
        // The zeros after the point end at a second point, so a 0 is read as the first digit:
        // the result is the exact zero, not a zero with digits.
        ScanCase{"..0129", 1, 4, 0, 0, zero}, ScanCase{"0.0.05", 1, 4, 0, 0, zero},
        // The exponent is read like "%d": white space, a sign, digits.
        ScanCase{"5e \t+2", 1, 2, 1, 2, {5, 0, 0, 0}}, ScanCase{"5e-", 1, 2, 1, 0, {5, 0, 0, 0}},
        // Decimal exponents past the 32-bit range are read exactly up to the ends of the
        // record's exponent range (texts beyond it are refused: tests/mp/contract_test.cpp).
        ScanCase{"1e2147483651", 4, 2, 1, kMpExponentLimit, {1000, 0, 0, 0}},
        ScanCase{"-25e-2147483649", 4, 2, -1, -kMpExponentLimit, {2, 5000, 0, 0}},
        ScanCase{"7e536870912", 1, 2, 1, kMpExponentLimit, {7, 0, 0, 0}},
        ScanCase{"7e-536870912", 1, 2, 1, -kMpExponentLimit, {7, 0, 0, 0}}));

// A text far longer than the count: the leading zeros after the point and the digits before it
// move the exponent, the dropped digits do not change the kept ones.
TEST(Sscanf, LongTextsMoveTheExponent) {
    mp_buffer z(3);
    const std::string small = "0." + std::string(100000, '0') + "123";
    mp_sscanf(3, 3, small.c_str(), z.get());
    EXPECT_EQ(mp_describe(z.get(), 3), "(1, -33334, 12 300 0)");
    const std::string large = "9" + std::string(100000, '8') + ".5e-100000";
    mp_sscanf(3, 3, large.c_str(), z.get());
    EXPECT_EQ(mp_describe(z.get(), 3), "(1, 0, 9 888 888)");
}

// Every record's text reads back to the same record, at every base and several lengths,
// including exponents at the ends of the range.
TEST(Text, RoundTripsEveryRecord) {
    std::mt19937_64 rng(31415);
    for (int32_t log10_radix = 1; log10_radix <= 4; ++log10_radix) {
        const int32_t radix = radix_of(log10_radix);
        for (int32_t count : {1, 2, 3, 9, 40}) {
            mp_buffer a(count), b(count);
            std::vector<char> text(mp_sprintf_bytes(static_cast<std::size_t>(count),
                                                    static_cast<std::size_t>(log10_radix)));
            for (int trial = 0; trial < 100; ++trial) {
                mp_random(count, radix, rng, a.get(), -50, 50);
                if (trial == 0) mp_load_0(count, radix, a.get());
                if (trial == 1) a->exponent = kMpExponentLimit;
                if (trial == 2) a->exponent = -kMpExponentLimit;
                mp_sprintf(count, log10_radix, a.get(), text.data());
                mp_sscanf(count, log10_radix, text.data(), b.get());
                ASSERT_EQ(mp_describe(b.get(), count), mp_describe(a.get(), count))
                    << text.data() << " log10_radix " << log10_radix;
            }
        }
    }
}

// The text's value is the record's value: checked through GMP's own reading of the text.
TEST(Text, PrintedValueIsExact) {
    std::mt19937_64 rng(27182);
    for (int32_t log10_radix = 1; log10_radix <= 4; ++log10_radix) {
        const int32_t radix = radix_of(log10_radix);
        const int32_t count = 7;
        mp_buffer a(count);
        std::vector<char> text(mp_sprintf_bytes(count, static_cast<std::size_t>(log10_radix)));
        for (int trial = 0; trial < 50; ++trial) {
            mp_random(count, radix, rng, a.get(), -5, 5);
            mp_sprintf(count, log10_radix, a.get(), text.data());
            // "m.mmm e x" -> integer mantissa digits and a power of ten.
            std::string s(text.data());
            const std::size_t e = s.find('e');
            const long exponent = std::stol(s.substr(e + 1));
            std::string mantissa = s.substr(0, e);
            const std::size_t point = mantissa.find('.');
            const long fraction = static_cast<long>(mantissa.size() - point - 1);
            mantissa.erase(point, 1);
            mpq_holder value, scale, expected;
            ASSERT_EQ(mpq_set_str(value, mantissa.c_str(), 10), 0) << mantissa;
            mpz_t p;
            mpz_init(p);
            const long power = exponent - fraction;
            mpz_ui_pow_ui(p, 10, static_cast<unsigned long>(power < 0 ? -power : power));
            mpq_set_z(scale, p);
            mpz_clear(p);
            if (power < 0) {
                mpq_div(value, value, scale);
            } else {
                mpq_mul(value, value, scale);
            }
            mp_to_mpq(count, radix, a.get(), expected);
            EXPECT_TRUE(mpq_equal(value, expected)) << s << " for " << mp_describe(a.get(), count);
        }
    }
}

} // namespace
