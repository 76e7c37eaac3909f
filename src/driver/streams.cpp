// SPDX-License-Identifier: MIT
// The program's two output streams: the run report on standard output, which must reach it, and
// warnings and errors on standard error, each prefixed with the program's name.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "driver/driver.h"
#include "driver/interrupt.h"

bool driver_open_standard_streams() {
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        // Every lower descriptor is open by now, so /dev/null takes exactly this one.
        const int opened = open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
        if (opened != fd) {
            if (opened >= 0) close(opened);
            return false;
        }
    }
    return true;
}

void driver_warn(const char* format, ...) {
    // One write of the whole line, so that lines of other processes on the same stream stay
    // whole; room for a file name of the longest kind.
    char line[kMaxPathBytes + 512];
    constexpr std::size_t kPrefix = sizeof(kDriverName) + 1;
    std::snprintf(line, sizeof line, "%s: ", kDriverName);
    va_list args;
    va_start(args, format);
    std::vsnprintf(line + kPrefix, sizeof line - kPrefix - 1, format, args);
    va_end(args);
    std::strcat(line, "\n");
    std::fputs(line, stderr);
}

void driver_report(const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int written = std::vprintf(format, args);
    va_end(args);
    // Standard output is line buffered and every report ends its line, so the line has been
    // handed to the system by now, and a failure shows.
    if (written >= 0 && std::ferror(stdout) == 0) return;
    const int error = errno;
    driver_remove_pending_file();
    driver_warn("cannot write the standard output: %s", std::strerror(error));
    // Nothing more can reach the stream: drop what its buffer still holds rather than have the
    // exit fail on it once more.
    _exit(1);
}
