// SPDX-License-Identifier: MIT
// The digit file: its layout, and failures that leave no partial file behind.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "driver/driver.h"
#include "support/pi_file.h"
#include "support/run_support.h"

namespace {

const std::string pi64 = "1415926535897932384626433832795028841971693993751058209749445923";

// Runs the writer in a temporary working directory, restored afterwards.
class DigitFile : public testing::Test {
  protected:
    void SetUp() override {
        dir = make_temp_dir();
        ASSERT_FALSE(dir.empty());
        char cwd[4096];
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        previous = cwd;
        ASSERT_EQ(chdir(dir.c_str()), 0);
    }
    void TearDown() override {
        EXPECT_EQ(chdir(previous.c_str()), 0);
        remove_dir(dir);
    }
    // Writes text as the file for decimals; returns the writer's result and what it wrote to
    // standard output and, where err is given, to standard error.
    int32_t write(const std::string& text, int32_t decimals, std::string* out,
                  std::string* err = nullptr) {
        testing::internal::CaptureStdout();
        if (err) testing::internal::CaptureStderr();
        const int32_t result = driver_write_digit_file(text.c_str(), decimals);
        *out = testing::internal::GetCapturedStdout();
        if (err) *err = testing::internal::GetCapturedStderr();
        return result;
    }
    // The names in the directory.
    std::vector<std::string> entries() const {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(dir))
            names.push_back(e.path().filename().string());
        return names;
    }
    std::string dir, previous;
};

TEST_F(DigitFile, SmallestRunIsOneShortLine) {
    std::string out;
    EXPECT_EQ(write("3.14159265e0", 8, &out), 0);
    EXPECT_EQ(out, "writing pi8.txt...\n");
    EXPECT_EQ(read_file("pi8.txt"), "3.\n\n14159265\ne0\n");
    EXPECT_EQ(entries(), std::vector<std::string>{"pi8.txt"});
}

TEST_F(DigitFile, SixtyFourDecimalsMakeFiveLines) {
    std::string out;
    EXPECT_EQ(write("3." + pi64 + "e0", 64, &out), 0);
    EXPECT_EQ(out, "writing pi64.txt...\n");
    EXPECT_EQ(
        read_file("pi64.txt"),
        "3.\n\n1415926535 8979323846 2643383279 5028841971 6939937510\n5820974944 5923\ne0\n");
}

TEST_F(DigitFile, BlocksOfTwentyLinesEndWithAnEmptyLine) {
    std::string decimals;
    for (int i = 0; i < 1024; ++i) decimals += static_cast<char>('0' + (i * 7 + i / 10) % 10);
    std::string out;
    EXPECT_EQ(write("3." + decimals + "e0", 1024, &out), 0);
    EXPECT_EQ(out, "writing pi1024.txt...\n");
    const std::string file = read_file("pi1024.txt");
    EXPECT_EQ(file, pi_file_layout(decimals));
    // 3., empty, 20 full lines, empty, the short last line, e0.
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = file.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(file.substr(start, end - start));
    ASSERT_EQ(lines.size(), 25u);
    EXPECT_EQ(lines[1], "");
    for (int i = 2; i < 22; ++i) EXPECT_EQ(lines[static_cast<std::size_t>(i)].size(), 54u);
    EXPECT_EQ(lines[22], "");
    EXPECT_EQ(lines[23], decimals.substr(1000, 10) + " " + decimals.substr(1010, 10) + " " +
                             decimals.substr(1020));
    EXPECT_EQ(lines[24], "e0");
}

