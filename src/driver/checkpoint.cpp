// SPDX-License-Identifier: MIT
// The checkpoint directory and its one file: checked and locked before the run, read back for a
// resume, written at iteration boundaries under a temporary name and renamed into place, removed
// at the end.
#include "driver/checkpoint.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>

#include "driver/checksum.h"
#include "driver/interrupt.h"
#include "driver/leftovers.h"

namespace {

// Reads and writes go in pieces of this size: large enough for the disk's speed, small enough for
// the checksum to find each piece in the cache.
constexpr std::size_t kPieceBytes = std::size_t{1} << 22;

// Closes a descriptor on every way out.
struct descriptor {
    int fd = -1;
    explicit descriptor(int f) : fd(f) {}
    descriptor(const descriptor&) = delete;
    descriptor& operator=(const descriptor&) = delete;
    ~descriptor() {
        if (fd >= 0) close(fd);
    }
};

int32_t refuse_dir(const run_checkpoint* c, int error) {
    driver_warn("cannot write checkpoints to %s: %s", c->dir, std::strerror(error));
    return 1;
}

int32_t refuse_file(const run_checkpoint* c, const char* why) {
    driver_warn("cannot resume from %s: %s", c->file, why);
    return 1;
}

// Writes all of data, or returns the error (a file that takes nothing is full).
int write_all(int fd, const void* data, std::size_t bytes) {
    const auto* p = static_cast<const unsigned char*>(data);
    while (bytes > 0) {
        const ssize_t n = write(fd, p, std::min(bytes, kPieceBytes));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        if (n == 0) return ENOSPC;
        p += n;
        bytes -= static_cast<std::size_t>(n);
    }
    return 0;
}

// Reads exactly `bytes`, or returns the error (EIO for a file that ends before).
int read_all(int fd, void* data, std::size_t bytes) {
    auto* p = static_cast<unsigned char*>(data);
    while (bytes > 0) {
        const ssize_t n = read(fd, p, std::min(bytes, kPieceBytes));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        if (n == 0) return EIO;
        p += n;
        bytes -= static_cast<std::size_t>(n);
    }
    return 0;
}

// Whether the checksum of a file of `bytes` matches its trailer: one pass through a buffer.
int file_intact(int fd, uint64_t bytes, bool* intact) {
    const uint64_t body = bytes - kCheckpointTrailerBytes;
    std::unique_ptr<unsigned char[]> piece(new (std::nothrow) unsigned char[kPieceBytes]);
    if (!piece) return ENOMEM;
    if (lseek(fd, 0, SEEK_SET) != 0) return errno;
    driver_checksum sum;
    driver_checksum_begin(&sum);
    for (uint64_t done = 0; done < body;) {
        const std::size_t take =
            static_cast<std::size_t>(std::min<uint64_t>(body - done, kPieceBytes));
        if (const int error = read_all(fd, piece.get(), take); error != 0) return error;
        driver_checksum_add(&sum, piece.get(), take);
        done += take;
    }
    unsigned char trailer[kCheckpointTrailerBytes];
    if (const int error = read_all(fd, trailer, sizeof trailer); error != 0) return error;
    uint64_t stored = 0;
    for (std::size_t k = sizeof trailer; k-- > 0;) stored = (stored << 8) | trailer[k];
    *intact = stored == driver_checksum_end(&sum);
    return 0;
}

// Whether the digits of a record of n digits are those of a number of that base: each in [0,
// radix), a non-zero first digit for a non-zero number, and zero exactly sign 0, exponent 0, all
// digits 0.
bool record_valid(const mp_number* r, int32_t n, int32_t radix) {
    if (r->sign < -1 || r->sign > 1) return false;
    const int16_t* d = mp_digits(r);
    bool in_range = true;
    for (int32_t k = 0; k < n; ++k) in_range &= d[k] >= 0 && d[k] < radix;
    if (!in_range) return false;
    if (r->sign != 0) return d[0] != 0;
    if (r->exponent != 0) return false;
    for (int32_t k = 0; k < n; ++k) {
        if (d[k] != 0) return false;
    }
    return true;
}

// The temporary name's part in DIR.
const char* temp_in_dir(const run_checkpoint* c) {
    return c->temp + c->temp_base;
}

// Makes a file that will become the checkpoint: one without a name where the file system makes
// them (it vanishes with the process, however that ends), else the temporary name. Either is
// locked, as a live run's temporary file is, until it is closed.
int open_new(const run_checkpoint* c) {
    const mode_t mode = 0666;
    const int fd = c->unnamed ? openat(c->dir_fd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode)
                              : openat(c->dir_fd, temp_in_dir(c),
                                       O_CREAT | O_TRUNC | O_WRONLY | O_CLOEXEC | O_NOFOLLOW, mode);
    if (fd >= 0) driver_lock_temp_file(fd);
    return fd;
}

// Gives the file made by open_new the temporary name (a file without a name gets it by a link).
int name_new(const run_checkpoint* c, int fd) {
    if (!c->unnamed) return 0;
    char self[64];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
    if (unlinkat(c->dir_fd, temp_in_dir(c), 0) != 0 && errno != ENOENT) return errno;
    if (linkat(AT_FDCWD, self, c->dir_fd, temp_in_dir(c), AT_SYMLINK_FOLLOW) != 0) return errno;
    return 0;
}

// Chooses the temporary name, and whether files without a name can be made and linked in DIR
// (where they cannot, the temporary name takes the checkpoint); 0, or the error of a DIR that
// takes no new file. The name is made by mkstemp, which shows that DIR takes new files, and
// removed again: no other process makes names with this one's id, and no other run writes in DIR
// while this one holds it, so the name stays free for the checkpoints.
int probe_dir(run_checkpoint* c) {
    const int named = mkstemp(c->temp);
    if (named < 0) return errno;
    close(named);
    unlinkat(c->dir_fd, temp_in_dir(c), 0);
    const int fd = openat(c->dir_fd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0) return 0;
    c->unnamed = true;
    const int error = name_new(c, fd);
    close(fd);
    unlinkat(c->dir_fd, temp_in_dir(c), 0);
    if (error != 0) c->unnamed = false;
    return 0;
}

// Room for the checkpoints of the run: the file size limit, and the free blocks of the file
// system, which must hold two (the new one is written while the last stands), less the one that
// stands there already.
int check_room(const run_checkpoint* c, uint64_t standing_bytes) {
    rlimit limit{};
    if (getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
        c->bytes > limit.rlim_cur) {
        return EFBIG;
    }
    struct statvfs fs {};
    if (fstatvfs(c->dir_fd, &fs) != 0 || fs.f_frsize == 0) return 0;
    const uint64_t block = fs.f_frsize;
    const uint64_t blocks = (c->bytes + block - 1) / block;
    const uint64_t standing = (standing_bytes + block - 1) / block;
    const uint64_t need = 2 * blocks > standing ? 2 * blocks - standing : 0;
    return static_cast<uint64_t>(fs.f_bavail) < need ? ENOSPC : 0;
}

// Reads the checkpoint standing in DIR, if any: 0 with c->resume set for one of this run, 0
// without for none, 1 after the line of a refusal.
int32_t read_standing(run_checkpoint* c, uint64_t* standing_bytes) {
    *standing_bytes = 0;
    descriptor f(openat(c->dir_fd, kCheckpointName, O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    if (f.fd < 0 && errno == ENOENT) return 0;
    if (f.fd < 0) return refuse_file(c, std::strerror(errno));
    struct stat st {};
    if (fstat(f.fd, &st) != 0) return refuse_file(c, std::strerror(errno));
    if (!S_ISREG(st.st_mode)) return refuse_file(c, "not a regular file");
    const uint64_t bytes = static_cast<uint64_t>(st.st_size);
    unsigned char header[kCheckpointHeaderBytes] = {};
    const std::size_t head = static_cast<std::size_t>(std::min<uint64_t>(bytes, sizeof header));
    if (const int error = read_all(f.fd, header, head); error != 0)
        return refuse_file(c, std::strerror(error));
    char why[256];
    if (driver_checkpoint_frame_refusal(header, bytes, why, sizeof why)) return refuse_file(c, why);
    bool intact = false;
    if (const int error = file_intact(f.fd, bytes, &intact); error != 0)
        return refuse_file(c, std::strerror(error));
    if (!intact) return refuse_file(c, "damaged (its checksum)");
    driver_checkpoint_decode(header, &c->found);
    if (driver_checkpoint_run_refusal(c->found, c->run, why, sizeof why))
        return refuse_file(c, why);
    *standing_bytes = bytes;
    c->resume = true;
    return 0;
}

// Whether a file of that name is DIR's checkpoint file: the checkpoint's name in DIR itself.
bool is_checkpoint_file(const run_checkpoint* c, const char* name) {
    const char* slash = std::strrchr(name, '/');
    if (std::strcmp(slash == nullptr ? name : slash + 1, kCheckpointName) != 0) return false;
    char directory[kMaxPathBytes];
    struct stat there {
    }, held{};
    return driver_directory_of(name, directory, sizeof directory) && stat(directory, &there) == 0 &&
           fstat(c->dir_fd, &held) == 0 && there.st_dev == held.st_dev &&
           there.st_ino == held.st_ino;
}

// Syncs the directory that holds DIR, so that a DIR made for the run survives a crash with the
// checkpoints in it.
void sync_parent(const char* dir) {
    char parent[kMaxPathBytes];
    std::snprintf(parent, sizeof parent, "%s", dir);
    std::size_t length = std::strlen(parent);
    while (length > 1 && parent[length - 1] == '/') parent[--length] = '\0';
    char* slash = std::strrchr(parent, '/');
    if (slash == nullptr) {
        std::snprintf(parent, sizeof parent, ".");
    } else if (slash == parent) {
        parent[1] = '\0';
    } else {
        *slash = '\0';
    }
    const int fd = open(parent, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    (void)fsync(fd);
    close(fd);
}

void close_dir(run_checkpoint* c) {
    if (c->dir_fd >= 0) close(c->dir_fd); // the lock goes with it
    c->dir_fd = -1;
    // No checkpoint is written from here: an interrupt has no temporary name to remove.
    if (c->temp[0] != '\0') driver_set_checkpoint_temp(nullptr);
    c->temp[0] = '\0';
}

// The seconds between two readings of the clock.
double seconds_since(int64_t start_ms) {
    return static_cast<double>(driver_clock_ms() - start_ms) / 1000.0;
}

// Writes one checkpoint: 0, or the error that stopped it, with what failed in *what ("write",
// "sync", ...). The file takes the final name only complete and synced; a failure before leaves
// the earlier checkpoint as it was.
int write_checkpoint(const run_checkpoint* c, const run_storage& s, const checkpoint_header& h,
                     const char** what) {
    *what = "write";
    // The temporary name is made, or given, while the interrupts are held: a handler then finds
    // it there, and removes it.
    sigset_t saved;
    driver_hold_interrupts(&saved);
    descriptor f(open_new(c));
    const int open_error = errno;
    driver_release_interrupts(&saved);
    if (f.fd < 0) return open_error;
    unsigned char header[kCheckpointHeaderBytes];
    driver_checkpoint_encode(h, header);
    driver_checksum sum;
    driver_checksum_begin(&sum);
    driver_checksum_add(&sum, header, sizeof header);
    int error = write_all(f.fd, header, sizeof header);
    const mp_number* records[kCheckpointRecords] = {s.agm_a, s.agm_b, s.agm_sum};
    const std::size_t record_bytes = mp_record_bytes(static_cast<std::size_t>(c->run.n));
    for (const mp_number* r : records) {
        // Piece by piece, so that each is summed while it is in the cache.
        const auto* p = reinterpret_cast<const unsigned char*>(r);
        for (std::size_t done = 0; error == 0 && done < record_bytes; done += kPieceBytes) {
            const std::size_t take = std::min(kPieceBytes, record_bytes - done);
            driver_checksum_add(&sum, p + done, take);
            error = write_all(f.fd, p + done, take);
        }
    }
    const uint64_t check = driver_checksum_end(&sum);
    unsigned char trailer[kCheckpointTrailerBytes];
    for (std::size_t k = 0; k < sizeof trailer; ++k)
        trailer[k] = static_cast<unsigned char>(check >> (8 * k));
    if (error == 0) error = write_all(f.fd, trailer, sizeof trailer);
    // A file system that cannot sync a file (EINVAL) has nothing to report.
    if (error == 0 && fsync(f.fd) != 0 && errno != EINVAL) {
        error = errno;
        *what = "sync";
    }
    // The checkpoint is on the disk: its pages need not stay in memory beside the run's.
    if (error == 0) (void)posix_fadvise(f.fd, 0, 0, POSIX_FADV_DONTNEED);
    if (error == 0) {
        driver_hold_interrupts(&saved);
        error = name_new(c, f.fd);
        driver_release_interrupts(&saved);
        *what = "name";
    }
    if (error == 0 && renameat(c->dir_fd, temp_in_dir(c), c->dir_fd, kCheckpointName) != 0) {
        error = errno;
        *what = "rename";
    }
    if (error != 0) {
        unlinkat(c->dir_fd, temp_in_dir(c), 0);
        return error;
    }
    // The rename itself reaches the disk with the directory.
    if (fsync(c->dir_fd) != 0 && errno != EINVAL) {
        *what = "directory sync";
        return errno;
    }
    return 0;
}

} // namespace

run_checkpoint::~run_checkpoint() {
    close_dir(this);
    // A directory made for a run that wrote nothing into it goes again.
    if (made_dir && standing < 0) rmdir(dir);
}

int32_t driver_checkpoint_open(run_checkpoint* c, const char* dir, const checkpoint_run& run,
                               double every_seconds, bool keep, int64_t start_ms,
                               const char* digit_file) {
    c->on = true;
    c->keep = keep;
    c->run = run;
    c->bytes = driver_checkpoint_bytes(run.n);
    c->policy.every_seconds = every_seconds;
    c->policy.start_ms = c->policy.last_ms = start_ms;
    std::snprintf(c->dir, sizeof c->dir, "%s", dir);
    const std::size_t length = std::strlen(c->dir);
    const bool slash = length > 0 && c->dir[length - 1] == '/';
    std::snprintf(c->file, sizeof c->file, "%s%s%s", c->dir, slash ? "" : "/", kCheckpointName);
    if (!driver_temp_pattern(c->file, c->temp, sizeof c->temp)) return refuse_dir(c, ENAMETOOLONG);
    c->temp_base = std::strlen(c->file) - (sizeof kCheckpointName - 1);
    if constexpr (std::endian::native != std::endian::little) {
        driver_warn("cannot write checkpoints to %s: this machine is not little-endian", c->dir);
        return 1;
    }
    // DIR, made where there is none (its parent must exist).
    struct stat st {};
    if (stat(c->dir, &st) != 0) {
        if (errno != ENOENT) return refuse_dir(c, errno);
        if (mkdir(c->dir, 0777) != 0) return refuse_dir(c, errno);
        c->made_dir = true;
        sync_parent(c->dir);
    } else if (!S_ISDIR(st.st_mode)) {
        return refuse_dir(c, ENOTDIR);
    }
    auto give_up = [c](int32_t status) {
        close_dir(c);
        if (c->made_dir) rmdir(c->dir);
        c->made_dir = false;
        return status;
    };
    c->dir_fd = open(c->dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (c->dir_fd < 0) return give_up(refuse_dir(c, errno));
    if (flock(c->dir_fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK) return give_up(refuse_dir(c, errno));
        driver_warn("cannot write checkpoints to %s: another run writes there", c->dir);
        return give_up(1);
    }
    if (digit_file != nullptr && is_checkpoint_file(c, digit_file)) {
        driver_warn("cannot write %s: it is the checkpoint file", digit_file);
        return give_up(1);
    }
    uint64_t standing_bytes = 0;
    if (read_standing(c, &standing_bytes) != 0) return give_up(1);
    // What runs that ended while writing left under their temporary names is no checkpoint, and
    // goes first, leaving its room to this run (as a digit file's leftovers do).
    driver_remove_leftovers(c->file);
    if (const int error = probe_dir(c); error != 0) return give_up(refuse_dir(c, error));
    if (const int error = check_room(c, standing_bytes); error != 0)
        return give_up(refuse_dir(c, error));
    if (c->resume) c->standing = c->found.state.done;
    driver_set_checkpoint_temp(c->temp);
    return 0;
}

int32_t driver_checkpoint_start(run_checkpoint* c, run_storage& s, const mp_radix_choice& choice) {
    c->error_margin = choice.error_margin;
    if (!c->resume) return 0;
    const checkpoint_header& h = c->found;
    if (choice.radix != h.run.radix) {
        char why[64];
        std::snprintf(why, sizeof why, "radix %d, not %d", h.run.radix, choice.radix);
        return refuse_file(c, why);
    }
    // The error test is deterministic: another error_margin means products of other bits.
    if (std::bit_cast<uint64_t>(choice.error_margin) != std::bit_cast<uint64_t>(h.error_margin))
        return refuse_file(c, "its products differ (error_margin)");
    descriptor f(openat(c->dir_fd, kCheckpointName, O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    if (f.fd < 0) return refuse_file(c, std::strerror(errno));
    // Read as it was checked before the run: header, records, checksum.
    unsigned char header[kCheckpointHeaderBytes];
    int error = read_all(f.fd, header, sizeof header);
    driver_checksum sum;
    driver_checksum_begin(&sum);
    driver_checksum_add(&sum, header, sizeof header);
    mp_number* records[kCheckpointRecords] = {s.agm_a, s.agm_b, s.agm_sum};
    const std::size_t record_bytes = mp_record_bytes(static_cast<std::size_t>(c->run.n));
    for (mp_number* r : records) {
        auto* p = reinterpret_cast<unsigned char*>(r);
        for (std::size_t done = 0; error == 0 && done < record_bytes; done += kPieceBytes) {
            const std::size_t take = std::min(kPieceBytes, record_bytes - done);
            error = read_all(f.fd, p + done, take);
            driver_checksum_add(&sum, p + done, take);
        }
    }
    unsigned char trailer[kCheckpointTrailerBytes] = {};
    if (error == 0) error = read_all(f.fd, trailer, sizeof trailer);
    if (error != 0) return refuse_file(c, std::strerror(error));
    uint64_t stored = 0;
    for (std::size_t k = sizeof trailer; k-- > 0;) stored = (stored << 8) | trailer[k];
    if (stored != driver_checksum_end(&sum)) return refuse_file(c, "changed since the run began");
    checkpoint_header again;
    driver_checkpoint_decode(header, &again);
    if (again.written != h.written || again.state.done != h.state.done)
        return refuse_file(c, "changed since the run began");
    for (const mp_number* r : records) {
        if (!record_valid(r, c->run.n, c->run.radix))
            return refuse_file(c, "damaged (its records)");
    }
    // A checkpoint is written only after products that all passed their exact check.
    c->earlier_watch = mp_rounding_watch{h.max_error,
                                         kMpRoundingBound,
                                         h.error_nfft,
                                         h.error_radix,
                                         h.products,
                                         h.products,
                                         0,
                                         0,
                                         0,
                                         0};
    c->earlier_seconds = h.compute_seconds;
    return 0;
}

void driver_checkpoint_report_resume(const run_checkpoint& c) {
    char age[48];
    driver_format_age(static_cast<int64_t>(std::time(nullptr)) - c.found.written, age, sizeof age);
    const agm_state& s = c.found.state;
    driver_warn("resuming after iteration %d of %d: %s, %s old", s.done,
                s.done + driver_iterations_left(s.p, c.run.n), c.file, age);
}

void driver_checkpoint_boundary(run_checkpoint* c, const run_storage& s, const agm_state& state,
                                double compute_seconds) {
    if (c == nullptr || !c->on) return;
    const int64_t now = driver_clock_ms();
    if (!driver_checkpoint_due(c->policy, now, c->bytes)) return;
    checkpoint_header h;
    std::snprintf(h.program, sizeof h.program, "%s", driver_checkpoint_program());
    h.run = c->run;
    h.error_margin = c->error_margin;
    h.state = state;
    const mp_rounding_watch watch = driver_checkpoint_watch(*c, mp_rounding_read());
    h.max_error = watch.max_error;
    h.error_nfft = watch.nfft;
    h.error_radix = watch.radix;
    h.products = watch.products;
    h.compute_seconds = compute_seconds;
    h.written = static_cast<int64_t>(std::time(nullptr));
    h.record_bytes = static_cast<int32_t>(mp_record_bytes(static_cast<std::size_t>(c->run.n)));
    const char* what = "write";
    const int error = write_checkpoint(c, s, h, &what);
    const double seconds = seconds_since(now);
    c->policy.spent_seconds += seconds;
    c->policy.last_ms = driver_clock_ms();
    if (error == 0) {
        if (seconds > 0) c->policy.bytes_per_second = static_cast<double>(c->bytes) / seconds;
        c->standing = state.done;
        ++c->written;
        return;
    }
    ++c->failed;
    // A failed directory sync comes after the rename: the new checkpoint stands, but may not
    // survive a crash of the machine.
    if (std::strcmp(what, "directory sync") == 0) {
        c->standing = state.done;
        driver_warn("cannot sync %s after checkpoint %d: %s", c->dir, state.done,
                    std::strerror(error));
        return;
    }
    char stays[32];
    if (c->standing >= 0) {
        std::snprintf(stays, sizeof stays, "%d stays", c->standing);
    } else {
        std::snprintf(stays, sizeof stays, "none stands");
    }
    driver_warn("cannot %s checkpoint %d in %s: %s; %s", what, state.done, c->dir,
                std::strerror(error), stays);
}

mp_rounding_watch driver_checkpoint_watch(const run_checkpoint& c, const mp_rounding_watch& now) {
    // The first product to meet the largest error is the one the record names, as in one run.
    mp_rounding_watch w = now;
    if (c.earlier_watch.nfft != 0 && !(now.max_error > c.earlier_watch.max_error)) {
        w.max_error = c.earlier_watch.max_error;
        w.nfft = c.earlier_watch.nfft;
        w.radix = c.earlier_watch.radix;
    }
    w.products = now.products + c.earlier_watch.products;
    w.checked = now.checked + c.earlier_watch.checked;
    return w;
}

void driver_checkpoint_finish(run_checkpoint* c, double run_seconds) {
    if (!c->on) return;
    char done[160];
    const double share = run_seconds > 0 ? 100 * c->policy.spent_seconds / run_seconds : 0;
    std::snprintf(done, sizeof done, "%d checkpoint%s in %.2f s (%.1f%% of the run)", c->written,
                  c->written == 1 ? "" : "s", c->policy.spent_seconds, share);
    if (c->standing < 0) {
        driver_warn("%s", done);
    } else if (c->keep) {
        driver_warn("%s; kept checkpoint %d", done, c->standing);
    } else if (unlinkat(c->dir_fd, kCheckpointName, 0) != 0) {
        const int error = errno;
        driver_warn("%s", done);
        driver_warn("cannot remove %s: %s", c->file, std::strerror(error));
    } else {
        (void)fsync(c->dir_fd);
        driver_warn("%s; removed", done);
    }
    close_dir(c);
    // A directory made for the run goes with its checkpoint, when nothing else came into it.
    if (c->made_dir && !(c->keep && c->standing >= 0)) rmdir(c->dir);
    c->made_dir = false;
    c->on = false;
}
