// SPDX-License-Identifier: MIT
// Carry recovery: turns an inverse-transformed product back into a number.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "base/threads.h"
#include "mp/checks.h"
#include "mp/forms.h"
#include "mp/mp.h"
#include "mp/pair_carry.h"
#include "mp/parallel_copy.h"
#include "mp/rounding_watch.h"
#include "mp/transform_arrays.h"
#include "mp/tuning.h"
#include "mp/unchecked.h"

namespace pi_agm::mp {

namespace {

// The largest distance met so far, and one more. Every coefficient is checked finite before it is
// rounded (mp_coefficients_below), so the largest of the distances is the same whatever their
// order.
inline double larger(double worst, double d) {
    return d > worst ? d : worst;
}

// Adding 1.5 * 2^52 rounds to an integer (to nearest) and leaves it in the low bits of the sum,
// one down where that went up gives the floor; exact for magnitudes below 2^51.
constexpr double kRoundingShift = 6755399441055744.0;

// One coefficient rounded on its own: k = floor(c + 0.5) for c = f p, with its distance |c - k|.
// That distance is exact in every form: c and k differ by about a half at most, so for k != 0 the
// subtraction is exact (c lies within [k/2, 2k]), and for k = 0 it is c itself. The floor is made
// in doubles, as the vector forms make it, and k read out of the shifted sum's bits: conversions
// between doubles and integers cost more than the rest of the rounding.
inline int64_t round_one(double f, double p, double* worst) {
    const double c = f * p;
    const double x = c + 0.5;
    const double nearest = (x + kRoundingShift) - kRoundingShift;
    // One where the rounding went up, by a mask rather than a branch that half the coefficients
    // (those of either sign) would mispredict.
    const uint64_t up = 0 - static_cast<uint64_t>(nearest > x);
    const double down = nearest - std::bit_cast<double>(std::bit_cast<uint64_t>(1.0) & up);
    *worst = larger(*worst, std::fabs(c - down));
    return std::bit_cast<int64_t>(down + kRoundingShift) - std::bit_cast<int64_t>(kRoundingShift);
}

// The forms of the rounding: Floor::run(f, p, k, w) sets k[i] = floor(f p[i] + 0.5) for i below
// Floor::kCount, exactly for magnitudes below 2^51 (every form alike), and takes the distances
// |f p[i] - k[i]| into w, lane by lane; Floor::largest(w) is the largest of them (0 for a
// value-initialised w). The distance is one subtraction from the product f p the rounding makes
// anyway, and exact (see round_one), so every form finds the same bits. Each form keeps one
// running maximum a part of a call, since one for all would chain every coefficient of a chunk
// to the one before it. run2 rounds two coefficients and takes their distances into a double,
// for the few pairs a chunk leaves over.
//
// The portable form: round_one in pairs of doubles, through the compiler's vector extension
// (SSE2 or NEON where there is one; on x86-64 these are SSE2's instructions, so SSE2 has no form
// of its own).
struct floor_scalar {
    static constexpr int32_t kCount = 4;
    using pair = double __attribute__((vector_size(16)));
    using mask = int64_t __attribute__((vector_size(16)));
    struct worst {
        pair lane[kCount / 2];
    };
    static double largest(const worst& w) {
        const pair m = w.lane[0] > w.lane[1] ? w.lane[0] : w.lane[1];
        return larger(m[0], m[1]);
    }
    static void run(double f, const double* p, int64_t* k, worst& w) {
        const pair shift = pair{} + kRoundingShift;
        const mask one = reinterpret_cast<mask>(pair{} + 1.0);
        const mask magnitude = mask{} + std::numeric_limits<int64_t>::max();
        for (int32_t h = 0; h < kCount / 2; ++h) {
            pair v;
            std::memcpy(&v, p + 2 * h, sizeof v);
            const pair c = f * v;
            const pair x = c + 0.5;
            const pair shifted = x + shift;
            const pair nearest = shifted - shift;
            const mask up = nearest > x;
            const pair down = nearest - reinterpret_cast<pair>(up & one);
            const pair d = reinterpret_cast<pair>(reinterpret_cast<mask>(c - down) & magnitude);
            w.lane[h] = d > w.lane[h] ? d : w.lane[h];
            const mask rounded =
                reinterpret_cast<mask>(shifted) - reinterpret_cast<mask>(shift) + up;
            std::memcpy(k + 2 * h, &rounded, sizeof rounded);
        }
    }
    static void run2(double f, const double* p, int64_t* k, double& w) {
        k[0] = round_one(f, p[0], &w);
        k[1] = round_one(f, p[1], &w);
    }
};

#if defined(__x86_64__)
// The floor as a double by one rounding instruction, which the integer is read from.
struct floor_avx2 {
    static constexpr int32_t kCount = 8;
    struct worst {
        __m256d part[2];
    };
    __attribute__((PI_AGM_AVX2)) static double largest(const worst& w) {
        const __m256d both = _mm256_max_pd(w.part[0], w.part[1]);
        const __m128d half =
            _mm_max_pd(_mm256_castpd256_pd128(both), _mm256_extractf128_pd(both, 1));
        return larger(_mm_cvtsd_f64(half), _mm_cvtsd_f64(_mm_unpackhi_pd(half, half)));
    }
    __attribute__((PI_AGM_AVX2)) static void run(double f, const double* p, int64_t* k, worst& w) {
        const __m256d magic = _mm256_set1_pd(kRoundingShift);
        for (int32_t h = 0; h < kCount; h += 4) {
            const __m256d c = _mm256_mul_pd(_mm256_set1_pd(f), _mm256_loadu_pd(p + h));
            const __m256d down = _mm256_round_pd(_mm256_add_pd(c, _mm256_set1_pd(0.5)),
                                                 _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC);
            const __m256i v = _mm256_sub_epi64(_mm256_castpd_si256(_mm256_add_pd(down, magic)),
                                               _mm256_castpd_si256(magic));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(k + h), v);
            __m256d& part = w.part[h / 4];
            part =
                _mm256_max_pd(part, _mm256_andnot_pd(_mm256_set1_pd(-0.0), _mm256_sub_pd(c, down)));
        }
    }
    static void run2(double f, const double* p, int64_t* k, double& w) {
        floor_scalar::run2(f, p, k, w);
    }
};

// The floor as a double by one rounding instruction; its conversion is exact over the whole
// 64-bit range. The masked forms of the intrinsics, all lanes kept: GCC 12's plain ones start from
// an undefined register that its warnings take for an uninitialised variable.
struct floor_avx512 {
    static constexpr __mmask8 kAll = 0xff;
    static constexpr int32_t kCount = 16;
    struct worst {
        __m512d part[2];
    };
    __attribute__((target("avx512f,avx512dq"))) static double largest(const worst& w) {
        double lane[8];
        _mm512_storeu_pd(lane, _mm512_maskz_max_pd(kAll, w.part[0], w.part[1]));
        double largest = lane[0];
        for (const double d : lane) largest = larger(largest, d);
        return largest;
    }
    __attribute__((target("avx512f,avx512dq"))) static void run(double f, const double* p,
                                                                int64_t* k, worst& w) {
        for (int32_t h = 0; h < kCount; h += 8) {
            const __m512d c = _mm512_mul_pd(_mm512_set1_pd(f), _mm512_loadu_pd(p + h));
            const __m512d x = _mm512_add_pd(c, _mm512_set1_pd(0.5));
            _mm512_storeu_si512(
                k + h, _mm512_cvt_roundpd_epi64(x, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC));
            const __m512d down =
                _mm512_maskz_roundscale_pd(kAll, x, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC);
            // The larger magnitude, its sign cleared (imm8 0b1011): the absolute value and the
            // maximum in one.
            __m512d& part = w.part[h / 8];
            part = _mm512_maskz_range_pd(kAll, part, _mm512_sub_pd(c, down), 0b1011);
        }
    }
    static void run2(double f, const double* p, int64_t* k, double& w) {
        floor_scalar::run2(f, p, k, w);
    }
};
#endif

// Carries the rounded coefficients through digits m - 1 down to 1, from carry (the carry into
// digit m - 1, in its units); returns the carry into digit 0. Each coefficient is rounded on its
// own, so that work does not wait on the carry, and two digits are taken at a time as one digit
// in base radix^2: the carry chain is one addition and one division by a constant per two
// digits. The running sum is kept offset by a multiple of the divisor so the division is of a
// non-negative number and floors; the offsets leave room for sums up to 2^36 radix^2 and
// 2^48 radix in magnitude, far above what products of digits below radix reach.
//
// One chain waits on its division at every step. The digits go in chunks whose parts are carried
// side by side (mp/tuning.h), each but the least significant from a carry of zero; the carry out of
// each part is then added into the next more significant one, where it is absorbed within a digit
// or two. The base-radix digits of the sum are unique, so this gives the digits of one chain.
//
// *worst is set to the largest distance of a coefficient rounded here from its integer. Each
// chunk's coefficients are checked (mp_coefficients_below) just before they are rounded, while
// they are in the first-level cache, rather than in a pass of their own over the whole array: at
// the first that cannot be converted the carrying stops, *worst is set to infinity and the
// digits are left half written.
// Digits d - 1 and d from the rounded coefficients high and low of digits d - 1 and d and the
// carry c into digit d; returns the carry out of digit d - 1.
template <typename Radix>
inline int64_t carry_into_digits(Radix radix, int16_t* digits, int32_t d, int64_t high, int64_t low,
                                 int64_t c) {
    uint32_t pair;
    const int64_t out = carry_pair(radix, high, low, c, &pair);
    const auto r = static_cast<uint32_t>(radix);
    const uint32_t upper = pair / r;
    digits[d] = static_cast<int16_t>(pair - upper * r);
    digits[d - 1] = static_cast<int16_t>(upper);
    return out;
}

// The same for the chunks, which keep the base-radix^2 digit whole in the 32 bits of digits d - 1
// and d (low, c: the 32-bit value there as high 0) until split_pairs splits it.
template <typename Radix>
inline int64_t carry_into_word(Radix radix, int16_t* digits, int32_t d, int64_t high, int64_t low,
                               int64_t c) {
    uint32_t pair;
    const int64_t out = carry_pair(radix, high, low, c, &pair);
    std::memcpy(digits + d - 1, &pair, sizeof pair);
    return out;
}

// The 32-bit word of digits d - 1 and d.
inline int64_t word_at(const int16_t* digits, int32_t d) {
    uint32_t w;
    std::memcpy(&w, digits + d - 1, sizeof w);
    return static_cast<int64_t>(w);
}

// Words of base-radix^2 digits at digits[from ..] into their two base-radix digits, the upper
// one first.
inline void split_pairs(uint64_t r, int16_t* digits, int32_t from, int32_t words) {
    for (int32_t i = 0; i < words; ++i) {
        uint32_t w;
        std::memcpy(&w, digits + from + 2 * i, sizeof w);
        const uint32_t upper = w / static_cast<uint32_t>(r);
        const uint32_t split = upper | ((w - upper * static_cast<uint32_t>(r)) << 16);
        std::memcpy(digits + from + 2 * i, &split, sizeof split);
    }
}

template <typename Floor, typename Radix>
int64_t carry_digits(Radix radix, int32_t m, int32_t g, double f, const double* in, int16_t* digits,
                     int64_t carry, double* worst) {
    // 2^51 / f: a coefficient's bound, scaled by f (mp_coefficient_bound); exact, f is a power of
    // two.
    const double bound = 0x1p51 / f;
    const uint64_t r = static_cast<uint64_t>(radix);
    const auto carry_digit_pair = [&](int32_t d, int64_t high, int64_t low, int64_t c) {
        return carry_into_digits(radix, digits, d, high, low, c);
    };
    const auto carry_word = [&](int32_t d, int64_t high, int64_t low, int64_t c) {
        return carry_into_word(radix, digits, d, high, low, c);
    };
    int32_t d = m - 1;
    constexpr int32_t kChains = pi_agm::tuning::kCarryChains;
    constexpr int32_t kPart = 2 * pi_agm::tuning::kCarryChainPairs; // digits of one chain
    constexpr int32_t kChunk = kChains * kPart;
    static_assert(kChunk % Floor::kCount == 0);
    typename Floor::worst lanes{}; // all distances 0
    double rest = 0.0;
    for (; d - kChunk + 1 >= 1; d -= kChunk) {
        // k[i]: the rounded coefficient of digit d - kChunk + 1 + i. Chain c takes the digits
        // from index kChunk - 1 - c kPart down, chain 0 the least significant ones.
        int64_t k[kChunk];
        const double* p = in + d - g - kChunk + 2;
        if (!mp_coefficients_below(p, kChunk, bound)) {
            *worst = std::numeric_limits<double>::infinity();
            return 0;
        }
        for (int32_t i = 0; i < kChunk; i += Floor::kCount) Floor::run(f, p + i, k + i, lanes);
        int64_t c[kChains] = {carry};
        for (int32_t t = kChunk - 1; t > kChunk - kPart; t -= 2) {
            for (int32_t s = 0; s < kChains; ++s) {
                const int32_t u = t - s * kPart;
                c[s] = carry_word(d - (kChunk - 1 - u), k[u - 1], k[u], c[s]);
            }
        }
        // The carry out of each chain, into the next one from its least significant pair on.
        for (int32_t s = 0; s + 1 < kChains; ++s) {
            const int32_t first = d - (s + 1) * kPart;
            for (int32_t e = first; c[s] != 0 && e > first - kPart; e -= 2) {
                c[s] = carry_word(e, 0, word_at(digits, e), c[s]);
            }
            c[s + 1] += c[s];
        }
        carry = c[kChains - 1];
        split_pairs(r, digits, d - kChunk + 1, kChunk / 2);
    }
    // The digits left over, d down to 1, take coefficients 2 - g .. d + 1 - g.
    if (d >= 1 && !mp_coefficients_below(in + 2 - g, d, bound)) {
        *worst = std::numeric_limits<double>::infinity();
        return 0;
    }
    for (; d >= 2; d -= 2) {
        int64_t k[2];
        Floor::run2(f, in + d - g, k, rest);
        carry = carry_digit_pair(d, k[0], k[1], carry);
    }
    if (d == 1) {
        constexpr uint64_t kUnits = uint64_t{1} << 48;
        const int64_t c = round_one(f, in[2 - g], &rest);
        const uint64_t sum = static_cast<uint64_t>(c) + kUnits * r + static_cast<uint64_t>(carry);
        const uint64_t q = sum / r;
        digits[1] = static_cast<int16_t>(sum - q * r);
        carry = static_cast<int64_t>(q - kUnits);
    }
    *worst = larger(Floor::largest(lanes), rest);
    return carry;
}

// A carry c into digits[e] and the digits above it (toward index `first`), in base radix: returns
// what is left to carry into digits[first - 1].
template <typename Radix>
int64_t absorb_carry(Radix radix, int16_t* digits, int32_t e, int32_t first, int64_t c) {
    const auto r = static_cast<int64_t>(static_cast<int32_t>(radix));
    for (; c != 0 && e >= first; --e) {
        const int64_t v = digits[e] + c;
        int64_t q = v / r;
        if (v - q * r < 0) --q;
        digits[e] = static_cast<int16_t>(v - q * r);
        c = q;
    }
    return c;
}

// One segment's carries: carry_digits over digits m - 1 down to 1, from carry, with the largest
// distance of its coefficients in *worst; each form has its own, compiled for its instruction set.
using carry_segment = int64_t (*)(int32_t radix, int32_t m, int32_t g, double f, const double* in,
                                  int16_t* digits, int64_t carry, double* worst);

// carry_digits on up to `threads` threads: digits m - 1 down to 1 in segments of whole chunks
// (the most significant one takes what is left over), each carried from zero but the least
// significant one, which starts from carry; then, from the least significant segment on, the
// carry out of each is absorbed into the next, where it stops within a digit or two. The
// base-radix digits of the sum are unique, so every split gives the digits of one pass. The
// segments' largest distances are reduced here, on the calling thread, into *worst: a largest
// one does not depend on the order, so every split gives the same bits there too. Kept out
// of the forms (noinline): the threads' work is the form's own segment routine, which keeps its
// instruction set and inlining, and an OpenMP region inside a form would not.
__attribute__((noinline)) int64_t carry_in_segments(carry_segment segment, int32_t radix, int32_t m,
                                                    int32_t g, double f, const double* in,
                                                    int16_t* digits, int64_t carry, int32_t threads,
                                                    double* worst) {
    constexpr int32_t kChunk = pi_agm::tuning::kCarryChains * 2 * pi_agm::tuning::kCarryChainPairs;
    const int32_t chunks = (m - 1) / kChunk;
    const int32_t segments = std::min({threads, chunks, pi_agm::tuning::kMaxCarrySegments});
    if (segments <= 1) return segment(radix, m, g, f, in, digits, carry, worst);
    const int32_t length = chunks / segments * kChunk;
    int64_t out[pi_agm::tuning::kMaxCarrySegments];
    double worst_of[pi_agm::tuning::kMaxCarrySegments];
    // Segment s ends (toward the least significant digit) at digit m - 1 - s length.
    const auto low_of = [&](int32_t s) { return s + 1 < segments ? m - (s + 1) * length : 1; };
#pragma omp parallel for num_threads(segments) schedule(static, 1)
    for (int32_t s = 0; s < segments; ++s) {
        const int32_t lo = low_of(s);
        const int32_t hi = m - 1 - s * length;
        // The digits lo .. hi as digits 1 .. hi - lo + 1 of shifted arrays.
        out[s] = segment(radix, hi - lo + 2, g, f, in + (lo - 1), digits + (lo - 1),
                         s == 0 ? carry : 0, worst_of + s);
    }
    *worst = worst_of[0];
    for (int32_t s = 1; s < segments; ++s) *worst = larger(*worst, worst_of[s]);
    int64_t c = out[0];
    for (int32_t s = 1; s < segments; ++s) {
        c = absorb_carry(radix, digits, m - 1 - s * length, low_of(s), c) + out[s];
    }
    return c;
}

// digits[1 .. n) = digits[0 .. n - 1) on up to `threads` threads; kept out of the forms (noinline),
// as carry_in_segments is, so that no OpenMP region sits inside one.
__attribute__((noinline)) void move_up_one(int16_t* digits, int32_t n, int32_t threads) {
    mp_move_up_threads(digits, 1, n - 1, threads);
}

template <int32_t R> struct fixed_radix {
    constexpr operator int32_t() const { return R; }
};

// Every coefficient is an integer plus transform error; adding 0.5 and flooring
// rounds it. The rounded coefficients are then carried exactly in 64-bit
// integers, which gives the same digits as carrying in doubles and rounding
// each digit, at a fraction of the latency per digit. The base-radix digits of
// the sum are unique, so the result does not depend on how the carries are
// split. Needs n >= 1.
// carry_digits with the division by the radix by a constant for the four bases the program uses.
template <typename Floor>
int64_t carry_by_radix(int32_t radix, int32_t m, int32_t g, double f, const double* in,
                       int16_t* digits, int64_t carry, double* worst) {
    const auto carry_from = [&](auto base) {
        return carry_digits<Floor>(base, m, g, f, in, digits, carry, worst);
    };
    return radix == 10000  ? carry_from(fixed_radix<10000>{})
           : radix == 1000 ? carry_from(fixed_radix<1000>{})
           : radix == 100  ? carry_from(fixed_radix<100>{})
           : radix == 10   ? carry_from(fixed_radix<10>{})
                           : carry_from(radix);
}

// The coefficients past the m kept digits, rounded half up into the last kept digit: the carry
// u into digit m - 1 plus radix times the carry t into digit m - 2, summed from the first
// coefficient past the kept ones until further terms fall below double precision. False for an
// array whose coefficients there, or past them, are out of bounds (mp_coefficients_ok's).
bool tail_carry(int32_t radix, int32_t nfft, int32_t m, int32_t g, double f, const double* in,
                double bound, int32_t threads, int64_t* tail) {
    const double r1 = 1.0 / radix;
    double s = 0.0;
    double w = 1.0;
    const int32_t tail_from = m - g + 1;
    int32_t unread = tail_from; // the first coefficient past those the tail takes
    while (unread <= nfft + 1) {
        s += w * in[unread++];
        w *= r1;
        if (w < std::numeric_limits<double>::epsilon()) break;
    }
    if ((unread > tail_from && !mp_coefficients_below(in + tail_from, unread - tail_from, bound)) ||
        (unread <= nfft &&
         !mp_coefficients_below_threads(in + unread, nfft + 1 - unread, bound, threads))) {
        return false;
    }
    const double x = (s * f + 0.5) * (r1 * r1);
    const int32_t t = static_cast<int32_t>(x) - 1;
    const int32_t u = static_cast<int32_t>((x - t) * radix + 0.5);
    *tail = u + int64_t{t} * radix;
    return true;
}

// The top digit from the carry out of digit 1 (and, with g = 0, the leading coefficient in[1]),
// moving the digits one place down when it needs two; then the header: exponent in[0] + g (one
// more after such a move), the sign of the leading coefficient e, or the exact zero.
void finish_record(int32_t n, int32_t radix, int32_t g, double f, const double* in, double e,
                   int64_t carry, mp_number* out, int32_t threads) {
    int16_t* digits = mp_digits(out);
    const double r = radix;
    double v = static_cast<double>(carry) + 0.5;
    if (g == 0) v += f * in[1];
    const int32_t top = static_cast<int32_t>(v * (1.0 / r));
    digits[0] = static_cast<int16_t>(static_cast<int32_t>(v - top * r));
    if (top >= 1) {
        // A carry out of the top digit: shift right, dropping the last digit.
        move_up_one(digits, n, threads);
        digits[0] = static_cast<int16_t>(top);
        ++g;
    }
    out->exponent = static_cast<int32_t>(std::floor(in[0] + g + 0.5));
    out->sign = e > 0.5 ? 1 : -1;
    if (digits[0] == 0) {
        out->sign = 0;
        out->exponent = 0;
    }
}

// Returns the largest distance of a rounded coefficient from its integer: the coefficients of the
// kept digits and the leading one. The coefficients past the kept digits, summed into the tail,
// do not count: none of them is rounded on its own, their sum only rounds the last kept digit
// half up, where the result may be off by a unit anyway, and measuring them would read up to
// half the array that the conversion otherwise leaves unread.
template <typename Floor, carry_segment Segment>
double d2i(int32_t n, int32_t radix, int32_t nfft, double* in, mp_number* out, int32_t threads) {
    const double f = 2.0 / nfft;
    int16_t* digits = mp_digits(out);

    // The array is checked as it is read (mp_coefficients_ok's bounds): the exponent and the two
    // coefficients the unfolding takes first, then the tail's coefficients and those that no step
    // reads, then each chunk as it is carried. An array that cannot be converted is left as it
    // was, and its distance is infinite.
    constexpr double kNever = std::numeric_limits<double>::infinity();
    const double bound = mp_coefficient_bound(nfft);
    const double e = in[nfft + 1];
    const double first = in[1];
    if (!(std::fabs(in[0]) < kMpExponentBound && std::fabs(e) < bound &&
          std::fabs(first) < bound)) {
        return kNever;
    }
    const auto refuse = [&] {
        in[1] = first;
        in[nfft + 1] = e;
        return kNever;
    };

    // Unfold the leading coefficient, which the cyclic convolution added to
    // coefficient nfft.
    const double mag = std::fabs(e);
    const double lead = (nfft * 0.5) * mag;
    in[nfft + 1] = in[1] - lead;
    in[1] = lead;
    // The leading coefficient f lead is mag itself (f and nfft/2 are powers of two).
    double worst = 0.0;
    round_one(f, lead, &worst);

    // With g = 1 the leading coefficient needs two digits: digit d takes
    // coefficient d - g.
    const int32_t g = mag + 0.5 >= radix ? 1 : 0;
    const int32_t m = std::min(n, nfft + g + 1);
    for (int32_t d = m; d < n; ++d) digits[d] = 0;

    int64_t tail = 0;
    if (!tail_carry(radix, nfft, m, g, f, in, bound, threads, &tail)) return refuse();
    double carried = 0.0;
    const int64_t carry =
        carry_in_segments(Segment, radix, m, g, f, in, digits, tail, threads, &carried);
    if (carried == kNever) return refuse();
    worst = larger(worst, carried);
    finish_record(n, radix, g, f, in, e, carry, out, threads);
    return worst;
}

PI_AGM_MP_FLAT int64_t carry_scalar(int32_t radix, int32_t m, int32_t g, double f, const double* in,
                                    int16_t* digits, int64_t carry, double* worst) {
    return carry_by_radix<floor_scalar>(radix, m, g, f, in, digits, carry, worst);
}
#if defined(__x86_64__)
PI_AGM_MP_AVX2 int64_t carry_avx2(int32_t radix, int32_t m, int32_t g, double f, const double* in,
                                  int16_t* digits, int64_t carry, double* worst) {
    return carry_by_radix<floor_avx2>(radix, m, g, f, in, digits, carry, worst);
}
PI_AGM_MP_AVX512 int64_t carry_avx512(int32_t radix, int32_t m, int32_t g, double f,
                                      const double* in, int16_t* digits, int64_t carry,
                                      double* worst) {
    return carry_by_radix<floor_avx512>(radix, m, g, f, in, digits, carry, worst);
}
#endif

} // namespace

