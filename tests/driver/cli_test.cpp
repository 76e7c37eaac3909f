// SPDX-License-Identifier: MIT
// The program run as a user would: command line, options, warnings, banner, usage and sizing
// report, where each message goes and which file each command line leaves.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "base/isa.h"
#include "support/pi_file.h"
#include "support/pi_reference.h"
#include "support/run_support.h"
#include "support/temp_dir_test.h"

namespace {
const std::string& banner = pi_agm_banner;
const std::string exe = PI_AGM_EXE;
const std::string version = PI_AGM_PROJECT_VERSION;
const std::string pi64 = "1415926535897932384626433832795028841971693993751058209749445923";
const std::string pi64_file = "3.\n\n1415926535 8979323846 2643383279 5028841971 6939937510\n"
                              "5820974944 5923\ne0\n";
const std::string smallest_run = "; computing the smallest run, 8 decimals\n";
const std::string option_usage =
    "Usage: " + exe + " [option]... DIGITS\nTry '" + exe + " --help' for more information.\n";
const std::string report_usage = banner + "Usage: " + exe + " digits\n";

std::string bad_threads(const std::string& value) {
    return "pi-agm: invalid thread count '" + value + "' (a whole number from 0 to 1024)\n";
}

std::string beyond(const std::string& count) {
    return "pi-agm: " + count + " decimals are beyond the largest run, 1610612736\n";
}

std::string bad_exact(const std::string& count) {
    return "pi-agm: --exact needs a count of 1 or more, not '" + count + "'\n" + option_usage;
}

// The lines of a text.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    for (std::size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos;
         start = end + 1) {
        lines.push_back(text.substr(start, end - start));
    }
    return lines;
}

