// SPDX-License-Identifier: MIT
// PI_AGM_ISA as a user sets it: auto or a form this processor runs, in any case, is taken and
// named in the summary and --version; anything else is refused before anything runs, with the
// values allowed.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <regex>
#include <string>

#include "base/isa.h"
#include "driver/isa.h"
#include "support/run_support.h"
#include "support/temp_dir_test.h"

namespace {

using pi_agm::isa_form;

// "auto, scalar, sse2, avx2 or avx512": the values allowed here.
std::string allowed() {
    std::string forms;
    int runs = 0;
    for (int i = 0; i < pi_agm::isa_form_count; ++i) runs += pi_agm::isa_runs(isa_form(i));
    int listed = 0;
    for (int i = 0; i < pi_agm::isa_form_count; ++i) {
        if (!pi_agm::isa_runs(isa_form(i))) continue;
        forms += (++listed == runs ? " or " : ", ") + std::string(pi_agm::isa_name(isa_form(i)));
    }
    return "auto" + forms;
}

std::string upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// The form the summary names.
std::string summary_form(const std::string& err) {
    std::smatch m;
    if (!std::regex_search(err, m, std::regex("\npi-agm: ([a-z0-9]+) form, [0-9]+ threads?, ")))
        return {};
    return m[1];
}

class IsaChoice : public temp_dir_test<> {
  protected:
    run_result run_with(const std::string& value, const std::string& args) {
        return run_in_dir(dir, "PI_AGM_ISA='" + value + "' " + pi_agm_command() + " " + args);
    }
};

TEST(IsaCheck, AcceptsAutoAndTheFormsThatRunInAnyCase) {
    char message[256] = "";
    for (const char* value : {"", "auto", "AUTO", "Auto"}) {
        EXPECT_TRUE(driver_isa_check(value, message, sizeof message)) << value;
    }
    EXPECT_TRUE(driver_isa_check(nullptr, message, sizeof message));
    for (int i = 0; i < pi_agm::isa_form_count; ++i) {
        const auto f = isa_form(i);
        const std::string name = pi_agm::isa_name(f);
        EXPECT_EQ(driver_isa_check(name.c_str(), message, sizeof message), pi_agm::isa_runs(f))
            << name;
        EXPECT_EQ(driver_isa_check(upper(name).c_str(), message, sizeof message),
                  pi_agm::isa_runs(f))
            << name;
    }
    // neon among them: aarch64 runs the scalar form, and the name is no form's.
    for (const char* value : {"bogus", "avx", "avx5120", " avx2", "sse2 ", "-", "neon", "NEON"}) {
        EXPECT_FALSE(driver_isa_check(value, message, sizeof message)) << value;
        EXPECT_EQ(std::string(message),
                  "PI_AGM_ISA=" + std::string(value) + ": unknown form (" + allowed() + ")");
    }
}

// Each form this processor runs, named in any case, is the one the run takes and names.
TEST_F(IsaChoice, EveryFormThatRunsIsTakenAndNamed) {
    for (int i = 0; i < pi_agm::isa_form_count; ++i) {
        const auto f = isa_form(i);
        if (!pi_agm::isa_runs(f)) continue;
        const std::string name = pi_agm::isa_name(f);
        for (const std::string& value : {name, upper(name)}) {
            SCOPED_TRACE(value);
            const run_result r = run_with(value, "40");
            EXPECT_EQ(r.status, 0) << r.err;
            EXPECT_EQ(summary_form(r.err), name) << r.err;
            const run_result v = run_with(value, "--version");
            EXPECT_NE(v.out.find("\ninstruction-set form chosen: " + name + "\n"),
                      std::string::npos)
                << v.out;
            std::filesystem::remove(dir + "/pi64.txt");
        }
    }
    // auto, and no value, take the form the build chooses by itself.
    const std::string chosen = pi_agm::isa_name(pi_agm::isa_chosen());
    for (const char* value : {"auto", "AUTO", ""}) {
        const run_result r = run_with(value, "40");
        EXPECT_EQ(r.status, 0) << value << r.err;
        EXPECT_EQ(summary_form(r.err), chosen) << value;
        std::filesystem::remove(dir + "/pi64.txt");
    }
}

// An unknown value, or a form this processor lacks: one line with the values allowed, status 1,
// nothing on standard output and no file, for a run and for --version alike.
TEST_F(IsaChoice, AnythingElseIsRefusedBeforeTheRun) {
    std::vector<std::pair<std::string, std::string>> refused = {{"bogus", "unknown form"},
                                                                {"avx", "unknown form"},
                                                                {"AVX-512", "unknown form"},
                                                                {"neon", "unknown form"}};
    for (int i = 0; i < pi_agm::isa_form_count; ++i) {
        const auto f = isa_form(i);
        if (!pi_agm::isa_runs(f))
            refused.emplace_back(pi_agm::isa_name(f), "this processor lacks it");
    }
    for (const auto& [value, why] : refused) {
        for (const char* args : {"40", "--version", "-o - 40"}) {
            SCOPED_TRACE(value + " " + args);
            const run_result r = run_with(value, args);
            EXPECT_EQ(r.status, 1);
            EXPECT_EQ(r.out, "");
            EXPECT_EQ(r.err, "pi-agm: PI_AGM_ISA=" + value + ": " + why + " (" + allowed() + ")\n");
            EXPECT_TRUE(std::filesystem::is_empty(dir));
        }
    }
    // --help needs no form.
    const run_result r = run_with("bogus", "--help");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
}

} // namespace
