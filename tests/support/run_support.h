// SPDX-License-Identifier: MIT
// Test support for running the built program as a user would.
#ifndef PI_AGM_TESTS_RUN_SUPPORT_H
#define PI_AGM_TESTS_RUN_SUPPORT_H

#include <set>
#include <string>
#include <vector>

// The banner every run of the program prints first.
inline const std::string pi_agm_banner =
    "Calculation of PI using FFT and AGM, ver. QT3.0.4-RZ2.7.1c.slim\n\n"
    "Optimized for AthlonXP. Compiled by Tembrik for Quillfen forum\n\n";

struct run_result {
    int status;      // exit status, or -1 if the program did not exit normally
    std::string out; // everything the program wrote to standard output
    std::string err; // everything it wrote to standard error
};

// A fresh temporary directory, removed by the caller with remove_dir.
std::string make_temp_dir();
void remove_dir(const std::string& dir);

// The words that start the built pi-agm (or another program of the build, exe): the program
// itself, or, in a cross build whose tests run under an emulator, the emulator's command followed
// by the program.
std::vector<std::string> pi_agm_words(const char* exe = PI_AGM_EXE);
// The same, each word quoted for the shell.
std::string pi_agm_command();

// Runs the built pi-agm in dir with the given shell-quoted argument text, e.g. "40" or "'1 2'".
run_result run_pi_agm(const std::string& dir, const std::string& args);

// Runs the built pi-agm in dir with the given arguments (no shell) and its standard output on the
// descriptor out_fd, which the caller keeps; result.out stays empty.
run_result run_pi_agm_with_stdout(const std::string& dir, const std::vector<std::string>& args,
                                  int out_fd);

// Runs the built pi-agm in dir with the given arguments (no shell) as the unprivileged user nobody
// when the test runs as root, so that permission bits stop it; as the test's own user otherwise.
// The program is opened before the privileges are dropped, so that it need not lie on a path that
// nobody may enter. status is 127 where the program could not be started.
run_result run_pi_agm_unprivileged(const std::string& dir, const std::vector<std::string>& args);

// A resource limit for a run: the soft value of RLIMIT_... (the hard one stays).
struct run_limit {
    int resource;
    unsigned long long soft;
};

// Runs the built pi-agm in dir with the given arguments (no shell) under the limits, and, when
// the test runs as root and uid is not 0, as that user and group: a user id that no other process
// has makes a limit counted per user (RLIMIT_NPROC) count this run alone. The directory must let
// that user write. status is 127 where the program could not be started. exe names the program:
// PI_AGM_TEST_HOOKS_EXE for the build with the tests' hooks.
run_result run_pi_agm_limited(const std::string& dir, const std::vector<std::string>& args,
                              const std::vector<run_limit>& limits, unsigned uid = 0,
                              const char* exe = PI_AGM_EXE);

// Runs an arbitrary shell command in dir; its standard output and standard error are kept apart.
run_result run_in_dir(const std::string& dir, const std::string& command);

// The program's output with the time of every progress line and the total replaced by T
// ("precision= 80: T sec", "T sec. (real time)"); every other line, the sizing included, as it
// was.
std::string untimed(const std::string& out);

// A run's standard error without the notes every run writes there (the sizing lines "pi-agm: nfft
// ..." and "pi-agm: ... of memory available", and the lines of the summary from "pi-agm: wrote
// ..." to "pi-agm: largest rounding error ...", and the line of the checkpoints written, "pi-agm: 3
// checkpoints in ..."): its warnings and errors alone.
std::string without_notes(const std::string& err);

// The digit file that a run's output names ("writing piN.txt..."), taken out of dir: its name and
// its contents, both empty when the output names none.
struct taken_file {
    std::string name;
    std::string contents;
};
taken_file take_digit_file(const std::string& dir, const std::string& out);

// The names in a directory (not below it).
std::set<std::string> dir_entries(const std::string& dir);

// The whole content of a file, or an empty string when it cannot be read; exists reports which.
std::string read_file(const std::string& path, bool* exists = nullptr);

#endif
