// Multiple-precision floating-point numbers in a power-of-ten base, their products through a
// floating-point FFT, and Newton iterations for reciprocals and square roots.
//
// Every operation is a plain function over caller-owned storage: it takes the digit count first,
// then the base (`radix`, or `log10_radix` for the text conversions), then its inputs, the
// result, work records, the transform length `nfft` and the transform arrays. Nothing here
// allocates, prints or keeps state between calls. A result may be the same record as an input;
// work records and transform arrays must be distinct from everything else in the call.
//
// The parts of the names:
//   h           the high part only: an operand's first nfft/2 + 1 digits, what one transform
//               array holds (mp_mulh = Xh Yh, mp_squh = Xh Xh);
//   hf          the high part of one operand times the full other: Xh Y = Xh Yh + Xh Yl, the low
//               part Yl from the first non-zero digit past the high part;
//   save        the forward transform of the input is kept in d1 for a later product;
//   use_in1fft, use_infft
//               the first (or only) operand comes as the transform a save kept in d1;
//   nt          "no transform" in the spectral products: the array named (d1, d2) already holds
//               a transform and is not transformed again; nt_out leaves the product in spectral
//               form, to be accumulated (with _add) before one backward transform;
//   unexp       digit strings without the record header: no sign, no exponent;
//   unsgn       magnitudes: the sign is neither read nor written;
//   rem         also returns what the result leaves out below its last digit.
#ifndef PI_AGM_MP_H
#define PI_AGM_MP_H

#include <cstddef>
#include <cstdint>

// The version of this header; mp_version() gives the version of the library linked.
#define PI_AGM_MP_VERSION_MAJOR 0
#define PI_AGM_MP_VERSION_MINOR 2
#define PI_AGM_MP_VERSION_PATCH 0
#define PI_AGM_MP_VERSION "0.2.0"

// The library's version, "major.minor.patch".
const char* mp_version();

// The record header. It is followed in the same block by the digits: `n` 16-bit signed values
// in [0, radix), most significant first. The value is
//   sign * sum over i of digits[i] * radix^(exponent - i).
// A non-zero number has digits[0] != 0; zero is sign 0, exponent 0 and every digit 0.
struct mp_number {
    int32_t sign;     // +1, -1, or 0 for zero
    int32_t exponent; // the power of radix that digits[0] carries
};
static_assert(sizeof(mp_number) == 8, "the digits follow an 8-byte header");
static_assert(alignof(mp_number) == 4);

// Bytes of one record of n digits: 2 * n + 8.
constexpr std::size_t mp_record_bytes(std::size_t n) {
    return 2 * n + sizeof(mp_number);
}
// Doubles of one transform array for transform length nfft: nfft + 2. Any placement gives the
// same results; the products run fastest with element 1 (where the transforms start) on a
// 64-byte boundary and the arrays of one product at different places within a 4 KiB page, as
// the program places them.
constexpr std::size_t mp_array_doubles(std::size_t nfft) {
    return nfft + 2;
}

inline int16_t* mp_digits(mp_number* a) {
    return reinterpret_cast<int16_t*>(reinterpret_cast<unsigned char*>(a) + sizeof(mp_number));
}
inline const int16_t* mp_digits(const mp_number* a) {
    return reinterpret_cast<const int16_t*>(reinterpret_cast<const unsigned char*>(a) +
                                            sizeof(mp_number));
}

// Loading and comparison.
void mp_load_0(int32_t count, int32_t radix, mp_number* a);
void mp_load_1(int32_t count, int32_t radix, mp_number* a);
int32_t mp_cmp(int32_t count, int32_t radix, const mp_number* a, const mp_number* b);
// Compares magnitudes: reads only exponent and digits.
int32_t mp_unsgn_cmp(int32_t count, const mp_number* a, const mp_number* b);

// Addition, subtraction and rounding. Results are truncated to count digits.
int32_t mp_add(int32_t count, int32_t radix, const mp_number* a, const mp_number* b, mp_number* z);
int32_t mp_sub(int32_t count, int32_t radix, const mp_number* a, const mp_number* b, mp_number* z);
// x = x + m radix^e on count digits, for a value given in double precision: taken as a whole
// number of units of x's last digit, or as its leading digits where it lies far above that digit
// (or x is zero); tmp is work storage. Returns what was left out, in units of x's last digit as it
// was before the addition.
double mp_add_d(int32_t count, int32_t radix, double m, int64_t e, mp_number* x, mp_number* tmp);
int32_t mp_unexp_add(int32_t count, int32_t radix, int32_t shift, const int16_t* a,
                     const int16_t* b, int16_t* z);
