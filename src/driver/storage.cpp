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
} // namespace

bool run_storage::allocate(const run_size& size) {
    const std::size_t record = mp_record_bytes(static_cast<std::size_t>(size.n));
    const std::size_t array =
        sizeof(double) * mp_array_doubles(static_cast<std::size_t>(size.nfft));
    return take(agm_a, record) && take(agm_b, record) && take(agm_sum, record) &&
           take(agm_diff, record) && take(work1, record) && take(work2, record) &&
           take(fft1, array) && take(fft2, array) && take(fft3, array);
}

void run_storage::release() {
    give_back(fft3);
    give_back(fft2);
    give_back(fft1);
    give_back(work2);
    give_back(work1);
    give_back(agm_diff);
    give_back(agm_sum);
    give_back(agm_b);
    give_back(agm_a);
}
