// SPDX-License-Identifier: MIT
// Carry propagation through digit strings, 32 digits at a time. Whether a digit sends a carry on
// depends on the carry it receives only when it sits exactly at the threshold, so the carries of
// a block follow from two bit masks, the digits that generate a carry whatever comes in and the
// ones that pass an incoming carry on, by one binary addition of the masks. The vector forms
// compare and finish the digits of a block 8 (SSE2), 16 (AVX2) or 32 (AVX-512) at a time; the
// scalar form, and every form for the digits that do not fill a block, goes digit by digit. All
// give the same digits.
#include "mp/digit_carry.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace pi_agm::mp {

namespace {

constexpr int32_t kCarryBlock = 32;

inline uint32_t carry_reverse(uint32_t v) {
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
inline uint32_t block_carries(uint32_t generate, uint32_t pass, int32_t* carry) {
    // In bit-reversed order carries run from low bits to high bits, as in a binary addition of
    // generate and (generate or pass): 1 + 1 generates, 0 + 1 passes on, 0 + 0 stops a carry.
    const uint64_t x = carry_reverse(generate);
    const uint64_t y = carry_reverse(generate | pass);
    const uint64_t sum = x + y + static_cast<uint64_t>(*carry);
    *carry = static_cast<int32_t>(sum >> 32);
    return carry_reverse(static_cast<uint32_t>(sum ^ x ^ y));
}

// Digits len - 1 down to 0 one by one: the scalar form, and the rest of a vector form.
template <bool subtract>
inline int32_t carry_scalar(int32_t radix, int32_t len, const int16_t* a, const int16_t* b,
                            int16_t* z, int32_t carry) {
    for (int32_t j = len - 1; j >= 0; --j) {
        const int32_t x = subtract ? a[j] - b[j] - carry : a[j] + b[j] + carry;
        carry = (subtract ? x < 0 : x >= radix) ? 1 : 0;
        z[j] = static_cast<int16_t>(subtract ? x + carry * radix : x - carry * radix);
    }
    return carry;
}

#if defined(__x86_64__)
// A sum carries from radix on and passes a carry on at radix - 1; a difference borrows below 0 and
// passes a borrow on at 0: edge is radix - 1 or 0, and a digit beyond it generates.
template <bool subtract> inline __m128i beyond_sse2(__m128i v, __m128i edge) {
    return subtract ? _mm_cmplt_epi16(v, edge) : _mm_cmpgt_epi16(v, edge);
}

// Bits 0 .. 7 of bits as eight 16-bit lanes holding -1 (bit set) or 0.
inline __m128i lanes_sse2(uint32_t bits) {
    const __m128i lane_bits = _mm_setr_epi16(1, 2, 4, 8, 16, 32, 64, 128);
    const __m128i spread = _mm_set1_epi16(static_cast<int16_t>(bits & 0xff));
    return _mm_cmpeq_epi16(_mm_and_si128(spread, lane_bits), lane_bits);
}

// One bit per 16-bit lane of four vectors (lanes -1 or 0), lane 0 of the first in bit 0.
inline uint32_t mask_sse2(const __m128i v[4]) {
    const auto low = static_cast<uint32_t>(_mm_movemask_epi8(_mm_packs_epi16(v[0], v[1])));
    const auto high = static_cast<uint32_t>(_mm_movemask_epi8(_mm_packs_epi16(v[2], v[3])));
    return low | (high << 16);
}

template <bool subtract>
int32_t carry_sse2(int32_t radix, int32_t len, const int16_t* a, const int16_t* b, int16_t* z,
                   int32_t carry) {
    const __m128i edge = _mm_set1_epi16(static_cast<int16_t>(subtract ? 0 : radix - 1));
    const __m128i base = _mm_set1_epi16(static_cast<int16_t>(radix));
    int32_t j = len;
    for (; j >= kCarryBlock; j -= kCarryBlock) {
        const int32_t j0 = j - kCarryBlock;
        __m128i s[4], generate[4], pass[4];
        for (int32_t v = 0; v < 4; ++v) {
            const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + j0 + 8 * v));
            const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + j0 + 8 * v));
            s[v] = subtract ? _mm_sub_epi16(x, y) : _mm_add_epi16(x, y);
            generate[v] = beyond_sse2<subtract>(s[v], edge);
            pass[v] = _mm_cmpeq_epi16(s[v], edge);
        }
        const uint32_t in = block_carries(mask_sse2(generate), mask_sse2(pass), &carry);
        for (int32_t v = 0; v < 4; ++v) {
            // The lanes are -1 where a carry comes in.
            const __m128i lanes = lanes_sse2(in >> (8 * v));
            const __m128i x = subtract ? _mm_add_epi16(s[v], lanes) : _mm_sub_epi16(s[v], lanes);
            const __m128i fix = _mm_and_si128(beyond_sse2<subtract>(x, edge), base);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(z + j0 + 8 * v),
                             subtract ? _mm_add_epi16(x, fix) : _mm_sub_epi16(x, fix));
        }
    }
    return carry_scalar<subtract>(radix, j, a, b, z, carry);
}

template <bool subtract>
__attribute__((PI_AGM_AVX2)) inline __m256i beyond_avx2(__m256i v, __m256i edge) {
    return subtract ? _mm256_cmpgt_epi16(edge, v) : _mm256_cmpgt_epi16(v, edge);
}

// Bits 0 .. 15 of bits as sixteen 16-bit lanes holding -1 (bit set) or 0.
__attribute__((PI_AGM_AVX2)) inline __m256i lanes_avx2(uint32_t bits) {
    const __m256i lane_bits = _mm256_setr_epi16(1, 2, 4, 8, 16, 32, 64, 128, 256, 512, 1024, 2048,
                                                4096, 8192, 16384, -32768);
    const __m256i spread = _mm256_set1_epi16(static_cast<int16_t>(bits & 0xffff));
    return _mm256_cmpeq_epi16(_mm256_and_si256(spread, lane_bits), lane_bits);
}

