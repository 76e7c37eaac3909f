// SPDX-License-Identifier: MIT
// Decimal text of any bytes: reading never fails or misbehaves, the record it gives obeys the
// invariants, and its own text reads back to the same record.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "mp/mp.h"

namespace {
bool record_ok(int32_t count, int32_t radix, const mp_number* a) {
    const int16_t* d = mp_digits(a);
    for (int32_t i = 0; i < count; ++i) {
        if (d[i] < 0 || d[i] >= radix) return false;
    }
    if (a->sign == 0) {
        if (a->exponent != 0) return false;
        for (int32_t i = 0; i < count; ++i) {
            if (d[i] != 0) return false;
        }
        return true;
    }
    return (a->sign == 1 || a->sign == -1) && d[0] != 0;
}

// A record in a heap block of exactly its size (operator new aligns it for the header), so the
// address sanitizer sees a read or write past the last digit.
std::unique_ptr<unsigned char[]> record_storage(int32_t count) {
    return std::make_unique<unsigned char[]>(mp_record_bytes(static_cast<std::size_t>(count)));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    // The first byte chooses the digit count and the base; the rest is the text. The text is
    // copied into a buffer of exactly its length plus the terminator, so any read past the
    // terminator is caught.
    const int32_t count = 1 + data[0] % 24;
    const int32_t log10_radix = 1 + (data[0] >> 5) % 4;
    const int32_t radix = log10_radix == 1   ? 10
                          : log10_radix == 2 ? 100
                          : log10_radix == 3 ? 1000
                                             : 10000;
    std::vector<char> text(data + 1, data + size);
    text.push_back('\0');

    const auto a_bytes = record_storage(count), b_bytes = record_storage(count);
    auto* a = reinterpret_cast<mp_number*>(a_bytes.get());
    auto* b = reinterpret_cast<mp_number*>(b_bytes.get());
    mp_sscanf(count, log10_radix, text.data(), a);
    if (!record_ok(count, radix, a)) std::abort();

    std::vector<char> printed(
        mp_sprintf_bytes(static_cast<std::size_t>(count), static_cast<std::size_t>(log10_radix)));
    mp_sprintf(count, log10_radix, a, printed.data());
    if (std::memchr(printed.data(), '\0', printed.size()) == nullptr) std::abort();
    mp_sscanf(count, log10_radix, printed.data(), b);
    if (a->sign != b->sign || a->exponent != b->exponent ||
        std::memcmp(mp_digits(a), mp_digits(b),
                    sizeof(int16_t) * static_cast<std::size_t>(count)) != 0) {
        std::abort();
    }
    return 0;
}
