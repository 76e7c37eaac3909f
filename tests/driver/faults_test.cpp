// SPDX-License-Identifier: MIT
// Faults, each met by the program run as a user would run it: a directory it cannot write, the
// digit file's name taken by a directory, a file size limit (these three found before the
// computation), standard output that fails while the digit file is written, a run ended by a
// signal during the computation or during the write, and a product whose rounding the watchdog
// does not trust. In every case the output says what happened, the exit status is non-zero, no
// truncated file stands under the final name and an earlier digit file of the same name is left
// as it was; a signal that arrives once the file is in place ends the run as a finished one.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "mp/mp.h"
#include "support/run_support.h"
#include "support/temp_dir_test.h"
#include "support/trace_support.h"

namespace {

const std::string& banner = pi_agm_banner;
const std::string earlier = "3.\n\nthe digits of an earlier run\ne0\n";

bool ends_with(const std::string& text, const std::string& end) {
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

class Faults : public temp_dir_test<> {
  protected:
    std::string path(const std::string& name) const { return dir + "/" + name; }
    void put_file(const std::string& name, const std::string& content) const {
        std::ofstream(path(name), std::ios::binary) << content;
    }
    std::set<std::string> entries() const {
        std::set<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(dir))
            names.insert(e.path().filename().string());
        return names;
    }
    // The checks every failed run shares: a failure status, no report of a finished run, and the
    // earlier file of that name, alone in the directory, as it was.
    void expect_failed_run(const run_result& r, const std::string& name) const {
        EXPECT_EQ(r.status, 1) << r.out;
        EXPECT_EQ(r.out.rfind(banner, 0), 0u) << r.out;
        EXPECT_EQ(r.out.find("(real time)"), std::string::npos) << r.out;
        EXPECT_EQ(read_file(path(name)), earlier);
        EXPECT_EQ(entries(), std::set<std::string>{name});
    }
};

TEST_F(Faults, DirectoryThatCannotBeWritten) {
    put_file("pi64.txt", earlier);
    ASSERT_EQ(chmod(dir.c_str(), 0555), 0);
    // Permission bits do not stop root: then the program runs as the unprivileged user nobody,
    // which may enter the directory but not write to it.
    const run_result r = run_pi_agm_unprivileged(dir, {"40"});
    ASSERT_NE(r.status, 127) << "the program could not be started as an unprivileged user";
    expect_failed_run(r, "pi64.txt");
    EXPECT_EQ(without_notes(r.err), "pi-agm: cannot write pi64.txt: Permission denied\n");
    // Found before the computation, which does not start.
    EXPECT_EQ(r.out, banner + "initializing...\n");
}

TEST_F(Faults, DigitFileNameTakenByADirectory) {
    ASSERT_TRUE(std::filesystem::create_directory(path("pi64.txt")));
    put_file("pi64.txt/kept", earlier);
    const run_result r = run_pi_agm(dir, "40");
    EXPECT_EQ(r.status, 1) << r.out;
    // Found before the computation, which does not start.
    EXPECT_EQ(r.out, banner + "initializing...\n");
    EXPECT_EQ(without_notes(r.err), "pi-agm: cannot write pi64.txt: Is a directory\n");
    EXPECT_EQ(read_file(path("pi64.txt/kept")), earlier);
    EXPECT_EQ(entries(), std::set<std::string>{"pi64.txt"}) << "a temporary file was left";
}

// Without SIGXFSZ ignored, the first write beyond the limit would kill the process and leave its
// temporary file; ignored, the write fails with EFBIG, which is reported.
TEST_F(Faults, FileSizeLimit) {
    put_file("pi4096.txt", earlier);
    // sh counts the limit in blocks of 512 bytes: the 4.5 kB file cannot be written.
    const run_result r = run_in_dir(dir, "ulimit -f 2 && " + pi_agm_command() + " 4000");
    expect_failed_run(r, "pi4096.txt");
    // The limit is compared with the file's size before the computation, which does not start.
    EXPECT_EQ(r.out, banner + "initializing...\n");
    EXPECT_EQ(without_notes(r.err), "pi-agm: cannot write pi4096.txt: File too large\n");
}

// The limit is compared with the file's exact size, in the layout and the place the command line
// gives it: a limit of that many bytes lets the run through, one byte less does not (and leaves an
// earlier file as it was). 1024 decimals make 1135 bytes; exactly 1000 make 1107 (no blank after
// the last group); 2000, two whole blocks of twenty lines, 2208 (no empty line after the last);
// 1000 plain, 1003.
TEST_F(Faults, FileSizeLimitToTheByte) {
    ASSERT_TRUE(std::filesystem::create_directory(path("sub")));
    const struct {
        std::vector<std::string> args;
        std::string file; // in dir
        unsigned long long bytes;
    } cases[] = {
        {{"1000"}, "pi1024.txt", 1135},
        {{"--exact", "1000"}, "pi1000.txt", 1107},
        {{"-o", "sub/two-blocks", "2000", "--exact"}, "sub/two-blocks", 2208},
        {{"--format=plain", "--exact", "-o", "sub/plain", "1000"}, "sub/plain", 1003},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        put_file(c.file, earlier);
        const run_result refused = run_pi_agm_limited(dir, c.args, {{RLIMIT_FSIZE, c.bytes - 1}});
        EXPECT_EQ(refused.status, 1) << refused.err;
        EXPECT_EQ(refused.out, banner + "initializing...\n");
        EXPECT_EQ(without_notes(refused.err),
                  "pi-agm: cannot write " + c.file + ": File too large\n");
        EXPECT_EQ(read_file(path(c.file)), earlier);
        const run_result r = run_pi_agm_limited(dir, c.args, {{RLIMIT_FSIZE, c.bytes}});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(std::filesystem::file_size(path(c.file)), c.bytes);
        std::filesystem::remove(path(c.file));
        EXPECT_EQ(entries(), std::set<std::string>{"sub"});
        EXPECT_TRUE(std::filesystem::is_empty(path("sub")));
    }
}

// Digits for standard output (-o -) have no file of their own: no temporary file, no leftover of
// a digit file removed, nothing checked against the file size limit before the run. Standard
// output that is a file under the limit fails at the write, as any standard output that cannot be
// written does.
TEST_F(Faults, StandardOutputHasNoFileToCheck) {
    const std::string leftover = "pi1024.txt.tmp-999999999-AbC123";
    put_file(leftover, earlier);
    const run_result r = run_pi_agm_limited(dir, {"-o", "-", "1000"}, {{RLIMIT_FSIZE, 1134}});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("\ncalculating 1024 digits of PI...\n"), std::string::npos) << r.err;
    EXPECT_TRUE(ends_with(r.err, "\nwriting the standard output...\n"
                                 "pi-agm: cannot write the standard output: File too large\n"))
        << r.err;
    EXPECT_EQ(r.out.size(), 1134u);
    EXPECT_EQ(entries(), std::set<std::string>{leftover});
}

