// SPDX-License-Identifier: MIT
// One step of a chain of carries in base radix^2, which the carries of a product's coefficients
// take two coefficients at a time: one addition and one division by a constant per two digits.
#ifndef PI_AGM_MP_PAIR_CARRY_H
#define PI_AGM_MP_PAIR_CARRY_H

#include <cstdint>

namespace pi_agm::mp {

// The running sum is offset by kPairUnits radix^2, so that the division is of a non-negative
// number and floors: room for sums up to 2^36 radix^2 in magnitude, far above what products of
// digits below radix reach.
constexpr uint64_t kPairUnits = uint64_t{1} << 36;

// The base-radix^2 digit of high radix + low + c into *pair; returns the carry out of it. Radix is
// an integer or a type that converts to one (a constant, so that the divisions are by constants).
template <typename Radix>
inline int64_t carry_pair(Radix radix, int64_t high, int64_t low, int64_t c, uint32_t* pair) {
    const auto r = static_cast<uint64_t>(radix);
    const uint64_t rr = r * r;
    const uint64_t sum = static_cast<uint64_t>(low) + static_cast<uint64_t>(high) * r +
                         kPairUnits * rr + static_cast<uint64_t>(c);
    const uint64_t q = sum / rr;
    *pair = static_cast<uint32_t>(sum - q * rr);
    return static_cast<int64_t>(q - kPairUnits);
}

} // namespace pi_agm::mp

#endif
