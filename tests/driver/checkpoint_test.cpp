// SPDX-License-Identifier: MIT
// Checkpoints, with the program run as a user would run it: a run killed with SIGKILL at several
// iterations goes on from its last checkpoint when started again, on any thread count, and writes
// the file of an uninterrupted run; a checkpoint that is not this run's, or a damaged one, is
// refused with nothing changed; a checkpoint directory that cannot take checkpoints is refused
// before the run; a checkpoint that cannot be written during the run (a file size limit, a full
// or read-only file system) is reported, the earlier one stays and the run goes on.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "driver/checkpoint.h"
#include "driver/checksum.h"
#include "support/run_support.h"
#include "support/temp_dir_test.h"
#include "support/trace_support.h"

namespace {

const std::string& banner = pi_agm_banner;
// 13 iterations at nfft 32768: checkpoints of 196,796 bytes, a digit file of about 144 kB.
const char* const kRequest = "100000";
constexpr int kIterations = 13;
const std::string kFile = "pi131072.txt";
const std::string kCheckpoint = "ck/pi-agm.ckpt";

// The lines of a text that match a pattern.
std::vector<std::string> matching(const std::string& text, const std::string& pattern) {
    std::vector<std::string> found;
    const std::regex line(pattern);
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        const std::string l = text.substr(start, end - start);
        if (std::regex_match(l, line)) found.push_back(l);
        start = end + 1;
    }
    return found;
}

// The report of a run without the precision lines of its first `skipped` iterations.
std::string without_first_iterations(const std::string& untimed_out, int skipped) {
    std::string result;
    int seen = 0;
    std::size_t start = 0;
    while (start < untimed_out.size()) {
        const std::size_t end = untimed_out.find('\n', start);
        const std::string line = untimed_out.substr(start, end + 1 - start);
        if (line.rfind("precision=", 0) != 0 || ++seen > skipped) result += line;
        start = end + 1;
    }
    return result;
}

// The files in dir under a checkpoint's temporary name, pi-agm.ckpt.tmp-<process id>-XXXXXX.
std::set<std::string> temporary_checkpoints(const std::string& dir) {
    static const std::regex temp("pi-agm\\.ckpt\\.tmp-[0-9]+-[A-Za-z0-9]{6}");
    std::set<std::string> found;
    for (const std::string& e : dir_entries(dir)) {
        if (std::regex_match(e, temp)) found.insert(e);
    }
    return found;
}

// Every line of a run's messages fits 80 columns.
void expect_lines_fit(const std::string& text) {
    for (std::size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos;
         start = end + 1) {
        EXPECT_LE(end - start, 80u) << text.substr(start, end - start);
    }
}

void write_bytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Writes the checksum of a checkpoint's bytes into its trailer, as the program would have.
std::string sealed(std::string bytes) {
    const uint64_t sum = driver_checksum_of(bytes.data(), bytes.size() - 8);
    for (int k = 0; k < 8; ++k) bytes[bytes.size() - 8 + k] = static_cast<char>(sum >> (8 * k));
    return bytes;
}

class Checkpoints : public temp_dir_test<> {
  protected:
    // The uninterrupted run without checkpoints, made once: its report, errors and file.
    static void SetUpTestSuite() {
        const std::string scratch = make_temp_dir();
        const run_result r = run_pi_agm(scratch, kRequest);
        if (r.status == 0) {
            reference_out = untimed(r.out);
            reference_err = r.err;
            reference_digits = read_file(scratch + "/" + kFile);
        }
        remove_dir(scratch);
    }
    static std::string reference_out, reference_err, reference_digits;

