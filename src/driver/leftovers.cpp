// SPDX-License-Identifier: MIT
#include "driver/leftovers.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "driver/driver.h"

namespace {

// What stands between the digit file's name and the process id, and the characters mkstemp
// fills in after it.
constexpr char kTempMark[] = ".tmp-";
constexpr std::size_t kRandomChars = 6;

bool is_alnum(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The process id in a temporary file's name, "<base>.tmp-<pid>-XXXXXX", or 0 when the name is
// not one of base's temporary files.
pid_t temp_owner(const char* name, const char* base) {
    const std::size_t base_length = std::strlen(base);
    if (std::strncmp(name, base, base_length) != 0) return 0;
    const char* p = name + base_length;
    if (std::strncmp(p, kTempMark, sizeof kTempMark - 1) != 0) return 0;
    p += sizeof kTempMark - 1;
    int64_t pid = 0;
    const char* digits = p;
    for (; *p >= '0' && *p <= '9' && p - digits < 10; ++p) pid = pid * 10 + (*p - '0');
    if (p == digits || *digits == '0' || pid > INT32_MAX || *p != '-') return 0;
    ++p;
    for (std::size_t k = 0; k < kRandomChars; ++k, ++p) {
        if (!is_alnum(*p)) return 0;
    }
    return *p == '\0' ? static_cast<pid_t>(pid) : 0;
}

// Whether a process of that id exists (one of another user's counts too). This process's own id
// counts as ended: its temporary file is made after the leftovers are removed, and is locked.
bool process_exists(pid_t pid) {
    if (pid == getpid()) return false;
    return kill(pid, 0) == 0 || errno == EPERM;
}

// Removes the file `name` in the directory dir_fd if no process holds it locked, the lock taken
// for the removal so that two runs starting together do not both act. Returns whether it did.
bool remove_unlocked(int dir_fd, const char* name) {
    const int fd = openat(dir_fd, name, O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return false;
    bool removed = false;
    struct stat held {
    }, named{};
    if (fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        fstatat(dir_fd, name, &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_dev == held.st_dev &&
        named.st_ino == held.st_ino) {
        removed = unlinkat(dir_fd, name, 0) == 0;
    }
    close(fd);
    return removed;
}

} // namespace

bool driver_temp_pattern(const char* target, char* pattern, std::size_t size) {
    const int n = std::snprintf(pattern, size, "%s%s%ld-XXXXXX", target, kTempMark,
                                static_cast<long>(getpid()));
    if (n >= 0 && static_cast<std::size_t>(n) < size) return true;
    if (size > 0) pattern[0] = '\0';
    return false;
}

void driver_lock_temp_file(int fd) {
    // A file system without locks leaves the process id alone to tell a live run's file.
    (void)flock(fd, LOCK_EX | LOCK_NB);
}

void driver_remove_leftovers(const char* target) {
    // The target's directory, and its name there; the removals are named with the directory as
    // the target gives it.
    char dir[kMaxPathBytes];
    if (!driver_directory_of(target, dir, sizeof dir)) return;
    const char* slash = std::strrchr(target, '/');
    const char* base = slash == nullptr ? target : slash + 1;
    const int prefix = static_cast<int>(base - target);
    DIR* d = opendir(dir);
    if (d == nullptr) return;
    for (const dirent* e; (e = readdir(d)) != nullptr;) {
        const pid_t owner = temp_owner(e->d_name, base);
        if (owner == 0 || process_exists(owner) || !remove_unlocked(dirfd(d), e->d_name)) continue;
        driver_warn("removed %.*s%s, left by a run that ended", prefix, target, e->d_name);
    }
    closedir(d);
}
