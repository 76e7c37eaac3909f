// SPDX-License-Identifier: MIT
// One version everywhere: the project's, in both public headers' macros, in what each library
// returns, and in the man page's footer (the program's --version is checked with the command
// line).
#include <gtest/gtest.h>

#include <string>

#include "fft/fft.h"
#include "mp/mp.h"
#include "support/run_support.h"

namespace {

struct LibraryVersion {
    const char* library;
    int major, minor, patch;
    const char* text;        // the header's version string
    const char* (*linked)(); // the version the library returns
};

TEST(Version, HeadersAndLibrariesCarryTheProjectVersion) {
    const LibraryVersion table[] = {
        {"pi-agm-fft", PI_AGM_FFT_VERSION_MAJOR, PI_AGM_FFT_VERSION_MINOR, PI_AGM_FFT_VERSION_PATCH,
         PI_AGM_FFT_VERSION, pi_agm_fft_version},
        {"pi-agm-mp", PI_AGM_MP_VERSION_MAJOR, PI_AGM_MP_VERSION_MINOR, PI_AGM_MP_VERSION_PATCH,
         PI_AGM_MP_VERSION, mp_version},
    };
    for (const LibraryVersion& v : table) {
        SCOPED_TRACE(v.library);
        EXPECT_EQ(std::to_string(v.major) + "." + std::to_string(v.minor) + "." +
                      std::to_string(v.patch),
                  v.text);
        EXPECT_STREQ(v.text, PI_AGM_PROJECT_VERSION);
        EXPECT_STREQ(v.linked(), PI_AGM_PROJECT_VERSION);
    }
}

TEST(Version, ManPageFooterNamesTheProjectVersion) {
    bool exists = false;
    const std::string page = read_file(std::string(PI_AGM_SOURCE_DIR) + "/doc/pi-agm.1", &exists);
    ASSERT_TRUE(exists);
    // The title line, after the comment lines at the top.
    const std::size_t start = page.find("\n.TH ");
    ASSERT_NE(start, std::string::npos);
    const std::string title = page.substr(start + 1, page.find('\n', start + 1) - start - 1);
    EXPECT_EQ(title.rfind(".TH PI-AGM 1 ", 0), 0u) << title;
    EXPECT_NE(title.find(" \"pi-agm " PI_AGM_PROJECT_VERSION "\" "), std::string::npos) << title;
}

} // namespace
