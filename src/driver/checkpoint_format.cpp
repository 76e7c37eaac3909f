// SPDX-License-Identifier: MIT
// The checkpoint's header, what makes a checkpoint one to resume from, and when the next is due.
#include <bit>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "driver/checkpoint.h"

namespace {

// Packs a checkpoint's header into its 144 bytes and unpacks it, judges whether a checkpoint found
// on disk can be resumed from, and decides when the next one is worth writing. Encoding and
// decoding share one set of offsets, so a field that moves does so in both. The two refusal
// functions work in sequence: the frame check takes raw header bytes and the file's size, the run
// check takes the decoded header and compares it with the run at hand. Nothing here touches the
// disk; results go to the caller's buffers.
template <typename T> void put(unsigned char* out, std::size_t at, T value) {
    uint64_t bits = 0;
    // A type that is not 8 bytes wide must be 4, or the bit_cast to uint32_t does not compile.
    if constexpr (sizeof(T) == 8) {
        bits = std::bit_cast<uint64_t>(value);
    } else {
        bits = std::bit_cast<uint32_t>(value);
    }
    // Shifting the value, instead of copying its memory, gives the same bytes on any machine: 144
    // (0x90) as a uint32_t becomes 90 00 00 00.
    for (std::size_t k = 0; k < sizeof(T); ++k)
        out[at + k] = static_cast<unsigned char>(bits >> (8 * k));
}

template <typename T> T get(const unsigned char* in, std::size_t at) {
    uint64_t bits = 0;
    for (std::size_t k = sizeof(T); k-- > 0;) bits = (bits << 8) | in[at + k];
    if constexpr (sizeof(T) == 8) {
        return std::bit_cast<T>(bits);
    } else {
        return std::bit_cast<T>(static_cast<uint32_t>(bits));
    }
}

// The offsets of the fields (see checkpoint.h).
constexpr std::size_t kVersionAt = 8, kHeaderBytesAt = 12, kProgramAt = 16, kRequestedAt = 32,
                      kDecimalsAt = 40, kNfftAt = 48, kNAt = 52, kRadixAt = 56, kLog10At = 60,
                      kMarginAt = 64, kDoneAt = 72, kPow2At = 76, kPAt = 80, kSecondsAt = 88,
                      kMaxErrorAt = 96, kErrorNfftAt = 104, kErrorRadixAt = 108, kProductsAt = 112,
                      kComputeAt = 120, kWrittenAt = 128, kRecordsAt = 136, kRecordBytesAt = 140;
// The last field, 4 bytes at 140, has to end at byte 144, where the first record starts.
static_assert(kRecordBytesAt + 4 == kCheckpointHeaderBytes);
constexpr std::size_t kProgramBytes = sizeof(checkpoint_header::program);
static_assert(kProgramAt + kProgramBytes == kRequestedAt);

} // namespace

const char* driver_checkpoint_program() {
    return PI_AGM_VERSION;
}

void driver_checkpoint_encode(const checkpoint_header& h, unsigned char* out) {
    std::memset(out, 0, kCheckpointHeaderBytes);
    std::memcpy(out, kCheckpointMagic, sizeof kCheckpointMagic);
    put(out, kVersionAt, h.version);
    put(out, kHeaderBytesAt, h.header_bytes);
    std::memcpy(out + kProgramAt, h.program, kProgramBytes);
    put(out, kRequestedAt, h.run.requested);
    put(out, kDecimalsAt, h.run.decimals);
    put(out, kNfftAt, h.run.nfft);
    put(out, kNAt, h.run.n);
    put(out, kRadixAt, h.run.radix);
    put(out, kLog10At, h.run.log10_radix);
    put(out, kMarginAt, h.error_margin);
    put(out, kDoneAt, h.state.done);
    put(out, kPow2At, h.state.pow2);
    put(out, kPAt, h.state.p);
    put(out, kSecondsAt, h.state.iteration_seconds);
    put(out, kMaxErrorAt, h.max_error);
    put(out, kErrorNfftAt, h.error_nfft);
    put(out, kErrorRadixAt, h.error_radix);
    put(out, kProductsAt, h.products);
    put(out, kComputeAt, h.compute_seconds);
    put(out, kWrittenAt, h.written);
    put(out, kRecordsAt, h.records);
    put(out, kRecordBytesAt, h.record_bytes);
}

