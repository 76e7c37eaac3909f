// SPDX-License-Identifier: MIT
#include <cstdio>
#include <limits>
#include <string_view>

#include "driver/driver.h"

namespace {
// Far beyond the 32-bit range, far below the 64-bit one: every larger magnitude reads as this.
constexpr int64_t count_saturation = int64_t{1} << 40;

bool is_space(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// The decimal digits of a count text as it reads them, without leading zeros ("0" for zero);
// empty when there are none.
std::string_view magnitude_of(const char* text) {
    const char* p = text;
    while (is_space(*p)) ++p;
    if (*p == '+' || *p == '-') ++p;
    const char* digits = p;
    while (*p >= '0' && *p <= '9') ++p;
    while (digits + 1 < p && *digits == '0') ++digits;
    return std::string_view(digits, static_cast<std::size_t>(p - digits));
}
} // namespace

int64_t driver_parse_count(const char* text) {
    const char* p = text;
    while (is_space(*p)) ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    int64_t value = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        if (value < count_saturation) value = value * 10 + (*p - '0');
    }
    if (value > count_saturation) value = count_saturation;
    return negative ? -value : value;
}

bool driver_count_warning(const char* text, char* message, std::size_t size) {
    const char* p = text;
    while (is_space(*p)) ++p;
    const char* sign = p;
    if (*p == '+' || *p == '-') ++p;
    const char* digits = p;
    while (*p >= '0' && *p <= '9') ++p;
    const char* digits_end = p;
    while (is_space(*p)) ++p;
    const bool plain = *sign != '-' && digits_end != digits && *p == '\0';
    if (plain) return false;
    if (digits_end == digits) {
        std::snprintf(message, size, "'%s' is not a number; computing the smallest run, 8 decimals",
                      text);
        return true;
    }
    // What was read, as the digits of the text say it (the count itself saturates): without
    // leading zeros, with its minus sign unless it is zero.
    const std::string_view magnitude = magnitude_of(text);
    const bool zero = magnitude == "0";
    const bool negative = *sign == '-' && !zero;
    std::snprintf(message, size, "'%s' read as %s%.*s%s", text, negative ? "-" : "",
                  static_cast<int>(magnitude.size()), magnitude.data(),
                  negative || zero ? "; computing the smallest run, 8 decimals" : "");
    return true;
}

void driver_beyond_text(const char* text, int64_t largest, char* message, std::size_t size) {
    // The count as typed while it is an integer of the 64-bit range; past that, its digits may
    // run on without end.
    const std::string_view magnitude = magnitude_of(text);
    constexpr std::string_view kMax = "9223372036854775807";
    static_assert(kMax.size() == std::numeric_limits<int64_t>::digits10 + 1);
    if (magnitude.size() < kMax.size() || (magnitude.size() == kMax.size() && magnitude <= kMax)) {
        std::snprintf(message, size, "%.*s decimals are beyond the largest run, %lld",
                      static_cast<int>(magnitude.size()), magnitude.data(),
                      static_cast<long long>(largest));
    } else {
        std::snprintf(message, size,
                      "the count is beyond the integer range; the largest run is %lld",
                      static_cast<long long>(largest));
    }
}
