// SPDX-License-Identifier: MIT
// Multiplies two decimal numbers with the pi-agm number operations and prints the product.
// Usage: mp_multiply X Y    e.g.  mp_multiply 123456789 -0.5e3
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include <pi-agm/mp.h>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s X Y\n", argv[0]);
        return 2;
    }
    // Every decimal of either operand fits into the high half of a record (nfft/2 + 1 digits),
    // so the product, at most nfft digits long, is exact.
    const std::size_t longest = std::max(std::strlen(argv[1]), std::strlen(argv[2]));
    int32_t nfft = 4;
    while (static_cast<std::size_t>(nfft) < 2 * longest + 4) nfft *= 2;
    const int32_t n = nfft + 2;

    std::vector<double> d1(mp_array_doubles(nfft)), d2(d1.size()), d3(d1.size());
    const mp_radix_choice base = mp_radix_select(n, mp_mul_radix_test(n, 10, nfft, d1.data()));

    auto record = [n] { return std::vector<uint64_t>((mp_record_bytes(n) + 7) / 8); };
    std::vector<uint64_t> xs = record(), ys = record(), zs = record(), ts = record();
    auto* x = reinterpret_cast<mp_number*>(xs.data());
    auto* y = reinterpret_cast<mp_number*>(ys.data());
    auto* z = reinterpret_cast<mp_number*>(zs.data());
    auto* tmp = reinterpret_cast<mp_number*>(ts.data());

    mp_sscanf(n, base.log10_radix, argv[1], x);
    mp_sscanf(n, base.log10_radix, argv[2], y);
    mp_mul(n, base.radix, x, y, z, tmp, nfft, d1.data(), d2.data(), d3.data());

    std::vector<char> text(mp_sprintf_bytes(n, base.log10_radix));
    mp_sprintf(n, base.log10_radix, z, text.data());
    // Trailing zeros of the mantissa say nothing here: drop them.
    char* e = std::strchr(text.data(), 'e');
    char* end = e;
    while (end > text.data() + 2 && end[-1] == '0') --end;
    if (end[-1] == '.') ++end;
    std::memmove(end, e, std::strlen(e) + 1);
    std::printf("%s\n", text.data());
    return 0;
}
