// SPDX-License-Identifier: MIT
// A shared object made from both static libraries, which links only if their code is
// position-independent. Its one entry point uses each library once.
#include <cstdint>

#include "fft/fft.h"
#include "mp/mp.h"

extern "C" __attribute__((visibility("default"))) int pi_agm_shared_object_check() {
    // Two complex points (1 + 2i) and (3 + 4i): their sum and difference, exact.
    double c[4] = {1.0, 2.0, 3.0, 4.0};
    cdft(4, 1, c);
    if (c[0] != 4.0 || c[1] != 6.0 || c[2] != -2.0 || c[3] != -2.0) return 1;

    // 1.5 + 2.25 = 3.75 in base 10000, on records of four digits.
    constexpr int32_t kDigits = 4;
    constexpr int32_t kRadix = 10000;
    constexpr std::size_t kWords = (mp_record_bytes(kDigits) + 7) / 8;
    uint64_t store[4][kWords];
    mp_number* x = reinterpret_cast<mp_number*>(store[0]);
    mp_number* y = reinterpret_cast<mp_number*>(store[1]);
    mp_number* sum = reinterpret_cast<mp_number*>(store[2]);
    mp_number* want = reinterpret_cast<mp_number*>(store[3]);
    mp_sscanf(kDigits, 4, "1.5", x);
    mp_sscanf(kDigits, 4, "2.25", y);
    mp_sscanf(kDigits, 4, "3.75", want);
    mp_add(kDigits, kRadix, x, y, sum);
    return mp_cmp(kDigits, kRadix, sum, want) == 0 ? 0 : 2;
}
