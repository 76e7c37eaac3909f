// SPDX-License-Identifier: MIT
#include <cstdio>
#include <string_view>

#include "driver/driver.h"

namespace {
// Far beyond the 32-bit range, far below the 64-bit one: every larger magnitude reads as this.
constexpr int64_t count_saturation = int64_t{1} << 40;

bool is_space(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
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
    while (digits + 1 < digits_end && *digits == '0') ++digits;
    const std::string_view magnitude(digits, static_cast<std::size_t>(digits_end - digits));
    const bool zero = magnitude == "0";
    const bool negative = *sign == '-' && !zero;
    std::snprintf(message, size, "'%s' read as %s%.*s%s", text, negative ? "-" : "",
                  static_cast<int>(magnitude.size()), magnitude.data(),
                  negative || zero ? "; computing the smallest run, 8 decimals" : "");
    return true;
}
