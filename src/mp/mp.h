// SPDX-License-Identifier: MIT
// Multiple-precision floating-point numbers in a power-of-ten base, their products through a
// floating-point FFT, and Newton iterations for reciprocals and square roots.
//
// Usable from C and C++. Every operation is a plain function over caller-owned storage: it takes
// the digit count first, then the base (`radix`, or `log10_radix` for the text conversions), then
// its inputs, the result, work records, the transform length `nfft` and the transform arrays.
// Nothing here allocates or prints, and nothing keeps state between calls but the rounding
// watchdog's record of each thread (see mp_rounding_watch).
//
// The contract, shared by every operation unless its comment says otherwise:
//   radix       10, 100, 1000 or 10000; log10_radix (text conversions) 1 to 4.
//   nfft        a power of two of at least 2; a transform array holds mp_array_doubles(nfft).
//   n           the digits of the records of a product or a Newton iteration: 1 to nfft + 2 (what
//               the arrays hold); a record holds at least the count it is handed.
//   count       the digits an operation without transforms works on; every record it touches
//               holds at least that many. count <= 0 is allowed and works on no digit.
//   shift       never negative.
//   exponents   every record handed to an operation has an exponent within
//               [-kMpExponentLimit, kMpExponentLimit] (see there).
//   records     a record is normalised: digits in [0, radix), a non-zero number has a non-zero
//               first digit, zero is sign 0, exponent 0 and every digit 0. The digits are not
//               checked (that would cost a pass over them); other records give unspecified
//               results (the Newton iterations still end, see there).
//   aliasing    a result may be the same record as an input, except in mp_inv, mp_sqrt and
//               mp_sqrt_full (see there). Work records and transform arrays must be distinct from
//               everything else in the call; that is not checked.
//   exactness   a product is exact to within a unit of its last digit (rounding as each comment
//               says) for a radix no larger than the one mp_radix_select picks at that nfft from
//               the error test at base 10: 10000 up to nfft = 2^24, 1000 from 2^25 to 2^27 at
//               least (the test gives the same bits on every machine). A larger radix can give
//               products wrong far above their last digit (radix 10000 from nfft 2^25 on). The
//               rounding watchdog (see mp_rounding_watch) judges each product by the distances it
//               actually met: one that came within reach of a wrong integer is a fault (-1), and
//               none made at the radix mp_radix_select picks came near its bound.
// A call that breaks the rules on radix, log10_radix, nfft, n, shift or exponents is refused
// (this is checked; the other rules are the caller's): the operation returns -1 (mp_add_d and
// mp_mul_rem, which return a double: NaN) and writes nothing, its outputs, work records and
// transform arrays untouched. These checks are a few integer comparisons at the entry. Since 0.2;
// before, the arithmetic validated nothing (functions that returned nothing then return int32_t
// now: 0 done, -1 refused).
//
// The parts of the names:
//   h           the high part only: an operand's first nfft/2 + 1 digits, what one transform
//               array holds (mp_mulh = Xh Yh, mp_squh = Xh Xh);
//   hf          the high part of one operand times the full other: Xh Y = Xh Yh + Xh Yl, the low
//               part Yl from the first non-zero digit past the high part;
//   save        the forward transform of the input is kept in d1 for a later product;
//   use_in1fft, use_infft
//               the first (or only) operand comes as the transform a save kept in d1;
//   unexp       digit strings without the record header: no sign, no exponent;
//   unsgn       magnitudes: the sign is neither read nor written;
//   rem         also returns what the result leaves out below its last digit;
//   threads     the same operation on up to `threads` threads (see "Threads" below).
#ifndef PI_AGM_MP_H
#define PI_AGM_MP_H

#include <stddef.h>
#include <stdint.h>

// The version of this header; mp_version() gives the version of the library linked.
#define PI_AGM_MP_VERSION_MAJOR 0
#define PI_AGM_MP_VERSION_MINOR 2
#define PI_AGM_MP_VERSION_PATCH 0
#define PI_AGM_MP_VERSION "0.2.0"

