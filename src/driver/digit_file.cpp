// SPDX-License-Identifier: MIT
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cinttypes>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "driver/driver.h"
#include "driver/interrupt.h"
#include "driver/leftovers.h"

namespace {

constexpr int32_t digits_per_group = 10;
constexpr int32_t groups_per_line = 5;
constexpr int32_t lines_per_block = 20;
// The layout goes to the file in blocks of this many bytes.
constexpr std::size_t block_bytes = std::size_t{1} << 16;

// Buffered output to a file descriptor. Every write is checked; the first failure is kept in
// error and ends the writing.
struct block_output {
    int fd;
    int error;
    std::size_t used;
    char block[block_bytes];
};

bool flush(block_output* out) {
    std::size_t done = 0;
    while (done < out->used) {
        const ssize_t n = write(out->fd, out->block + done, out->used - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            out->error = errno;
            return false;
        }
        // A regular file that takes nothing is full.
        if (n == 0) {
            out->error = ENOSPC;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    out->used = 0;
    return true;
}

inline bool put(block_output* out, char c) {
    if (out->used == block_bytes && !flush(out)) return false;
    out->block[out->used++] = c;
    return true;
}

// Whether the text from p holds a whole group of digits (it stops at the first other character,
// the terminator included).
bool whole_group(const char* p) {
    for (int32_t i = 0; i < digits_per_group; ++i) {
        if (!std::isdigit(static_cast<unsigned char>(p[i]))) return false;
    }
    return true;
}

// Writes the layout of text: every character up to the letter e, digits in groups, any other
// character (the point after the 3) followed by an empty line; then the rest of the text from e
// on, on a line of its own. The blank, line end or empty line after a complete group is written
// when the next digit comes, so that a last line that ends with a complete group (a file cut to
// a multiple of ten decimals) ends as every line does, without a blank or an empty line after
// it. Returns false at the first write that fails.
bool write_layout(block_output* out, const char* text) {
    int32_t in_group = 0;
    int32_t groups_in_line = 0;
    int32_t lines_in_block = 0;
    const char* separator = ""; // owed before the next digit
    const char* p = text;
    // The terminator ends the walk too, should a text come without its exponent.
    for (; *p != '\0' && *p != 'e'; ++p) {
        if (!std::isdigit(static_cast<unsigned char>(*p))) {
            if (!put(out, *p) || !put(out, '\n') || !put(out, '\n')) return false;
            in_group = groups_in_line = lines_in_block = 0;
            separator = "";
            continue;
        }
        if (in_group == 0 && whole_group(p) && out->used + 2 + digits_per_group <= block_bytes) {
            // The common case, a whole group with room for it and its separator in the block:
            // written at once, then counted as its last digit.
            for (; *separator != '\0'; ++separator) out->block[out->used++] = *separator;
            std::memcpy(out->block + out->used, p, digits_per_group);
            out->used += digits_per_group;
            p += digits_per_group - 1;
            in_group = digits_per_group - 1;
        } else {
            for (; *separator != '\0'; ++separator) {
                if (!put(out, *separator)) return false;
            }
            if (!put(out, *p)) return false;
        }
        if (++in_group < digits_per_group) continue;
        in_group = 0;
        if (++groups_in_line < groups_per_line) {
            separator = " ";
            continue;
        }
        groups_in_line = 0;
        separator = "\n";
        if (++lines_in_block < lines_per_block) continue;
        lines_in_block = 0;
        separator = "\n\n";
    }
    if (!put(out, '\n')) return false;
    for (; *p != '\0'; ++p) {
        if (!put(out, *p)) return false;
    }
    return put(out, '\n') && flush(out);
}

// The plain layout of text: the 3, the point and every decimal on one line, without the exponent.
bool write_plain(block_output* out, const char* text) {
    for (const char* p = text; *p != '\0' && *p != 'e'; ++p) {
        if (!put(out, *p)) return false;
    }
    return put(out, '\n') && flush(out);
}

int32_t report_failure(const char* name, int error) {
    driver_warn("cannot write %s: %s", name, std::strerror(error));
    return 1;
}

} // namespace

bool driver_directory_of(const char* name, char* directory, std::size_t size) {
    const char* slash = std::strrchr(name, '/');
    const int length = slash == nullptr ? 0 : slash == name ? 1 : static_cast<int>(slash - name);
    const int n = slash == nullptr ? std::snprintf(directory, size, ".")
                                   : std::snprintf(directory, size, "%.*s", length, name);
    return n >= 0 && static_cast<std::size_t>(n) < size;
}

uint64_t driver_digit_file_bytes(int64_t decimals, digit_format format) {
    const uint64_t d = decimals > 0 ? static_cast<uint64_t>(decimals) : 0;
    // Plain: "3.", the decimals and the line end.
    if (format == digit_format::plain) return 2 + d + 1;
    // Grouped: "3." and its empty line; the decimals; a blank or a line end before each decimal
    // that starts a group but the first (the sixth group starts a line), and one more line end
    // before each that starts a block of twenty lines; the line end after the walk and the
    // exponent line "e0".
    const uint64_t before_groups = d > 0 ? (d - 1) / digits_per_group : 0;
    const uint64_t before_blocks =
        d > 0 ? (d - 1) / (digits_per_group * groups_per_line * lines_per_block) : 0;
    return 4 + d + before_groups + before_blocks + 1 + 3;
}

int32_t driver_reserve_digit_file(int64_t decimals, digit_file* file, digit_format format) {
    char name[32];
    std::snprintf(name, sizeof name, "pi%" PRId64 ".txt", decimals);
    return driver_reserve_named_digit_file(name, decimals, file, format);
}

int32_t driver_reserve_named_digit_file(const char* name, int64_t decimals, digit_file* file,
                                        digit_format format) {
    *file = digit_file{};
    if (std::strlen(name) >= sizeof file->name) return report_failure(name, ENAMETOOLONG);
    std::snprintf(file->name, sizeof file->name, "%s", name);
    // A directory of that name would refuse the rename only after the whole computation.
    struct stat target {};
    if (stat(file->name, &target) == 0 && S_ISDIR(target.st_mode))
        return report_failure(file->name, EISDIR);
    // What an earlier run of this file left behind in its directory when it was killed goes
    // first, and so leaves its room to this one.
    driver_remove_leftovers(file->name);
    // Room for the whole file: the file size limit, and the free blocks of the file system (what
    // an unprivileged writer may take). A file system that cannot tell is taken at its word.
    const uint64_t bytes = driver_digit_file_bytes(decimals, format);
    rlimit limit{};
    if (getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
        bytes > limit.rlim_cur) {
        return report_failure(file->name, EFBIG);
    }
    char directory[sizeof file->name];
    driver_directory_of(file->name, directory, sizeof directory);
    struct statvfs fs {};
    if (statvfs(directory, &fs) == 0 && fs.f_frsize > 0 &&
        static_cast<uint64_t>(fs.f_bavail) < (bytes + fs.f_frsize - 1) / fs.f_frsize) {
        return report_failure(file->name, ENOSPC);
    }
    // The digits go to a temporary file beside the final one, made now, so that a directory
    // that takes no new file shows before the computation; it replaces any earlier file of that
    // name only once it is complete and closed. An interrupt removes the temporary file; it is
    // held back from its creation until it is recorded. The file's name carries the process id,
    // and the process holds it locked, so that a later run knows it for a live run's.
    if (!driver_temp_pattern(file->name, file->temp, sizeof file->temp))
        return report_failure(file->name, ENAMETOOLONG);
    sigset_t saved;
    driver_hold_interrupts(&saved);
    file->fd = mkstemp(file->temp);
    const int open_error = errno;
    if (file->fd >= 0) {
        driver_lock_temp_file(file->fd);
        driver_set_pending_file(file->temp, file->name);
    }
    driver_release_interrupts(&saved);
    if (file->fd < 0) return report_failure(file->name, open_error);
    // mkstemp makes the file private to its owner; give it the permissions of a file created the
    // ordinary way (0666 less the umask). A file system that refuses this still takes the digits.
    const mode_t mask = umask(0);
    umask(mask);
    (void)fchmod(file->fd, 0666 & ~mask);
    return 0;
}

void driver_drop_digit_file(digit_file* file) {
    if (file->fd < 0) return;
    driver_remove_pending_file();
    close(file->fd);
    file->fd = -1;
}

int driver_write_digit_text(int fd, const char* text, digit_format format) {
    // The block buffer lives on the heap: 64 KiB is more than a stack frame should hold.
    auto* out = static_cast<block_output*>(std::malloc(sizeof(block_output)));
    if (out == nullptr) return ENOMEM;
    out->fd = fd;
    out->error = 0;
    out->used = 0;
    const bool written =
        format == digit_format::plain ? write_plain(out, text) : write_layout(out, text);
    const int error = written ? 0 : (out->error != 0 ? out->error : EIO);
    std::free(out);
    return error;
}

int32_t driver_write_reserved_digit_file(digit_file* file, const char* text, digit_format format) {
    // From here an interrupt reports the file as being written.
    driver_mark_pending_writing();
    // Should standard output fail here, the report removes the temporary file before it ends the
    // run.
    driver_report("writing %s...\n", file->name);

    int error = driver_write_digit_text(file->fd, text, format);
    // A file system that cannot sync a file (EINVAL) has nothing to report.
    if (error == 0 && fsync(file->fd) != 0 && errno != EINVAL) error = errno;
    // The lock goes with the last descriptor of the file: one is kept until the file is renamed.
    const int lock_keeper = dup(file->fd);
    if (close(file->fd) != 0 && error == 0 && errno != EINTR) error = errno;
    file->fd = -1;

    // From the rename on the run is finished: the ending signals stay held on this thread, and one
    // that reaches another thread (the computation's workers hold none) is let go, so that none
    // reports a complete file as interrupted. A handler already under way on another thread ends
    // the process while this one waits to hold the signals, and the rename is never made.
    sigset_t saved;
    driver_hold_interrupts(&saved);
    if (error == 0) driver_claim_run_end();
    if (error == 0 && std::rename(file->temp, file->name) != 0) error = errno;
    if (error != 0) unlink(file->temp);
    if (lock_keeper >= 0) close(lock_keeper);
    driver_set_pending_file(nullptr, nullptr);
    if (error != 0) {
        driver_release_run_end();
        driver_release_interrupts(&saved);
        return report_failure(file->name, error);
    }
    return 0;
}

int32_t driver_write_digit_file(const char* text, int32_t decimals) {
    digit_file file;
    if (driver_reserve_digit_file(decimals, &file) != 0) return 1;
    return driver_write_reserved_digit_file(&file, text);
}
