// SPDX-License-Identifier: MIT
#include "support/pi_reference.h"

#ifdef PI_AGM_HAVE_MPFR
#include <mpfr.h>

namespace {
// Decimals computed beyond the requested count, so that truncating the rounded value of pi to
// count decimals gives the truncated decimals of pi itself; only a run of guard_decimals zeros or
// nines right after the cut could spoil that.
constexpr int64_t guard_decimals = 16;
} // namespace

bool pi_reference_available() {
    return true;
}

std::string pi_reference_decimals(int64_t count) {
    if (count <= 0) return std::string();
    const int64_t digits = count + 1 + guard_decimals; // with the leading 3
    // log2(10) < 3.33; 64 bits more than the digits need.
    const auto bits = static_cast<mpfr_prec_t>(static_cast<double>(digits) * 3.33 + 64);
    mpfr_t pi;
    mpfr_init2(pi, bits);
    mpfr_const_pi(pi, MPFR_RNDN);
    mpfr_exp_t exponent = 0;
    char* text =
        mpfr_get_str(nullptr, &exponent, 10, static_cast<std::size_t>(digits), pi, MPFR_RNDZ);
    std::string decimals(text + 1, static_cast<std::size_t>(count));
    mpfr_free_str(text);
    mpfr_clear(pi);
    return decimals;
}
#else
bool pi_reference_available() {
    return false;
}

std::string pi_reference_decimals(int64_t) {
    return std::string();
}
#endif

namespace {
// The decimal string one unit lower in its last place, of the same length ("" below zero).
std::string one_unit_lower(std::string s) {
    for (std::size_t i = s.size(); i-- > 0;) {
        if (s[i] != '0') {
            --s[i];
            return s;
        }
        s[i] = '9';
    }
    return std::string();
}
} // namespace

testing::AssertionResult pi_decimals_match(const std::string& got) {
    if (!pi_reference_available()) return testing::AssertionFailure() << "no reference digits";
    const std::string ref = pi_reference_decimals(static_cast<int64_t>(got.size()));
    if (got == ref || (!got.empty() && got == one_unit_lower(ref))) {
        return testing::AssertionSuccess();
    }
    std::size_t i = 0;
    while (i < got.size() && got[i] == ref[i]) ++i;
    const std::size_t from = i < 10 ? 0 : i - 10;
    return testing::AssertionFailure()
           << got.size() << " decimals differ from pi at decimal " << i + 1 << ": got ..."
           << got.substr(from, 30) << ", pi has ..." << ref.substr(from, 30);
}
