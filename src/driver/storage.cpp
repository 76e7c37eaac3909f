// SPDX-License-Identifier: MIT
#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>

#include "driver/array_place.h"
#include "driver/driver.h"

namespace {
template <typename T> bool take(T*& block, std::size_t bytes) {
    block = static_cast<T*>(std::malloc(bytes));
    if (block == nullptr) return false;
    // Large pages where the kernel has them: the products' passes read and write rows of the
    // arrays and records far apart, one page each with small pages.
    constexpr std::size_t kLargePage = std::size_t{2} << 20;
    if (bytes >= 2 * kLargePage) {
        const auto first = (reinterpret_cast<std::uintptr_t>(block) + kLargePage - 1) & ~(kLargePage - 1);
        const auto last = (reinterpret_cast<std::uintptr_t>(block) + bytes) & ~(kLargePage - 1);
        if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
    }
    return true;
}
template <typename T> void give_back(T*& block) {
    std::free(block);
    block = nullptr;
}

// A transform array of `bytes` in a block with room for the shift that puts its element 1 at
// byte `place` of a page.
bool take_array(void*& block, double*& array, std::size_t bytes, std::size_t place) {
    // On failure `array` keeps its old value.
    if (!take(block, pi_agm::driver::placed_block_bytes(bytes))) return false;
    array = pi_agm::driver::place_array(block, place);
    return true;
}

// Only the block pointer came from malloc; the array may point past its start and must not be
// freed itself.
void give_back_array(void*& block, double*& array) {
    give_back(block);
    array = nullptr;
}
} // namespace

bool run_storage::allocate(const run_size& size) {
    const std::size_t record = mp_record_bytes(static_cast<std::size_t>(size.n));
    const std::size_t array =
        sizeof(double) * mp_array_doubles(static_cast<std::size_t>(size.nfft));
    // Stops at the first failure, leaving the later members untouched.
    return take(agm_a, record) && take(agm_b, record) && take(agm_sum, record) &&
           take(agm_diff, record) && take(work1, record) && take(work2, record) &&
           take_array(fft_blocks[0], fft1, array, pi_agm::driver::kArrayPlace[0]) &&
           take_array(fft_blocks[1], fft2, array, pi_agm::driver::kArrayPlace[1]) &&
           take_array(fft_blocks[2], fft3, array, pi_agm::driver::kArrayPlace[2]);
}

// Pointers end up null, so a repeated call frees nothing.
void run_storage::release() {
    give_back_array(fft_blocks[2], fft3);
    give_back_array(fft_blocks[1], fft2);
    give_back_array(fft_blocks[0], fft1);
    give_back(work2);
    give_back(work1);
    give_back(agm_diff);
    give_back(agm_sum);
    give_back(agm_b);
    give_back(agm_a);
}