// Every count a file may be cut to (--exact), in both layouts: a last line that ends on a
// complete group, line or block of twenty lines ends as every other line does. The longest
// files pass the writer's 64 KiB blocks, at different places of a group.
TEST_F(DigitFile, EveryCountInBothLayouts) {
    for (const int32_t count :
         {1, 9, 10, 11, 40, 49, 50, 51, 60, 999, 1000, 1001, 1050, 2000, 60001, 100003, 131071}) {
        std::string decimals;
        for (int32_t i = 0; i < count; ++i) decimals += static_cast<char>('0' + (i * 3 + 1) % 10);
        for (const digit_format format : {digit_format::grouped, digit_format::plain}) {
            const bool plain = format == digit_format::plain;
            SCOPED_TRACE(std::to_string(count) + (plain ? " plain" : " grouped"));
            testing::internal::CaptureStdout();
            digit_file file;
            ASSERT_EQ(driver_reserve_named_digit_file("cut.txt", count, &file, format), 0);
            const std::string text = "3." + decimals + "e0";
            EXPECT_EQ(driver_write_reserved_digit_file(&file, text.c_str(), format), 0);
            EXPECT_EQ(testing::internal::GetCapturedStdout(), "writing cut.txt...\n");
            const std::string written = read_file("cut.txt");
            EXPECT_EQ(written, plain ? pi_file_plain(decimals) : pi_file_layout(decimals));
            EXPECT_EQ(written.find(" \n"), std::string::npos) << "a blank ends a line";
            EXPECT_EQ(written.find("\n\ne0"), std::string::npos) << "an empty line before e0";
            EXPECT_EQ(written.size(), driver_digit_file_bytes(count, format));
        }
    }
}

// A name in another directory: the temporary file stands beside it and is gone once it is in
// place; a directory that does not exist, or a name that is a directory, is refused before
// anything is written.
TEST_F(DigitFile, NamedFilesInOtherDirectories) {
    ASSERT_TRUE(std::filesystem::create_directories("a/b"));
    std::string out, err;
    testing::internal::CaptureStdout();
    digit_file file;
    ASSERT_EQ(driver_reserve_named_digit_file("a/b/pi.txt", 8, &file), 0);
    EXPECT_EQ(std::filesystem::path(file.temp).parent_path(), "a/b");
    EXPECT_TRUE(std::regex_match(
        std::filesystem::path(file.temp).filename().string(),
        std::regex("pi\\.txt\\.tmp-" + std::to_string(getpid()) + "-[A-Za-z0-9]{6}")))
        << file.temp;
    EXPECT_EQ(driver_write_reserved_digit_file(&file, "3.14159265e0"), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "writing a/b/pi.txt...\n");
    EXPECT_EQ(read_file("a/b/pi.txt"), "3.\n\n14159265\ne0\n");
    std::vector<std::string> beside;
    for (const auto& e : std::filesystem::directory_iterator("a/b"))
        beside.push_back(e.path().filename().string());
    EXPECT_EQ(beside, std::vector<std::string>{"pi.txt"});
    const struct {
        const char* name;
        const char* err;
    } refused[] = {
        {"no/pi.txt", "pi-agm: cannot write no/pi.txt: No such file or directory\n"},
        {"a/b", "pi-agm: cannot write a/b: Is a directory\n"},
        {"a/b/pi.txt/x", "pi-agm: cannot write a/b/pi.txt/x: Not a directory\n"},
    };
    for (const auto& c : refused) {
        testing::internal::CaptureStderr();
        EXPECT_NE(driver_reserve_named_digit_file(c.name, 8, &file), 0) << c.name;
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.err);
        EXPECT_EQ(file.fd, -1);
    }
    EXPECT_EQ(entries(), std::vector<std::string>{"a"});
}