    std::string path(const std::string& name) const { return dir + "/" + name; }
    // The line of the largest rounding error, which a resumed run takes over from its checkpoint.
    static std::string rounding_line(const std::string& err) {
        const std::vector<std::string> l = matching(err, "pi-agm: largest rounding error .*");
        return l.empty() ? "" : l[0];
    }
    // A run that leaves its last checkpoint (of iteration kIterations - 1) in ck.
    std::string kept_checkpoint(const std::string& request = kRequest) {
        const run_result r =
            run_pi_agm(dir, "-c ck --checkpoint-every=0 --keep-checkpoint " + request);
        EXPECT_EQ(r.status, 0) << r.err;
        std::filesystem::remove_all(path("pi131072.txt"));
        return read_file(path(kCheckpoint));
    }
    // A run that resumes and writes the reference file, from the checkpoint of iteration `from`.
    void expect_resumed(const run_result& r, int from) const {
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(std::regex_search(
            r.err,
            std::regex("\npi-agm: resuming after iteration " + std::to_string(from) + " of " +
                       std::to_string(kIterations) + ": ck/pi-agm\\.ckpt, [0-9]+ s old\n")))
            << r.err;
        EXPECT_EQ(untimed(r.out), without_first_iterations(reference_out, from));
        EXPECT_TRUE(read_file(path(kFile)) == reference_digits) << "the digit file differs";
        EXPECT_EQ(rounding_line(r.err), rounding_line(reference_err));
        expect_lines_fit(r.err);
    }
};
std::string Checkpoints::reference_out, Checkpoints::reference_err, Checkpoints::reference_digits;

// Killed with SIGKILL as iteration K prints its line (the checkpoint of iteration K - 1 stands),
// then started again with the same command on `threads` threads.
struct KillCase {
    int iteration;
    int threads;
};

class ResumeAfterKill : public Checkpoints, public testing::WithParamInterface<KillCase> {};

TEST_P(ResumeAfterKill, GoesOnFromTheLastCheckpoint) {
    ASSERT_FALSE(reference_digits.empty()) << "the uninterrupted run failed";
    const KillCase c = GetParam();
    const std::vector<std::string> args{"-c", "ck", "--checkpoint-every=0", kRequest};
    const traced_run killed =
        run_pi_agm_signalled(dir, args, write_point{true, "precision=", c.iteration}, SIGKILL);
    if (!killed.traced) GTEST_SKIP() << "this system does not let a test trace the program";
    ASSERT_TRUE(killed.reached) << killed.out;
    ASSERT_EQ(killed.term_signal, SIGKILL);
    // The checkpoint being written vanishes with the process: ck holds the last complete one.
    const std::set<std::string> expected =
        c.iteration > 1 ? std::set<std::string>{"pi-agm.ckpt"} : std::set<std::string>{};
    EXPECT_EQ(dir_entries(path("ck")), expected);

    const run_result r = run_pi_agm(dir, "-t " + std::to_string(c.threads) +
                                             " -c ck --checkpoint-every=0 " + kRequest);
    if (c.iteration == 1) {
        // Nothing to go on from: the run starts afresh.
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err.find("resuming"), std::string::npos) << r.err;
        EXPECT_EQ(untimed(r.out), reference_out);
        EXPECT_TRUE(read_file(path(kFile)) == reference_digits);
    } else {
        expect_resumed(r, c.iteration - 1);
    }
    // The checkpoint is removed once the digits are written.
    EXPECT_EQ(dir_entries(path("ck")), std::set<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Iterations, ResumeAfterKill,
                         testing::Values(KillCase{1, 1}, KillCase{2, 1}, KillCase{7, 3},
                                         KillCase{kIterations, 1}, KillCase{kIterations, 2}),
                         [](const testing::TestParamInfo<KillCase>& info) {
                             return "Iteration" + std::to_string(info.param.iteration) + "On" +
                                    std::to_string(info.param.threads) + "Threads";
                         });

