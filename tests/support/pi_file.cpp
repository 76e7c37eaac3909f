// SPDX-License-Identifier: MIT
#include "support/pi_file.h"

#include <regex>

#include "support/pi_reference.h"
#include "support/run_support.h"

// Turns digit files into bare decimals and back, and checks a complete run of the program. For
// that check the file name comes from the run's output, the file is stripped to decimals, and
// these go to the reference comparison. Content without the expected head or an 'e' yields an
// empty string.
std::string pi_file_decimals(const std::string& content) {
    const std::string head = "3.\n\n";
    const std::size_t e = content.find('e');
    if (content.compare(0, head.size(), head) != 0 || e == std::string::npos) return std::string();
    std::string decimals;
    for (std::size_t i = head.size(); i < e; ++i) {
        if (content[i] >= '0' && content[i] <= '9') decimals += content[i];
    }
    return decimals;
}

std::string pi_file_layout(const std::string& decimals) {
    std::string file = "3.\n\n";
    int full_lines = 0;
    for (std::size_t line = 0; line < decimals.size(); line += 50) {
        const std::string digits = decimals.substr(line, 50);
        for (std::size_t g = 0; g < digits.size(); g += 10) {
            if (g > 0) file += ' ';
            file += digits.substr(g, 10);
        }
        file += '\n';
        // A blank line follows 20 full lines, that is 1000 decimals, but only if more follow: 1000
        // decimals end without one, 1001 have one.
        if (digits.size() == 50 && ++full_lines % 20 == 0 && line + 50 < decimals.size())
            file += '\n';
    }
    return file + "e0\n";
}

std::string pi_file_plain(const std::string& decimals) {
    return "3." + decimals + "\n";
}

testing::AssertionResult pi_run_writes_pi(const std::string& dir, const std::string& request) {
    const run_result r = run_pi_agm(dir, request);
    if (r.status != 0) return testing::AssertionFailure() << "exit status " << r.status << r.out;
    std::smatch m;
    // The matches in m point into r.out, so r has to stay alive and unchanged while m is used.
    if (!std::regex_search(r.out, m, std::regex("\nwriting (pi([0-9]+)\\.txt)\\.\\.\\.\n"))) {
        return testing::AssertionFailure() << "no digit file reported: " << r.out;
    }
    const std::string decimals = pi_file_decimals(read_file(dir + "/" + m[1].str()));
    // The count in the file name must equal the decimals found, while the request is only a lower
    // bound, so a run may write more than asked.
    if (decimals.size() != std::stoul(m[2]) || decimals.size() < std::stoul(request)) {
        return testing::AssertionFailure()
               << m[1] << " holds " << decimals.size() << " decimals for the request " << request;
    }
    return pi_decimals_match(decimals);
}