// Standard output that fails at the line "writing pi64.txt...", printed once the temporary digit
// file exists: the run ends there, and the temporary file goes with it. The report goes to a file
// that the file size limit (512 bytes) stops within that line; the lines before it take 286 bytes.
TEST_F(Faults, StandardOutputFailsWhileTheDigitFileIsPending) {
    put_file("pi64.txt", earlier);
    put_file("report", std::string(215, '#'));
    const run_result r = run_in_dir(dir, "ulimit -f 1 && " + pi_agm_command() + " 40 >>report");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(without_notes(r.err), "pi-agm: cannot write the standard output: File too large\n");
    const std::string report = read_file(path("report"));
    EXPECT_NE(report.find(banner), std::string::npos);
    EXPECT_NE(report.find("\nAGM iteration\n"), std::string::npos) << "the limit came too early";
    EXPECT_EQ(read_file(path("pi64.txt")), earlier);
    EXPECT_EQ(entries(), (std::set<std::string>{"pi64.txt", "report"}));
}

// A signal at an exact point of the run: at the first progress line of the computation, as the
// second block of the digit file goes out, when the temporary file already holds the first one,
// or as the summary is printed, after the file was renamed into place.
enum class Phase { computing, writing, written };

struct Interrupt {
    int sig;
    const char* name; // as the program names it
    Phase phase;
    bool with_earlier; // an earlier digit file of the same name stands in the directory
    int threads = 1;   // the run's -t: with several, a signal sent to the process may reach a
                       // worker thread, which holds no signal back
};

