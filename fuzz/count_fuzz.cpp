// SPDX-License-Identifier: MIT
// The command-line digit count: any bytes parse without misbehaving, to a value that agrees with
// a plain reading of the same syntax, and sizing from it is consistent.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "driver/driver.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<char> text(data, data + size);
    text.push_back('\0');
    const int64_t value = driver_parse_count(text.data());

    // The reference reading: white space, a sign, digits; magnitudes saturate at 2^40.
    constexpr int64_t cap = int64_t{1} << 40;
    std::size_t i = 0;
    while (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r')) ++i;
    int64_t sign = 1;
    if (text[i] == '+' || text[i] == '-') sign = text[i++] == '-' ? -1 : 1;
    const std::size_t first_digit = i;
    int64_t magnitude = 0;
    for (; text[i] >= '0' && text[i] <= '9'; ++i) {
        magnitude = magnitude >= cap ? cap : magnitude * 10 + (text[i] - '0');
    }
    if (magnitude > cap) magnitude = cap;
    if (value != sign * magnitude) std::abort();

    // The warning: none for a plain number (blanks, an optional +, digits, blanks), else one
    // that fits the buffer, whatever the text.
    std::size_t end = i;
    while (text[end] == ' ' || (text[end] >= '\t' && text[end] <= '\r')) ++end;
    const bool plain = sign > 0 && i > first_digit && end == std::strlen(text.data());
    char message[64];
    message[sizeof message - 1] = 'x';
    const bool warned = driver_count_warning(text.data(), message, sizeof message - 1);
    if (warned == plain || message[sizeof message - 1] != 'x') std::abort();

    run_size sizes{};
    const bool sized = driver_size_run(value, kRadixTable, &sizes);
    // Every count up to 3 * 2^29 has a run; beyond the 32-bit range none.
    constexpr int64_t largest = int64_t{3} << kMaxLog2Nfft;
    if ((value <= largest && !sized) || (value > INT32_MAX && sized)) std::abort();
    if (sized) {
        const int64_t quarter = value / 4;
        if (sizes.nfft < 2 || (sizes.nfft & (sizes.nfft - 1)) != 0 || sizes.n != sizes.nfft + 2) {
            std::abort();
        }
        // At least the decimals owed, and no length below would give them.
        if (run_decimals(sizes) < 4 * quarter || sizes.nfft < quarter) std::abort();
        int32_t log2_half = 0;
        while ((int32_t{2} << log2_half) < sizes.nfft) ++log2_half;
        const int32_t half = sizes.nfft / 2;
        if (half >= 2 && half >= quarter &&
            int64_t{kRadixTable.log10_radix[log2_half]} * half >= 4 * quarter) {
            std::abort();
        }
    }
    return 0;
}
