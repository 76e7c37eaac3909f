// SPDX-License-Identifier: MIT
#include <algorithm>

#include "mp/checks.h"
#include "mp/mp.h"
#include "mp/unchecked.h"

using namespace pi_agm::mp;

namespace {

// Exponents are worked out in 64 bits. From operands within twice the exponent limit (the partial
// products of mp_mul) and counts up to 2^30 no result leaves the 32-bit range; beyond that it
// would saturate at its end rather than wrap.
int32_t mp_saturate_exponent(int64_t e) {
    return static_cast<int32_t>(std::clamp<int64_t>(e, INT32_MIN, INT32_MAX));
}

// The shift that aligns the smaller operand; a gap beyond the digit count means no overlap.
int32_t mp_alignment(int32_t count, int64_t gap) {
    return static_cast<int32_t>(std::min<int64_t>(gap, count < 0 ? 0 : count));
}

// z = a + sb * |b|: mp_add passes b's own sign, mp_sub the opposite one. The signs and exponents
// are read before any digit of z is written and z's sign and exponent are written last, so z may
// be a or b.
void mp_signed_add(int32_t count, int32_t radix, const mp_number* a, const mp_number* b, int32_t sb,
                   mp_number* z, int32_t threads) {
    const int32_t sa = a->sign;
    const int64_t ea = a->exponent;
    const int64_t eb = b->exponent;
    const int64_t d = ea - eb;
    const int64_t emax = d >= 0 ? ea : eb;
    const int16_t* ad = mp_digits(a);
    const int16_t* bd = mp_digits(b);
    int16_t* zd = mp_digits(z);
    const int32_t product = sa * sb;
    int32_t sign;
    int64_t exponent;
    if (product > 0) {
        const int32_t carry =
            d >= 0
                ? mp_unexp_add_threads(count, radix, mp_alignment(count, d), ad, bd, zd, threads)
                : mp_unexp_add_threads(count, radix, mp_alignment(count, -d), bd, ad, zd, threads);
        sign = sa;
        exponent = emax + carry;
    } else if (product == 0) {
        // The zero's digits are all 0 and its exponent 0, so adding as they stand gives the other.
        const int32_t carry = mp_unexp_add_threads(count, radix, 0, ad, bd, zd, threads);
        sign = sa + sb;
        exponent = sign == 0 ? 0 : ea + eb + carry;
    } else {
        const int32_t r = mp_unsgn_cmp_threads(count, a, b, threads);
        const int32_t k =
            r >= 0
                ? mp_unexp_sub_threads(count, radix, mp_alignment(count, d), ad, bd, zd, threads)
                : mp_unexp_sub_threads(count, radix, mp_alignment(count, -d), bd, ad, zd, threads);
        sign = k == count ? 0 : r * sa;
        exponent = sign == 0 ? 0 : emax - k;
    }
    z->sign = sign;
    z->exponent = mp_saturate_exponent(exponent);
}

} // namespace

void pi_agm::mp::mp_add_unchecked(int32_t count, int32_t radix, const mp_number* a,
                                  const mp_number* b, mp_number* z, int32_t threads) {
    mp_signed_add(count, radix, a, b, b->sign, z, threads);
}

void pi_agm::mp::mp_sub_unchecked(int32_t count, int32_t radix, const mp_number* a,
                                  const mp_number* b, mp_number* z, int32_t threads) {
    mp_signed_add(count, radix, a, b, -b->sign, z, threads);
}

int32_t mp_add_threads(int32_t count, int32_t radix, const mp_number* a, const mp_number* b,
                       mp_number* z, int32_t threads) {
    if (!mp_radix_ok(radix) || !mp_exponents_ok(a, b)) return -1;
    mp_signed_add(count, radix, a, b, b->sign, z, threads);
    return 0;
}

int32_t mp_sub_threads(int32_t count, int32_t radix, const mp_number* a, const mp_number* b,
                       mp_number* z, int32_t threads) {
    if (!mp_radix_ok(radix) || !mp_exponents_ok(a, b)) return -1;
    mp_signed_add(count, radix, a, b, -b->sign, z, threads);
    return 0;
}

int32_t mp_add(int32_t count, int32_t radix, const mp_number* a, const mp_number* b, mp_number* z) {
    return mp_add_threads(count, radix, a, b, z, 1);
}

int32_t mp_sub(int32_t count, int32_t radix, const mp_number* a, const mp_number* b, mp_number* z) {
    return mp_sub_threads(count, radix, a, b, z, 1);
}
