// SPDX-License-Identifier: MIT
#include "mp/mp.h"

const char* mp_version() {
    return PI_AGM_MP_VERSION;
}
