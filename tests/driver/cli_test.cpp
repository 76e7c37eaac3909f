// SPDX-License-Identifier: MIT
// The program run as a user would: command line, options, warnings, banner, usage and sizing
// report, and where each message goes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <regex>
#include <set>
#include <string>

#include "support/pi_file.h"
#include "support/run_support.h"
#include "support/temp_dir_test.h"

namespace {
const std::string& banner = pi_agm_banner;
const std::string exe = PI_AGM_EXE;
const std::string version = PI_AGM_PROJECT_VERSION;
const std::string pi64_file = "3.\n\n1415926535 8979323846 2643383279 5028841971 6939937510\n"
                              "5820974944 5923\ne0\n";
const std::string smallest_run = "; computing the smallest run, 8 decimals\n";
const std::string option_usage =
    "Usage: " + exe + " [option]... digits\nTry '" + exe + " --help' for more information.\n";

std::string bad_threads(const std::string& value) {
    return "pi-agm: invalid thread count '" + value + "' (a whole number from 0 to 1024)\n";
}

std::string beyond(const std::string& count) {
    return "pi-agm: " + count + " decimals are beyond the largest run, 1610612736\n";
}

class Cli : public temp_dir_test<> {
  protected:
    std::set<std::string> entries() const {
        std::set<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(dir))
            names.insert(e.path().filename().string());
        return names;
    }
};

int reported_nfft(const std::string& out) {
    std::smatch m;
    if (!std::regex_search(out, m, std::regex("\nnfft= ([0-9]+)\n"))) return -1;
    return std::stoi(m[1]);
}

bool is_finished_run(const std::string& out, const std::string& file) {
    return out.rfind(banner + "initializing...\n", 0) == 0 &&
           out.find("\nwriting " + file + "...\n") != std::string::npos &&
           std::regex_search(out, std::regex("\n[0-9]+\\.[0-9]{2} sec\\. \\(real time\\)\n$"));
}

// What a command line gives: the exit status, what goes to each stream and the digit file.
enum class Out { run, usage, nothing, allocation_failure };
struct ArgCase {
    const char* args; // as the shell reads them
    int status;
    Out out;
    std::string err;  // all of standard error
    const char* file; // the digit file written, or nullptr for none
};

