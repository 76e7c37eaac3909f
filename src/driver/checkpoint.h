// SPDX-License-Identifier: MIT
// Checkpoints of a run (--checkpoint=DIR): the state of the AGM loop written to DIR at iteration
// boundaries, so that a run ended by anything (a signal, a reboot, a power cut) goes on from the
// last one when started again with the same command line.
//
// The state between two iterations. After the closed-form set-up and `done` iterations (j = done
// + 2), the loop carries exactly:
//   agm_a = x = 2^j a_j^2, agm_b = y = 2^j b_j^2, agm_sum = S = 1/2 - (D_1 + ... + D_j),
//   pow2 = 2^j, and p, the precision of the last difference term D_j (minus its exponent, or n
//   when it is zero), which decides whether the loop goes on (4 p <= n).
// agm_diff is not carried: the next iteration writes it (the product x y) before it reads it. The
// work records and the transform arrays hold nothing between iterations. Besides the state, a
// checkpoint keeps what the run reports at its end: the largest rounding error met so far with
// the product that met it, the count of products and the computing time of the runs so far.
//
// The file DIR/pi-agm.ckpt, every field little-endian:
//   offset bytes
//      0     8  magic "PIAGMCKP"
//      8     4  format version, 1
//     12     4  header bytes, 144
//     16    16  the program's version, text padded with zero bytes ("0.2.0")
//     32     8  DIGITS as the command line gave it (int64)
//     40     8  decimals computed, log10_radix * nfft (int64)
//     48     4  nfft (int32)
//     52     4  n, digits per record, nfft + 2 (int32)
//     56     4  radix (int32)
//     60     4  log10_radix (int32)
//     64     8  error_margin of the error test (IEEE double)
//     72     4  iterations done after the set-up (int32)
//     76     4  pow2 = 2^(done + 2) (int32)
//     80     8  p (int64)
//     88     8  the last iteration's seconds (double; for the progress line's estimates)
//     96     8  the largest rounding error met so far (double)
//    104     4  the nfft of the product that met it (int32; 0 for none)
//    108     4  its radix (int32)
//    112     8  products so far (int64)
//    120     8  computing seconds of the runs so far (double)
//    128     8  when the checkpoint was written, seconds since 1970 (int64)
//    136     4  records, 3 (int32)
//    140     4  bytes per record, 2 n + 8 (int32)
//    144        agm_a, agm_b, agm_sum, each as the record lies in memory: sign (int32), exponent
//               (int32), n digits (int16), most significant first
//    144 + 3 (2 n + 8)
//            8  XXH64 (seed 0) of every byte before it
// so a checkpoint takes 6 n + 176 bytes: 100.7 MB at nfft 2^24, 3.2 GB at 2^29.
//
// It is written as a file without a name where the file system makes them (which nothing
// outlives), else under the temporary name DIR/pi-agm.ckpt.tmp-<process id>-XXXXXX, locked while
// it is written, as the digit file's temporary file is; synced, given that name (a file without
// one), renamed over the previous one, and the directory synced: DIR always holds one complete
// checkpoint. An ending signal removes what stands under the temporary name; what a run killed
// with SIGKILL left there goes with the next run in DIR. A run holds a lock on DIR, so that two
// runs never write into one.
#ifndef PI_AGM_DRIVER_CHECKPOINT_H
#define PI_AGM_DRIVER_CHECKPOINT_H

#include <cstddef>
#include <cstdint>

#include "driver/driver.h"
#include "mp/mp.h"

constexpr char kCheckpointMagic[8] = {'P', 'I', 'A', 'G', 'M', 'C', 'K', 'P'};
constexpr uint32_t kCheckpointVersion = 1;
constexpr uint32_t kCheckpointHeaderBytes = 144;
constexpr int32_t kCheckpointRecords = 3;
constexpr std::size_t kCheckpointTrailerBytes = 8;
constexpr char kCheckpointName[] = "pi-agm.ckpt";

// The share of the run's time that writing checkpoints may take, and the write speed assumed for
// the first one, before any is measured (a local disk's; the first checkpoint measures the real
// one, and the next follow from it).
constexpr double kCheckpointShare = 0.05;
constexpr double kCheckpointFirstBytesPerSecond = double(uint64_t{1} << 30);

// What the AGM loop carries from one iteration to the next besides the records agm_a, agm_b and
// agm_sum.
struct agm_state {
    int32_t done = 0;             // iterations done after the set-up
    int32_t pow2 = 4;             // 2^(done + 2)
    int64_t p = 0;                // the precision of the last difference term, in digits
    double iteration_seconds = 0; // the last iteration's time
};

// The run a checkpoint belongs to.
struct checkpoint_run {
    int64_t requested = 0; // DIGITS
    int64_t decimals = 0;
    int32_t nfft = 0;
    int32_t n = 0;
    int32_t radix = 0;
    int32_t log10_radix = 0;
};

// Every field of the header.
struct checkpoint_header {
    uint32_t version = kCheckpointVersion;
    uint32_t header_bytes = kCheckpointHeaderBytes;
    char program[16] = {};
    checkpoint_run run;
    double error_margin = 0;
    agm_state state;
    double max_error = 0;
    int32_t error_nfft = 0;
    int32_t error_radix = 0;
    int64_t products = 0;
    double compute_seconds = 0;
    int64_t written = 0;
    int32_t records = kCheckpointRecords;
    int32_t record_bytes = 0;
};

// The bytes of a checkpoint of records of n digits.
constexpr uint64_t driver_checkpoint_bytes(int32_t n) {
    return kCheckpointHeaderBytes + uint64_t{kCheckpointRecords} * mp_record_bytes(n) +
           kCheckpointTrailerBytes;
}