void driver_checkpoint_decode(const unsigned char* in, checkpoint_header* h) {
    h->version = get<uint32_t>(in, kVersionAt);
    h->header_bytes = get<uint32_t>(in, kHeaderBytesAt);
    std::memcpy(h->program, in + kProgramAt, kProgramBytes);
    // The 16 bytes from the file may hold no zero, and the text is later read by strcmp and %s,
    // which need one. At most 15 characters therefore survive, so a longer program version would
    // never compare equal on resuming.
    h->program[kProgramBytes - 1] = '\0';
    h->run.requested = get<int64_t>(in, kRequestedAt);
    h->run.decimals = get<int64_t>(in, kDecimalsAt);
    h->run.nfft = get<int32_t>(in, kNfftAt);
    h->run.n = get<int32_t>(in, kNAt);
    h->run.radix = get<int32_t>(in, kRadixAt);
    h->run.log10_radix = get<int32_t>(in, kLog10At);
    h->error_margin = get<double>(in, kMarginAt);
    h->state.done = get<int32_t>(in, kDoneAt);
    h->state.pow2 = get<int32_t>(in, kPow2At);
    h->state.p = get<int64_t>(in, kPAt);
    h->state.iteration_seconds = get<double>(in, kSecondsAt);
    h->max_error = get<double>(in, kMaxErrorAt);
    h->error_nfft = get<int32_t>(in, kErrorNfftAt);
    h->error_radix = get<int32_t>(in, kErrorRadixAt);
    h->products = get<int64_t>(in, kProductsAt);
    h->compute_seconds = get<double>(in, kComputeAt);
    h->written = get<int64_t>(in, kWrittenAt);
    h->records = get<int32_t>(in, kRecordsAt);
    h->record_bytes = get<int32_t>(in, kRecordBytesAt);
}

// Each test makes the next one meaningful: the version is read once the header is known to be
// whole, and the other fields are decoded once the version says that this layout applies.
bool driver_checkpoint_frame_refusal(const unsigned char* header, uint64_t bytes, char* why,
                                     std::size_t size) {
    if (bytes < sizeof kCheckpointMagic ||
        std::memcmp(header, kCheckpointMagic, sizeof kCheckpointMagic) != 0) {
        std::snprintf(why, size, "not a pi-agm checkpoint");
        return true;
    }
    if (bytes < kCheckpointHeaderBytes) {
        std::snprintf(why, size, "truncated (%" PRIu64 " bytes)", bytes);
        return true;
    }
    const uint32_t version = get<uint32_t>(header, kVersionAt);
    if (version != kCheckpointVersion) {
        std::snprintf(why, size, "checkpoint format %" PRIu32 ", not %" PRIu32, version,
                      kCheckpointVersion);
        return true;
    }
    checkpoint_header h;
    driver_checkpoint_decode(header, &h);
    // The range of n is tested before mp_record_bytes uses it, and before the expected size is
    // computed from it below. The comparison is made in 64 bits, so that a large record size
    // cannot wrap into a match.
    if (h.header_bytes != kCheckpointHeaderBytes || h.records != kCheckpointRecords ||
        h.run.n < 4 || h.run.n > (int32_t{1} << kMaxLog2Nfft) + 2 ||
        h.record_bytes != static_cast<int64_t>(mp_record_bytes(h.run.n))) {
        std::snprintf(why, size, "damaged (its header)");
        return true;
    }
    // With n = 10 a record takes 28 bytes and the file 144 + 3 * 28 + 8 = 236; one of 230 bytes is
    // reported as truncated by 6. Testing each direction separately keeps the unsigned differences
    // from wrapping.
    const uint64_t expected = driver_checkpoint_bytes(h.run.n);
    if (bytes < expected) {
        std::snprintf(why, size, "truncated by %" PRIu64 " byte%s", expected - bytes,
                      expected - bytes == 1 ? "" : "s");
        return true;
    }
    if (bytes > expected) {
        std::snprintf(why, size, "damaged (%" PRIu64 " byte%s too long)", bytes - expected,
                      bytes - expected == 1 ? "" : "s");
        return true;
    }
    return false;
}