// A kept checkpoint is resumed from by the same command, which then removes it; a directory the
// run made is removed with its checkpoint.
TEST_F(Checkpoints, KeptAndResumedThenRemoved) {
    ASSERT_FALSE(reference_digits.empty());
    const run_result first = run_pi_agm(dir, std::string("-c ck --keep-checkpoint ") + kRequest);
    EXPECT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(untimed(first.out), reference_out);
    EXPECT_TRUE(read_file(path(kFile)) == reference_digits);
    const std::vector<std::string> note =
        matching(first.err, "pi-agm: [0-9]+ checkpoints? in [0-9.]+ s \\([0-9.]+% of the run\\); "
                            "kept checkpoint ([0-9]+)");
    ASSERT_EQ(note.size(), 1u) << first.err;
    expect_lines_fit(first.err);
    const int kept = std::stoi(std::regex_replace(note[0], std::regex(".* checkpoint "), ""));
    std::filesystem::remove(path(kFile));

    const run_result again = run_pi_agm(dir, std::string("-c ck ") + kRequest);
    expect_resumed(again, kept);
    EXPECT_EQ(matching(again.err, "pi-agm: [0-9]+ checkpoints? in .*; removed").size(), 1u)
        << again.err;
    // ck was made by the first run and kept for its checkpoint; the second did not make it.
    EXPECT_EQ(dir_entries(path("ck")), std::set<std::string>{});

    // A directory made by the run goes with its checkpoint.
    std::filesystem::remove(path(kFile));
    const run_result fresh = run_pi_agm(dir, std::string("-c made ") + kRequest);
    EXPECT_EQ(fresh.status, 0) << fresh.err;
    EXPECT_FALSE(std::filesystem::exists(path("made")));
}

// The thread count of a resumed run starts afresh and may change at every step (forced through
// the test build's hook): the file and the report are those of an uninterrupted run.
TEST_F(Checkpoints, ResumedOnACountThatChangesAtEveryStep) {
    ASSERT_FALSE(reference_digits.empty());
    const run_result first = run_pi_agm(dir, std::string("-c ck --keep-checkpoint ") + kRequest);
    ASSERT_EQ(first.status, 0) << first.err;
    const std::vector<std::string> note = matching(first.err, "pi-agm: .*kept checkpoint ([0-9]+)");
    ASSERT_EQ(note.size(), 1u) << first.err;
    const int kept = std::stoi(std::regex_replace(note[0], std::regex(".* checkpoint "), ""));
    std::filesystem::remove(path(kFile));
    std::string command = "PI_AGM_TEST_THREADS=3,1,2,1024 ";
#ifdef PI_AGM_EMULATOR
    command += PI_AGM_EMULATOR " ";
#endif
    const run_result again =
        run_in_dir(dir, command + "'" PI_AGM_TEST_HOOKS_EXE "' -t 0 -c ck " + kRequest);
    expect_resumed(again, kept);
}

// Each way a checkpoint can be another run's or damaged: refused with one line naming the file
// and why, exit status 1, before the computation; the checkpoint, the directory and an earlier
// digit file stay as they were.
struct Spoil {
    const char* name;
    const char* command; // the request of the run that meets the checkpoint
    const char* why;     // the end of the line; a regular expression
};

std::string spoiled(const std::string& good, const std::string& how) {
    std::string bytes = good;
    if (how == "RecordByteFlipped") bytes[144 + 1000] ^= 0x10;
    if (how == "HeaderByteFlipped") bytes[33] ^= 0x01;
    if (how == "ChecksumByteFlipped") bytes[bytes.size() - 3] ^= 0x80;
    if (how == "TruncatedToHalf") bytes.resize(bytes.size() / 2);
    if (how == "TruncatedInTheHeader") bytes.resize(100);
    if (how == "LongerByOneByte") bytes += '\0';
    if (how == "OtherFormatVersion") bytes[8] = 2;
    if (how == "NotACheckpoint") bytes = "3.\n\n1415926535\ne0\n";
    if (how == "OtherProgramVersion") {
        std::memcpy(&bytes[16], "0.0.1\0\0\0\0\0\0\0\0\0\0\0", 16);
        bytes = sealed(bytes);
    }
    if (how == "OtherErrorMargin") {
        bytes[64] ^= 0x01;
        bytes = sealed(bytes);
    }
    if (how == "DigitOutOfRange") {
        bytes[144 + 8 + 2 * 100] = static_cast<char>(0xff); // digit 100 of agm_a: 10239 or more
        bytes[144 + 8 + 2 * 100 + 1] = 0x7f;
        bytes = sealed(bytes);
    }
    if (how == "NoIterationDone") {
        std::memset(&bytes[72], 0, 4);
        bytes = sealed(bytes);
    }
    return bytes;
}

class Refused : public Checkpoints, public testing::WithParamInterface<Spoil> {};

