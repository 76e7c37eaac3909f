// SPDX-License-Identifier: MIT
// Test support for the multiple-precision operations: owned records, literal set-up, a record
// checker, and exact references through GMP rationals.
#ifndef PI_AGM_TESTS_MP_SUPPORT_H
#define PI_AGM_TESTS_MP_SUPPORT_H

#include <gmp.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "mp/mp.h"

// A record of n digits in storage owned by the test.
struct mp_buffer {
    explicit mp_buffer(int32_t n) : words((mp_record_bytes(static_cast<std::size_t>(n)) + 7) / 8) {}
    mp_number* get() { return reinterpret_cast<mp_number*>(words.data()); }
    const mp_number* get() const { return reinterpret_cast<const mp_number*>(words.data()); }
    mp_number* operator->() { return get(); }
    int16_t* digits() { return mp_digits(get()); }
    std::vector<uint64_t> words;
};

// A transform array of nfft + 2 doubles.
inline std::vector<double> mp_array(int32_t nfft) {
    return std::vector<double>(mp_array_doubles(static_cast<std::size_t>(nfft)));
}

// Sets sign and exponent and the leading digits; digits[digits.size() .. n-1] become fill.
void mp_set(mp_number* a, int32_t n, int32_t sign, int32_t exponent,
            std::initializer_list<int> digits, int fill = 0);
void mp_set(mp_number* a, int32_t n, int32_t sign, int32_t exponent, const std::vector<int>& digits,
            int fill = 0);

// The first count digits as a vector.
std::vector<int> mp_digit_vector(const mp_number* a, int32_t count);

// "(sign, exponent, d0 d1 ...)" for messages.
std::string mp_describe(const mp_number* a, int32_t count);

// Checks the record invariants over count digits: digits in [0, radix), a non-zero number
// normalised with sign +1 or -1, zero as sign 0, exponent 0 and every digit 0.
testing::AssertionResult mp_record_ok(int32_t count, int32_t radix, const mp_number* a);

// A random normalised number: count random digits, exponent in [min_exp, max_exp], random sign.
void mp_random(int32_t count, int32_t radix, std::mt19937_64& rng, mp_number* a,
               int32_t min_exp = -3, int32_t max_exp = 3, bool allow_negative = true);

// The exact value of the first count digits.
void mp_to_mpq(int32_t count, int32_t radix, const mp_number* a, mpq_t out);

// The value truncated toward zero to count digits, normalised (zero in its exact form).
void mp_from_mpq(int32_t count, int32_t radix, const mpq_t value, mp_number* out);

// |a - exact| in units of the last of a's count digits (radix^(a.exponent - count + 1)); for a
// zero a, in units of radix^(-count + 1).
double mp_ulps_from(int32_t count, int32_t radix, const mp_number* a, const mpq_t exact);

// The thread counts the threaded operations are compared at with one thread: 2, 3 and every core.
inline std::vector<int32_t> mp_thread_counts() {
    const auto cores = static_cast<int32_t>(std::thread::hardware_concurrency());
    std::vector<int32_t> counts{2, 3};
    if (cores > 3) counts.push_back(cores);
    return counts;
}

// RAII holder for an mpq_t.
struct mpq_holder {
    mpq_holder() { mpq_init(q); }
    ~mpq_holder() { mpq_clear(q); }
    mpq_holder(const mpq_holder&) = delete;
    mpq_holder& operator=(const mpq_holder&) = delete;
    operator mpq_ptr() { return q; }
    operator mpq_srcptr() const { return q; }
    mpq_t q;
};

#endif