class Cli : public temp_dir_test<> {
  protected:
    std::set<std::string> entries() const { return dir_entries(dir); }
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

// What standard output holds: a finished run's report, the banner and usage line of a wrong
// operand count, nothing, the start of a run refused for its size, or digits alone (-o -), the
// report then being on standard error.
enum class Out { run, usage, nothing, allocation_failure, refused, digits };

// A file a command line leaves: under its name in the run's directory, either a digit file of
// that many decimals in that layout or a file the test put there beforehand, untouched.
struct FileCase {
    const char* path;
    int64_t decimals; // 0: the earlier file, kept
    bool plain = false;
};

// A file put in the run's directory before the command line runs: an earlier digit file of the
// same name, a directory.
constexpr char kEarlier[] = "earlier digits\n";

// @ in args, err and writing stands for the run's directory.
struct ArgCase {
    const char* args; // as the shell reads them
    int status;
    Out out;
    std::string err;             // standard error without the notes of a run
    std::vector<FileCase> files; // every entry the directory holds afterwards
    const char* prepare = "";    // a shell command run in the directory first
    FileCase on_stdout = {};     // with Out::digits, what standard output holds
    const char* writing = "";    // the name the report writes, if not the last file's
};

std::string with_dir(std::string text, const std::string& dir) {
    for (std::size_t at; (at = text.find('@')) != std::string::npos;) text.replace(at, 1, dir);
    return text;
}

// The content a digit file of that many decimals must have, from the reference digits; empty
// where there is no reference.
std::string expected_file(int64_t decimals, bool plain) {
    const std::string d = pi_reference_decimals(decimals);
    if (d.empty()) return {};
    return plain ? pi_file_plain(d) : pi_file_layout(d);
}

void expect_digit_file(const std::string& content, int64_t decimals, bool plain) {
    // The size follows from the count alone; the first bytes are pi's in every run.
    const std::string shape(static_cast<std::size_t>(decimals), '0');
    EXPECT_EQ(content.size(), (plain ? pi_file_plain(shape) : pi_file_layout(shape)).size());
    const std::string first =
        pi64.substr(0, static_cast<std::size_t>(std::min<int64_t>(decimals, 8)));
    const std::string head = plain ? "3." + first : "3.\n\n" + first;
    EXPECT_EQ(content.substr(0, head.size()), head);
    const std::string expected = expected_file(decimals, plain);
    if (expected.empty()) return;
    const std::size_t tail = std::min<std::size_t>(24, expected.size());
    EXPECT_EQ(content.substr(content.size() - std::min(tail, content.size())),
              expected.substr(expected.size() - tail));
    EXPECT_TRUE(content == expected) << "the digit file differs from the reference";
}

TEST_F(Cli, EveryKindOfArgument) {
    const ArgCase table[] = {
        // Plain counts, with blanks and a + sign, after -- too: no word on standard error.
        {"40", 0, Out::run, "", {{"pi64.txt", 64}}},
        {"' 40 '", 0, Out::run, "", {{"pi64.txt", 64}}},
        {"+40", 0, Out::run, "", {{"pi64.txt", 64}}},
        {"-- 40", 0, Out::run, "", {{"pi64.txt", 64}}},
        {"0", 0, Out::run, "", {{"pi8.txt", 8}}},
        // Counts read as atoi reads them, each with one warning that says how.
        {"abc", 0, Out::run, "pi-agm: 'abc' is not a number" + smallest_run, {{"pi8.txt", 8}}},
        {"''", 0, Out::run, "pi-agm: '' is not a number" + smallest_run, {{"pi8.txt", 8}}},
        {"-5", 0, Out::run, "pi-agm: '-5' read as -5" + smallest_run, {{"pi8.txt", 8}}},
        {"-- -5", 0, Out::run, "pi-agm: '-5' read as -5" + smallest_run, {{"pi8.txt", 8}}},
        {"-t 2 -5", 0, Out::run, "pi-agm: '-5' read as -5" + smallest_run, {{"pi8.txt", 8}}},
        {"-0", 0, Out::run, "pi-agm: '-0' read as 0" + smallest_run, {{"pi8.txt", 8}}},
        {"1e6", 0, Out::run, "pi-agm: '1e6' read as 1\n", {{"pi8.txt", 8}}},
        {"1,000,000", 0, Out::run, "pi-agm: '1,000,000' read as 1\n", {{"pi8.txt", 8}}},
        {"1000abc", 0, Out::run, "pi-agm: '1000abc' read as 1000\n", {{"pi1024.txt", 1024}}},
        {"' 0040x'", 0, Out::run, "pi-agm: ' 0040x' read as 40\n", {{"pi64.txt", 64}}},
        {"-99999999999999999999999",
         0,
         Out::run,
         "pi-agm: '-99999999999999999999999' read as -99999999999999999999999" + smallest_run,
         {{"pi8.txt", 8}}},
        // A wrong number of operands: the banner and the usage line of the report, and why on
        // standard error.
        {"", 1, Out::usage, "pi-agm: missing operand DIGITS\n" + option_usage, {}},
        {"--", 1, Out::usage, "pi-agm: missing operand DIGITS\n" + option_usage, {}},
        {"-t 2", 1, Out::usage, "pi-agm: missing operand DIGITS\n" + option_usage, {}},
        {"1 2", 1, Out::usage, "pi-agm: extra operand '2'\n" + option_usage, {}},
        {"1 -t 2 3", 1, Out::usage, "pi-agm: extra operand '3'\n" + option_usage, {}},
        {"40 -- 2", 1, Out::usage, "pi-agm: extra operand '2'\n" + option_usage, {}},
        {"-- 40 -t 2", 1, Out::usage, "pi-agm: extra operand '-t'\n" + option_usage, {}},
        {"40 -5", 1, Out::usage, "pi-agm: extra operand '-5'\n" + option_usage, {}},
        // Unknown options, and a value given to an option that takes none, before or after
        // the count.
        {"-x", 1, Out::nothing, "pi-agm: unknown option '-x'\n" + option_usage, {}},
        {"-x 40", 1, Out::nothing, "pi-agm: unknown option '-x'\n" + option_usage, {}},
        {"40 -x", 1, Out::nothing, "pi-agm: unknown option '-x'\n" + option_usage, {}},
        {"--digits 40", 1, Out::nothing, "pi-agm: unknown option '--digits'\n" + option_usage, {}},
        {"--help=yes",
         1,
         Out::nothing,
         "pi-agm: option '--help' takes no value\n" + option_usage,
         {}},
        {"--exact=yes 40",
         1,
         Out::nothing,
         "pi-agm: option '--exact' takes no value\n" + option_usage,
         {}},
        {"-hx", 1, Out::nothing, "pi-agm: unknown option '-x'\n" + option_usage, {}},
        {"-h -x", 1, Out::nothing, "pi-agm: unknown option '-x'\n" + option_usage, {}},
        // Thread counts in every form of the option, before and after the count; a bad one is
        // refused before anything runs.
        {"-t 2 40", 0, Out::run, "", {{"pi64.txt", 64}}},
        {"40 -t 2", 0, Out::run, "", {{"pi64.txt", 64}}},
        {"-t3 40", 0, Out::run, "", {{"pi64.txt", 64}}},
        {"40 --threads=0", 0, Out::run, "", {{"pi64.txt", 64}}},
        {"--threads 1024 40", 0, Out::run, "", {{"pi64.txt", 64}}},
        {"--threads=1 -- 40", 0, Out::run, "", {{"pi64.txt", 64}}},
        {"-t 1025 40", 1, Out::nothing, bad_threads("1025") + option_usage, {}},
        {"-t -1 40", 1, Out::nothing, bad_threads("-1") + option_usage, {}},
        {"40 -t 2x", 1, Out::nothing, bad_threads("2x") + option_usage, {}},
        {"--threads=1.5 40", 1, Out::nothing, bad_threads("1.5") + option_usage, {}},
        {"--threads='' 40", 1, Out::nothing, bad_threads("") + option_usage, {}},
        {"-t ' 2' 40", 1, Out::nothing, bad_threads(" 2") + option_usage, {}},
        {"-t 99999999999999999999 40",
         1,
         Out::nothing,
         bad_threads("99999999999999999999") + option_usage,
         {}},
        {"--threads",
         1,
         Out::nothing,
         "pi-agm: option '--threads' needs a value\n" + option_usage,
         {}},
        {"40 -t", 1, Out::nothing, "pi-agm: option '-t' needs a value\n" + option_usage, {}},
        // Counts beyond the 32-bit range, named as typed, and beyond the 64-bit range.
        {"2147483648", 1, Out::allocation_failure, beyond("2147483648"), {}},
        {"+0002147483648", 1, Out::allocation_failure, beyond("2147483648"), {}},
        {"9223372036854775807", 1, Out::allocation_failure, beyond("9223372036854775807"), {}},
        {"9223372036854775808",
         1,
         Out::allocation_failure,
         "pi-agm: the count is beyond the integer range; the largest run is 1610612736\n",
         {}},
        {"99999999999999999999999",
         1,
         Out::allocation_failure,
         "pi-agm: the count is beyond the integer range; the largest run is 1610612736\n",
         {}},
        // Within that range but beyond the largest length: 3 * 2^29 + 4 decimals; with --exact,
        // one more than the largest run.
        {"1610612740", 1, Out::allocation_failure, beyond("1610612740"), {}},
        {"--exact 1610612737", 1, Out::allocation_failure, beyond("1610612737"), {}},
        // --exact: the file holds the decimals asked and is named for them, before or after the
        // count; a count of 0 or less is refused.
        {"--exact 1000", 0, Out::run, "", {{"pi1000.txt", 1000}}},
        {"1000 --exact", 0, Out::run, "", {{"pi1000.txt", 1000}}},
        {"--exact 1", 0, Out::run, "", {{"pi1.txt", 1}}},
        {"--exact 50", 0, Out::run, "", {{"pi50.txt", 50}}},
        {"--exact 1027", 0, Out::run, "", {{"pi1027.txt", 1027}}},
        {"--exact 1e3", 0, Out::run, "pi-agm: '1e3' read as 1\n", {{"pi1.txt", 1}}},
        {"--exact 0", 1, Out::nothing, bad_exact("0"), {}},
        {"--exact -5", 1, Out::nothing, bad_exact("-5"), {}},
        {"40abc --exact -- -5", 1, Out::usage, "pi-agm: extra operand '-5'\n" + option_usage, {}},
        {"--exact abc", 1, Out::nothing, bad_exact("abc"), {}},
        {"--exact ''", 1, Out::nothing, bad_exact(""), {}},
        {"--exact 0",
         1,
         Out::nothing,
         bad_exact("0"),
         {{"pi8.txt", 0}},
         "echo earlier digits >pi8.txt"},
        // -o: any name in any directory, in every form of the option.
        {"-o out.txt 40", 0, Out::run, "", {{"out.txt", 64}}},
        {"40 -o out.txt", 0, Out::run, "", {{"out.txt", 64}}},
        {"-oout.txt 40", 0, Out::run, "", {{"out.txt", 64}}},
        {"--output=out.txt 40", 0, Out::run, "", {{"out.txt", 64}}},
        {"--output out.txt --exact 1000", 0, Out::run, "", {{"out.txt", 1000}}},
        {"-o sub/pi.txt 40", 0, Out::run, "", {{"sub", 0}, {"sub/pi.txt", 64}}, "mkdir sub"},
        {"-o @/abs.txt 40", 0, Out::run, "", {{"abs.txt", 64}}, "", {}, "@/abs.txt"},
        {"-o pi64.txt 40", 0, Out::run, "", {{"pi64.txt", 64}}, "echo earlier digits >pi64.txt"},
        {"-o ./- 40", 0, Out::run, "", {{"-", 64}}, "", {}, "./-"},
        // -o with a bad name: refused before anything runs; an earlier file stays.
        {"-o '' 40",
         1,
         Out::nothing,
         "pi-agm: invalid output file '' (a file name, or - for standard output)\n" + option_usage,
         {}},
        {"--output= 40",
         1,
         Out::nothing,
         "pi-agm: invalid output file '' (a file name, or - for standard output)\n" + option_usage,
         {}},
        {"-o sub 40",
         1,
         Out::nothing,
         "pi-agm: output file 'sub' names a directory\n" + option_usage,
         {{"sub", 0}},
         "mkdir sub"},
        {"40 -o @",
         1,
         Out::nothing,
         "pi-agm: output file '@' names a directory\n" + option_usage,
         {}},
        {"-o sub/ 40",
         1,
         Out::nothing,
         "pi-agm: output file 'sub/' names a directory\n" + option_usage,
         {}},
        {"-o", 1, Out::nothing, "pi-agm: option '-o' needs a value\n" + option_usage, {}},
        {"40 --output",
         1,
         Out::nothing,
         "pi-agm: option '--output' needs a value\n" + option_usage,
         {}},
        // A directory that does not exist is found by the checks before the run, as for the
        // current directory.
        {"-o nosub/pi.txt 40",
         1,
         Out::refused,
         "pi-agm: cannot write nosub/pi.txt: No such file or directory\n",
         {}},
        // --format: the layout, before or after the count; a name it does not know is refused.
        {"--format=plain 40", 0, Out::run, "", {{"pi64.txt", 64, true}}},
        {"40 --format plain", 0, Out::run, "", {{"pi64.txt", 64, true}}},
        {"--format=grouped 40", 0, Out::run, "", {{"pi64.txt", 64}}},
        {"--format=plain --exact 1000 -o x", 0, Out::run, "", {{"x", 1000, true}}},
        {"--format=xml 40",
         1,
         Out::nothing,
         "pi-agm: invalid format 'xml' (grouped or plain)\n" + option_usage,
         {{"pi64.txt", 0}},
         "echo earlier digits >pi64.txt"},
        {"--format=Plain 40",
         1,
         Out::nothing,
         "pi-agm: invalid format 'Plain' (grouped or plain)\n" + option_usage,
         {}},
        {"--format= 40",
         1,
         Out::nothing,
         "pi-agm: invalid format '' (grouped or plain)\n" + option_usage,
         {}},
        {"40 --format",
         1,
         Out::nothing,
         "pi-agm: option '--format' needs a value\n" + option_usage,
         {}},
        // -o -: the digits alone on standard output, the report on standard error; a wrong
        // operand count's banner and usage line go there too.
        {"-o - 40", 0, Out::digits, "", {}, "", {"-", 64}},
        {"40 --output=- --exact --format=plain", 0, Out::digits, "", {}, "", {"-", 40, true}},
        {"-o - 1 2",
         1,
         Out::nothing,
         report_usage + "pi-agm: extra operand '2'\n" + option_usage,
         {}},
    };
    for (const ArgCase& c : table) {
        const std::string args = with_dir(c.args, dir);
        SCOPED_TRACE("pi-agm " + args);
        std::filesystem::remove_all(dir);
        std::filesystem::create_directory(dir);
        if (*c.prepare != '\0') {
            ASSERT_EQ(run_in_dir(dir, c.prepare).status, 0);
        }
        const run_result r = run_pi_agm(dir, args);
        EXPECT_EQ(r.status, c.status);
        switch (c.out) {
        case Out::run:
            EXPECT_TRUE(is_finished_run(r.out, *c.writing != '\0' ? with_dir(c.writing, dir)
                                                                  : c.files.back().path))
                << r.out;
            break;
        case Out::usage:
            EXPECT_EQ(r.out, report_usage);
            break;
        case Out::nothing:
            EXPECT_EQ(r.out, "");
            break;
        case Out::allocation_failure:
            EXPECT_EQ(r.out, banner + "initializing...\nAllocation Failure!\n");
            break;
        case Out::refused:
            EXPECT_EQ(r.out, banner + "initializing...\n");
            break;
        case Out::digits:
            expect_digit_file(r.out, c.on_stdout.decimals, c.on_stdout.plain);
            break;
        }
        if (c.out == Out::digits) {
            // The report and the notes, which name where the digits went.
            EXPECT_TRUE(is_finished_run(without_notes(r.err), "the standard output")) << r.err;
            EXPECT_NE(r.err.find("\npi-agm: wrote " + std::to_string(c.on_stdout.decimals) +
                                 " decimals to the standard output in "),
                      std::string::npos)
                << r.err;
        } else {
            EXPECT_EQ(without_notes(r.err), with_dir(c.err, dir));
        }
        std::set<std::string> expected_entries;
        for (const FileCase& f : c.files) {
            const std::string path = f.path;
            if (path.find('/') == std::string::npos) expected_entries.insert(path);
        }
        EXPECT_EQ(entries(), expected_entries);
        for (const FileCase& f : c.files) {
            SCOPED_TRACE(f.path);
            const std::string full = dir + "/" + f.path;
            if (std::filesystem::is_directory(full)) continue;
            bool exists = false;
            const std::string content = read_file(full, &exists);
            ASSERT_TRUE(exists);
            if (f.decimals == 0) {
                EXPECT_EQ(content, kEarlier);
            } else {
                expect_digit_file(content, f.decimals, f.plain);
            }
        }
    }
}

TEST_F(Cli, ReportsTheSizingOfEveryRequest) {
    const std::pair<const char*, int> table[] = {
        {"0", 2},
        {"5", 2},
        {"11", 2},
        {"12", 4},
        {"40", 16},
        {"1000", 256},
        {"1024", 256},
        {"1027", 256},
        {"1028", 512},
        {"-7", 2},
        {"abc", 2},
        {"' 100'", 32},
        {"-99999999999", 2},
        // --exact sizes the run as without it, unless that holds fewer decimals than asked: a
        // count that is no multiple of 4 then takes the next length.
        {"--exact 1000", 256},
        {"--exact 1024", 256},
        {"--exact 1025", 512},
        {"--exact 1027", 512},
        {"--exact 1028", 512},
        {"--exact 11", 4},
        {"--exact 8", 2},
        {"--exact 9", 4}};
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
    for (const char* args : {"-h", "--help", "--he", "-h 40", "40 -h", "-Vh", "1 2 --help"}) {
        SCOPED_TRACE(args);
        const run_result r = run_pi_agm(dir, args);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.out.rfind("Usage: " + exe + " [option]... DIGITS\n", 0), 0u) << r.out;
        for (const char* part :
             {"\n  -h, --help ", "\n  -V, --version ", "\n  -t, --threads=THREADS ",
              "\n  -o, --output=FILE ", "\n      --exact ", "\n      --format=FORMAT ", "\n  -- ",
              "piN.txt", "standard output", "warnings,", "PI_AGM_ISA", "Exit status: "}) {
            EXPECT_NE(r.out.find(part), std::string::npos) << part;
        }
        // What a run gives: the 4 * nfft decimals of its length, not the number requested.
        EXPECT_EQ(r.out.find("at least the requested"), std::string::npos);
        EXPECT_EQ(r.out.find("neon"), std::string::npos);
        // Every line fits 80 columns, the usage line with a program name of pi-agm's length.
        const std::vector<std::string> lines = lines_of(r.out);
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const std::size_t width = i == 0 ? lines[i].size() - exe.size() + 6 : lines[i].size();
            EXPECT_LE(width, 80u) << lines[i];
        }
        EXPECT_TRUE(entries().empty()) << "nothing is computed";
    }
}