// Constants and the record helpers: constexpr in C++, their C forms otherwise.
#ifdef __cplusplus
#define PI_AGM_MP_CONSTEXPR constexpr
#define PI_AGM_MP_STATIC_ASSERT static_assert
#define PI_AGM_MP_ALIGNOF alignof
extern "C" {
#else
#define PI_AGM_MP_CONSTEXPR static inline
#define PI_AGM_MP_STATIC_ASSERT _Static_assert
#define PI_AGM_MP_ALIGNOF _Alignof
#endif
// The library is built with hidden symbols; what this header declares is its interface.
#pragma GCC visibility push(default)

// The library's version, "major.minor.patch". Since 0.2 the operations check their sizes, bases,
// shifts and exponents at the entry and refuse what the contract above rules out, returning -1;
// the Newton iterations refuse aliased results and end instead of looping.
const char* mp_version(void);

// The exponent range: every operation refuses (-1, or NaN where it returns a double; nothing
// written) a record whose exponent lies beyond +-kMpExponentLimit = 2^29. Refusing rather than
// saturating, because a saturated exponent leaves a wrong value that looks like a right one, and
// a refusal is one rule for every operation, stated and tested by the same table. Within the
// range no operation saturates or wraps: results are exact, and may pass the limit by what one
// operation adds (a product about doubles the exponent, a sum adds one, a quotient by a machine
// integer moves it by at most ten places); the operation they are handed to next refuses them.
// The comparisons read any exponent.
#ifdef __cplusplus
constexpr int32_t kMpExponentLimit = int32_t{1} << 29;
#else
#define kMpExponentLimit ((int32_t)1 << 29)
#endif

// The record header. It is followed in the same block by the digits: `n` 16-bit signed values
// in [0, radix), most significant first. The value is
//   sign * sum over i of digits[i] * radix^(exponent - i).
// A non-zero number has digits[0] != 0; zero is sign 0, exponent 0 and every digit 0.
typedef struct mp_number {
    int32_t sign;     // +1, -1, or 0 for zero
    int32_t exponent; // the power of radix that digits[0] carries
} mp_number;
PI_AGM_MP_STATIC_ASSERT(sizeof(mp_number) == 8, "the digits follow an 8-byte header");
PI_AGM_MP_STATIC_ASSERT(PI_AGM_MP_ALIGNOF(mp_number) == 4, "the header aligns to 4 bytes");

// Bytes of one record of n digits: 2 * n + 8.
PI_AGM_MP_CONSTEXPR size_t mp_record_bytes(size_t n) {
    return 2 * n + sizeof(mp_number);
}
// Doubles of one transform array for transform length nfft: nfft + 2. Any placement gives the
// same results; the products run fastest with element 1 (where the transforms start) on a
// 64-byte boundary and the arrays of one product at different places within a 4 KiB page, as
// the program places them.
PI_AGM_MP_CONSTEXPR size_t mp_array_doubles(size_t nfft) {
    return nfft + 2;
}

// The digits of a record (in C++ also of a const one; mp_const_digits in either language).
static inline const int16_t* mp_const_digits(const mp_number* a) {
    return (const int16_t*)(const void*)((const unsigned char*)a + sizeof(mp_number));
}
#ifdef __cplusplus
} // extern "C"
inline int16_t* mp_digits(mp_number* a) {
    return reinterpret_cast<int16_t*>(reinterpret_cast<unsigned char*>(a) + sizeof(mp_number));
}
inline const int16_t* mp_digits(const mp_number* a) {
    return mp_const_digits(a);
}
extern "C" {
#else
static inline int16_t* mp_digits(mp_number* a) {
    return (int16_t*)(void*)((unsigned char*)a + sizeof(mp_number));
}
#endif

// Loading and comparison. The loads return 0, or -1 for a radix outside the four.
int32_t mp_load_0(int32_t count, int32_t radix, mp_number* a);
int32_t mp_load_1(int32_t count, int32_t radix, mp_number* a);
// -1, 0 or +1 as a is below, equal to or above b (on count digits). Checks nothing (its -1 is an
// answer): radix is not read, and any exponent compares right.
int32_t mp_cmp(int32_t count, int32_t radix, const mp_number* a, const mp_number* b);
// Compares magnitudes: reads only exponent and digits. Right for non-zero magnitudes only (a zero
// compares by its exponent 0); checks nothing.
int32_t mp_unsgn_cmp(int32_t count, const mp_number* a, const mp_number* b);

// Addition, subtraction and rounding. Results are truncated to count digits. Return 0, or -1
// (refused).
int32_t mp_add(int32_t count, int32_t radix, const mp_number* a, const mp_number* b, mp_number* z);
int32_t mp_sub(int32_t count, int32_t radix, const mp_number* a, const mp_number* b, mp_number* z);
// x = x + m radix^e on count digits, for a value given in double precision: taken as a whole
// number of units of x's last digit (the nearest), or, from 2^52 units on (or where x is zero),
// as the digits of m a double holds down to x's last digit at most; of either, what fits in count
// digits (the leading ones, truncated), and the sum is truncated to count digits as mp_add's is.
// tmp is work storage, distinct from x. Returns what of the value was left out, in units of x's
// last digit as it was before the addition (0 when m is zero or not finite: nothing added).
// Refused (NaN, x and tmp untouched): a radix outside the four, x's exponent beyond the limit, e
// beyond +-2^62, or m radix^e above the limit (or below it while x is zero).
double mp_add_d(int32_t count, int32_t radix, double m, int64_t e, mp_number* x, mp_number* tmp);
// Digit strings without the header: z = a + b radix^(-shift) over count digits, truncated;
// returns the carry out of the top digit (0 or 1; with 1 the sum is shifted one place down and
// z[0] = 1). z may be a or b. -1 for a negative shift or a radix outside the four.
int32_t mp_unexp_add(int32_t count, int32_t radix, int32_t shift, const int16_t* a,
                     const int16_t* b, int16_t* z);
// z = a - b radix^(-shift), normalised (leading zeros removed, zeros filled in below); requires
// a >= b radix^(-shift) over the kept digits. Returns the leading zeros removed (count for a zero
// difference). z may be a or b. -1 for a negative shift or a radix outside the four.
int32_t mp_unexp_sub(int32_t count, int32_t radix, int32_t shift, const int16_t* a,
                     const int16_t* b, int16_t* z);
// Rounds a's magnitude to its first m digits, half up (any m: m >= count changes nothing, m < 0
// gives zero). Returns 0, or -1 (refused).
int32_t mp_round(int32_t count, int32_t radix, int32_t m, mp_number* a);

// Multiplication and division by machine integers, and halving. Results are truncated. Return
// 0, or -1: refused, or (mp_idiv) k = 0; z untouched.
int32_t mp_imul(int32_t count, int32_t radix, const mp_number* a, int32_t k, mp_number* z);
int32_t mp_idiv(int32_t count, int32_t radix, const mp_number* a, int32_t k, mp_number* z);
int32_t mp_idiv_2(int32_t count, int32_t radix, const mp_number* a, mp_number* z);
// Magnitude routines: read and write only exponent and digits. radix is one of the four (as a
// double), k a whole number: 0 <= k <= 2^31 for mp_unsgn_imul, 1 <= k <= 2^31 for mp_unsgn_idiv,
// whose a must be a non-zero magnitude (first digit non-zero) of count >= 1 digits, and a's
// exponent within the limit. Return 0, or -1 for anything else (NaN included), z untouched; that
// k is whole is not checked.
int32_t mp_unsgn_imul(int32_t count, double radix, const mp_number* a, double k, mp_number* z);
int32_t mp_unsgn_idiv(int32_t count, double radix, const mp_number* a, double k, mp_number* z);

// Decimal text. mp_sprintf needs a buffer of at least
// 1 + 1 + 1 + (log10_radix - 1) + log10_radix * (count - 1) + 1 + 11 + 1 characters. It returns
// the characters of the exponent it wrote (at least 1), or -1 (log10_radix outside 1 to 4, a's
// exponent beyond the limit; text untouched).
int32_t mp_sprintf(int32_t count, int32_t log10_radix, const mp_number* a, char* text);
// Reads decimal text into z (count digits, dropped beyond, not rounded). Returns 0, or -1 for a
// log10_radix outside 1 to 4 or a text whose exponent lies beyond the limit; z untouched.
int32_t mp_sscanf(int32_t count, int32_t log10_radix, const char* text, mp_number* z);
// The buffer size mp_sprintf needs for count digits.
PI_AGM_MP_CONSTEXPR size_t mp_sprintf_bytes(size_t count, size_t log10_radix) {
    return 3 + (log10_radix - 1) + log10_radix * (count > 0 ? count - 1 : 0) + 1 + 11 + 1;
}

// Products and squares: 1 <= n <= nfft + 2, exact as the contract's exactness rule says. out may
// be an input; a saved transform in d1 comes from a save at the same nfft. Return 0, or -1:
// refused (n, radix, nfft, shift or an input's exponent outside the contract; nothing written),
// or a fault (out is then a valid record of no meaningful value): an array the carry recovery
// could not convert (a coefficient not finite, or too large to round exactly), a rounding past
// the calling thread's bound (see the rounding watchdog), or a product whose exact check failed.
int32_t mp_mul(int32_t n, int32_t radix, const mp_number* x, const mp_number* y, mp_number* out,
               mp_number* tmp, int32_t nfft, double* d1, double* d2, double* d3);
// mp_mul that also returns what the exact product has beyond out's last digit, in units of that
// digit: x y = out + rem radix^(last), to within a hundredth of a unit from nfft 8 on (a quarter
// below). The cross products are converted with four digits more and cut, not rounded, so out may
// differ from mp_mul's by a unit. Refused (or faulted) as mp_mul is, with NaN.
double mp_mul_rem(int32_t n, int32_t radix, const mp_number* x, const mp_number* y, mp_number* out,
                  mp_number* tmp, int32_t nfft, double* d1, double* d2, double* d3);
int32_t mp_squ(int32_t n, int32_t radix, const mp_number* x, mp_number* out, mp_number* tmp,
               int32_t nfft, double* d1, double* d2);
int32_t mp_mulh(int32_t n, int32_t radix, const mp_number* x, const mp_number* y, mp_number* out,
                int32_t nfft, double* d1, double* d2);
int32_t mp_mulhf(int32_t n, int32_t radix, const mp_number* x, const mp_number* y, mp_number* out,
                 mp_number* tmp, int32_t nfft, double* d1, double* d2);
int32_t mp_mulh_use_in1fft(int32_t n, int32_t radix, const double* d1, int32_t shift,
                           const mp_number* y, mp_number* out, int32_t nfft, double* d2);
int32_t mp_mulhf_use_in1fft(int32_t n, int32_t radix, const double* d1, const mp_number* y,
                            mp_number* out, mp_number* tmp, int32_t nfft, double* d2);
int32_t mp_squh(int32_t n, int32_t radix, const mp_number* x, mp_number* out, int32_t nfft,
                double* d1);
int32_t mp_squh_save_infft(int32_t n, int32_t radix, const mp_number* x, mp_number* out,
                           int32_t nfft, double* d1, double* d2);
int32_t mp_squh_use_in1fft(int32_t n, int32_t radix, double* d1, mp_number* out, int32_t nfft);
int32_t mp_squhf_use_infft(int32_t n, int32_t radix, double* d1, const mp_number* x, mp_number* out,
                           mp_number* tmp, int32_t nfft, double* d2);

// Threads. Every operation whose work grows with its digits has a twin with the suffix _threads
// and one more, last argument, `threads`: the most threads it may run on. A count of 1 or less, a
// short operand or transform, or a build without OpenMP runs it on the calling thread, and so
// does every operation without a twin (mp_sscanf, which reads text left to right; mp_unexp_mp2d
// and mp_radix_select, which read a few digits; the rounding watchdog's record). Every count
// gives the same bits as the operation without the suffix, refuses what it refuses and returns
// what it returns; the count is capped at the processors the process may run on. Each call runs
// its own OpenMP parallel regions and touches only the records and arrays it is given, so calls
// on separate ones from different caller threads stay independent; the caller must not touch a
// call's records and arrays from another thread while it runs.
//
// The products, squares and Newton iterations run their transforms and carries on the threads.
int32_t mp_mul_threads(int32_t n, int32_t radix, const mp_number* x, const mp_number* y,
                       mp_number* out, mp_number* tmp, int32_t nfft, double* d1, double* d2,
                       double* d3, int32_t threads);
double mp_mul_rem_threads(int32_t n, int32_t radix, const mp_number* x, const mp_number* y,
                          mp_number* out, mp_number* tmp, int32_t nfft, double* d1, double* d2,
                          double* d3, int32_t threads);
int32_t mp_squ_threads(int32_t n, int32_t radix, const mp_number* x, mp_number* out, mp_number* tmp,
                       int32_t nfft, double* d1, double* d2, int32_t threads);
int32_t mp_mulh_threads(int32_t n, int32_t radix, const mp_number* x, const mp_number* y,
                        mp_number* out, int32_t nfft, double* d1, double* d2, int32_t threads);
int32_t mp_mulhf_threads(int32_t n, int32_t radix, const mp_number* x, const mp_number* y,
                         mp_number* out, mp_number* tmp, int32_t nfft, double* d1, double* d2,
                         int32_t threads);
int32_t mp_mulh_use_in1fft_threads(int32_t n, int32_t radix, const double* d1, int32_t shift,
                                   const mp_number* y, mp_number* out, int32_t nfft, double* d2,
                                   int32_t threads);
int32_t mp_mulhf_use_in1fft_threads(int32_t n, int32_t radix, const double* d1, const mp_number* y,
                                    mp_number* out, mp_number* tmp, int32_t nfft, double* d2,
                                    int32_t threads);
int32_t mp_squh_threads(int32_t n, int32_t radix, const mp_number* x, mp_number* out, int32_t nfft,
                        double* d1, int32_t threads);
int32_t mp_squh_save_infft_threads(int32_t n, int32_t radix, const mp_number* x, mp_number* out,
                                   int32_t nfft, double* d1, double* d2, int32_t threads);
int32_t mp_squh_use_in1fft_threads(int32_t n, int32_t radix, double* d1, mp_number* out,
                                   int32_t nfft, int32_t threads);
int32_t mp_squhf_use_infft_threads(int32_t n, int32_t radix, double* d1, const mp_number* x,
                                   mp_number* out, mp_number* tmp, int32_t nfft, double* d2,
                                   int32_t threads);
int32_t mp_inv_threads(int32_t n, int32_t radix, const mp_number* a, mp_number* x, mp_number* tmp1,
                       mp_number* tmp2, int32_t nfft, double* d1, double* d2, int32_t threads);
int32_t mp_sqrt_threads(int32_t n, int32_t radix, const mp_number* a, mp_number* x, mp_number* y,
                        mp_number* tmp, int32_t nfft, double* d1, double* d2, int32_t threads);
int32_t mp_sqrt_full_threads(int32_t n, int32_t radix, const mp_number* a, mp_number* x,
                             mp_number* y, mp_number* tmp, int32_t nfft, double* d1, double* d2,
                             double* rem, int32_t threads);
int32_t mp_invisqrt_threads(int32_t n, int32_t radix, int32_t k, mp_number* y, mp_number* tmp1,
                            mp_number* tmp2, int32_t nfft, double* d1, double* d2, int32_t threads);
// The loads fill their digits in one part a thread. The comparisons search for the first
// difference over windows that grow eight times each, a window in one part a thread; the lowest
// part with a difference decides, so the answer is the serial one.
int32_t mp_load_0_threads(int32_t count, int32_t radix, mp_number* a, int32_t threads);
int32_t mp_load_1_threads(int32_t count, int32_t radix, mp_number* a, int32_t threads);
int32_t mp_cmp_threads(int32_t count, int32_t radix, const mp_number* a, const mp_number* b,
                       int32_t threads);
int32_t mp_unsgn_cmp_threads(int32_t count, const mp_number* a, const mp_number* b,
                             int32_t threads);
// The additions and subtractions split their digits into one part a thread, carried side by side,
// and then pass each part's carry into the next (the digits of a sum are unique, so the split
// changes none); their copies and fills run in parts too. The rounding clears the digits it drops
// in parts.
int32_t mp_add_threads(int32_t count, int32_t radix, const mp_number* a, const mp_number* b,
                       mp_number* z, int32_t threads);
int32_t mp_sub_threads(int32_t count, int32_t radix, const mp_number* a, const mp_number* b,
                       mp_number* z, int32_t threads);
double mp_add_d_threads(int32_t count, int32_t radix, double m, int64_t e, mp_number* x,
                        mp_number* tmp, int32_t threads);
int32_t mp_unexp_add_threads(int32_t count, int32_t radix, int32_t shift, const int16_t* a,
                             const int16_t* b, int16_t* z, int32_t threads);
int32_t mp_unexp_sub_threads(int32_t count, int32_t radix, int32_t shift, const int16_t* a,
                             const int16_t* b, int16_t* z, int32_t threads);
int32_t mp_round_threads(int32_t count, int32_t radix, int32_t m, mp_number* a, int32_t threads);
// Products with a small integer: one part a thread, each carried from zero, the parts' carries
// then passed on as in the additions. Division by a small integer: one part a thread works out the
// remainder its digits leave, the remainder into each part follows from those, and the parts then
// divide side by side. Halving: every digit of the quotient comes from two digits of a, so its
// parts are independent.
int32_t mp_imul_threads(int32_t count, int32_t radix, const mp_number* a, int32_t k, mp_number* z,
                        int32_t threads);
int32_t mp_idiv_threads(int32_t count, int32_t radix, const mp_number* a, int32_t k, mp_number* z,
                        int32_t threads);
int32_t mp_idiv_2_threads(int32_t count, int32_t radix, const mp_number* a, mp_number* z,
                          int32_t threads);
int32_t mp_unsgn_imul_threads(int32_t count, double radix, const mp_number* a, double k,
                              mp_number* z, int32_t threads);
int32_t mp_unsgn_idiv_threads(int32_t count, double radix, const mp_number* a, double k,
                              mp_number* z, int32_t threads);
// The decimal text: every base-radix digit has its own place in it, so the digits are written in
// one part a thread.
int32_t mp_sprintf_threads(int32_t count, int32_t log10_radix, const mp_number* a, char* text,
                           int32_t threads);

// Error test and radix selection. mp_mul_radix_test returns the error measure (>= 0), or -1 for a
// radix outside the four, an nfft outside the contract or n < 1 (d untouched); d holds
// mp_array_doubles(nfft).
double mp_mul_radix_test(int32_t n, int32_t radix, int32_t nfft, double* d);
// The same on up to `threads` threads as the operations with that suffix above (the same result
// for every count): its fills and its square on the threads, its measurement, one chain of
// carries, on the calling thread.
double mp_mul_radix_test_threads(int32_t n, int32_t radix, int32_t nfft, double* d,
                                 int32_t threads);
typedef struct mp_radix_choice {
    int32_t radix;
    int32_t log10_radix;
    double error_margin;
} mp_radix_choice;
// Picks the largest radix among 10, 100, 1000 and 10000 whose predicted FFT error stays below
// 0.4, from the result of mp_mul_radix_test at radix 10 (with n = nfft + 2) and the digit count
// n. Products at that length are exact for the radix it returns (the contract's exactness rule:
// 10000 up to nfft = 2^24, 1000 from 2^25). Checks nothing: any n and test result give a choice.
mp_radix_choice mp_radix_select(int32_t n, double test_result);

// The rounding watchdog. Every carry recovery (of every product, square and Newton iteration)
// measures how far each coefficient it rounds lies from its nearest integer: the coefficients of
// the kept digits and the leading one, not those past the kept digits, which are only summed into
// the last digit's rounding. The measure is exact, the same bits in every instruction-set form and
// thread count, and costs one subtraction and a maximum a coefficient. A product whose largest
// distance passes the bound may have rounded a coefficient to the wrong integer: its operation then
// reports the fault (-1) like an array it cannot convert. The largest distance met, with the length
// and radix of the product that met it, is kept for the calling thread (each thread has its own, so
// calls from different threads stay independent; a call with threads folds its workers'
// measurements into its caller's) until mp_rounding_reset.
typedef struct mp_rounding_watch {
    double max_error; // the largest distance since the reset (0 after one; +infinity for an
                      // array that could not be converted at all)
    double bound;     // the calling thread's bound: kMpRoundingBound unless set
    int32_t nfft;     // the transform length of the product that met max_error (0: none yet)
    int32_t radix;    // and its radix
    int64_t products; // carry recoveries since the reset
    // The exact check of every product of the operations (mp_mul, mp_squ, mp_sqrt, ...): the sums
    // of the packed digits, at 1 and at -1, multiplied as the convolution multiplies them, against
    // the same sums of the rounded coefficients, in integers modulo 2^64. A product that fails it
    // returns -1 from its operation, like one past the bound.
    int64_t checked;     // products checked since the reset
    int64_t failed;      // of them, products whose check failed
    int32_t failed_nfft; // the transform length and radix of the last one that failed (0: none)
    int32_t failed_radix;
    int32_t failed_sums; // which sums that one got wrong: 1 at 1, 2 at -1, 3 both
} mp_rounding_watch;
// The bound past which a product is a fault. The radix mp_radix_select picks keeps the error
// test's largest deviation (error_margin / 2) below 0.2, and real products stay below that: the
// square of the worst-case operand (every digit radix/2 - 1) meets 0.125 at nfft 2^24 and radix
// 10000 (error_margin 0.365), the most of the lengths 2^10 to 2^26 at their picked radix,
// products of random operands 0.0002, on Zen 5 and every machine alike (the measure is exact).
// Radix 10000 at nfft 2^25, too large there (error_margin 0.81), meets 0.28 in that square, and 0.5
// at 2^26. A coefficient off by more than a half shows as a distance of one minus its error, so a
// bound b sees errors between b and 1 - b: 0.25 lies twice above the worst the picked radix met and
// half-way below 0.5, and sees errors from 0.25 to 0.75.
#ifdef __cplusplus
constexpr double kMpRoundingBound = 0.25;
#else
#define kMpRoundingBound 0.25
#endif
// Clears the calling thread's record and sets its bound back to kMpRoundingBound.
void mp_rounding_reset(void);
// Sets the calling thread's bound (a stricter one for tests or cautious callers; values outside
// (0, 0.5] are taken as 0.5, where rounding to the nearest integer stops being meaningful).
void mp_rounding_set_bound(double bound);
mp_rounding_watch mp_rounding_read(void);

// The value of the first n digits (digits[0] in the units place) in double precision. Checks
// nothing.
double mp_unexp_mp2d(int32_t n, int32_t radix, const int16_t* digits);

// Newton iterations. They return 0, or -1: refused (sizes, radix or a's exponent outside the
// contract, or a result record sharing bytes with a, as below; nothing written), an operand they
// cannot handle (noted at each; the result records untouched), a fault a carry recovery reported
// (as for the products; the iteration stops at once), or a step repeated more often than
// convergence can need (at most 64 times at one length; an operand that is no number, as a record
// with a sign and a zero first digit, gets there), which leaves the results unspecified.
//
// Reciprocal x = 1/a. -1 for a zero a. x may not be a (nor overlap it): each step reads a again
// after x is written and a copy would need a record the call does not have, so that is refused.
int32_t mp_inv(int32_t n, int32_t radix, const mp_number* a, mp_number* x, mp_number* tmp1,
               mp_number* tmp2, int32_t nfft, double* d1, double* d2);

// Square root x of a with its reciprocal y (to about half the digits). -1 for a negative a (a
// zero a gives x = 0, y untouched). x and y may not be a nor each other (refused, as for mp_inv).
int32_t mp_sqrt(int32_t n, int32_t radix, const mp_number* a, mp_number* x, mp_number* y,
                mp_number* tmp, int32_t nfft, double* d1, double* d2);
// The same root with its last digit right as well: the steps at the full length add the
// second-order terms of their correction, which leaves x within a unit of sqrt(a) in its last
// digit where mp_sqrt's last digit is a guard digit (off by up to about radix / x's first digit
// units). With rem non-null, *rem = (sqrt(a) - x) in units of x's last digit, to within a few
// hundredths (0 for a zero or negative a). A few passes over the digits more than mp_sqrt, no
// more transforms. Refused as mp_sqrt is (rem then untouched too).
int32_t mp_sqrt_full(int32_t n, int32_t radix, const mp_number* a, mp_number* x, mp_number* y,
                     mp_number* tmp, int32_t nfft, double* d1, double* d2, double* rem);
// Inverse square root y = 1/sqrt(k) of a machine integer. -1 for k <= 0.
int32_t mp_invisqrt(int32_t n, int32_t radix, int32_t k, mp_number* y, mp_number* tmp1,
                    mp_number* tmp2, int32_t nfft, double* d1, double* d2);

#pragma GCC visibility pop
#ifdef __cplusplus
} // extern "C"
#endif

#endif