TEST_F(Cli, EveryKindOfArgument) {
    const std::string usage = banner + "Usage: " + exe + " digits\n";
    const ArgCase table[] = {
        // Plain counts, with blanks and a + sign, after -- too: no word on standard error.
        {"40", 0, Out::run, "", "pi64.txt"},
        {"' 40 '", 0, Out::run, "", "pi64.txt"},
        {"+40", 0, Out::run, "", "pi64.txt"},
        {"-- 40", 0, Out::run, "", "pi64.txt"},
        {"0", 0, Out::run, "", "pi8.txt"},
        // Counts read as atoi reads them, each with one warning that says how.
        {"abc", 0, Out::run, "pi-agm: 'abc' is not a number" + smallest_run, "pi8.txt"},
        {"''", 0, Out::run, "pi-agm: '' is not a number" + smallest_run, "pi8.txt"},
        {"-5", 0, Out::run, "pi-agm: '-5' read as -5" + smallest_run, "pi8.txt"},
        {"-- -5", 0, Out::run, "pi-agm: '-5' read as -5" + smallest_run, "pi8.txt"},
        {"-0", 0, Out::run, "pi-agm: '-0' read as 0" + smallest_run, "pi8.txt"},
        {"1e6", 0, Out::run, "pi-agm: '1e6' read as 1\n", "pi8.txt"},
        {"1,000,000", 0, Out::run, "pi-agm: '1,000,000' read as 1\n", "pi8.txt"},
        {"1000abc", 0, Out::run, "pi-agm: '1000abc' read as 1000\n", "pi1024.txt"},
        {"' 0040x'", 0, Out::run, "pi-agm: ' 0040x' read as 40\n", "pi64.txt"},
        {"-99999999999999999999999", 0, Out::run,
         "pi-agm: '-99999999999999999999999' read as -99999999999999999999999" + smallest_run,
         "pi8.txt"},
        // A wrong number of operands: the banner and the usage line, as always.
        {"", 1, Out::usage, "", nullptr},
        {"1 2", 1, Out::usage, "", nullptr},
        {"--", 1, Out::usage, "", nullptr},
        {"40 -h", 1, Out::usage, "", nullptr},
        // Unknown options, and a value given to an option that takes none.
        {"-x", 1, Out::nothing, "pi-agm: unknown option '-x'\n" + option_usage, nullptr},
        {"-x 40", 1, Out::nothing, "pi-agm: unknown option '-x'\n" + option_usage, nullptr},
        {"--digits 40", 1, Out::nothing, "pi-agm: unknown option '--digits'\n" + option_usage,
         nullptr},
        {"--help=yes", 1, Out::nothing, "pi-agm: option '--help' takes no value\n" + option_usage,
         nullptr},
        {"-hx", 1, Out::nothing, "pi-agm: unknown option '-x'\n" + option_usage, nullptr},
        {"-h -x", 1, Out::nothing, "pi-agm: unknown option '-x'\n" + option_usage, nullptr},
        // Thread counts in every form of the option; a bad one is refused before anything runs.
        {"-t 2 40", 0, Out::run, "", "pi64.txt"},
        {"-t3 40", 0, Out::run, "", "pi64.txt"},
        {"--threads=0 40", 0, Out::run, "", "pi64.txt"},
        {"--threads 1024 40", 0, Out::run, "", "pi64.txt"},
        {"--threads=1 -- 40", 0, Out::run, "", "pi64.txt"},
        {"-t 1025 40", 1, Out::nothing, bad_threads("1025") + option_usage, nullptr},
        {"-t -1 40", 1, Out::nothing, bad_threads("-1") + option_usage, nullptr},
        {"-t 2x 40", 1, Out::nothing, bad_threads("2x") + option_usage, nullptr},
        {"--threads=1.5 40", 1, Out::nothing, bad_threads("1.5") + option_usage, nullptr},
        {"--threads='' 40", 1, Out::nothing, bad_threads("") + option_usage, nullptr},
        {"-t ' 2' 40", 1, Out::nothing, bad_threads(" 2") + option_usage, nullptr},
        {"-t 99999999999999999999 40", 1, Out::nothing,
         bad_threads("99999999999999999999") + option_usage, nullptr},
        {"--threads", 1, Out::nothing, "pi-agm: option '--threads' needs a value\n" + option_usage,
         nullptr},
        {"40 -t", 1, Out::usage, "", nullptr},
        // Counts beyond the 32-bit range.
        {"2147483648", 1, Out::allocation_failure, beyond("2147483648"), nullptr},
        {"99999999999999999999999", 1, Out::allocation_failure, beyond("1099511627776"), nullptr},
        // Within that range but beyond the largest length: 3 * 2^29 + 4 decimals.
        {"1610612740", 1, Out::allocation_failure, beyond("1610612740"), nullptr},
    };
    for (const ArgCase& c : table) {
        SCOPED_TRACE(std::string("pi-agm ") + c.args);
        std::filesystem::remove_all(dir);
        std::filesystem::create_directory(dir);
        const run_result r = run_pi_agm(dir, c.args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(without_notes(r.err), c.err);
        switch (c.out) {
        case Out::run:
            EXPECT_TRUE(is_finished_run(r.out, c.file)) << r.out;
            break;
        case Out::usage:
            EXPECT_EQ(r.out, usage);
            break;
        case Out::nothing:
            EXPECT_EQ(r.out, "");
            break;
        case Out::allocation_failure:
            EXPECT_EQ(r.out, banner + "initializing...\nAllocation Failure!\n");
            break;
        }
        if (c.file == nullptr) {
            EXPECT_TRUE(entries().empty());
            continue;
        }
        EXPECT_EQ(entries(), std::set<std::string>{c.file});
        const std::string decimals = pi_file_decimals(read_file(dir + "/" + c.file));
        EXPECT_EQ(decimals.size(), std::stoul(std::string(c.file).substr(2)));
        EXPECT_EQ(decimals.substr(0, 8), "14159265");
    }
}

TEST_F(Cli, ReportsTheSizingOfEveryRequest) {
    const std::pair<const char*, int> table[] = {
        {"0", 2},      {"5", 2},       {"11", 2},          {"12", 4},     {"40", 16},
        {"1000", 256}, {"1024", 256},  {"1027", 256},      {"1028", 512}, {"-7", 2},
        {"abc", 2},    {"' 100'", 32}, {"-99999999999", 2}};
    for (const auto& [args, nfft] : table) {
        const run_result r = run_pi_agm(dir, args);
        EXPECT_EQ(r.status, 0) << args;
        EXPECT_EQ(r.out.rfind(banner + "initializing...\n", 0), 0u) << args;
        EXPECT_EQ(reported_nfft(r.out), nfft) << args;
        EXPECT_TRUE(
            std::regex_search(r.out, std::regex("\n[0-9]+\\.[0-9]{2} sec\\. \\(real time\\)\n$")))
            << r.out;
    }
}

TEST_F(Cli, HelpNamesEveryOptionAndWhatIsWritten) {
    for (const char* args : {"-h", "--help", "--he", "-h 40", "-Vh"}) {
        SCOPED_TRACE(args);
        const run_result r = run_pi_agm(dir, args);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.out.rfind("Usage: " + exe + " [option]... digits\n", 0), 0u) << r.out;
        for (const char* part :
             {"\n  -h, --help ", "\n  -V, --version ", "\n  -t, --threads THREADS ", "\n  -- ",
              "piN.txt", "standard output", "warnings and errors", "Exit status: "}) {
            EXPECT_NE(r.out.find(part), std::string::npos) << part;
        }
        EXPECT_TRUE(entries().empty()) << "nothing is computed";
    }
}