TEST_P(Refused, WithNothingChanged) {
    const Spoil c = GetParam();
    const std::string good = kept_checkpoint();
    ASSERT_FALSE(good.empty());
    const std::string bytes = c.name == std::string("Intact") ? good : spoiled(good, c.name);
    write_bytes(path(kCheckpoint), bytes);
    const std::string earlier = "3.\n\nthe digits of an earlier run\ne0\n";
    write_bytes(path("pi131072.txt"), earlier);
    write_bytes(path("pi1048576.txt"), earlier);
    const std::set<std::string> before = dir_entries(dir);

    const run_result r = run_pi_agm(dir, std::string("-c ck ") + c.command);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.out, banner + "initializing...\n");
    EXPECT_TRUE(std::regex_match(
        without_notes(r.err),
        std::regex("pi-agm: cannot resume from ck/pi-agm\\.ckpt: " + std::string(c.why) + "\n")))
        << r.err;
    expect_lines_fit(r.err);
    EXPECT_TRUE(read_file(path(kCheckpoint)) == bytes) << "the checkpoint changed";
    EXPECT_EQ(dir_entries(path("ck")), std::set<std::string>{"pi-agm.ckpt"});
    EXPECT_EQ(dir_entries(dir), before);
    EXPECT_EQ(read_file(path("pi131072.txt")), earlier);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Refused,
    testing::Values(Spoil{"RecordByteFlipped", kRequest, "damaged \\(its checksum\\)"},
                    Spoil{"HeaderByteFlipped", kRequest, "damaged \\(its checksum\\)"},
                    Spoil{"ChecksumByteFlipped", kRequest, "damaged \\(its checksum\\)"},
                    Spoil{"TruncatedToHalf", kRequest, "truncated by 98398 bytes"},
                    Spoil{"TruncatedInTheHeader", kRequest, "truncated \\(100 bytes\\)"},
                    Spoil{"LongerByOneByte", kRequest, "damaged \\(1 byte too long\\)"},
                    Spoil{"OtherFormatVersion", kRequest, "checkpoint format 2, not 1"},
                    Spoil{"NotACheckpoint", kRequest, "not a pi-agm checkpoint"},
                    Spoil{"OtherProgramVersion", kRequest, "pi-agm 0\\.0\\.1, not [0-9.]+"},
                    Spoil{"OtherErrorMargin", kRequest, "its products differ \\(error_margin\\)"},
                    Spoil{"DigitOutOfRange", kRequest, "damaged \\(its records\\)"},
                    Spoil{"NoIterationDone", kRequest, "damaged \\(its state\\)"},
                    // The checkpoint of another request, of another length, and of the same request
                    // at another length (--exact takes the next one).
                    Spoil{"Intact", "1048576", "DIGITS 100000, not 1048576"},
                    Spoil{"Intact", "100001", "DIGITS 100000, not 100001"}),
    [](const testing::TestParamInfo<Spoil>& info) {
        std::string name = info.param.name;
        if (name == "Intact") name = "OfRequest" + std::to_string(info.index);
        return name;
    });

// The same request at another sizing: 1027 computes 1024 decimals at nfft 256, and --exact 1027
// needs the next length.
TEST_F(Checkpoints, OfTheSameRequestAtAnotherSizing) {
    const run_result made = run_pi_agm(dir, "-c ck --checkpoint-every=0 --keep-checkpoint 1027");
    ASSERT_EQ(made.status, 0) << made.err;
    const std::string bytes = read_file(path(kCheckpoint));
    const run_result r = run_pi_agm(dir, "-c ck --exact 1027");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, banner + "initializing...\n");
    EXPECT_EQ(without_notes(r.err),
              "pi-agm: cannot resume from ck/pi-agm.ckpt: nfft 256, not 512\n");
    EXPECT_TRUE(read_file(path(kCheckpoint)) == bytes);
}

