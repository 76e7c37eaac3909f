// SPDX-License-Identifier: MIT
#include "support/trace_support.h"

#include <fcntl.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <filesystem>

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

// The program that program's words start, in dir with args, traced from its exec, its standard
// output and standard error on one pipe; pid -1 where it could not be started.
struct traced_child {
    pid_t pid;
    int out_fd;
};

traced_child start_traced(const std::string& dir, const std::vector<std::string>& args,
                          const std::vector<std::string>& program = pi_agm_words()) {
    std::vector<std::string> words = program;
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    int pipe_fds[2];
    if (pipe(pipe_fds) != 0) return {-1, -1};
    const pid_t pid = fork();
    if (pid < 0) {
        close(pipe_fds[0]);
        close(pipe_fds[1]);
        return {-1, -1};
    }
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
    return {pid, pipe_fds[0]};
}

// Everything the program wrote, up to its end.
std::string read_all(int fd) {
    std::string out;
    char buffer[4096];
    for (ssize_t got; (got = read(fd, buffer, sizeof buffer)) != 0;) {
        if (got < 0) {
            if (errno == EINTR) continue;
            break;
        }
        out.append(buffer, static_cast<std::size_t>(got));
    }
    close(fd);
    return out;
}

// The threads of a process, the main thread first.
std::vector<pid_t> threads_of(pid_t pid) {
    std::vector<pid_t> tids{pid};
    std::error_code ignored;
    for (const auto& e :
         std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", ignored)) {
        const pid_t tid = static_cast<pid_t>(std::stol(e.path().filename().string()));
        if (tid != pid) tids.push_back(tid);
    }
    return tids;
}

// The system call the tracee stopped at, from PTRACE_GET_SYSCALL_INFO; false where the kernel
// has no such request (before Linux 5.3).
bool syscall_info(pid_t tid, __ptrace_syscall_info* info) {
    return ptrace(PTRACE_GET_SYSCALL_INFO, tid, sizeof *info, info) > 0;
}

} // namespace

traced_run run_pi_agm_signalled(const std::string& dir, const std::vector<std::string>& args,
                                const write_point& at, int sig) {
    return run_pi_agm_signalled(dir, args, at, std::vector<int>{sig}, false);
}

traced_run run_pi_agm_signalled(const std::string& dir, const std::vector<std::string>& args,
                                const write_point& at, const std::vector<int>& sigs,
                                bool to_threads) {
    // The signals are queued while the program is stopped; released, it finishes the write and
    // takes them on its way out of the kernel (the other threads run on and take theirs at once).
    return run_pi_agm_paused(dir, args, at, [&sigs, to_threads](int pid) {
        const std::vector<pid_t> tids = threads_of(pid);
        for (std::size_t k = 0; k < sigs.size(); ++k) {
            if (to_threads) {
                syscall(SYS_tgkill, pid, tids[k % tids.size()], sigs[k]);
            } else {
                kill(pid, sigs[k]);
            }
        }
    });
}

