#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "driver/driver.h"

namespace {

constexpr int32_t digits_per_group = 10;
constexpr int32_t groups_per_line = 5;
constexpr int32_t lines_per_block = 20;

// Writes the layout of text to f: every character up to the letter e, digits in groups, any
// other character (the point after the 3) followed by an empty line; then the rest of the text
// from e on, on a line of its own. Returns false at the first write that fails.
bool write_layout(std::FILE* f, const char* text) {
    int32_t in_group = 0;
    int32_t groups_in_line = 0;
    int32_t lines_in_block = 0;
    const char* p = text;
    // The terminator ends the walk too, should a text come without its exponent.
    for (; *p != '\0' && *p != 'e'; ++p) {
        if (!std::isdigit(static_cast<unsigned char>(*p))) {
            if (std::fputc(*p, f) == EOF || std::fputs("\n\n", f) == EOF) return false;
            in_group = groups_in_line = lines_in_block = 0;
            continue;
        }
        if (std::fputc(*p, f) == EOF) return false;
        if (++in_group < digits_per_group) continue;
        in_group = 0;
        if (++groups_in_line < groups_per_line) {
            if (std::fputc(' ', f) == EOF) return false;
            continue;
        }
        groups_in_line = 0;
        if (std::fputc('\n', f) == EOF) return false;
        if (++lines_in_block < lines_per_block) continue;
        lines_in_block = 0;
        if (std::fputc('\n', f) == EOF) return false;
    }
    return std::fputc('\n', f) != EOF && std::fprintf(f, "%s\n", p) >= 0;
}

int32_t report_failure(const char* name, int error) {
    std::printf("cannot write %s: %s\n", name, std::strerror(error));
    return 1;
}

} // namespace

int32_t driver_write_digit_file(const char* text, int32_t decimals) {
    char name[32];
    std::snprintf(name, sizeof name, "pi%i.txt", static_cast<int>(decimals));
    // The digits go to a temporary file beside the final one, which replaces any earlier file of
    // that name only once it is complete and closed.
    char temp[48];
    std::snprintf(temp, sizeof temp, "%s.tmp-XXXXXX", name);
    const int fd = mkstemp(temp);
    if (fd < 0) return report_failure(name, errno);
    // mkstemp makes the file private to its owner; give it the permissions of a file created the
    // ordinary way (0666 less the umask). A file system that refuses this still takes the digits.
    const mode_t mask = umask(0);
    umask(mask);
    (void)fchmod(fd, 0666 & ~mask);
    std::FILE* f = fdopen(fd, "w");
    if (f == nullptr) {
        const int error = errno;
        close(fd);
        unlink(temp);
        return report_failure(name, error);
    }
    std::printf("writing %s...\n", name);
    int error = 0;
    errno = 0;
    if (!write_layout(f, text) || std::fflush(f) != 0) error = errno != 0 ? errno : EIO;
    // A file system that cannot sync a file (EINVAL) has nothing to report.
    if (error == 0 && fsync(fileno(f)) != 0 && errno != EINVAL) error = errno;
    if (std::fclose(f) != 0 && error == 0) error = errno != 0 ? errno : EIO;
    if (error == 0 && std::rename(temp, name) != 0) error = errno;
    if (error != 0) {
        unlink(temp);
        return report_failure(name, error);
    }
    return 0;
}