bool driver_checkpoint_run_refusal(const checkpoint_header& h, const checkpoint_run& run, char* why,
                                   std::size_t size) {
    if (h.run.requested != run.requested) {
        std::snprintf(why, size, "DIGITS %" PRId64 ", not %" PRId64, h.run.requested,
                      run.requested);
        return true;
    }
    // The sizing: the part that differs, the length first.
    if (h.run.nfft != run.nfft) {
        std::snprintf(why, size, "nfft %d, not %d", h.run.nfft, run.nfft);
        return true;
    }
    if (h.run.radix != run.radix) {
        std::snprintf(why, size, "radix %d, not %d", h.run.radix, run.radix);
        return true;
    }
    // These three follow from nfft and radix, which match by now, so a difference is reported as
    // damage and not as another sizing.
    if (h.run.n != run.n || h.run.log10_radix != run.log10_radix ||
        h.run.decimals != run.decimals) {
        std::snprintf(why, size, "damaged (its sizing)");
        return true;
    }
    if (std::strcmp(h.program, driver_checkpoint_program()) != 0) {
        std::snprintf(why, size, "pi-agm %s, not %s", h.program, driver_checkpoint_program());
        return true;
    }
    // The state of a loop that goes on: at least one iteration done, pow2 = 2^(done + 2), and a
    // last difference term of 1 to n/4 digits.
    const agm_state& s = h.state;
    // The bound on done comes before the shift and guards it: 28 gives 2^30, which still fits an
    // int32_t. For done = 3, pow2 must be 32. The bound on p is the loop's own condition for going
    // on: with n = 1026, p may be 256 but not 257. isfinite is needed besides the sign tests,
    // because infinity would pass those.
    const bool state_ok = s.done >= 1 && s.done <= 28 && s.pow2 == (int32_t{1} << (s.done + 2)) &&
                          s.p >= 1 && 4 * s.p <= run.n && std::isfinite(s.iteration_seconds) &&
                          s.iteration_seconds >= 0 && std::isfinite(h.compute_seconds) &&
                          h.compute_seconds >= 0 && std::isfinite(h.max_error) &&
                          h.max_error >= 0 && h.products >= 0 && std::isfinite(h.error_margin);
    if (!state_ok) {
        std::snprintf(why, size, "damaged (its state)");
        return true;
    }
    return false;
}

bool driver_checkpoint_due(const checkpoint_policy& p, int64_t now_ms, uint64_t bytes) {
    // An interval of 0 makes a checkpoint due at every boundary; the default of -1 switches this
    // rule off and leaves the share of time below to decide.
    if (p.every_seconds >= 0 && static_cast<double>(now_ms - p.last_ms) >= 1000 * p.every_seconds)
        return true;
    const double speed =
        p.bytes_per_second > 0 ? p.bytes_per_second : kCheckpointFirstBytesPerSecond;
    const double write = static_cast<double>(bytes) / speed;
    const double elapsed = static_cast<double>(now_ms - p.start_ms) / 1000.0;
    // The write about to happen counts on both sides, as time spent writing and as time the run
    // will have taken. At 1 GiB per second a first checkpoint of 1 GiB costs 1 s and is due after
    // about 19 s; a second one at the same speed after about 39 s.
    return p.spent_seconds + write <= kCheckpointShare * (elapsed + write);
}

void driver_format_age(int64_t seconds, char* text, std::size_t size) {
    // A negative age, as from a clock that was set back, is shown as 0 s.
    const int64_t s = seconds < 0 ? 0 : seconds;
    constexpr int64_t kMinute = 60, kHour = 60 * kMinute, kDay = 24 * kHour;
    if (s < kMinute) {
        std::snprintf(text, size, "%" PRId64 " s", s);
    } else if (s < kHour) {
        std::snprintf(text, size, "%" PRId64 " min %" PRId64 " s", s / kMinute, s % kMinute);
    } else if (s < kDay) {
        // The remainder is taken first, then the division: 7500 s gives 2 h, with 300 s left over,
        // hence 5 min.
        std::snprintf(text, size, "%" PRId64 " h %" PRId64 " min", s / kHour, s % kHour / kMinute);
    } else {
        std::snprintf(text, size, "%" PRId64 " day%s %" PRId64 " h", s / kDay,
                      s / kDay == 1 ? "" : "s", s % kDay / kHour);
    }
}