std::string case_name(const testing::TestParamInfo<Interrupt>& info) {
    const Interrupt& c = info.param;
    std::string sig = c.name + 3;
    for (std::size_t k = 1; k < sig.size(); ++k) sig[k] = static_cast<char>(std::tolower(sig[k]));
    const char* phase = c.phase == Phase::computing ? "Computing"
                        : c.phase == Phase::writing ? "Writing"
                                                    : "Written";
    return "Sig" + sig + phase + (c.with_earlier ? "OverEarlierFile" : "") +
           (c.threads > 1 ? "OnThreads" : "");
}

// The request of every interrupted run: large enough for a digit file of three blocks.
const char* const request = "100000";

// The digit file of a finished run of the same request, made once for the suites that need it:
// its name and content.
class AfterAFinishedRun : public Faults {
  protected:
    static void SetUpTestSuite() {
        if (!name.empty()) return;
        const std::string scratch = make_temp_dir();
        const run_result r = run_pi_agm(scratch, request);
        std::smatch m;
        if (r.status == 0 &&
            std::regex_search(r.out, m, std::regex("\nwriting (pi[0-9]+\\.txt)"))) {
            name = m[1];
            digits = read_file(scratch + "/" + name);
        }
        remove_dir(scratch);
    }
    static std::string name, digits;
};
std::string AfterAFinishedRun::name, AfterAFinishedRun::digits;

class Interrupted : public AfterAFinishedRun, public testing::WithParamInterface<Interrupt> {};

// Signals that meet each other, or the rename, on several threads.
class SignalsOnThreads : public AfterAFinishedRun {};

write_point point_of(Phase phase) {
    switch (phase) {
    case Phase::computing:
        return {true, "precision=", 1};
    case Phase::writing:
        return {false, "", 2};
    default:
        return {true, "pi-agm: wrote ", 1, STDERR_FILENO};
    }
}