int32_t mp_unexp_sub(int32_t count, int32_t radix, int32_t shift, const int16_t* a,
                     const int16_t* b, int16_t* z);
void mp_round(int32_t count, int32_t radix, int32_t m, mp_number* a);

// Multiplication and division by machine integers, and halving. Results are truncated.
void mp_imul(int32_t count, int32_t radix, const mp_number* a, int32_t k, mp_number* z);
int32_t mp_idiv(int32_t count, int32_t radix, const mp_number* a, int32_t k, mp_number* z);
void mp_idiv_2(int32_t count, int32_t radix, const mp_number* a, mp_number* z);
// Magnitude routines: read and write only exponent and digits.
void mp_unsgn_imul(int32_t count, double radix, const mp_number* a, double k, mp_number* z);
void mp_unsgn_idiv(int32_t count, double radix, const mp_number* a, double k, mp_number* z);

// Decimal text. mp_sprintf needs a buffer of at least
// 1 + 1 + 1 + (log10_radix - 1) + log10_radix * (count - 1) + 1 + 11 + 1 characters.
int32_t mp_sprintf(int32_t count, int32_t log10_radix, const mp_number* a, char* text);
void mp_sscanf(int32_t count, int32_t log10_radix, const char* text, mp_number* z);
// The buffer size mp_sprintf needs for count digits.
constexpr std::size_t mp_sprintf_bytes(std::size_t count, std::size_t log10_radix) {
    return 3 + (log10_radix - 1) + log10_radix * (count > 0 ? count - 1 : 0) + 1 + 11 + 1;
}

// Transform arrays: packing digits into doubles and carry recovery.
void mp_mul_i2d(int32_t n, int32_t radix, int32_t nfft, int32_t shift, const mp_number* in,
                double* out);
void mp_mul_d2i(int32_t n, int32_t radix, int32_t nfft, double* in, mp_number* out);

// Spectral products over whole transform arrays.
void mp_mul_cmul(int32_t nfft, double* d1, double* d2);
void mp_mul_cmul_nt_d1(int32_t nfft, const double* d1, double* d2);
void mp_mul_cmul_nt_d2(int32_t nfft, double* d1, double* d2);
void mp_mul_cmul_nt_out(int32_t nfft, double* d1, double* d2);
void mp_mul_cmul_nt_d1_add(int32_t nfft, const double* d1, double* d2, double* d3);
void mp_mul_csqu(int32_t nfft, double* d1);
void mp_mul_csqu_save_d1(int32_t nfft, double* d1, double* d2);
void mp_mul_csqu_nt_d1(int32_t nfft, double* d1);

// Products and squares.
void mp_mul(int32_t n, int32_t radix, const mp_number* x, const mp_number* y, mp_number* out,
            mp_number* tmp, int32_t nfft, double* d1, double* d2, double* d3);
// mp_mul that also returns what the exact product has beyond out's last digit, in units of that
// digit: x y = out + rem radix^(last), to within a hundredth of a unit from nfft 8 on (a quarter
// below). The cross products are converted with four digits more and cut, not rounded, so out may
// differ from mp_mul's by a unit.
double mp_mul_rem(int32_t n, int32_t radix, const mp_number* x, const mp_number* y, mp_number* out,
                  mp_number* tmp, int32_t nfft, double* d1, double* d2, double* d3);
void mp_squ(int32_t n, int32_t radix, const mp_number* x, mp_number* out, mp_number* tmp,
            int32_t nfft, double* d1, double* d2);
void mp_mulh(int32_t n, int32_t radix, const mp_number* x, const mp_number* y, mp_number* out,
             int32_t nfft, double* d1, double* d2);
void mp_mulhf(int32_t n, int32_t radix, const mp_number* x, const mp_number* y, mp_number* out,
              mp_number* tmp, int32_t nfft, double* d1, double* d2);
void mp_mulh_use_in1fft(int32_t n, int32_t radix, const double* d1, int32_t shift,
                        const mp_number* y, mp_number* out, int32_t nfft, double* d2);