traced_run run_pi_agm_paused(const std::string& dir, const std::vector<std::string>& args,
                             const write_point& at, const std::function<void(int pid)>& act,
                             const std::vector<std::string>& program) {
    traced_run run{false, false, -1, 0, {}};
    const traced_child child = start_traced(dir, args, program);
    const pid_t pid = child.pid;
    if (pid < 0) return run;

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
            if (!syscall_info(pid, &info)) {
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

    run.out = read_all(child.out_fd);
    if (!ended) waitpid(pid, &status, 0);
    record_end(status, &run);
    if (!run.traced && run.exit_status == untraceable) run.exit_status = -1;
    return run;
}

held_run run_pi_agm_with_handler_held(const std::string& dir, const std::vector<std::string>& args,
                                      const write_point& at, int sig, int hold_ms,
                                      const std::function<void()>& during) {
    held_run h{{false, false, -1, 0, {}}, false};
    traced_run& run = h.run;
    const traced_child child = start_traced(dir, args);
    const pid_t pid = child.pid;
    if (pid < 0) return h;
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFSTOPPED(status)) {
        run.out = read_all(child.out_fd);
        record_end(status, &run);
        return h;
    }
    run.traced = true;
    // Every thread is traced from its creation on, and stops at every system call.
    ptrace(PTRACE_SETOPTIONS, pid, nullptr,
           PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL | PTRACE_O_TRACECLONE);
    ptrace(PTRACE_SYSCALL, pid, nullptr, 0);
    int seen = 0;
    pid_t target = 0;      // the worker the signal went to
    bool injected = false; // the signal handed to it
    std::chrono::steady_clock::time_point held_since;
    bool ended = false;
    bool released = false;
    // The main thread waits at its write until the worker's handler is held (or the worker
    // ended, or a few seconds went by): let go at once, it might finish the file before a worker
    // that waits for a processor takes the signal, which would then come too late.
    bool main_waits = false;
    std::chrono::steady_clock::time_point signalled_at;
    const auto let_main_go = [&] {
        if (!main_waits) return;
        main_waits = false;
        ptrace(PTRACE_SYSCALL, pid, nullptr, 0);
    };
    while (!ended) {
        // While the worker is held, the others are served without waiting, until the time is up.
        const bool holding = h.held && !released;
        const pid_t tid = waitpid(-1, &status, __WALL | (holding || main_waits ? WNOHANG : 0));
        if (tid < 0) break;
        if (tid == 0) {
            if (main_waits) {
                if (std::chrono::steady_clock::now() - signalled_at >= std::chrono::seconds(5)) {
                    let_main_go();
                } else {
                    usleep(1000);
                }
                continue;
            }
            if (std::chrono::steady_clock::now() - held_since >=
                std::chrono::milliseconds(hold_ms)) {
                during();
                released = true;
                ptrace(PTRACE_SYSCALL, target, nullptr, 0);
            } else {
                usleep(1000);
            }
            continue;
        }
        if (WIFEXITED(status) || WIFSIGNALED(status)) {
            if (tid == pid) {
                ended = true;
                record_end(status, &run);
            }
            if (tid == target) let_main_go();
            continue;
        }
        if (!WIFSTOPPED(status)) continue;
        const int stop = WSTOPSIG(status);
        int deliver = 0;
        if (stop == (SIGTRAP | 0x80)) {
            __ptrace_syscall_info info{};
            if (!syscall_info(tid, &info)) {
                run.traced = false;
                kill(pid, SIGKILL);
                ptrace(PTRACE_SYSCALL, tid, nullptr, 0);
                continue;
            }
            const bool entry = info.op == PTRACE_SYSCALL_INFO_ENTRY;
            if (tid == target && injected && entry && !h.held) {
                // The handler's first system call: the worker stays here, the main thread runs on.
                h.held = true;
                held_since = std::chrono::steady_clock::now();
                let_main_go();
                continue;
            }
            if (tid == pid && target == 0 && entry && info.entry.nr == SYS_write &&
                matches(pid, info, at) && ++seen >= at.nth) {
                run.reached = true;
                for (const pid_t t : threads_of(pid)) {
                    if (t != pid) target = t;
                }
                if (target != 0) {
                    syscall(SYS_tgkill, pid, target, sig);
                    main_waits = true;
                    signalled_at = std::chrono::steady_clock::now();
                    continue;
                }
            }
        } else if (stop == SIGTRAP && (status >> 16) != 0) {
            // A new thread reported (PTRACE_EVENT_CLONE): nothing to pass on.
        } else if (stop == SIGSTOP) {
            // A new thread's first stop.
        } else {
            deliver = stop; // a signal: pass it on
            if (tid == target && stop == sig) injected = true;
        }
        ptrace(PTRACE_SYSCALL, tid, nullptr, deliver);
    }
    run.out = read_all(child.out_fd);
    if (!ended) {
        waitpid(pid, &status, 0);
        record_end(status, &run);
    }
    return h;
}