void driver_checkpoint_encode(const checkpoint_header& h, unsigned char* out);
// Decodes a header; the magic is checked by the caller. Takes kCheckpointHeaderBytes bytes.
void driver_checkpoint_decode(const unsigned char* in, checkpoint_header* h);

// Why a checkpoint cannot be resumed from, as the end of the line "cannot resume from FILE: ...",
// into why; each returns false when nothing stands against it. The frame: the magic, the format
// version and the file's size (`bytes`) against what its header says, for the
// kCheckpointHeaderBytes bytes of header (zero past the end of a shorter file). The run (for a file
// whose checksum matched): its DIGITS, its sizing, the program that wrote it and its state.
bool driver_checkpoint_frame_refusal(const unsigned char* header, uint64_t bytes, char* why,
                                     std::size_t size);
bool driver_checkpoint_run_refusal(const checkpoint_header& h, const checkpoint_run& run, char* why,
                                   std::size_t size);

// The program's version as a checkpoint records it.
const char* driver_checkpoint_program();

// When the next checkpoint is due: at an iteration boundary once writing it keeps the time spent
// writing within kCheckpointShare of the run so far, at the speed the last one measured (or
// kCheckpointFirstBytesPerSecond), or once every_seconds (>= 0, from --checkpoint-every) have
// passed since the last one (or the start).
struct checkpoint_policy {
    double every_seconds = -1;
    int64_t start_ms = 0;
    int64_t last_ms = 0;
    double spent_seconds = 0;
    double bytes_per_second = 0;
};
bool driver_checkpoint_due(const checkpoint_policy& p, int64_t now_ms, uint64_t bytes);

// An age for messages: "0 s", "45 s", "3 min 20 s", "2 h 5 min", "3 days 4 h".
void driver_format_age(int64_t seconds, char* text, std::size_t size);

// The checkpoints of one run.
struct run_checkpoint {
    bool on = false;
    char dir[kMaxPathBytes] = {};
    char file[kMaxPathBytes + sizeof kCheckpointName + 1] = {};
    // The temporary name, DIR/pi-agm.ckpt.tmp-<process id>-XXXXXX, and where its part in DIR
    // starts; chosen when DIR is opened, and free between checkpoints.
    char temp[kMaxPathBytes + kTempSuffixBytes] = {};
    std::size_t temp_base = 0;
    int dir_fd = -1; // held open and locked for the run
    bool made_dir = false;
    bool unnamed = false; // files without a name (O_TMPFILE) can be made and linked in DIR
    bool keep = false;    // --keep-checkpoint
    checkpoint_run run;
    double error_margin = 0;
    uint64_t bytes = 0; // of a checkpoint of this run
    // A checkpoint of this run found in DIR, its header checked: the run resumes from it.
    bool resume = false;
    checkpoint_header found;
    // After the load: what the run goes on from.
    mp_rounding_watch earlier_watch{};
    double earlier_seconds = 0;
    // This run's checkpoints.
    checkpoint_policy policy;
    int32_t standing = -1; // the iteration of the checkpoint that DIR holds, -1 for none
    int32_t written = 0;
    int32_t failed = 0;

    run_checkpoint() = default;
    run_checkpoint(const run_checkpoint&) = delete;
    run_checkpoint& operator=(const run_checkpoint&) = delete;
    ~run_checkpoint();
};

// Before anything is reserved or allocated: makes DIR where there is none, locks it, checks that
// the digit file (its name as -o gives it, or nullptr) is not the checkpoint itself, which the
// run would remove once the digits are in it, that DIR takes new files and has room for two
// checkpoints of this run, and reads a checkpoint that stands there (its checksum over every
// byte, then its run and sizing). Returns 0, with c->resume set when there is one to go on from;
// 1 after one line on standard error that names DIR or the file and the reason, with nothing
// changed (a DIR it made is removed again).
int32_t driver_checkpoint_open(run_checkpoint* c, const char* dir, const checkpoint_run& run,
                               double every_seconds, bool keep, int64_t start_ms,
                               const char* digit_file = nullptr);

// After the storage is allocated and the error test run: takes the test's choice for the
// checkpoints to come and, for a run that resumes, checks it against the checkpoint's (a program
// whose products differ measures another error_margin) and reads the records into s (checking
// the checksum once more, and every digit). Returns 0, or 1
// after the line of a refusal, with nothing changed.
int32_t driver_checkpoint_start(run_checkpoint* c, run_storage& s, const mp_radix_choice& choice);

// The line "resuming after iteration K of M: FILE, AGE old" on standard error.
void driver_checkpoint_report_resume(const run_checkpoint& c);

// At an iteration boundary of the AGM loop (the loop goes on): writes a checkpoint when one is
// due. A failure is reported on standard error and the run goes on; the earlier checkpoint stays.
// compute_seconds: the computing time of the run so far, the earlier runs' included.
void driver_checkpoint_boundary(run_checkpoint* c, const run_storage& s, const agm_state& state,
                                double compute_seconds);

// The rounding watchdog's record of the whole computation: the checkpoint's folded with this
// run's.
mp_rounding_watch driver_checkpoint_watch(const run_checkpoint& c, const mp_rounding_watch& now);

// After the digit file is written: removes the checkpoint (or keeps it, with --keep-checkpoint)
// and prints one line on standard error with the checkpoints written and their cost against
// run_seconds, the time of the run, and what became of the last one (a second line where it
// cannot be removed).
void driver_checkpoint_finish(run_checkpoint* c, double run_seconds);

#endif
