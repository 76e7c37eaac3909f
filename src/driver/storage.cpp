#include <cstdint>
#include <cstdlib>

#include "driver/driver.h"

namespace {
template <typename T> bool take(T*& block, std::size_t bytes) {
    block = static_cast<T*>(std::malloc(bytes));
    return block != nullptr;
}
template <typename T> void give_back(T*& block) {
    std::free(block);
    block = nullptr;
}

constexpr std::size_t kLine = 64; // bytes of a cache line

// A transform array of `bytes` in a block with room for the shift that puts its element 1 on a
// line boundary.
bool take_array(void*& block, double*& array, std::size_t bytes) {
    if (!take(block, bytes + kLine)) return false;
    const std::uintptr_t first = reinterpret_cast<std::uintptr_t>(block) + sizeof(double);
    const std::size_t shift = (kLine - first % kLine) % kLine;
    array = reinterpret_cast<double*>(static_cast<unsigned char*>(block) + shift);
    return true;
}

void give_back_array(void*& block, double*& array) {
    give_back(block);
    array = nullptr;
}
} // namespace

bool run_storage::allocate(const run_size& size) {
    const std::size_t record = mp_record_bytes(static_cast<std::size_t>(size.n));
    const std::size_t array =
        sizeof(double) * mp_array_doubles(static_cast<std::size_t>(size.nfft));
    return take(agm_a, record) && take(agm_b, record) && take(agm_sum, record) &&
           take(agm_diff, record) && take(work1, record) && take(work2, record) &&
           take_array(fft_blocks[0], fft1, array) && take_array(fft_blocks[1], fft2, array) &&
           take_array(fft_blocks[2], fft3, array);
}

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
