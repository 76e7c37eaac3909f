// SPDX-License-Identifier: MIT
/* Runs the check of the shared object built from both static libraries: exit status 0 when both
 * libraries gave the right results through it. */
#include <stdio.h>

int pi_agm_shared_object_check(void);

int main(void) {
    const int failed = pi_agm_shared_object_check();
    if (failed != 0) printf("the shared object's check %d failed\n", failed);
    return failed;
}
