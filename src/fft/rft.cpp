// SPDX-License-Identifier: MIT
#include "base/twiddle_pairs.h"
#include "fft/fft_internal.h"

// The split stage (after a forward complex transform of n/2 points) and the join stage (before the
// backward one) that turn a complex DFT of the even/odd interleaved sequence into the real DFT:
// the butterfly of every pair j, k = n - j of double indices with the twiddles of
// twiddle_pairs.h, wr = 0.5 - 0.5 sin(pi j / n), wi = 0.5 cos(pi j / n).
namespace pi_agm::fft {
namespace {

template <bool Forward> void rft_stage(int n, double* a) {
    const auto pair = [a, n](int32_t j, double wr, double wi) {
        const int32_t k = n - j;
        base::twiddle_butterfly<Forward>(a[j], a[j + 1], a[k], a[k + 1], wr, wi);
    };
    base::twiddle_pairs<1>(
        n, [&](int32_t j, const double* wr, const double* wi) { pair(j, *wr, *wi); }, pair);
}

} // namespace

void rftfsub(int n, double* a) {
    rft_stage<true>(n, a);
}

void rftbsub(int n, double* a) {
    rft_stage<false>(n, a);
}

} // namespace pi_agm::fft
