// SPDX-License-Identifier: MIT
#include "support/run_support.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

// Starts the built program in a child process, gathers its exit status and output, and reduces
// that output to what tests can compare. Runs either fork and exec directly, so that arguments
// reach the program unparsed, or pass through run_in_dir and a shell. Standard error goes to a
// temporary file that is read once the child has ended and then deleted, so no second pipe has to
// be drained alongside standard output. A result starts with status -1 and keeps it when no child
// could be started. The text helpers work on the captured strings afterwards, and take_digit_file
// also changes the run's directory.
std::string make_temp_dir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "pi-agm-test-XXXXXX").string();
    char* made = mkdtemp(pattern.data());
    return made ? std::string(made) : std::string();
}

// Owner permissions are added back first, because entries can't be deleted from a directory that a
// test has made read-only. Both calls report through the error code, so cleaning up doesn't throw.
void remove_dir(const std::string& dir) {
    std::error_code ignored;
    std::filesystem::permissions(dir, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(dir, ignored);
}

namespace {
// A fresh file for a run's standard error, outside the directory it runs in (which the tests
// list); empty when none could be made.
std::string make_err_file() {
    std::string path = (std::filesystem::temp_directory_path() / "pi-agm-stderr-XXXXXX").string();
    // mkstemp replaces the X's inside path itself, so path holds the real name afterwards. The
    // file stays behind, empty, for the child to open by name.
    const int fd = mkstemp(path.data());
    if (fd < 0) return {};
    close(fd);
    return path;
}
// The argument vector of words for exec, null-terminated; the words must outlive it.
std::vector<char*> argv_of(std::vector<std::string>& words) {
    // The pointers lead into the strings' own buffers, so words must not grow or change once this
    // has run.
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    return argv;
}
} // namespace

run_result run_pi_agm_with_stdout(const std::string& dir, const std::vector<std::string>& args,
                                  int out_fd) {
    run_result result{-1, {}, {}};
    const std::string err_path = make_err_file();
    if (err_path.empty()) return result;
    std::vector<std::string> words = pi_agm_words();
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv = argv_of(words);
    const pid_t pid = fork();
    if (pid == 0) {
        const int err_fd = open(err_path.c_str(), O_WRONLY | O_TRUNC);
        if (chdir(dir.c_str()) != 0 || err_fd < 0 || dup2(out_fd, STDOUT_FILENO) < 0 ||
            dup2(err_fd, STDERR_FILENO) < 0) {
            // _exit leaves out the exit handlers and the flushing of stdio buffers copied from the
            // test process, whose pending output would otherwise appear twice.
            _exit(127);
        }
        execvp(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    // The pid check matters after a failed fork: waitpid(-1) would wait for any child of the test
    // process.
    if (pid > 0 && waitpid(pid, &status, 0) == pid) {
        result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        result.err = read_file(err_path);
    }
    std::remove(err_path.c_str());
    return result;
}

run_result run_pi_agm_unprivileged(const std::string& dir, const std::vector<std::string>& args) {
    constexpr unsigned kNobody = 65534;
    // Passes no limits. The id takes effect only when the test runs as root.
    return run_pi_agm_limited(dir, args, {}, kNobody);
}

run_result run_pi_agm_limited(const std::string& dir, const std::vector<std::string>& args,
                              const std::vector<run_limit>& limits, unsigned uid, const char* exe) {
    run_result result{-1, {}, {}};
    const std::string out_path = make_err_file();
    const std::string err_path = make_err_file();
    if (out_path.empty() || err_path.empty()) return result;
    std::vector<std::string> words = pi_agm_words(exe);
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv = argv_of(words);
    const pid_t pid = fork();
    if (pid == 0) {
        // Everything the program needs is opened first, the privileges dropped and the limits
        // set last.
        const int exe_fd = open(argv[0], O_RDONLY | O_CLOEXEC);
        const int out_fd = open(out_path.c_str(), O_WRONLY | O_TRUNC);
        const int err_fd = open(err_path.c_str(), O_WRONLY | O_TRUNC);
        if (exe_fd < 0 || out_fd < 0 || err_fd < 0 || chdir(dir.c_str()) != 0 ||
            dup2(out_fd, STDOUT_FILENO) < 0 || dup2(err_fd, STDERR_FILENO) < 0) {
            _exit(127);
        }
        // The order is fixed: once setuid has given up root, the process may no longer change its
        // groups. uid serves as the group id too, and any failure ends the child rather than
        // letting it run with more rights than asked.
        if (geteuid() == 0 && uid != 0 &&
            (setgroups(0, nullptr) != 0 || setgid(uid) != 0 || setuid(uid) != 0)) {
            _exit(127);
        }
        for (const run_limit& l : limits) {
            rlimit r{};
            // Reading the current pair first keeps the hard limit as it was. A soft value above it
            // makes setrlimit fail, and the run ends with 127.
            if (getrlimit(l.resource, &r) != 0) _exit(127);
            r.rlim_cur = static_cast<rlim_t>(l.soft);
            if (setrlimit(l.resource, &r) != 0) _exit(127);
        }
        extern char** environ;
        // Executes the descriptor opened earlier, so the path isn't looked up again under the new
        // user. That open took argv[0] as a path, with no PATH search as execvp would do.
        fexecve(exe_fd, argv.data(), environ);
        _exit(127);
    }
    int status = 0;
    if (pid > 0 && waitpid(pid, &status, 0) == pid) {
        result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        result.out = read_file(out_path);
        result.err = read_file(err_path);
    }
    std::remove(out_path.c_str());
    std::remove(err_path.c_str());
    return result;
}

run_result run_in_dir(const std::string& dir, const std::string& command) {
    run_result result{-1, {}, {}};
    const std::string err_path = make_err_file();
    if (err_path.empty()) return result;
    // The braces put the whole command under the one redirection, and the newline before the
    // closing brace ends the command whether or not it has its own semicolon. If cd fails, the
    // command doesn't run.
    const std::string line = "cd '" + dir + "' && { " + command + "\n} 2>'" + err_path + "'";
    FILE* pipe = popen(line.c_str(), "r");
    if (pipe) {
        char buffer[4096];
        std::size_t got;
        while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
            result.out.append(buffer, got);
        }
        // This is the shell's status, so -1 here means that the shell itself did not exit
        // normally.
        const int status = pclose(pipe);
        result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        result.err = read_file(err_path);
    }
    std::remove(err_path.c_str());
    return result;
}

std::vector<std::string> pi_agm_words(const char* exe) {
    std::vector<std::string> words;
#ifdef PI_AGM_EMULATOR
    // The emulator's command, its words separated by single spaces.
    std::istringstream emulator(PI_AGM_EMULATOR);
    for (std::string word; emulator >> word;) words.push_back(word);
#endif
    words.push_back(exe);
    return words;
}

std::string pi_agm_command() {
    std::string command;
    for (const std::string& word : pi_agm_words()) {
        // Words a and b give 'a' 'b', with no space in front of the first.
        command += (command.empty() ? "'" : " '") + word + "'";
    }
    return command;
}

run_result run_pi_agm(const std::string& dir, const std::string& args) {
    return run_in_dir(dir, pi_agm_command() + " " + args);
}

std::string untimed(const std::string& out) {
    static const std::regex progress("(precision= [0-9]+: )[0-9]+\\.[0-9]+( sec)");
    static const std::regex total("[0-9]+\\.[0-9]+( sec\\. \\(real time\\))");
    std::string result;
    for (std::size_t start = 0; start < out.size();) {
        // find gives npos for a last line without a newline; min turns that into the end of the
        // text.
        const std::size_t end = std::min(out.find('\n', start), out.size());
        const std::string line = out.substr(start, end - start);
        if (std::regex_match(line, progress)) {
            result += std::regex_replace(line, progress, "$1T$2");
        } else if (std::regex_match(line, total)) {
            result += std::regex_replace(line, total, "T$1");
        } else {
            result += line;
        }
        // A newline is put back only where there was one, so an unterminated last line stays
        // unterminated.
        if (end < out.size()) result += '\n';
        start = end + 1;
    }
    return result;
}

std::string without_notes(const std::string& err) {
    static const std::regex note(
        "pi-agm: (nfft [0-9]+, radix [0-9]+, .*|[0-9.]+ [MG]iB of memory "
        "available.*|wrote [0-9]+ decimals .*|decimals? [0-9,]+(-[0-9,]+)?: "
        "[0-9]*|[a-z0-9]+ form, ([0-9]+ to )?[0-9]+ threads?, peak memory .*|largest "
        "rounding error .*|[0-9]+ checkpoints? in [0-9.]+ s .*)");
    std::string result;
    for (std::size_t start = 0; start < err.size();) {
        const std::size_t end = std::min(err.find('\n', start), err.size());
        const std::string line = err.substr(start, end - start);
        // A line must match a note from end to end to be dropped; one that merely contains such
        // text is kept. The length takes in the newline, and substr stops at the end of the text
        // if there is none.
        if (!std::regex_match(line, note)) result += err.substr(start, end + 1 - start);
        start = end + 1;
    }
    return result;
}

std::string read_file(const std::string& path, bool* exists) {
    std::ifstream in(path, std::ios::binary);
    // Tells whether the file opened, which sets an empty file apart from a missing one.
    if (exists) *exists = static_cast<bool>(in);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

taken_file take_digit_file(const std::string& dir, const std::string& out) {
    taken_file f;
    std::smatch m;
    // The line must have a newline on both sides, and the first such line counts.
    if (std::regex_search(out, m, std::regex("\nwriting (pi[0-9]+\\.txt)\\.\\.\\.\n"))) {
        f.name = m[1];
        f.contents = read_file(dir + "/" + f.name);
        // Deleted so that a later listing of dir shows only what else the run left there.
        std::filesystem::remove(dir + "/" + f.name);
    }
    return f;
}

std::set<std::string> dir_entries(const std::string& dir) {
    std::set<std::string> names;
    // This form of the iterator throws when dir can't be opened, so a missing directory isn't
    // mistaken for an empty one.
    for (const auto& e : std::filesystem::directory_iterator(dir))
        names.insert(e.path().filename().string());
    return names;
}
