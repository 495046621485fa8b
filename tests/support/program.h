// Where the built ostrelle program is, and running it, for tests that run it.
#pragma once

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace testing_support {

/// OSTRELLE_BINARY from the environment if set, else the program this build made.
inline std::string OstrelleBinary() {
    const char* env = std::getenv("OSTRELLE_BINARY");
    return env && *env ? env : OSTRELLE_BUILT_BINARY;
}

/// What a run of the program left: its exit status (-1 when it did not exit) and its output.
struct ProgramRun {
    int status = -1;
    std::string log;
};

/// Runs the program with `args` (a shell word list), standard error with its output.
inline ProgramRun RunProgram(const std::string& args) {
    const std::string cmd = OstrelleBinary() + " " + args + " 2>&1";
    ProgramRun r;
    FILE* p = popen(cmd.c_str(), "r");
    std::array<char, 512> buf{};
    while (p && fgets(buf.data(), buf.size(), p)) r.log += buf.data();
    const int status = p ? pclose(p) : -1;
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

/// A whole file's bytes ("" when it cannot be read).
inline std::string ReadFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace testing_support
