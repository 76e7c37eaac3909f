// SPDX-License-Identifier: MIT
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "driver/driver.h"
#include "driver/interrupt.h"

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

// Writes the layout of text: every character up to the letter e, digits in groups, any other
// character (the point after the 3) followed by an empty line; then the rest of the text from e
// on, on a line of its own. Returns false at the first write that fails.
bool write_layout(block_output* out, const char* text) {
    int32_t in_group = 0;
    int32_t groups_in_line = 0;
    int32_t lines_in_block = 0;
    const char* p = text;
    // The terminator ends the walk too, should a text come without its exponent.
    for (; *p != '\0' && *p != 'e'; ++p) {
        if (!std::isdigit(static_cast<unsigned char>(*p))) {
            if (!put(out, *p) || !put(out, '\n') || !put(out, '\n')) return false;
            in_group = groups_in_line = lines_in_block = 0;
            continue;
        }
        if (!put(out, *p)) return false;
        if (++in_group < digits_per_group) continue;
        in_group = 0;
        if (++groups_in_line < groups_per_line) {
            if (!put(out, ' ')) return false;
            continue;
        }
        groups_in_line = 0;
        if (!put(out, '\n')) return false;
        if (++lines_in_block < lines_per_block) continue;
        lines_in_block = 0;
        if (!put(out, '\n')) return false;
    }
    if (!put(out, '\n')) return false;
    for (; *p != '\0'; ++p) {
        if (!put(out, *p)) return false;
    }
    return put(out, '\n') && flush(out);
}

int32_t report_failure(const char* name, int error) {
    driver_warn("cannot write %s: %s", name, std::strerror(error));
    return 1;
}

} // namespace

int32_t driver_write_digit_file(const char* text, int32_t decimals) {
    char name[32];
    std::snprintf(name, sizeof name, "pi%i.txt", static_cast<int>(decimals));
    // The digits go to a temporary file beside the final one, which replaces any earlier file of
    // that name only once it is complete and closed. An interrupt removes the temporary file; it
    // is held back from its creation until it is recorded, and from the rename until it is
    // forgotten.
    char temp[48];
    std::snprintf(temp, sizeof temp, "%s.tmp-XXXXXX", name);
    sigset_t saved;
    driver_hold_interrupts(&saved);
    const int fd = mkstemp(temp);
    const int open_error = errno;
    if (fd >= 0) driver_set_pending_file(temp, name);
    driver_release_interrupts(&saved);
    if (fd < 0) return report_failure(name, open_error);
    // mkstemp makes the file private to its owner; give it the permissions of a file created the
    // ordinary way (0666 less the umask). A file system that refuses this still takes the digits.
    const mode_t mask = umask(0);
    umask(mask);
    (void)fchmod(fd, 0666 & ~mask);
    // Should standard output fail here, the report removes the temporary file before it ends the
    // run.
    driver_report("writing %s...\n", name);

    // The block buffer lives on the heap: 64 KiB is more than a stack frame should hold.
    auto* out = static_cast<block_output*>(std::malloc(sizeof(block_output)));
    int error = out == nullptr ? ENOMEM : 0;
    if (out != nullptr) {
        out->fd = fd;
        out->error = 0;
        out->used = 0;
        if (!write_layout(out, text)) error = out->error != 0 ? out->error : EIO;
        std::free(out);
    }
    // A file system that cannot sync a file (EINVAL) has nothing to report.
    if (error == 0 && fsync(fd) != 0 && errno != EINVAL) error = errno;
    if (close(fd) != 0 && error == 0 && errno != EINTR) error = errno;

    driver_hold_interrupts(&saved);
    if (error == 0 && std::rename(temp, name) != 0) error = errno;
    if (error != 0) unlink(temp);
    driver_set_pending_file(nullptr, nullptr);
    driver_release_interrupts(&saved);
    return error != 0 ? report_failure(name, error) : 0;
}