// A directory that cannot take the checkpoints is refused before the computation, as a digit
// file that cannot be written is, and nothing is left.
TEST_F(Checkpoints, DirectoryCheckedBeforeTheRun) {
    const std::string before_out = banner + "initializing...\n";
    write_bytes(path("plain"), "a file\n");
    struct Case {
        std::string command, why;
    };
    const Case cases[] = {
        {"-c plain 40", "pi-agm: cannot write checkpoints to plain: Not a directory\n"},
        {"-c missing/ck 40",
         "pi-agm: cannot write checkpoints to missing/ck: No such file or directory\n"},
        // A digit file that is the checkpoint would be removed with it once written: in the
        // directory the run would make, and in one that stands, named another way.
        {"-c ck -o ck/pi-agm.ckpt 40",
         "pi-agm: cannot write ck/pi-agm.ckpt: it is the checkpoint file\n"},
        {"-c ./ -o pi-agm.ckpt 40",
         "pi-agm: cannot write pi-agm.ckpt: it is the checkpoint file\n"},
        // The file size limit (in blocks of 512 bytes) takes the digit file, not a checkpoint.
        {"ulimit -f 300 && " + pi_agm_command() + " -c ck " + kRequest,
         "pi-agm: cannot write checkpoints to ck: File too large\n"},
    };
    for (const Case& c : cases) {
        const bool shell = c.command.rfind("ulimit", 0) == 0;
        const run_result r = shell ? run_in_dir(dir, c.command) : run_pi_agm(dir, c.command);
        EXPECT_EQ(r.status, 1) << c.command;
        EXPECT_EQ(r.out, before_out) << c.command;
        EXPECT_EQ(without_notes(r.err), c.why) << c.command;
        EXPECT_EQ(dir_entries(dir), std::set<std::string>{"plain"}) << c.command;
    }
}

// The iteration of the checkpoint in a file, from its header; -1 for a file too short.
int checkpoint_iteration(const std::string& bytes) {
    if (bytes.size() < 76) return -1;
    uint32_t done = 0;
    for (int k = 3; k >= 0; --k) done = (done << 8) | static_cast<unsigned char>(bytes[72 + k]);
    return static_cast<int>(done);
}

// A signal while a checkpoint is written, into a file without a name or under the temporary name
// (the build with the tests' hooks takes that way on request).
struct SignalCase {
    int sig;
    bool named;
};

class SignalWhileWriting : public Checkpoints, public testing::WithParamInterface<SignalCase> {
  protected:
    void TearDown() override {
        unsetenv("PI_AGM_TEST_NAMED_CHECKPOINTS");
        Checkpoints::TearDown();
    }
};

