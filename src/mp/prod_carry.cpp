// SPDX-License-Identifier: MIT
// The carries of a product over its rounded coefficients, in exact integer arithmetic: the digits
// of the sum of the coefficients c_p radix^-p, rounded half up to the digits asked for.
//
// The coefficients go in chunks, each carried on its own from a carry of zero, several side by
// side so that their divisions overlap, and the chunks on the threads; then, from the least
// significant chunk up, the carry out of each is added into the one above it, where it is
// absorbed within a few digits (it shrinks by the radix at every digit). The base-radix digits of
// a number are unique, so this gives the digits of one chain from the last coefficient to the
// first, whatever the split.
#include <algorithm>
#include <cstdint>
#include <type_traits>

#include "base/threads.h"
#include "mp/pair_carry.h"
#include "mp/parallel_copy.h"
#include "mp/prod.h"
#include "mp/tuning.h"

namespace pi_agm::mp {

namespace {

// Coefficients of a chunk (at least), chunks carried side by side on one thread, and the most
// chunks a product is cut into.
constexpr int64_t kChunk = pi_agm::tuning::kProductCarryChunk;
constexpr int64_t kChains = pi_agm::tuning::kProductCarryChains;
constexpr int64_t kMaxChunks = 4096;
// From this many coefficients the chunks go to several threads.
constexpr int64_t kThreadedFrom = pi_agm::tuning::kThreadedProductCarryFrom;

// Where digit q of the product lies while the carries run: the record's first n digits, and for
// the digits beyond, which only carry into them and round the last, the array's slot of the
// coefficient the digit takes (q - g), which is free once the digit is made.
struct digit_store {
    int16_t* digits;
    double* slots; // coefficient p at slots[p]
    int64_t n;
    int64_t g;
    int64_t get(int64_t q) const { return q < n ? digits[q] : static_cast<int64_t>(slots[q - g]); }
    void put(int64_t q, int64_t v) const {
        if (q < n) {
            digits[q] = static_cast<int16_t>(v);
        } else {
            slots[q - g] = static_cast<double>(v);
        }
    }
};

// floor(v / R), R a constant.
template <int64_t R> inline int64_t floor_div(int64_t v) {
    const int64_t q = v / R;
    return q - ((v % R) < 0 ? 1 : 0);
}

// The carries of `chains` chunks of len coefficients from first (chain k from first + k len), each
// from a carry of zero, side by side: the digits of coefficients p go to digit p + g, into the
// record (Kept) or the slots; carries[k] is the carry out of chain k. Two coefficients a step,
// as one digit in base R^2 (carry_pair).
template <int64_t R, bool Kept>
void carry_chains(const digit_store& s, const double* c, int64_t first, int64_t len, int64_t chains,
                  int64_t* carries) {
    constexpr std::integral_constant<int64_t, R> radix{};
    int64_t carry[kChains] = {};
    int64_t i = len - 1;
    if (len % 2 != 0) {
        for (int64_t k = 0; k < chains; ++k) {
            const int64_t p = first + k * len + i;
            const int64_t v = static_cast<int64_t>(c[p]);
            const int64_t q = floor_div<R>(v);
            s.put(p + s.g, v - q * R);
            carry[k] = q;
        }
        --i;
    }
    for (; i >= 1; i -= 2) {
        for (int64_t k = 0; k < chains; ++k) {
            const int64_t p = first + k * len + i;
            uint32_t pair;
            carry[k] = carry_pair(radix, static_cast<int64_t>(c[p - 1]), static_cast<int64_t>(c[p]),
                                  carry[k], &pair);
            const uint32_t upper = pair / static_cast<uint32_t>(R);
            const uint32_t lower = pair - upper * static_cast<uint32_t>(R);
            if constexpr (Kept) {
                s.digits[p + s.g] = static_cast<int16_t>(lower);
                s.digits[p - 1 + s.g] = static_cast<int16_t>(upper);
            } else {
                s.slots[p] = lower;
                s.slots[p - 1] = upper;
            }
        }
    }
    std::copy(carry, carry + chains, carries);
}

// Adds t into digit q of the store and the digits above it down to `top`, while anything is left
// over; returns what is left over above `top`.
template <int64_t R> int64_t ripple(const digit_store& s, int64_t q, int64_t top, int64_t t) {
    for (; t != 0 && q >= top; --q) {
        const int64_t v = s.get(q) + t;
        t = floor_div<R>(v);
        s.put(q, v - t * R);
    }
    return t;
}

// The chunks of coefficients [from, to): all of one kind (digits kept or not), of len
// coefficients but the first, the most significant, which takes what is left over.
struct chunk_run {
    int64_t from;
    int64_t to;
    int64_t len;
    int64_t count; // chunks
    int64_t head;  // the first chunk's length
    int64_t lo(int64_t k) const { return k == 0 ? from : from + head + (k - 1) * len; }
    int64_t hi(int64_t k) const { return k + 1 < count ? lo(k + 1) : to; }
};

chunk_run chunks_of(int64_t from, int64_t to, int64_t len) {
    const int64_t size = to - from;
    if (size <= 0) return {from, to, len, 0, 0};
    const int64_t count = (size + len - 1) / len;
    return {from, to, len, count, size - (count - 1) * len};
}

// The digits beyond the record only carry into it and round its last digit: their value
// X = sum_k c_(first+k) R^-k, in units of the first of them, decides both, as floor(X) = carry R +
// that first digit. The first K + 1 coefficients give X to within 2^51 R^-K / (R - 1) (every
// coefficient is below 2^51), summed in exact 128-bit integers; only where the fraction lies
// that close to an integer are all of them needed (then false). K is as large as the sum allows.
__extension__ using int128 = __int128;
template <int64_t R> constexpr int kTailTerms = R == 10 ? 21 : R == 100 ? 10 : R == 1000 ? 7 : 5;

template <int64_t R> bool tail_floor(const double* c, int64_t first, int64_t end, int64_t* value) {
    constexpr int kK = kTailTerms<R>;
    if (end - first <= kK + 1) return false;
    int128 scale = 1;
    for (int k = 0; k < kK; ++k) scale *= R;
    int128 y = 0;
    for (int k = 0; k <= kK; ++k) y = y * R + static_cast<int64_t>(c[first + k]);
    int128 q = y / scale;
    int128 r = y - q * scale;
    if (r < 0) {
        q -= 1;
        r += scale;
    }
    constexpr int128 kSlack = (int128{1} << 51) / (R - 1) + 1;
    if (r <= kSlack || r >= scale - kSlack) return false;
    *value = static_cast<int64_t>(q);
    return true;
}

template <int64_t R>
void carry(int32_t n, int32_t nfft, double* d, mp_number* out, int32_t threads) {
    const double e = d[nfft + 1];
    const auto mag = static_cast<int64_t>(e < 0 ? -e : e);
    // The leading coefficient already needs two digits: digit 0 then takes carries only.
    const int64_t g = mag >= R ? 1 : 0;
    double* slots = d + 1;
    int16_t* digits = mp_digits(out);
    const digit_store s{digits, slots, n, g};
    // Coefficient nfft is folded onto coefficient 0, the leading one (mag): unfolded, all the
    // coefficients 0 .. nfft lie in slots 0 .. nfft (slot nfft held the leading coefficient's
    // signed value, read above).
    slots[nfft] = slots[0] - static_cast<double>(mag);
    slots[0] = static_cast<double>(mag);
    // Coefficients [0, keep) make digits of the record, the rest digits beyond it.
    const int64_t total = int64_t{nfft} + 1;
    const int64_t keep = std::clamp<int64_t>(int64_t{n} - g, 0, total);
    const int64_t len = std::max(kChunk, (total + kMaxChunks - 1) / kMaxChunks);
    const chunk_run kept = chunks_of(0, keep, len);
    int64_t tail = 0;
    const bool tail_known = tail_floor<R>(slots, keep, total, &tail);
    const chunk_run beyond = chunks_of(keep, tail_known ? keep : total, len);
    int64_t carries_kept[kMaxChunks + 1];
    int64_t carries_beyond[kMaxChunks + 1];
    // Work items: each run's first chunk alone, then its other chunks kChains to an item.
    const auto items_of = [](const chunk_run& r) {
        return r.count == 0 ? 0 : 1 + (r.count - 1 + kChains - 1) / kChains;
    };
    const int64_t kept_items = items_of(kept);
    const int64_t items = kept_items + items_of(beyond);
    // Item j of a run: its first chunk and its chunks.
    const auto first_chunk = [](int64_t j) { return j == 0 ? 0 : 1 + (j - 1) * kChains; };
    const auto item_chunks = [&](const chunk_run& r, int64_t j) {
        return j == 0 ? int64_t{1} : std::min(kChains, r.count - first_chunk(j));
    };
    // An item carries its chunks, then adds each one's carry into the chunk above it within the
    // item, which leaves the carry out of the whole item in the place of its first chunk's.
    const auto item = [&](int64_t it) {
        const bool in_kept = it < kept_items;
        const chunk_run& r = in_kept ? kept : beyond;
        int64_t* carries = in_kept ? carries_kept : carries_beyond;
        const int64_t j = in_kept ? it : it - kept_items;
        const int64_t k0 = first_chunk(j);
        const int64_t chains = item_chunks(r, j);
        const int64_t l = j == 0 ? r.head : r.len;
        if (in_kept) {
            carry_chains<R, true>(s, slots, r.lo(k0), l, chains, carries + k0);
        } else {
            carry_chains<R, false>(s, slots, r.lo(k0), l, chains, carries + k0);
        }
        int64_t t = 0;
        for (int64_t k = k0 + chains - 1; k >= k0; --k) {
            t = ripple<R>(s, r.hi(k) - 1 + g, r.lo(k) + g, t) + carries[k];
        }
        carries[k0] = t;
    };
    const int32_t parts = pi_agm::base::use_threads(threads, total, kThreadedFrom);
    if (parts <= 1) {
        for (int64_t it = 0; it < items; ++it) item(it);
    } else {
#pragma omp parallel for num_threads(parts) schedule(dynamic, 1)
        for (int64_t it = 0; it < items; ++it) item(it);
    }
    // From the least significant item up: the carry into each, absorbed within it, and its own
    // carry out, into the next. (The items' chunks took each other's carries on the threads, so
    // that this runs over the items' edges only; the base-radix digits of the sum are unique, so
    // the order of the additions changes none.)
    int64_t t = tail_known ? floor_div<R>(tail) : 0;
    const int64_t first_beyond = tail - floor_div<R>(tail) * R; // digit n, where tail_known
    for (const chunk_run* r : {&beyond, &kept}) {
        const int64_t* carries = r == &kept ? carries_kept : carries_beyond;
        for (int64_t j = items_of(*r) - 1; j >= 0; --j) {
            const int64_t k0 = first_chunk(j);
            const int64_t k1 = k0 + item_chunks(*r, j) - 1;
            t = ripple<R>(s, r->hi(k1) - 1 + g, r->lo(k0) + g, t) + carries[k0];
        }
    }
    if (g == 1) {
        const int64_t q = floor_div<R>(t);
        s.put(0, t - q * R);
        t = q;
    }
    const int64_t w = t; // what runs out of the top: below R (a product of numbers below R)
    // The digits of the product: w (when it is not 0), then digits 0 .. nfft + g. Keep the first
    // n, round half up on the next.
    const int64_t available = total + g + (w != 0 ? 1 : 0);
    const int64_t kept_digits = std::min<int64_t>(n, available);
    int64_t next = 0; // the first digit not kept
    if (w != 0) {
        if (kept_digits < available) next = s.get(kept_digits - 1);
        mp_move_up_threads(digits, 1, kept_digits - 1, threads);
        digits[0] = static_cast<int16_t>(w);
    } else if (kept_digits < available) {
        next = tail_known ? first_beyond : s.get(kept_digits);
    }
    int64_t exponent = static_cast<int64_t>(d[0]) + g + (w != 0 ? 1 : 0);
    if (2 * next >= R && ripple<R>(s, kept_digits - 1, 0, 1) != 0) {
        // Every kept digit was R - 1: the rounding made the next power of the radix.
        digits[0] = 1;
        ++exponent;
    }
    if (kept_digits < n)
        mp_fill_threads(digits + kept_digits, n - kept_digits, int16_t{0}, threads);
    if (digits[0] == 0) {
        out->sign = 0;
        out->exponent = 0;
    } else {
        out->sign = e > 0.5 ? 1 : -1;
        out->exponent = static_cast<int32_t>(exponent);
    }
}

} // namespace

void prod_carry(int32_t n, int32_t radix, int32_t nfft, double* d, mp_number* out,
                int32_t threads) {
    switch (radix) {
    case 10:
        carry<10>(n, nfft, d, out, threads);
        break;
    case 100:
        carry<100>(n, nfft, d, out, threads);
        break;
    case 1000:
        carry<1000>(n, nfft, d, out, threads);
        break;
    default:
        carry<10000>(n, nfft, d, out, threads);
        break;
    }
}

} // namespace pi_agm::mp