namespace scalar {
PI_AGM_MP_FLAT double d2i(int32_t n, int32_t radix, int32_t nfft, double* in, mp_number* out,
                          int32_t threads) {
    return mp::d2i<floor_scalar, carry_scalar>(n, radix, nfft, in, out, threads);
}
} // namespace scalar
#if defined(__x86_64__)
namespace avx2 {
PI_AGM_MP_AVX2 double d2i(int32_t n, int32_t radix, int32_t nfft, double* in, mp_number* out,
                          int32_t threads) {
    return mp::d2i<floor_avx2, carry_avx2>(n, radix, nfft, in, out, threads);
}
} // namespace avx2
namespace avx512 {
PI_AGM_MP_AVX512 double d2i(int32_t n, int32_t radix, int32_t nfft, double* in, mp_number* out,
                            int32_t threads) {
    return mp::d2i<floor_avx512, carry_avx512>(n, radix, nfft, in, out, threads);
}
} // namespace avx512
#endif

} // namespace pi_agm::mp

namespace pi_agm::mp {
int32_t mp_mul_d2i_threads(int32_t n, int32_t radix, int32_t nfft, double* in, mp_number* out,
                           int32_t threads) {
    if (!mp_radix_ok(radix) || !mp_nfft_ok(nfft) || n < 1) return -1;
    // An array that cannot be converted (a NaN or an infinity has no integer) is left as it was
    // and noted as infinitely far off; a product whose largest distance passes the bound may have
    // rounded a coefficient to the wrong integer. Either is a fault: the result is the exact zero.
    const double worst = mp_forms_chosen().d2i(
        n, radix, nfft, in, out,
        pi_agm::base::use_threads(threads, n, pi_agm::tuning::kThreadedCarryFrom));
    rounding_note(worst, nfft, radix);
    if (worst > rounding_bound()) {
        mp_load_0_unchecked(n, out);
        return -1;
    }
    return 0;
}
} // namespace pi_agm::mp

int32_t pi_agm::mp::mp_mul_d2i(int32_t n, int32_t radix, int32_t nfft, double* in, mp_number* out) {
    return pi_agm::mp::mp_mul_d2i_threads(n, radix, nfft, in, out, 1);
}
