// SPDX-License-Identifier: MIT
#include <chrono>

#include "driver/driver.h"

// Elapsed time, not processor time: the run report labels its total "(real time)".
int64_t driver_clock_ms() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}
