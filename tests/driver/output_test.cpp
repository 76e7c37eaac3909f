// SPDX-License-Identifier: MIT
// Where the digits go and in which form: files cut to the decimals asked (--exact), the plain
// layout, standard output (-o -) and the last decimals the summary names.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>
#include <string>

#include "driver/output.h"
#include "support/pi_file.h"
#include "support/pi_reference.h"
#include "support/run_support.h"
#include "support/temp_dir_test.h"

namespace {

class Output : public temp_dir_test<> {
  protected:
    std::set<std::string> entries() const { return dir_entries(dir); }
    // Runs the program with args in a directory of its own and takes the file it names away.
    taken_file run_and_take(const std::string& args, run_result* result = nullptr) {
        const run_result r = run_pi_agm(dir, args);
        EXPECT_EQ(r.status, 0) << args << "\n" << r.err;
        if (result != nullptr) *result = r;
        return take_digit_file(dir, r.out);
    }
};

// The summary's line of the last decimals.
std::string last_decimals_line(const std::string& err) {
    std::smatch m;
    if (!std::regex_search(err, m, std::regex("\npi-agm: (decimals? [0-9,-]+: [0-9]+)\n")))
        return {};
    return m[1];
}

// A cut keeps the first decimals and the exponent part; a cut at or past the end changes nothing.
TEST(CutText, KeepsTheFirstDecimalsAndTheExponent) {
    const struct {
        const char* text;
        int64_t decimals;
        const char* cut;
    } table[] = {
        {"3.14159265e0", 1, "3.1e0"},          {"3.14159265e0", 5, "3.14159e0"},
        {"3.14159265e0", 7, "3.1415926e0"},    {"3.14159265e0", 8, "3.14159265e0"},
        {"3.14159265e0", 100, "3.14159265e0"}, {"3.1415e-12", 2, "3.14e-12"},
    };
    for (const auto& c : table) {
        std::string text = c.text;
        driver_cut_text(text.data(), c.decimals);
        EXPECT_STREQ(text.c_str(), c.cut) << c.text << " at " << c.decimals;
    }
}

// With --exact the file holds the first DIGITS decimals of the run without it, in the same
// layout: byte for byte the file of a longer run cut there, whatever length the run itself took.
TEST_F(Output, ExactFilesAreThePrefixOfTheFullRun) {
    const struct {
        const char* exact; // the --exact request
        const char* full;  // a request whose run computes at least as many decimals
    } table[] = {{"1", "40"},        {"8", "40"},          {"10", "40"},          {"50", "40"},
                 {"64", "40"},       {"1000", "1000"},     {"1027", "2048"},      {"2000", "4000"},
                 {"65536", "65536"}, {"100000", "100000"}, {"1000000", "1000000"}};
    for (const auto& c : table) {
        SCOPED_TRACE(std::string("--exact ") + c.exact);
        const taken_file full = run_and_take(c.full);
        const taken_file exact = run_and_take(std::string("--exact ") + c.exact);
        const std::size_t count = std::stoul(c.exact);
        EXPECT_EQ(exact.name, "pi" + std::string(c.exact) + ".txt");
        const std::string decimals = pi_file_decimals(full.contents);
        ASSERT_GE(decimals.size(), count);
        EXPECT_TRUE(exact.contents == pi_file_layout(decimals.substr(0, count)))
            << exact.contents.substr(0, 200);
        const taken_file plain = run_and_take(std::string("--format=plain --exact ") + c.exact);
        EXPECT_TRUE(plain.contents == pi_file_plain(decimals.substr(0, count)));
    }
}

// The summary names the last ten decimals written: at a million, the ten that published tables
// end their first million with; at the run's own length, the reference's.
TEST_F(Output, TheSummaryNamesTheLastTenDecimals) {
    run_result r{};
    (void)run_and_take("--exact 1000000", &r);
    EXPECT_EQ(last_decimals_line(r.err), "decimals 999,991-1,000,000: 5779458151") << r.err;
    (void)run_and_take("1000000", &r);
    if (!pi_reference_available()) GTEST_SKIP() << "no MPFR reference";
    const std::string reference = pi_reference_decimals(1048576);
    EXPECT_EQ(last_decimals_line(r.err),
              "decimals 1,048,567-1,048,576: " + reference.substr(1048576 - 10))
        << r.err;
}

// -o -: standard output holds the digit file the run writes without it, and nothing else; the
// report is on standard error, and no file is made.
TEST_F(Output, StandardOutputHoldsTheDigitsAlone) {
    for (const char* format : {"", "--format=plain "}) {
        SCOPED_TRACE(format);
        const taken_file file = run_and_take(std::string(format) + "100000");
        const run_result r = run_pi_agm(dir, std::string(format) + "-o - 100000");
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(r.out == file.contents) << r.out.substr(0, 200);
        EXPECT_NE(without_notes(r.err).find("\nwriting the standard output...\n"),
                  std::string::npos)
            << r.err;
        EXPECT_NE(r.err.find("\npi-agm: wrote 131072 decimals to the standard output in "),
                  std::string::npos)
            << r.err;
        EXPECT_TRUE(entries().empty());
    }
}

// A reader that stops early (head) closes the pipe: the next write fails, the run ends with the
// message of a standard output that cannot be written and status 1, and the reader has the first
// bytes of the digits.
TEST_F(Output, AReaderThatStopsEarlyEndsTheRun) {
    const run_result r = run_in_dir(dir, "{ " + pi_agm_command() +
                                             " -o - 1000000; echo $? >status; } | head -c 100");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(read_file(dir + "/status"), "1\n");
    EXPECT_EQ(r.out.substr(0, 26), "3.\n\n1415926535 8979323846 ");
    const std::string reference = pi_reference_decimals(200);
    if (!reference.empty()) {
        EXPECT_EQ(r.out, pi_file_layout(reference).substr(0, 100));
    }
    EXPECT_NE(r.err.find("\npi-agm: cannot write the standard output: Broken pipe\n"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(r.err.find("(real time)"), std::string::npos) << r.err;
    EXPECT_EQ(entries(), std::set<std::string>{"status"});
}

// -o names the file and its place; the report and the summary name it as given, and nothing but
// the file is left beside it.
TEST_F(Output, AFileInAnotherDirectory) {
    std::filesystem::create_directories(dir + "/a/b");
    const run_result r = run_pi_agm(dir, "-o a/b/digits --exact 1000 --format=plain");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("\nwriting a/b/digits...\n"), std::string::npos) << r.out;
    EXPECT_NE(r.err.find("\npi-agm: wrote 1000 decimals to a/b/digits in "), std::string::npos)
        << r.err;
    EXPECT_EQ(entries(), std::set<std::string>{"a"});
    EXPECT_EQ(dir_entries(dir + "/a/b"), std::set<std::string>{"digits"});
    const std::string decimals = pi_reference_decimals(1000);
    if (!decimals.empty()) {
        EXPECT_EQ(read_file(dir + "/a/b/digits"), pi_file_plain(decimals));
    }
}

// A run ended by a signal removes its temporary file wherever -o put it, however long the name.
TEST_F(Output, AnInterruptRemovesTheTemporaryFileOfALongName) {
    const std::string deep = std::string(120, 'd') + "/" + std::string(120, 'e');
    std::filesystem::create_directories(dir + "/" + deep);
    const std::string name = deep + "/" + std::string(100, 'f') + ".txt";
    // 4194304 decimals take seconds: the signal comes during the computation, with the temporary
    // file made.
    const run_result r = run_in_dir(dir, pi_agm_command() + " -o " + name +
                                             " 4194304 & sleep 0.5; kill -TERM $!; wait $!; "
                                             "echo $? >status");
    EXPECT_EQ(read_file(dir + "/status"), "143\n") << r.err;
    EXPECT_NE(r.err.find("pi-agm: interrupted by SIGTERM"), std::string::npos) << r.err;
    EXPECT_TRUE(std::filesystem::is_empty(dir + "/" + deep)) << "the temporary file was left";
}

} // namespace