// One bit per 16-bit lane of two vectors (lanes -1 or 0), lane 0 of the first in bit 0. The
// packing works within 128-bit halves; the permutation puts the halves back in order.
__attribute__((PI_AGM_AVX2)) inline uint32_t mask_avx2(__m256i v0, __m256i v1) {
    const __m256i packed = _mm256_permute4x64_epi64(_mm256_packs_epi16(v0, v1), 0xd8);
    return static_cast<uint32_t>(_mm256_movemask_epi8(packed));
}

template <bool subtract>
PI_AGM_MP_AVX2 int32_t carry_avx2(int32_t radix, int32_t len, const int16_t* a, const int16_t* b,
                                  int16_t* z, int32_t carry) {
    const __m256i edge = _mm256_set1_epi16(static_cast<int16_t>(subtract ? 0 : radix - 1));
    const __m256i base = _mm256_set1_epi16(static_cast<int16_t>(radix));
    int32_t j = len;
    for (; j >= kCarryBlock; j -= kCarryBlock) {
        const int32_t j0 = j - kCarryBlock;
        __m256i s[2];
        for (int32_t v = 0; v < 2; ++v) {
            const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + j0 + 16 * v));
            const __m256i y = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + j0 + 16 * v));
            s[v] = subtract ? _mm256_sub_epi16(x, y) : _mm256_add_epi16(x, y);
        }
        const uint32_t generate =
            mask_avx2(beyond_avx2<subtract>(s[0], edge), beyond_avx2<subtract>(s[1], edge));
        const uint32_t pass =
            mask_avx2(_mm256_cmpeq_epi16(s[0], edge), _mm256_cmpeq_epi16(s[1], edge));
        const uint32_t in = block_carries(generate, pass, &carry);
        for (int32_t v = 0; v < 2; ++v) {
            const __m256i lanes = lanes_avx2(in >> (16 * v));
            const __m256i x =
                subtract ? _mm256_add_epi16(s[v], lanes) : _mm256_sub_epi16(s[v], lanes);
            const __m256i fix = _mm256_and_si256(beyond_avx2<subtract>(x, edge), base);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(z + j0 + 16 * v),
                                subtract ? _mm256_add_epi16(x, fix) : _mm256_sub_epi16(x, fix));
        }
    }
    return carry_scalar<subtract>(radix, j, a, b, z, carry);
}

// A block in one register, its compares straight into bit masks.
template <bool subtract>
PI_AGM_MP_AVX512 int32_t carry_avx512(int32_t radix, int32_t len, const int16_t* a,
                                      const int16_t* b, int16_t* z, int32_t carry) {
    const __m512i edge = _mm512_set1_epi16(static_cast<int16_t>(subtract ? 0 : radix - 1));
    const __m512i base = _mm512_set1_epi16(static_cast<int16_t>(radix));
    const __m512i one = _mm512_set1_epi16(1);
    int32_t j = len;
    for (; j >= kCarryBlock; j -= kCarryBlock) {
        const int32_t j0 = j - kCarryBlock;
        const __m512i x = _mm512_loadu_si512(a + j0);
        const __m512i y = _mm512_loadu_si512(b + j0);
        const __m512i s = subtract ? _mm512_sub_epi16(x, y) : _mm512_add_epi16(x, y);
        const uint32_t generate =
            subtract ? _mm512_cmplt_epi16_mask(s, edge) : _mm512_cmpgt_epi16_mask(s, edge);
        const uint32_t pass = _mm512_cmpeq_epi16_mask(s, edge);
        const __mmask32 in = block_carries(generate, pass, &carry);
        const __m512i t =
            subtract ? _mm512_mask_sub_epi16(s, in, s, one) : _mm512_mask_add_epi16(s, in, s, one);
        const __mmask32 over =
            subtract ? _mm512_cmplt_epi16_mask(t, edge) : _mm512_cmpgt_epi16_mask(t, edge);
        _mm512_storeu_si512(z + j0, subtract ? _mm512_mask_add_epi16(t, over, t, base)
                                             : _mm512_mask_sub_epi16(t, over, t, base));
    }
    return carry_scalar<subtract>(radix, j, a, b, z, carry);
}
#endif

} // namespace

// Each form's carry_add and carry_sub, from the templates of its name.
#define PI_AGM_MP_DIGIT_CARRY_FORM(form, attribute)                                                \
    namespace form {                                                                               \
    attribute int32_t carry_add(int32_t radix, int32_t len, const int16_t* a, const int16_t* b,    \
                                int16_t* z, int32_t carry) {                                       \
        return carry_##form<false>(radix, len, a, b, z, carry);                                    \
    }                                                                                              \
    attribute int32_t carry_sub(int32_t radix, int32_t len, const int16_t* a, const int16_t* b,    \
                                int16_t* z, int32_t borrow) {                                      \
        return carry_##form<true>(radix, len, a, b, z, borrow);                                    \
    }                                                                                              \
    }
PI_AGM_MP_DIGIT_CARRY_FORM(scalar, PI_AGM_MP_FLAT)
#if defined(__x86_64__)
PI_AGM_MP_DIGIT_CARRY_FORM(sse2, PI_AGM_MP_FLAT)
PI_AGM_MP_DIGIT_CARRY_FORM(avx2, PI_AGM_MP_AVX2)
PI_AGM_MP_DIGIT_CARRY_FORM(avx512, PI_AGM_MP_AVX512)
#endif
#undef PI_AGM_MP_DIGIT_CARRY_FORM

} // namespace pi_agm::mp