TEST_F(DigitFile, ReplacesAnEarlierFileWithOrdinaryPermissions) {
    {
        std::FILE* f = std::fopen("pi8.txt", "w");
        ASSERT_NE(f, nullptr);
        std::fputs("old content that is longer than the new one\n", f);
        std::fclose(f);
    }
    std::string out;
    EXPECT_EQ(write("3.14159265e0", 8, &out), 0);
    EXPECT_EQ(read_file("pi8.txt"), "3.\n\n14159265\ne0\n");
    EXPECT_EQ(entries(), std::vector<std::string>{"pi8.txt"});
    const mode_t mask = umask(0);
    umask(mask);
    struct stat st {};
    ASSERT_EQ(stat("pi8.txt", &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);
}

// The room the file system must have before a run, and what the file size limit must let
// through: exactly what the file takes, in either layout (the layout built by cutting the
// decimals, an oracle apart from the writer's count).
TEST(DigitFileBytes, AreTheFileToTheByte) {
    for (const int64_t decimals :
         {1, 8, 10, 50, 64, 1000, 1024, 2000, 4096, 65536, 1000000, 1 << 22}) {
        const std::string digits(static_cast<std::size_t>(decimals), '1');
        EXPECT_EQ(driver_digit_file_bytes(decimals), pi_file_layout(digits).size()) << decimals;
        EXPECT_EQ(driver_digit_file_bytes(decimals, digit_format::plain),
                  pi_file_plain(digits).size())
            << decimals;
    }
}

// The size the checks before a run compare with the file size limit and the free blocks: the
// file's own size, to the byte, as the writer makes it (counts of decimals that end a group, a
// line and a block of twenty lines among them).
TEST_F(DigitFile, ItsSizeIsKnownToTheByteBeforeItIsWritten) {
    for (const int32_t decimals :
         {1, 8, 9, 10, 11, 49, 50, 64, 999, 1000, 1001, 1024, 4096, 65536, 1000000, 1 << 22}) {
        const std::string text = "3." + std::string(static_cast<std::size_t>(decimals), '1') + "e0";
        std::string out;
        ASSERT_EQ(write(text, decimals, &out), 0) << decimals;
        const std::string name = "pi" + std::to_string(decimals) + ".txt";
        EXPECT_EQ(std::filesystem::file_size(name), driver_digit_file_bytes(decimals)) << decimals;
        std::filesystem::remove(name);
    }
    // 1135 bytes for 1024 decimals.
    EXPECT_EQ(driver_digit_file_bytes(1024), 1135u);
}

TEST_F(DigitFile, FinalNameTakenByADirectory) {
    ASSERT_TRUE(std::filesystem::create_directory("pi64.txt"));
    std::string out, err;
    EXPECT_NE(write("3." + pi64 + "e0", 64, &out, &err), 0);
    // Refused when the file is reserved, before anything is written.
    EXPECT_EQ(out, "");
    EXPECT_EQ(err, "pi-agm: cannot write pi64.txt: Is a directory\n");
    EXPECT_TRUE(std::filesystem::is_directory("pi64.txt"));
    EXPECT_EQ(entries(), std::vector<std::string>{"pi64.txt"}) << "a temporary file was left";
}

TEST_F(DigitFile, FailedWriteKeepsTheEarlierFile) {
    const std::string earlier = "3.\n\nearlier digits\ne0\n";
    {
        std::FILE* f = std::fopen("pi1024.txt", "w");
        ASSERT_NE(f, nullptr);
        std::fputs(earlier.c_str(), f);
        std::fclose(f);
    }
    // A file size limit makes the writes fail part way, even for root. The limit is lifted before
    // anything else is written.
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto previous_handler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 300;
    std::string text = "3.";
    text.append(1024, '7');
    text += "e0";
    // The limit comes after the file is reserved (which would refuse it at once): the write meets
    // it.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    digit_file file;
    ASSERT_EQ(driver_reserve_digit_file(1024, &file), 0);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const int32_t result = driver_write_reserved_digit_file(&file, text.c_str());
    setrlimit(RLIMIT_FSIZE, &saved);
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    std::signal(SIGXFSZ, previous_handler);
    EXPECT_NE(result, 0);
    EXPECT_EQ(out, "writing pi1024.txt...\n");
    EXPECT_EQ(err, "pi-agm: cannot write pi1024.txt: File too large\n");
    EXPECT_EQ(read_file("pi1024.txt"), earlier);
    EXPECT_EQ(entries(), std::vector<std::string>{"pi1024.txt"}) << "a temporary file was left";
}

TEST_F(DigitFile, DirectoryThatCannotBeWritten) {
    ASSERT_EQ(chmod(dir.c_str(), 0500), 0);
    if (access(".", W_OK) == 0) {
        GTEST_SKIP() << "permission bits do not stop this user's writes (running as root)";
    }
    std::string out, err;
    EXPECT_NE(write("3.14159265e0", 8, &out, &err), 0);
    EXPECT_EQ(out, "");
    EXPECT_EQ(err, "pi-agm: cannot write pi8.txt: Permission denied\n");
    EXPECT_TRUE(entries().empty());
}

} // namespace