TEST_P(Interrupted, LeavesNoTruncatedFileAndReportsTheSignal) {
    const Interrupt c = GetParam();
    ASSERT_FALSE(name.empty()) << "the uninterrupted run failed";
    if (c.with_earlier) put_file(name, digits);
    std::vector<std::string> args{request};
    if (c.threads > 1) args = {"-t", std::to_string(c.threads), request};
    const traced_run r = run_pi_agm_signalled(dir, args, point_of(c.phase), c.sig);
    if (!r.traced) GTEST_SKIP() << "this system does not let a test trace the program";
    ASSERT_TRUE(r.reached) << r.out;
    EXPECT_EQ(r.out.rfind(banner, 0), 0u) << "what was printed before the signal is lost";
    std::set<std::string> expected;
    if (c.with_earlier || c.phase == Phase::written) expected.insert(name);
    const std::set<std::string> left = entries();

    if (c.phase == Phase::written) {
        // The file is complete and in place: the run ends as a finished one.
        EXPECT_EQ(r.term_signal, 0);
        EXPECT_EQ(r.exit_status, 0);
        EXPECT_NE(r.out.find("(real time)"), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find("interrupted"), std::string::npos) << r.out;
        EXPECT_EQ(left, expected);
        EXPECT_TRUE(read_file(path(name)) == digits) << "the file differs from a finished run's";
        return;
    }
    EXPECT_EQ(r.out.find("(real time)"), std::string::npos) << r.out;
    if (c.sig == SIGKILL) {
        // Nothing can clean up after SIGKILL: the temporary file stays, named for the digit
        // file it was to become and the process that wrote it, until the next run of that file.
        EXPECT_EQ(r.term_signal, SIGKILL);
        ASSERT_EQ(left.size(), expected.size() + 1);
        for (const std::string& entry : left) {
            if (entry == name) continue;
            EXPECT_TRUE(
                std::regex_match(entry, std::regex(name + "\\.tmp-[1-9][0-9]*-[A-Za-z0-9]{6}")))
                << entry;
        }
    } else {
        EXPECT_EQ(r.term_signal, 0) << "the handler did not end the run";
        EXPECT_EQ(r.exit_status, 128 + c.sig);
        // The traced run gathers both streams in one; the notice goes to standard error.
        const std::string signal_name = c.name;
        const std::string report = c.phase == Phase::computing
                                       ? "\npi-agm: interrupted by " + signal_name + "\n"
                                       : "\nwriting " + name + "...\npi-agm: interrupted by " +
                                             signal_name + "; " + name + " was not written\n";
        // A worker that takes the signal can write the notice while the line whose write the
        // signal met is still on its way out: on several threads that one line may follow it.
        const std::size_t at = r.out.rfind(report);
        const bool in_flight_after =
            c.threads > 1 && c.phase == Phase::computing && at != std::string::npos &&
            std::regex_match(r.out.substr(at + report.size()),
                             std::regex("precision= [0-9]+: [0-9.]+ sec\n"));
        EXPECT_TRUE(ends_with(r.out, report) || in_flight_after) << r.out;
        // The temporary file, made before the computation, is gone in either phase.
        EXPECT_EQ(left, expected);
    }
    if (c.with_earlier) {
        EXPECT_TRUE(read_file(path(name)) == digits) << "the earlier file changed";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Signals, Interrupted,
    testing::Values(Interrupt{SIGINT, "SIGINT", Phase::computing, true},
                    Interrupt{SIGTERM, "SIGTERM", Phase::computing, false},
                    Interrupt{SIGQUIT, "SIGQUIT", Phase::computing, false},
                    Interrupt{SIGINT, "SIGINT", Phase::writing, false},
                    Interrupt{SIGTERM, "SIGTERM", Phase::writing, true},
                    // Signals whose default ends the process without the handlers of SIGINT and
                    // SIGTERM (SIGQUIT also with a core dump).
                    Interrupt{SIGQUIT, "SIGQUIT", Phase::writing, true},
                    Interrupt{SIGUSR1, "SIGUSR1", Phase::writing, false},
                    Interrupt{SIGALRM, "SIGALRM", Phase::writing, true},
                    Interrupt{SIGXCPU, "SIGXCPU", Phase::writing, false},
                    Interrupt{SIGKILL, "SIGKILL", Phase::writing, true},
                    // The debugger's signal, sent by kill, is one like the rest.
                    Interrupt{SIGTRAP, "SIGTRAP", Phase::computing, true},
                    Interrupt{SIGTRAP, "SIGTRAP", Phase::writing, false},
                    // After the rename the run is finished, whatever arrives.
                    Interrupt{SIGTERM, "SIGTERM", Phase::written, true},
                    Interrupt{SIGINT, "SIGINT", Phase::written, false},
                    Interrupt{SIGTERM, "SIGTERM", Phase::written, false, 3},
                    Interrupt{SIGTERM, "SIGTERM", Phase::computing, false, 3}),
    case_name);

// The name the program gives a signal that ends a run, from its line.
int signal_named(const std::string& name) {
    const std::pair<const char*, int> names[] = {
        {"SIGINT", SIGINT}, {"SIGTERM", SIGTERM}, {"SIGHUP", SIGHUP}, {"SIGUSR1", SIGUSR1}};
    for (const auto& [n, sig] : names) {
        if (name == n) return sig;
    }
    return -1;
}

// Several signals at once, sent to the process or each to another of its threads, where the
// handlers run side by side: the run has one line that names one of them, its exit status is
// that signal's, and the temporary file is gone while the earlier file stays.
TEST_F(SignalsOnThreads, SeveralAtOnceGiveOneLine) {
    ASSERT_FALSE(name.empty()) << "the uninterrupted run failed";
    for (int k = 0; k < 12; ++k) {
        SCOPED_TRACE(k);
        const Phase phase = k % 3 == 2 ? Phase::written : Phase::computing;
        put_file(name, earlier);
        const bool to_threads = k % 2 == 0;
        const traced_run r = run_pi_agm_signalled(dir, {"-t", "3", request}, point_of(phase),
                                                  {SIGINT, SIGTERM, SIGHUP, SIGUSR1}, to_threads);
        if (!r.traced) GTEST_SKIP() << "this system does not let a test trace the program";
        ASSERT_TRUE(r.reached) << r.out;
        EXPECT_EQ(r.term_signal, 0);
        if (phase == Phase::written) {
            // The file was in place before the signals came: a finished run.
            EXPECT_EQ(r.exit_status, 0) << r.out;
            EXPECT_EQ(r.out.find("interrupted"), std::string::npos) << r.out;
            EXPECT_TRUE(read_file(path(name)) == digits)
                << "the file differs from a finished run's";
        } else {
            const std::regex line("pi-agm: interrupted by (SIG[A-Z0-9]+)\n");
            const auto lines = std::distance(std::sregex_iterator(r.out.begin(), r.out.end(), line),
                                             std::sregex_iterator());
            EXPECT_EQ(lines, 1) << r.out;
            std::smatch m;
            ASSERT_TRUE(std::regex_search(r.out, m, line)) << r.out;
            EXPECT_EQ(r.exit_status, 128 + signal_named(m[1])) << r.out;
            EXPECT_EQ(read_file(path(name)), earlier);
        }
        EXPECT_EQ(entries(), std::set<std::string>{name});
    }
}

// What a killed run leaves, the next run of the same digit file removes, and says so; the earlier
// file stays until that run replaces it.
TEST_F(SignalsOnThreads, TheNextRunRemovesWhatAKilledRunLeft) {
    ASSERT_FALSE(name.empty()) << "the uninterrupted run failed";
    put_file(name, earlier);
    const traced_run killed =
        run_pi_agm_signalled(dir, {request}, point_of(Phase::writing), SIGKILL);
    if (!killed.traced) GTEST_SKIP() << "this system does not let a test trace the program";
    ASSERT_EQ(killed.term_signal, SIGKILL);
    std::string leftover;
    for (const std::string& entry : entries()) {
        if (entry != name) leftover = entry;
    }
    ASSERT_FALSE(leftover.empty()) << "the killed run left nothing";
    EXPECT_EQ(read_file(path(name)), earlier);
    const run_result r = run_pi_agm(dir, request);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(without_notes(r.err), "pi-agm: removed " + leftover + ", left by a run that ended\n");
    EXPECT_EQ(entries(), std::set<std::string>{name});
    EXPECT_TRUE(read_file(path(name)) == digits);
}

// The handler and the rename exclude each other: a worker thread takes a signal while the main
// thread writes the digit file, and is held at the first system call of its handler while the
// main thread runs on. The main thread must not put the file in place meanwhile (the handler has
// taken the run's end), and once the handler goes on, the run ends as interrupted with the earlier
// file as it was.
TEST_F(SignalsOnThreads, AHandlerOnAWorkerKeepsTheRenameFromHappening) {
    ASSERT_FALSE(name.empty()) << "the uninterrupted run failed";
    put_file(name, earlier);
    std::string seen_meanwhile;
    std::set<std::string> left_meanwhile;
    const held_run h = run_pi_agm_with_handler_held(dir, {"-t", "3", request},
                                                    point_of(Phase::writing), SIGTERM, 500, [&] {
                                                        seen_meanwhile = read_file(path(name));
                                                        left_meanwhile = entries();
                                                    });
    if (!h.run.traced) GTEST_SKIP() << "this system does not let a test trace the program";
    ASSERT_TRUE(h.run.reached) << h.run.out;
    ASSERT_TRUE(h.held) << h.run.out;
    EXPECT_EQ(seen_meanwhile, earlier) << "the file was replaced while the handler ran";
    EXPECT_EQ(h.run.exit_status, 128 + SIGTERM) << h.run.out;
    EXPECT_TRUE(ends_with(h.run.out, "\nwriting " + name + "...\npi-agm: interrupted by SIGTERM; " +
                                         name + " was not written\n"))
        << h.run.out;
    EXPECT_EQ(read_file(path(name)), earlier);
    EXPECT_EQ(entries(), std::set<std::string>{name});
}

// A product whose rounding passes the watchdog's bound stops the run: status 2, a message naming
// the product's length, base and error against the bound, no digit file and the earlier one kept.
// The test build of the program takes a bound from the environment so strict that the first
// product passes it.
TEST_F(Faults, RoundingPastTheBoundStopsTheRun) {
    mp_rounding_reset();
    // Only a library that measures its roundings can trip.
    {
        constexpr int32_t nfft = 16;
        std::vector<double> d1(mp_array_doubles(nfft)), d2(mp_array_doubles(nfft)),
            d3(mp_array_doubles(nfft));
        std::vector<unsigned char> x(mp_record_bytes(nfft + 2)), t(mp_record_bytes(nfft + 2));
        auto* a = reinterpret_cast<mp_number*>(x.data());
        auto* tmp = reinterpret_cast<mp_number*>(t.data());
        mp_sscanf(nfft + 2, 4, "3.14159265358979323846", a);
        mp_mul(nfft + 2, 10000, a, a, a, tmp, nfft, d1.data(), d2.data(), d3.data());
        if (mp_rounding_read().products == 0)
            GTEST_SKIP() << "this library does not measure its roundings yet";
    }
    put_file("pi64.txt", earlier);
    std::string command = "PI_AGM_TEST_ROUNDING_BOUND=1e-300 ";
#ifdef PI_AGM_EMULATOR
    command += PI_AGM_EMULATOR " ";
#endif
    const run_result r = run_in_dir(dir, command + "'" PI_AGM_TEST_HOOKS_EXE "' 40");
    EXPECT_EQ(r.status, 2) << r.out << r.err;
    EXPECT_EQ(r.out.rfind(banner, 0), 0u) << r.out;
    EXPECT_EQ(r.out.find("writing"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("(real time)"), std::string::npos) << r.out;
    EXPECT_TRUE(std::regex_match(
        without_notes(r.err),
        std::regex(
            "pi-agm: fault in a product at nfft [0-9]+, radix 10000; no digit file written\n"
            "pi-agm: a coefficient was [0-9.e+-]+ from an integer, past the bound 1e-300\n")))
        << r.err;
    EXPECT_EQ(read_file(path("pi64.txt")), earlier);
    EXPECT_EQ(entries(), std::set<std::string>{"pi64.txt"});
}

// A fault made in one product of a run (the test build's seam): a rounded coefficient off by one,
// which only the exact check sees, or a value of the spectrum moved, which the rounding sees,
// early, midway and late in the run, on one thread and on three: status 2, the product named
// with the check it failed, no digit file and the earlier one kept.
TEST_F(Faults, AFaultInOneProductStopsTheRun) {
    struct fault_case {
        const char* plan; // PI_AGM_TEST_FAULT: product, stage, index, delta
        const char* threads;
        const char* message; // the second line
    };
    const fault_case kCases[] = {
        {"0 c 5 1", "1", "its exact check failed: the sum of its coefficients at 1 and at -1"},
        {"40 c 17 -1", "3",
         "its exact check failed: the sum of its coefficients at 1 and at -1"},
        {"150 c 1000000 1", "1",
         "its exact check failed: the sum of its coefficients at 1 and at -1"},
        {"60 s 333 7.3131", "3", "a coefficient was [0-9.e+-]+ from an integer, past the bound "
                                 "0.25|its exact check failed: .*"},
    };
    for (const fault_case& c : kCases) {
        SCOPED_TRACE(c.plan);
        put_file("pi131072.txt", earlier);
        std::string command = std::string("PI_AGM_TEST_FAULT='") + c.plan + "' ";
#ifdef PI_AGM_EMULATOR
        command += PI_AGM_EMULATOR " ";
#endif
        const run_result r = run_in_dir(
            dir, command + "'" PI_AGM_TEST_HOOKS_EXE "' -t " + c.threads + " 100000");
        EXPECT_EQ(r.status, 2) << r.out << r.err;
        EXPECT_EQ(r.out.find("writing"), std::string::npos) << r.out;
        EXPECT_TRUE(std::regex_match(
            without_notes(r.err),
            std::regex("pi-agm: fault in a product at nfft [0-9]+, radix [0-9]+; no digit file "
                       "written\npi-agm: (" +
                       std::string(c.message) + ")\n")))
            << r.err;
        EXPECT_EQ(read_file(path("pi131072.txt")), earlier);
        EXPECT_EQ(entries(), std::set<std::string>{"pi131072.txt"});
    }
}

} // namespace
