// SPDX-License-Identifier: MIT
#include "driver/checksum.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace {

// Computes the XXH64 checksum with seed 0 over data that may arrive in pieces of any size. A
// checksum is begun, fed by any number of adds, then ended; how the bytes are split between the
// adds does not change the result. Full 32-byte stripes are mixed into four lanes, and what does
// not fill a stripe waits in `kept` for the next add or for the end.
constexpr uint64_t kPrime1 = 0x9E3779B185EBCA87ull;
constexpr uint64_t kPrime2 = 0xC2B2AE3D27D4EB4Full;
constexpr uint64_t kPrime3 = 0x165667B19E3779F9ull;
constexpr uint64_t kPrime4 = 0x85EBCA77C2B2AE63ull;
constexpr uint64_t kPrime5 = 0x27D4EB2F165667C5ull;
constexpr std::size_t kStripe = 32;

// r must lie between 1 and 63, since a shift by 64 is undefined.
constexpr uint64_t rotl(uint64_t x, int r) {
    return (x << r) | (x >> (64 - r));
}

// The bytes are taken in little-endian order on every machine.
template <typename T> uint64_t read_le(const unsigned char* p) {
    if constexpr (std::endian::native == std::endian::little) {
        T v;
        // memcpy, because p need not be aligned for T.
        std::memcpy(&v, p, sizeof v);
        return v;
    } else {
        uint64_t v = 0;
        for (int k = sizeof(T) - 1; k >= 0; --k) v = (v << 8) | p[k];
        return v;
    }
}
uint64_t read64(const unsigned char* p) {
    return read_le<uint64_t>(p);
}
uint64_t read32(const unsigned char* p) {
    return read_le<uint32_t>(p);
}

constexpr uint64_t round_in(uint64_t lane, uint64_t input) {
    return rotl(lane + input * kPrime2, 31) * kPrime1;
}

constexpr uint64_t merge(uint64_t h, uint64_t lane) {
    return (h ^ round_in(0, lane)) * kPrime1 + kPrime4;
}

void stripe(uint64_t* lanes, const unsigned char* p) {
    lanes[0] = round_in(lanes[0], read64(p));
    lanes[1] = round_in(lanes[1], read64(p + 8));
    lanes[2] = round_in(lanes[2], read64(p + 16));
    lanes[3] = round_in(lanes[3], read64(p + 24));
}

} // namespace

void driver_checksum_begin(driver_checksum* c) {
    c->lanes[0] = kPrime1 + kPrime2;
    c->lanes[1] = kPrime2;
    c->lanes[2] = 0;
    c->lanes[3] = 0 - kPrime1;
    c->length = 0;
    c->kept_bytes = 0;
}

void driver_checksum_add(driver_checksum* c, const void* data, std::size_t bytes) {
    const auto* p = static_cast<const unsigned char*>(data);
    c->length += bytes;
    if (c->kept_bytes > 0) {
        // With 20 bytes kept and 50 added, 12 complete the stripe, 32 more are mixed straight from
        // the input and the last 6 are kept.
        const std::size_t take = std::min<std::size_t>(bytes, kStripe - c->kept_bytes);
        std::memcpy(c->kept + c->kept_bytes, p, take);
        c->kept_bytes += static_cast<uint32_t>(take);
        p += take;
        bytes -= take;
        // Without this return, the code below would set kept_bytes to 0 and lose the bytes just
        // gathered.
        if (c->kept_bytes < kStripe) return;
        stripe(c->lanes, c->kept);
        c->kept_bytes = 0;
    }
    for (; bytes >= kStripe; p += kStripe, bytes -= kStripe) stripe(c->lanes, p);
    std::memcpy(c->kept, p, bytes);
    c->kept_bytes = static_cast<uint32_t>(bytes);
}

uint64_t driver_checksum_end(const driver_checksum* c) {
    uint64_t h;
    // Below 32 bytes in total no stripe was mixed, so the lanes still hold their starting values
    // and are left out.
    if (c->length >= kStripe) {
        const uint64_t* v = c->lanes;
        h = rotl(v[0], 1) + rotl(v[1], 7) + rotl(v[2], 12) + rotl(v[3], 18);
        for (int k = 0; k < 4; ++k) h = merge(h, v[k]);
    } else {
        h = kPrime5;
    }
    h += c->length;
    const unsigned char* p = c->kept;
    std::size_t left = c->kept_bytes;
    // Fewer than 32 bytes remain, taken in the largest units first: 15 bytes go as one 8, one 4
    // and three single ones.
    for (; left >= 8; p += 8, left -= 8)
        h = rotl(h ^ round_in(0, read64(p)), 27) * kPrime1 + kPrime4;
    if (left >= 4) {
        h = rotl(h ^ (read32(p) * kPrime1), 23) * kPrime2 + kPrime3;
        p += 4;
        left -= 4;
    }
    for (; left > 0; ++p, --left) h = rotl(h ^ (*p * kPrime5), 11) * kPrime1;
    h ^= h >> 33;
    h *= kPrime2;
    h ^= h >> 29;
    h *= kPrime3;
    h ^= h >> 32;
    return h;
}

uint64_t driver_checksum_of(const void* data, std::size_t bytes) {
    driver_checksum c;
    driver_checksum_begin(&c);
    driver_checksum_add(&c, data, bytes);
    return driver_checksum_end(&c);
}