TEST_F(Cli, VersionNamesTheProgramAndBothLibraries) {
    for (const char* args : {"-V", "--version", "-V 40"}) {
        const run_result r = run_pi_agm(dir, args);
        EXPECT_EQ(r.status, 0) << args;
        EXPECT_EQ(r.err, "") << args;
        EXPECT_EQ(r.out, "pi-agm " + version + "\nlibraries: pi-agm-mp " + version +
                             ", pi-agm-fft " + version + "\n")
            << args;
        EXPECT_TRUE(entries().empty()) << args;
    }
}

// Standard output that takes nothing ends the run at its first line: a message on standard
// error, status 1, and no digit file.
TEST_F(Cli, StandardOutputOnAFullDevice) {
    if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
    const std::string full = ": cannot write the standard output: No space left on device\n";
    for (const char* args : {"40", "", "--help", "--version"}) {
        SCOPED_TRACE(args);
        const run_result r = run_in_dir(dir, pi_agm_command() + " " + args + " >/dev/full");
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "pi-agm" + full);
        EXPECT_TRUE(entries().empty());
    }
}

// A pipe whose reader has gone: the write fails with EPIPE (not a killing SIGPIPE), which is
// reported like any other failed write.
TEST_F(Cli, StandardOutputIntoAClosedPipe) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    close(fds[0]);
    const run_result r = run_pi_agm_with_stdout(dir, {"40"}, fds[1]);
    close(fds[1]);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "pi-agm: cannot write the standard output: Broken pipe\n");
    EXPECT_TRUE(entries().empty());
}

// Closed standard streams are opened on /dev/null: the digit file cannot take descriptor 1 and
// receive the report, and the run goes on as with its output discarded.
TEST_F(Cli, ClosedStandardStreamsLeaveTheDigitFileIntact) {
    for (const char* closing : {">&-", ">&- 2>&-", "<&- >&- 2>&-"}) {
        SCOPED_TRACE(closing);
        const run_result r = run_in_dir(dir, pi_agm_command() + " 40 " + closing);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(without_notes(r.err), "");
        EXPECT_EQ(entries(), std::set<std::string>{"pi64.txt"});
        EXPECT_EQ(read_file(dir + "/pi64.txt"), pi64_file);
    }
    // A warning with standard error closed goes nowhere and changes nothing else.
    const run_result r = run_in_dir(dir, pi_agm_command() + " 40abc 2>&-");
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(is_finished_run(r.out, "pi64.txt")) << r.out;
    EXPECT_EQ(read_file(dir + "/pi64.txt"), pi64_file);
}

} // namespace
