// SPDX-License-Identifier: MIT
// The temporary files of a digit file that runs which have ended left behind: removed by the next
// run of the same file, in the file's own directory, and never a live run's.
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>

#include "driver/driver.h"
#include "driver/leftovers.h"
#include "support/run_support.h"
#include "support/temp_dir_test.h"

namespace {

// The id of a process that has ended (a child, reaped).
pid_t ended_process() {
    const pid_t pid = fork();
    if (pid == 0) _exit(0);
    waitpid(pid, nullptr, 0);
    return pid;
}

class Leftovers : public temp_dir_test<> {
  protected:
    void put(const std::string& name) const { std::ofstream(dir + "/" + name) << "3.\n\n14"; }
    std::set<std::string> entries() const {
        std::set<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(dir))
            names.insert(e.path().filename().string());
        return names;
    }
};

TEST(TempPattern, CarriesTheProcessIdBesideTheTarget) {
    char pattern[64];
    ASSERT_TRUE(driver_temp_pattern("out/pi64.txt", pattern, sizeof pattern));
    EXPECT_EQ(std::string(pattern), "out/pi64.txt.tmp-" + std::to_string(getpid()) + "-XXXXXX");
    // The longest name a digit file may have leaves room for the rest in a digit_file's record.
    const std::string longest(kMaxPathBytes - 1, 'p');
    char record[kMaxPathBytes + kTempSuffixBytes];
    ASSERT_TRUE(driver_temp_pattern(longest.c_str(), record, sizeof record));
    EXPECT_EQ(std::string(record), longest + ".tmp-" + std::to_string(getpid()) + "-XXXXXX");
    char small[16] = "untouched";
    EXPECT_FALSE(driver_temp_pattern("out/pi64.txt", small, sizeof small));
    EXPECT_STREQ(small, "");
}

// Only the temporary files of the target, of a process that has ended and held by no lock, go;
// each is named on standard error with its directory.
TEST_F(Leftovers, GoWhenTheirProcessHasEndedAndNoOneHoldsThem) {
    const std::string dead = std::to_string(ended_process());
    const std::string live = std::to_string(getppid());
    const std::string gone = "pi64.txt.tmp-" + dead + "-AbC123";
    const std::set<std::string> kept = {
        "pi64.txt",
        "pi64.txt.tmp-" + live + "-XyZ789",  // a live process's
        "pi64.txt.tmp-" + dead + "-Locked",  // held locked (a run of another pid namespace)
        "pi640.txt.tmp-" + dead + "-AbC123", // another target's
        "xpi64.txt.tmp-" + dead + "-AbC123", // likewise
        "pi64.txt.tmp-AbC123",               // no process id: not one of these
        "pi64.txt.tmp-" + dead + "-AbC12",   // a name mkstemp does not make
        "pi64.txt.tmp-" + dead + "-AbC1234", // likewise
        "pi64.txt.tmp-0" + dead + "-AbC123", // likewise
        "pi64.txt.tmp-" + dead + "-AbC12!",  // likewise
    };
    for (const std::string& name : kept) put(name);
    put(gone);
    ASSERT_TRUE(std::filesystem::create_directory(dir + "/pi64.txt.tmp-" + dead + "-Dir456"));
    const int held = open((dir + "/pi64.txt.tmp-" + dead + "-Locked").c_str(), O_RDONLY);
    ASSERT_GE(held, 0);
    ASSERT_EQ(flock(held, LOCK_EX), 0);

    testing::internal::CaptureStderr();
    driver_remove_leftovers((dir + "/pi64.txt").c_str());
    const std::string err = testing::internal::GetCapturedStderr();
    close(held);

    EXPECT_EQ(err, "pi-agm: removed " + dir + "/" + gone + ", left by a run that ended\n");
    std::set<std::string> expected = kept;
    expected.insert("pi64.txt.tmp-" + dead + "-Dir456");
    EXPECT_EQ(entries(), expected);
}

// A target in the current directory is named as it stands.
TEST_F(Leftovers, InTheCurrentDirectory) {
    const std::string dead = std::to_string(ended_process());
    put("pi8.txt.tmp-" + dead + "-q1W2e3");
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(chdir(dir.c_str()), 0);
    testing::internal::CaptureStderr();
    driver_remove_leftovers("pi8.txt");
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_EQ(chdir(cwd), 0);
    EXPECT_EQ(err, "pi-agm: removed pi8.txt.tmp-" + dead + "-q1W2e3, left by a run that ended\n");
    EXPECT_TRUE(entries().empty());
}

// A run's own temporary file is locked from its creation: another run leaves it, even under the
// same process id.
TEST_F(Leftovers, ALockedFileOfThisProcessStays) {
    const std::string mine = dir + "/pi8.txt.tmp-" + std::to_string(getpid()) + "-Mine00";
    put("pi8.txt.tmp-" + std::to_string(getpid()) + "-Mine00");
    const int fd = open(mine.c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    driver_lock_temp_file(fd);
    testing::internal::CaptureStderr();
    driver_remove_leftovers((dir + "/pi8.txt").c_str());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(entries().size(), 1u);
    close(fd);
    // Unlocked, the file of this process id is a leftover of an earlier process that had it.
    testing::internal::CaptureStderr();
    driver_remove_leftovers((dir + "/pi8.txt").c_str());
    EXPECT_NE(testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(entries().empty());
}

// A run of a file that -o puts in another directory, under a long name, removes what a run of
// that file that has ended left there, and nothing else: not a live run's, not another file's,
// not one of the same name in the current directory.
TEST_F(Leftovers, ARunCleansTheDirectoryOfItsOwnFile) {
    const std::string dead = std::to_string(ended_process());
    const std::string live = std::to_string(getpid());
    const std::string deep = std::string(120, 'd') + "/" + std::string(120, 'e');
    const std::string base = std::string(100, 'f') + ".txt";
    ASSERT_TRUE(std::filesystem::create_directories(dir + "/" + deep));
    const std::string gone = base + ".tmp-" + dead + "-AbC123";
    const std::set<std::string> kept_beside = {base + ".tmp-" + live + "-XyZ789",
                                               "pi64.txt.tmp-" + dead + "-AbC123"};
    for (const std::string& name : kept_beside) put(deep + "/" + name);
    put(deep + "/" + gone);
    put(gone); // in the current directory, beside no file of that run
    const run_result r = run_pi_agm(dir, "-o " + deep + "/" + base + " 40");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(without_notes(r.err),
              "pi-agm: removed " + deep + "/" + gone + ", left by a run that ended\n");
    std::set<std::string> beside;
    for (const auto& e : std::filesystem::directory_iterator(dir + "/" + deep))
        beside.insert(e.path().filename().string());
    std::set<std::string> expected = kept_beside;
    expected.insert(base);
    EXPECT_EQ(beside, expected);
    EXPECT_EQ(entries(), (std::set<std::string>{std::string(120, 'd'), gone}));
}

} // namespace