// An ending signal (one the program handles, or SIGKILL) as the run is in the middle of writing a
// checkpoint: DIR keeps the last complete checkpoint and nothing that is not one, a handled signal
// ends the run with its one line and status and removes what stood under the temporary name, what
// SIGKILL left there goes with the next run, which says so and resumes.
TEST_P(SignalWhileWriting, LeavesTheLastCompleteCheckpoint) {
    ASSERT_FALSE(reference_digits.empty()) << "the uninterrupted run failed";
    const SignalCase c = GetParam();
    if (c.named) setenv("PI_AGM_TEST_NAMED_CHECKPOINTS", "1", 1);
    std::vector<std::string> hooks = pi_agm_words();
    hooks.back() = PI_AGM_TEST_HOOKS_EXE;
    // A checkpoint of this size takes five writes (the header, three records, the trailer), and
    // the files' first writes are the checkpoints': the signal comes after the second write of the
    // fourth one.
    const traced_run r = run_pi_agm_paused(
        dir, {"-c", "ck", "--checkpoint-every=0", kRequest}, write_point{false, "", 17},
        [&c](int pid) { kill(pid, c.sig); }, hooks);
    if (!r.traced) GTEST_SKIP() << "this system does not let a test trace the program";
    ASSERT_TRUE(r.reached) << r.out;
    const std::set<std::string> entries = dir_entries(path("ck"));
    const std::set<std::string> left = temporary_checkpoints(path("ck"));
    if (c.sig == SIGKILL) {
        ASSERT_EQ(r.term_signal, SIGKILL);
        // A file without a name vanishes with the process; one under the temporary name stays.
        EXPECT_EQ(left.size(), c.named ? 1u : 0u) << r.out;
    } else {
        EXPECT_EQ(r.exit_status, 128 + c.sig) << r.out;
        EXPECT_EQ(matching(r.out, "pi-agm: (interrupted|ended) .*"),
                  std::vector<std::string>{"pi-agm: interrupted by " +
                                           std::string(c.sig == SIGTERM ? "SIGTERM" : "SIGINT")})
            << r.out;
        EXPECT_TRUE(left.empty()) << r.out;
    }
    EXPECT_EQ(entries.size(), left.size() + 1) << r.out;
    // SIGKILL leaves the temporary digit file too; a handled signal removes it.
    std::set<std::string> beside = dir_entries(dir);
    beside.erase("ck");
    EXPECT_EQ(beside.size(), c.sig == SIGKILL ? 1u : 0u) << "the temporary digit files";
    // The checkpoint of iteration 3 stands, or that of iteration 4 where its write ended before
    // the signal took the run.
    const int from = checkpoint_iteration(read_file(path(kCheckpoint)));
    EXPECT_TRUE(from == 3 || from == 4) << from;

    unsetenv("PI_AGM_TEST_NAMED_CHECKPOINTS");
    const run_result again = run_pi_agm(dir, std::string("-c ck ") + kRequest);
    expect_resumed(again, from);
    std::string removed;
    for (const std::string& name : left)
        removed += "pi-agm: removed ck/" + name + ", left by a run that ended\n";
    for (const std::string& name : beside)
        removed += "pi-agm: removed " + name + ", left by a run that ended\n";
    const std::vector<std::string> resuming = matching(again.err, "pi-agm: resuming .*");
    ASSERT_EQ(resuming.size(), 1u) << again.err;
    EXPECT_EQ(without_notes(again.err), removed + resuming[0] + "\n") << again.err;
    EXPECT_EQ(dir_entries(path("ck")), std::set<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalWhileWriting,
                         testing::Values(SignalCase{SIGTERM, false}, SignalCase{SIGTERM, true},
                                         SignalCase{SIGINT, true}, SignalCase{SIGKILL, false},
                                         SignalCase{SIGKILL, true}),
                         [](const testing::TestParamInfo<SignalCase>& info) {
                             const char* sig = info.param.sig == SIGTERM  ? "Sigterm"
                                               : info.param.sig == SIGINT ? "Sigint"
                                                                          : "Sigkill";
                             return std::string(sig) + (info.param.named ? "Named" : "Unnamed");
                         });

// What runs in DIR that have ended left under their temporary names goes with the next run, which
// says so; a name of a live process, and every other file, stays.
TEST_F(Checkpoints, LeftoversOfEndedRunsInTheDirectory) {
    const pid_t ended = fork();
    if (ended == 0) _exit(0);
    waitpid(ended, nullptr, 0);
    std::filesystem::create_directory(path("ck"));
    const std::string gone = "pi-agm.ckpt.tmp-" + std::to_string(ended) + "-AbC123";
    const std::set<std::string> kept = {"pi-agm.ckpt.tmp-" + std::to_string(getpid()) + "-XyZ789",
                                        "pi64.txt.tmp-" + std::to_string(ended) + "-AbC123",
                                        "notes.txt"};
    for (const std::string& name : kept) write_bytes(path("ck/" + name), "partial");
    write_bytes(path("ck/" + gone), "partial");
    const run_result r = run_pi_agm(dir, "-c ck --checkpoint-every=0 1000");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(without_notes(r.err), "pi-agm: removed ck/" + gone + ", left by a run that ended\n");
    EXPECT_EQ(dir_entries(path("ck")), kept);
}

// Two runs never write into one directory: the second is refused while the first holds it.
TEST_F(Checkpoints, DirectoryHeldByAnotherRun) {
    std::filesystem::create_directory(path("ck"));
    const int held = open(path("ck").c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(held, 0);
    ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);
    const run_result r = run_pi_agm(dir, "-c ck 40");
    close(held);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(without_notes(r.err),
              "pi-agm: cannot write checkpoints to ck: another run writes there\n");
    EXPECT_EQ(dir_entries(dir), std::set<std::string>{"ck"});
}

TEST_F(Checkpoints, DirectoryThatCannotBeWritten) {
    std::filesystem::create_directory(path("ck"));
    ASSERT_EQ(chmod(dir.c_str(), 0755), 0);
    ASSERT_EQ(chmod(path("ck").c_str(), 0555), 0);
    const run_result r = run_pi_agm_unprivileged(dir, {"-c", "ck", "40"});
    ASSERT_NE(r.status, 127) << "the program could not be started as an unprivileged user";
    // The unprivileged run cannot write its digit file in dir either; the checkpoint directory is
    // checked first.
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(without_notes(r.err), "pi-agm: cannot write checkpoints to ck: Permission denied\n");
    EXPECT_EQ(dir_entries(path("ck")), std::set<std::string>{});
}

// The options' own errors.
TEST_F(Checkpoints, OptionErrors) {
    const std::string usage = "Usage: " PI_AGM_EXE " [option]... DIGITS\n";
    struct Case {
        const char* args;
        const char* message;
    };
    const Case cases[] = {
        {"--checkpoint-every=5 40", "pi-agm: option '--checkpoint-every' needs --checkpoint\n"},
        {"--keep-checkpoint 40", "pi-agm: option '--keep-checkpoint' needs --checkpoint\n"},
        {"-c ck --checkpoint-every=-1 40",
         "pi-agm: invalid checkpoint interval '-1' (seconds, 0 or more)\n"},
        {"-c ck --checkpoint-every=1e3 40",
         "pi-agm: invalid checkpoint interval '1e3' (seconds, 0 or more)\n"},
        {"-c '' 40", "pi-agm: invalid checkpoint directory '' (a directory name)\n"},
        {"40 -c", "pi-agm: option '-c' needs a value\n"},
    };
    for (const Case& c : cases) {
        const run_result r = run_pi_agm(dir, c.args);
        EXPECT_EQ(r.status, 1) << c.args;
        EXPECT_EQ(r.out, "") << c.args;
        EXPECT_EQ(r.err.substr(0, r.err.find(usage)), c.message) << c.args;
        EXPECT_EQ(dir_entries(dir), std::set<std::string>{}) << c.args;
    }
    // An interval with a point, and SECONDS given apart.
    const run_result r = run_pi_agm(dir, "-c ck --checkpoint-every 0.5 40");
    EXPECT_EQ(r.status, 0) << r.err;
}

// A checkpoint that fails during the run: reported at each boundary, the earlier checkpoint stays,
// and the run writes its digits all the same. The failure comes as iteration 5 prints its line,
// when the checkpoints of iterations 1 to 4 have been written.
class FailingCheckpoint : public Checkpoints {
  protected:
    void TearDown() override {
        if (mounted) umount2(path("ck").c_str(), MNT_DETACH);
        Checkpoints::TearDown();
    }
    // A tmpfs of that many bytes on ck; false where the system lets no test mount one.
    bool mount_small(uint64_t bytes) {
        std::filesystem::create_directory(path("ck"));
        const std::string options = "size=" + std::to_string(bytes);
        mounted = mount("tmpfs", path("ck").c_str(), "tmpfs", 0, options.c_str()) == 0;
        return mounted;
    }
    // Runs with a checkpoint after every iteration, kept at the end (or, with keep false, to be
    // removed), and does `act` as iteration 5 prints its line; checks what the run then reports
    // and leaves.
    void run_failing(const std::function<void(int)>& act, const std::string& reason,
                     bool keep = true) {
        ASSERT_FALSE(reference_digits.empty());
        std::vector<std::string> args{"-c", "ck", "--checkpoint-every=0", kRequest};
        if (keep) args.insert(args.begin(), "--keep-checkpoint");
        const traced_run r = run_pi_agm_paused(dir, args, write_point{true, "precision=", 5}, act);
        if (!r.traced) GTEST_SKIP() << "this system does not let a test trace the program";
        ASSERT_TRUE(r.reached);
        EXPECT_EQ(r.exit_status, 0) << r.out;
        // One line at each boundary from the fifth on.
        const std::vector<std::string> failed = matching(
            r.out, "pi-agm: cannot [a-z ]+ checkpoint ([0-9]+) in ck: " + reason + "; 4 stays");
        EXPECT_EQ(failed.size(), static_cast<std::size_t>(kIterations - 1 - 4)) << r.out;
        // The last line of the checkpoints: kept, or, on a file system that became read-only,
        // a line of its own that says why it could not be removed.
        const std::string done = "pi-agm: 4 checkpoints in [0-9.]+ s \\([0-9.]+% of the run\\)";
        const std::string end =
            keep ? done + "; kept checkpoint 4\n"
                 : done + "\npi-agm: cannot remove ck/pi-agm\\.ckpt: " + reason + "\n";
        EXPECT_TRUE(
            std::regex_search(r.out, std::regex("\n" + end + "[^\n]*sec\\. \\(real time\\)\n$")))
            << r.out;
        expect_lines_fit(r.out);
        EXPECT_TRUE(read_file(path(kFile)) == reference_digits) << "the digit file differs";
        EXPECT_EQ(dir_entries(path("ck")).count("pi-agm.ckpt"), 1u);
        EXPECT_EQ(temporary_checkpoints(path("ck")), std::set<std::string>{});
    }
    // The checkpoint that stayed is whole: the same command goes on from it.
    void expect_resumable() {
        std::filesystem::remove(path(kFile));
        if (mounted) std::filesystem::remove(path("ck/filler"));
        const run_result again = run_pi_agm(dir, std::string("-c ck ") + kRequest);
        expect_resumed(again, 4);
    }
    bool mounted = false;
};

TEST_F(FailingCheckpoint, FileSizeLimit) {
    // 150,000 bytes: the digit file fits, a checkpoint does not.
    run_failing(
        [](int pid) {
            const rlimit limit{150000, 150000};
            prlimit(pid, RLIMIT_FSIZE, &limit, nullptr);
        },
        "File too large");
    expect_resumable();
}

TEST_F(FailingCheckpoint, FullFileSystem) {
    if (!mount_small(1 << 20)) GTEST_SKIP() << "no tmpfs can be mounted here";
    const std::string filler = path("ck/filler");
    run_failing(
        [filler](int) {
            // Fills what the checkpoint of iteration 4 left free.
            std::ofstream out(filler, std::ios::binary);
            const std::string block(4096, 'x');
            for (int k = 0; k < 1024 && out; ++k) out << block << std::flush;
        },
        "No space left on device");
    expect_resumable();
}

TEST_F(FailingCheckpoint, ReadOnlyDirectory) {
    if (!mount_small(1 << 20)) GTEST_SKIP() << "no tmpfs can be mounted here";
    const std::string ck = path("ck");
    run_failing([ck](int) { mount("tmpfs", ck.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr); },
                "Read-only file system");
    ASSERT_EQ(mount("tmpfs", ck.c_str(), "tmpfs", MS_REMOUNT, nullptr), 0);
    expect_resumable();
}

// The checkpoint to be removed at the end, on a file system that became read-only: the run says
// so, and the checkpoint stays for what it is worth.
TEST_F(FailingCheckpoint, ReadOnlyDirectoryAtTheEnd) {
    if (!mount_small(1 << 20)) GTEST_SKIP() << "no tmpfs can be mounted here";
    const std::string ck = path("ck");
    run_failing([ck](int) { mount("tmpfs", ck.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr); },
                "Read-only file system", false);
    ASSERT_EQ(mount("tmpfs", ck.c_str(), "tmpfs", MS_REMOUNT, nullptr), 0);
    expect_resumable();
}

// A file system with room for fewer than two checkpoints is refused before the run.
TEST_F(FailingCheckpoint, NoRoomForTwo) {
    if (!mount_small(256 << 10)) GTEST_SKIP() << "no tmpfs can be mounted here";
    const run_result r = run_pi_agm(dir, std::string("-c ck ") + kRequest);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, banner + "initializing...\n");
    EXPECT_EQ(without_notes(r.err),
              "pi-agm: cannot write checkpoints to ck: No space left on device\n");
    EXPECT_EQ(dir_entries(dir), std::set<std::string>{"ck"});
}

} // namespace
