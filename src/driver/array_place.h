// SPDX-License-Identifier: MIT
// Where the program places its transform arrays, shared with the benchmarks so that they measure
// the products as the program runs them. Any placement gives the same results.
#ifndef PI_AGM_DRIVER_ARRAY_PLACE_H
#define PI_AGM_DRIVER_ARRAY_PLACE_H

#include <cstddef>
#include <cstdint>

namespace pi_agm::driver {

constexpr std::size_t kPage = 4096;

// Where element 1 of fft1, fft2 and fft3 sits within a 4 KiB page: on a cache line (every
// product hands the transforms that element, which malloc would leave 8 bytes off a 16-byte
// boundary), and a quarter page apart from one array to the next. The spectral steps store to
// one array and then load from another at the same index; with equal places those addresses
// would agree in their low twelve bits, and such a load waits for the store (about 20 % on those
// steps).
constexpr std::size_t kArrayPlace[3] = {0, 1024, 2048};

// Bytes of a block that holds an array of `bytes` with its element 1 at any place of a page.
constexpr std::size_t placed_block_bytes(std::size_t bytes) {
    return bytes + kPage;
}

// The array in `block` (of placed_block_bytes) whose element 1 lies at byte `place` of a page.
inline double* place_array(void* block, std::size_t place) {
    const std::uintptr_t first = reinterpret_cast<std::uintptr_t>(block) + sizeof(double);
    const std::size_t shift = (kPage + place - first % kPage) % kPage;
    return reinterpret_cast<double*>(static_cast<unsigned char*>(block) + shift);
}

} // namespace pi_agm::driver

#endif
