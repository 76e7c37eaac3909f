// SPDX-License-Identifier: MIT
#include "support/trace_support.h"

#include <fcntl.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>

#include "support/run_support.h"

namespace {

// Whether the write the tracee is entering is the kind chosen by at.
bool matches(pid_t pid, const __ptrace_syscall_info& info, const write_point& at) {
    const uint64_t fd = info.entry.args[0];
    if (!at.to_stdout) return fd > 2;
    if (fd != static_cast<uint64_t>(at.stream)) return false;
    if (at.prefix.empty()) return true;
    if (info.entry.args[2] < at.prefix.size()) return false;
    std::string data(at.prefix.size(), '\0');
    iovec local{data.data(), data.size()};
    iovec remote{reinterpret_cast<void*>(static_cast<uintptr_t>(info.entry.args[1])), data.size()};
    if (process_vm_readv(pid, &local, 1, &remote, 1, 0) != static_cast<ssize_t>(data.size()))
        return false;
    return data == at.prefix;
}

void record_end(int status, traced_run* run) {
    if (WIFEXITED(status)) run->exit_status = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) run->term_signal = WTERMSIG(status);
}

// Exit status of the child when the system refuses to trace it.
constexpr int untraceable = 126;

} // namespace

traced_run run_pi_agm_signalled(const std::string& dir, const std::vector<std::string>& args,
                                const write_point& at, int sig) {
    // The signal is queued while the program is stopped; released, it finishes the write and
    // takes the signal on its way out of the kernel.
    return run_pi_agm_paused(dir, args, at, [sig](int pid) { kill(pid, sig); });
}

traced_run run_pi_agm_paused(const std::string& dir, const std::vector<std::string>& args,
                             const write_point& at, const std::function<void(int pid)>& act) {
    traced_run run{false, false, -1, 0, {}};
    std::vector<std::string> words = pi_agm_words();
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    int pipe_fds[2];
    if (pipe(pipe_fds) != 0) return run;

    const pid_t pid = fork();
    if (pid < 0) return run;
    if (pid == 0) {
        // Only async-signal-safe calls between fork and exec.
        dup2(pipe_fds[1], STDOUT_FILENO);
        dup2(pipe_fds[1], STDERR_FILENO);
        close(pipe_fds[0]);
        close(pipe_fds[1]);
        if (chdir(dir.c_str()) != 0) _exit(127);
        if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) _exit(untraceable);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    close(pipe_fds[1]);

    int status = 0;
    bool ended = false;
    waitpid(pid, &status, 0);
    if (WIFSTOPPED(status)) {
        run.traced = true;
        // The tracee stopped at its exec; from here on it stops at every system call.
        ptrace(PTRACE_SETOPTIONS, pid, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL);
        int deliver = 0;
        int seen = 0;
        for (;;) {
            if (ptrace(PTRACE_SYSCALL, pid, nullptr, deliver) != 0) break;
            deliver = 0;
            if (waitpid(pid, &status, 0) < 0) break;
            if (WIFEXITED(status) || WIFSIGNALED(status)) {
                ended = true;
                break;
            }
            if (!WIFSTOPPED(status)) continue;
            if (WSTOPSIG(status) != (SIGTRAP | 0x80)) {
                deliver = WSTOPSIG(status); // a signal of the program's own: pass it on
                continue;
            }
            __ptrace_syscall_info info{};
            if (ptrace(PTRACE_GET_SYSCALL_INFO, pid, sizeof info, &info) <= 0) {
                // A kernel without this request (before Linux 5.3) cannot serve the test.
                run.traced = false;
                ptrace(PTRACE_DETACH, pid, nullptr, nullptr);
                break;
            }
            if (info.op != PTRACE_SYSCALL_INFO_ENTRY || info.entry.nr != SYS_write) continue;
            if (!matches(pid, info, at) || ++seen < at.nth) continue;
            run.reached = true;
            act(pid);
            ptrace(PTRACE_DETACH, pid, nullptr, nullptr);
            break;
        }
    } else {
        ended = true;
    }

    char buffer[4096];
    for (ssize_t got; (got = read(pipe_fds[0], buffer, sizeof buffer)) != 0;) {
        if (got < 0) {
            if (errno == EINTR) continue;
            break;
        }
        run.out.append(buffer, static_cast<std::size_t>(got));
    }
    close(pipe_fds[0]);
    if (!ended) waitpid(pid, &status, 0);
    record_end(status, &run);
    if (!run.traced && run.exit_status == untraceable) run.exit_status = -1;
    return run;
}
