#include "support/run_support.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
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
    run_result result{-1, {}, {}};
    // Standard error goes to a file outside dir, which the tests list.
    std::string err_path =
        (std::filesystem::temp_directory_path() / "pi-agm-stderr-XXXXXX").string();
    const int err_fd = mkstemp(err_path.data());
    if (err_fd < 0) return result;
    close(err_fd);
    const std::string line = "cd '" + dir + "' && { " + command + "\n} 2>'" + err_path + "'";
    FILE* pipe = popen(line.c_str(), "r");
    if (pipe) {
        char buffer[4096];
        std::size_t got;
        while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
            result.out.append(buffer, got);
        }
        const int status = pclose(pipe);
        result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        result.err = read_file(err_path);
    }
    std::remove(err_path.c_str());
    return result;
}

run_result run_pi_agm(const std::string& dir, const std::string& args) {
    return run_in_dir(dir, std::string("'") + PI_AGM_EXE + "' " + args);
}

std::string read_file(const std::string& path, bool* exists) {
    std::ifstream in(path, std::ios::binary);
    if (exists) *exists = static_cast<bool>(in);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}
