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
