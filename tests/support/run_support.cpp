#include "support/run_support.h"

#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

std::string make_temp_dir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "pi-agm-test-XXXXXX").string();
    char* made = mkdtemp(pattern.data());
    return made ? std::string(made) : std::string();
}

void remove_dir(const std::string& dir) {
    std::error_code ignored;
    std::filesystem::permissions(dir, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(dir, ignored);
}

run_result run_in_dir(const std::string& dir, const std::string& command) {
    const std::string line = "cd '" + dir + "' && " + command;
    run_result result{-1, {}};
    FILE* pipe = popen(line.c_str(), "r");
    if (!pipe) return result;
    char buffer[4096];
    std::size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) result.out.append(buffer, got);
    const int status = pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

std::vector<std::string> pi_agm_words() {
    std::vector<std::string> words;
#ifdef PI_AGM_EMULATOR
    // The emulator's command, its words separated by single spaces.
    std::istringstream emulator(PI_AGM_EMULATOR);
    for (std::string word; emulator >> word;) words.push_back(word);
#endif
    words.push_back(PI_AGM_EXE);
    return words;
}

std::string pi_agm_command() {
    std::string command;
    for (const std::string& word : pi_agm_words()) {
        command += (command.empty() ? "'" : " '") + word + "'";
    }
    return command;
}

run_result run_pi_agm(const std::string& dir, const std::string& args) {
    return run_in_dir(dir, pi_agm_command() + " " + args);
}

std::string untimed(const std::string& out) {
    static const std::regex progress("(precision= [0-9]+: )[0-9]+\\.[0-9]+( sec)");
    static const std::regex total("[0-9]+\\.[0-9]+( sec\\. \\(real time\\))");
    std::string result;
    for (std::size_t start = 0; start < out.size();) {
        const std::size_t end = std::min(out.find('\n', start), out.size());
        const std::string line = out.substr(start, end - start);
        if (std::regex_match(line, progress)) {
            result += std::regex_replace(line, progress, "$1T$2");
        } else if (std::regex_match(line, total)) {
            result += std::regex_replace(line, total, "T$1");
        } else {
            result += line;
        }
        if (end < out.size()) result += '\n';
        start = end + 1;
    }
    return result;
}

std::string read_file(const std::string& path, bool* exists) {
    std::ifstream in(path, std::ios::binary);
    if (exists) *exists = static_cast<bool>(in);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}
