// Carry propagation through digit strings, 32 digits at a time. Whether a digit sends a carry on
// depends on the carry it receives only when it sits exactly at the threshold, so the carries of
// a block follow from two bit masks, the digits that generate a carry whatever comes in and the
// ones that pass an incoming carry on, by one binary addition of the masks. With SSE2 the
// digits of a block are compared and finished eight at a time; without it, and for the digits
// that do not fill a block, a plain loop does the same digit by digit. Both give the same digits.
#ifndef PI_AGM_MP_DIGIT_CARRY_H
#define PI_AGM_MP_DIGIT_CARRY_H

#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

constexpr int32_t mp_carry_block = 32;

inline uint32_t mp_carry_reverse(uint32_t v) {
    v = ((v >> 1) & 0x55555555u) | ((v & 0x55555555u) << 1);
    v = ((v >> 2) & 0x33333333u) | ((v & 0x33333333u) << 2);
    v = ((v >> 4) & 0x0f0f0f0fu) | ((v & 0x0f0f0f0fu) << 4);
    v = ((v >> 8) & 0x00ff00ffu) | ((v & 0x00ff00ffu) << 8);
    return (v >> 16) | (v << 16);
}

// The carries of one block of 32 digits. Bit k of a mask stands for digit k of the block (bit 0
// the most significant); carries run from digit 31 toward digit 0. generate: digits that send a
// carry on whatever they receive; pass: digits that send one on only if they receive one;
// carry: the carry into digit 31, replaced by the carry out of digit 0. Returns the carry into
// every digit of the block.
inline uint32_t mp_carry_block_carries(uint32_t generate, uint32_t pass, int32_t* carry) {
    // In bit-reversed order carries run from low bits to high bits, as in a binary addition of
    // generate and (generate or pass): 1 + 1 generates, 0 + 1 passes on, 0 + 0 stops a carry.
    const uint64_t x = mp_carry_reverse(generate);
    const uint64_t y = mp_carry_reverse(generate | pass);
    const uint64_t sum = x + y + static_cast<uint64_t>(*carry);
    *carry = static_cast<int32_t>(sum >> 32);
    return mp_carry_reverse(static_cast<uint32_t>(sum ^ x ^ y));
}

#if defined(__SSE2__)
// Bits 0 .. 7 of bits as eight 16-bit lanes holding -1 (bit set) or 0.
inline __m128i mp_carry_lanes(uint32_t bits) {
    const __m128i lane_bits = _mm_setr_epi16(1, 2, 4, 8, 16, 32, 64, 128);
    const __m128i spread = _mm_set1_epi16(static_cast<int16_t>(bits & 0xff));
    return _mm_cmpeq_epi16(_mm_and_si128(spread, lane_bits), lane_bits);
}

// One bit per 16-bit lane of four vectors (lanes -1 or 0), lane 0 of the first in bit 0.
inline uint32_t mp_carry_mask(const __m128i v[4]) {
    const auto low = static_cast<uint32_t>(_mm_movemask_epi8(_mm_packs_epi16(v[0], v[1])));
    const auto high = static_cast<uint32_t>(_mm_movemask_epi8(_mm_packs_epi16(v[2], v[3])));
    return low | (high << 16);
}
#endif

// z[j] = a[j] + b[j] + carry (subtract false) or a[j] - b[j] - carry (subtract true) in base
// radix, for j from len - 1 down to 0, the carry (or borrow) moving toward j = 0; returns the
// carry out of z[0]. z may be a or b, or a + 1 (the result written one place down): every block
// is read before it is written.
template <bool subtract>
inline int32_t mp_carry_digits(int32_t radix, int32_t len, const int16_t* a, const int16_t* b,
                               int16_t* z, int32_t carry) {
    int32_t j = len;
#if defined(__SSE2__)
    // A sum carries from radix on and passes a carry on at radix - 1; a difference borrows below
    // 0 and passes a borrow on at 0.
    const __m128i edge = _mm_set1_epi16(static_cast<int16_t>(subtract ? 0 : radix - 1));
    const __m128i base = _mm_set1_epi16(static_cast<int16_t>(radix));
    const auto beyond = [&](__m128i v) {
        return subtract ? _mm_cmplt_epi16(v, edge) : _mm_cmpgt_epi16(v, edge);
    };
    for (; j >= mp_carry_block; j -= mp_carry_block) {
        const int32_t j0 = j - mp_carry_block;
        __m128i s[4], generate[4], pass[4];
        for (int32_t v = 0; v < 4; ++v) {
            const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + j0 + 8 * v));
            const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + j0 + 8 * v));
            s[v] = subtract ? _mm_sub_epi16(x, y) : _mm_add_epi16(x, y);
            generate[v] = beyond(s[v]);
            pass[v] = _mm_cmpeq_epi16(s[v], edge);
        }
        const uint32_t in =
            mp_carry_block_carries(mp_carry_mask(generate), mp_carry_mask(pass), &carry);
        for (int32_t v = 0; v < 4; ++v) {
            // The lanes are -1 where a carry comes in.
            const __m128i lanes = mp_carry_lanes(in >> (8 * v));
            const __m128i x = subtract ? _mm_add_epi16(s[v], lanes) : _mm_sub_epi16(s[v], lanes);
            const __m128i fix = _mm_and_si128(beyond(x), base);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(z + j0 + 8 * v),
                             subtract ? _mm_add_epi16(x, fix) : _mm_sub_epi16(x, fix));
        }
    }
#endif
    for (--j; j >= 0; --j) {
        const int32_t x = subtract ? a[j] - b[j] - carry : a[j] + b[j] + carry;
        carry = (subtract ? x < 0 : x >= radix) ? 1 : 0;
        z[j] = static_cast<int16_t>(subtract ? x + carry * radix : x - carry * radix);
    }
    return carry;
}

inline int32_t mp_carry_add(int32_t radix, int32_t len, const int16_t* a, const int16_t* b,
                            int16_t* z, int32_t carry) {
    return mp_carry_digits<false>(radix, len, a, b, z, carry);
}

inline int32_t mp_carry_sub(int32_t radix, int32_t len, const int16_t* a, const int16_t* b,
                            int16_t* z, int32_t borrow) {
    return mp_carry_digits<true>(radix, len, a, b, z, borrow);
}

#endif
