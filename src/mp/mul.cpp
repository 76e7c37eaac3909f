// SPDX-License-Identifier: MIT
// The full product of two numbers through transforms of length nfft.
#include <algorithm>
#include <limits>

#include "mp/checks.h"
#include "mp/mul_internal.h"
#include "mp/prod.h"
#include "mp/unchecked.h"

using namespace pi_agm::mp;

namespace {

// The digits first .. first + count - 1 of a (those within 0 .. n-1), with their exponents.
// Digits from index `first` on that the sum may leave out: those from index `kept` on are left
// out in any case, the others when they fall below the sum's last digit.
struct low_digits {
    int64_t exponent[6];
    int16_t digit[6];
    bool dropped[6];
    int32_t count;
};

low_digits save_low(int32_t n, const mp_number* a, int32_t first, int32_t kept) {
    low_digits s{};
    const int16_t* d = mp_digits(a);
    for (int32_t k = std::max(first, 0); k < std::min(first + 6, n); ++k) {
        s.exponent[s.count] = int64_t{a->exponent} - k;
        s.dropped[s.count] = k >= kept;
        s.digit[s.count++] = d[k];
    }
    return s;
}

// The value of the saved digits that the sum with last digit radix^unit left out, in units of
// radix^unit.
double left_out(int32_t radix, const low_digits& s, int64_t unit) {
    double v = 0;
    for (int32_t k = 0; k < s.count; ++k) {
        if (!s.dropped[k] && s.exponent[k] >= unit) continue;
        double w = s.digit[k];
        for (int64_t p = s.exponent[k]; p < unit; ++p) w /= radix;
        v += w;
    }
    return v;
}

// X Y = Xh Yh + (Xh Yl + Xl Yh + Xl Yl). The two cross products are summed in the spectral
// domain and share one backward transform; Xl Yl lies below the last digit and only its leading
// coefficients, which carry into that digit, are added to them. With rem, the cross term is
// converted with four digits more, and what the sum leaves below its last digit is returned.
double mul(int32_t n, int32_t radix, const mp_number* x, const mp_number* y, mp_number* out,
           mp_number* tmp, int32_t nfft, double* d1, double* d2, double* d3, bool rem,
           int32_t* status, int32_t threads) {
    const int32_t i = mp_mul_split_index(n, nfft / 2 + 1, x, y);
    const prod_sums xh = prod_pack(n, radix, nfft, 0, x, d1, threads);
    const prod_sums yl = prod_pack(n, radix, nfft, i, y, d3, threads);
    // d1: saved Xh, d3: Xh Yl accumulated
    const prod_check cross = prod_rows(nfft, prod_op::mul_out, d1, d3, nullptr, xh, yl, threads);
    const prod_sums yh = prod_pack(n, radix, nfft, 0, y, d2, threads);
    // d2: saved Yh, d1: Xh Yh
    const prod_check high = prod_rows(nfft, prod_op::mul_saved2, d2, d1, nullptr, yh, {}, threads);
    *status = prod_digits(n, radix, nfft, d1, tmp, high, threads);
    const prod_sums xl = prod_pack(n, radix, nfft, i, x, d1, threads);
    // d3: Xh Yl + Yh Xl
    const prod_check other = prod_rows(nfft, prod_op::mul_saved1_add, d2, d1, d3, {}, xl, threads);
    const prod_additions low = mp_mul_low_low(n, nfft, i, x, y, false, radix);
    const int32_t cnt = mp_mul_low_count(n, i);
    const int32_t wide = rem ? std::min(n, cnt + 4) : cnt;
    *status |= prod_digits(wide, radix, nfft, d3, out, cross + other, threads, &low);
    low_digits high_low{}, cross_low{};
    if (rem) {
        high_low = save_low(n, tmp, n - 2, n);
        // The cross term's digits from the one at the high product's last place on.
        if (out->sign != 0) {
            const int64_t at_last = int64_t{out->exponent} - (int64_t{tmp->exponent} - n + 1);
            cross_low =
                save_low(wide, out, static_cast<int32_t>(std::clamp<int64_t>(at_last, 0, n)), cnt);
        }
    }
    mp_mul_clear_tail(n, cnt, out, threads);
    mp_add_unchecked(n, radix, out, tmp, out, threads);
    if (!rem || out->sign == 0) return 0;
    const int64_t unit = int64_t{out->exponent} - n + 1;
    return out->sign * (left_out(radix, high_low, unit) + left_out(radix, cross_low, unit));
}

} // namespace

int32_t mp_mul_threads(int32_t n, int32_t radix, const mp_number* x, const mp_number* y,
                       mp_number* out, mp_number* tmp, int32_t nfft, double* d1, double* d2,
                       double* d3, int32_t threads) {
    if (!mp_sizes_ok(n, radix, nfft) || !mp_exponents_ok(x, y)) return -1;
    int32_t status = 0;
    mul(n, radix, x, y, out, tmp, nfft, d1, d2, d3, false, &status, threads);
    return status;
}

int32_t mp_mul(int32_t n, int32_t radix, const mp_number* x, const mp_number* y, mp_number* out,
               mp_number* tmp, int32_t nfft, double* d1, double* d2, double* d3) {
    return mp_mul_threads(n, radix, x, y, out, tmp, nfft, d1, d2, d3, 1);
}

double mp_mul_rem_threads(int32_t n, int32_t radix, const mp_number* x, const mp_number* y,
                          mp_number* out, mp_number* tmp, int32_t nfft, double* d1, double* d2,
                          double* d3, int32_t threads) {
    if (!mp_sizes_ok(n, radix, nfft) || !mp_exponents_ok(x, y)) {
        return std::numeric_limits<double>::quiet_NaN();
    }
    int32_t status = 0;
    const double rem = mul(n, radix, x, y, out, tmp, nfft, d1, d2, d3, true, &status, threads);
    return status == 0 ? rem : std::numeric_limits<double>::quiet_NaN();
}

double mp_mul_rem(int32_t n, int32_t radix, const mp_number* x, const mp_number* y, mp_number* out,
                  mp_number* tmp, int32_t nfft, double* d1, double* d2, double* d3) {
    return mp_mul_rem_threads(n, radix, x, y, out, tmp, nfft, d1, d2, d3, 1);
}