// The forms this processor runs, by rank, as --version names them.
std::string forms_that_run() {
    std::string forms;
    for (int i = 0; i < pi_agm::isa_form_count; ++i) {
        const auto f = static_cast<pi_agm::isa_form>(i);
        if (!pi_agm::isa_runs(f)) continue;
        forms += (forms.empty() ? "" : ", ") + std::string(pi_agm::isa_name(f));
    }
    return forms;
}

TEST_F(Cli, VersionNamesTheProgramBothLibrariesAndTheForms) {
    for (const char* args : {"-V", "--version", "-V 40", "40 -V"}) {
        const run_result r = run_pi_agm(dir, args);
        EXPECT_EQ(r.status, 0) << args;
        EXPECT_EQ(r.err, "") << args;
        EXPECT_EQ(r.out,
                  "pi-agm " + version + "\nlibraries: pi-agm-mp " + version + ", pi-agm-fft " +
                      version + "\ninstruction-set forms this processor runs: " + forms_that_run() +
                      "\ninstruction-set form chosen: " + pi_agm::isa_name(pi_agm::isa_chosen()) +
                      "\n")
            << args;
        EXPECT_TRUE(entries().empty()) << args;
    }
}

// Every message of a bad command line fits 80 columns, with a program name of pi-agm's length.
TEST_F(Cli, MessagesFitEightyColumns) {
    for (const char* args :
         {"", "1 2", "-x", "--help=yes", "-t 1025 40", "--exact 0", "--format=xml 40", "-o '' 40",
          "-o . 40", "2147483648", "99999999999999999999999", "1610612740", "'1,000,000'"}) {
        SCOPED_TRACE(args);
        const run_result r = run_pi_agm(dir, args);
        std::string text = r.out + r.err;
        for (std::size_t at; (at = text.find(exe)) != std::string::npos;)
            text.replace(at, exe.size(), "pi-agm");
        for (const std::string& line : lines_of(text)) EXPECT_LE(line.size(), 80u) << line;
    }
}

// Standard output that takes nothing ends the run at its first line: a message on standard
// error, status 1, and no digit file; digits for standard output (-o -) end it when they are
// written.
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
    const run_result r = run_in_dir(dir, pi_agm_command() + " -o - 40 >/dev/full");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("\nwriting the standard output...\npi-agm" + full), std::string::npos)
        << r.err;
    EXPECT_EQ(r.err.find("(real time)"), std::string::npos) << r.err;
    EXPECT_TRUE(entries().empty());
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
