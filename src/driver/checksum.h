// SPDX-License-Identifier: MIT
// XXH64, the 64-bit xxHash of a byte sequence (seed 0), computed as the bytes arrive in pieces of
// any length: the checksum of a checkpoint file, which `xxhsum -H64` computes too. It reads
// memory at several bytes a cycle, so that a checkpoint of gigabytes costs a fraction of a second
// on top of its write.
#ifndef PI_AGM_DRIVER_CHECKSUM_H
#define PI_AGM_DRIVER_CHECKSUM_H

#include <cstddef>
#include <cstdint>

struct driver_checksum {
    uint64_t lanes[4];
    uint64_t length;        // bytes taken so far
    unsigned char kept[32]; // the bytes of an incomplete 32-byte stripe
    uint32_t kept_bytes;
};

void driver_checksum_begin(driver_checksum* c);
void driver_checksum_add(driver_checksum* c, const void* data, std::size_t bytes);
uint64_t driver_checksum_end(const driver_checksum* c);

// The checksum of one block of bytes.
uint64_t driver_checksum_of(const void* data, std::size_t bytes);

#endif