void mp_mulhf_use_in1fft(int32_t n, int32_t radix, const double* d1, const mp_number* y,
                         mp_number* out, mp_number* tmp, int32_t nfft, double* d2);
void mp_squh(int32_t n, int32_t radix, const mp_number* x, mp_number* out, int32_t nfft,
             double* d1);
void mp_squh_save_infft(int32_t n, int32_t radix, const mp_number* x, mp_number* out, int32_t nfft,
                        double* d1, double* d2);
void mp_squh_use_in1fft(int32_t n, int32_t radix, double* d1, mp_number* out, int32_t nfft);
void mp_squhf_use_infft(int32_t n, int32_t radix, double* d1, const mp_number* x, mp_number* out,
                        mp_number* tmp, int32_t nfft, double* d2);

// Threads. The operations below are those above with one more argument, `threads`: the most
// threads their transforms may run on (cdft_threads in fft.h; a count of 1 or less, a short
// transform, or a build without OpenMP runs on the calling thread). Every count gives the same
// bits as the function without the suffix; the count is capped at the processors the process may
// run on. Each call runs its own OpenMP parallel regions and touches only the arrays it is given,
// so calls on separate records and arrays from different caller threads stay independent; the
// caller must not touch a call's records and arrays from another thread while it runs. Every
// other function of this header runs on the calling thread alone.
void mp_mul_threads(int32_t n, int32_t radix, const mp_number* x, const mp_number* y,
                    mp_number* out, mp_number* tmp, int32_t nfft, double* d1, double* d2,
                    double* d3, int32_t threads);
double mp_mul_rem_threads(int32_t n, int32_t radix, const mp_number* x, const mp_number* y,
                          mp_number* out, mp_number* tmp, int32_t nfft, double* d1, double* d2,
                          double* d3, int32_t threads);
void mp_squh_threads(int32_t n, int32_t radix, const mp_number* x, mp_number* out, int32_t nfft,
                     double* d1, int32_t threads);
void mp_mulhf_threads(int32_t n, int32_t radix, const mp_number* x, const mp_number* y,
                      mp_number* out, mp_number* tmp, int32_t nfft, double* d1, double* d2,
                      int32_t threads);
void mp_squhf_use_infft_threads(int32_t n, int32_t radix, double* d1, const mp_number* x,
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

// Error test and radix selection.
double mp_mul_radix_test(int32_t n, int32_t radix, int32_t nfft, double* d);
struct mp_radix_choice {
    int32_t radix;
    int32_t log10_radix;
    double error_margin;
};
// Picks the largest radix among 10, 100, 1000 and 10000 whose predicted FFT error stays below
// 0.4, from the result of mp_mul_radix_test at radix 10 and the digit count n.
mp_radix_choice mp_radix_select(int32_t n, double test_result);

// The value of the first n digits (digits[0] in the units place) in double precision.
double mp_unexp_mp2d(int32_t n, int32_t radix, const int16_t* digits);

// Newton iterations: reciprocal.
int32_t mp_inv(int32_t n, int32_t radix, const mp_number* a, mp_number* x, mp_number* tmp1,
               mp_number* tmp2, int32_t nfft, double* d1, double* d2);

// Newton iterations: square root (with its reciprocal) and inverse square root of an integer.
int32_t mp_sqrt(int32_t n, int32_t radix, const mp_number* a, mp_number* x, mp_number* y,
                mp_number* tmp, int32_t nfft, double* d1, double* d2);
// The same root with its last digit right as well: the steps at the full length add the
// second-order terms of their correction, which leaves x within a unit of sqrt(a) in its last
// digit where mp_sqrt's last digit is a guard digit (off by up to about radix / x's first digit
// units). With rem non-null, *rem = (sqrt(a) - x) in units of x's last digit, to within a few
// hundredths (0 for a zero or negative a). A few passes over the digits more than mp_sqrt, no
// more transforms.
int32_t mp_sqrt_full(int32_t n, int32_t radix, const mp_number* a, mp_number* x, mp_number* y,
                     mp_number* tmp, int32_t nfft, double* d1, double* d2, double* rem);
int32_t mp_invisqrt(int32_t n, int32_t radix, int32_t k, mp_number* y, mp_number* tmp1,
                    mp_number* tmp2, int32_t nfft, double* d1, double* d2);

#endif
