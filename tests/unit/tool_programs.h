#pragma once

// Runs kx-tool and kx-demo-data, built beside the test, as a person would.

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/fixture.h"

namespace kx::test {

struct ProgramRun {
    int status = -1;
    std::string out;
    std::string err;
};

inline std::string Quote(const std::string& word) {
    std::string quoted = "'";
    for (const char c : word) {
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

// Runs a program of the build in the current directory; arguments are
// quoted already.
inline ProgramRun RunProgram(const std::string& program, const std::string& arguments) {
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe").parent_path();
    const std::string command = Quote((self / program).string()) + " " + arguments + " >run.out 2>run.err";
    const int status = std::system(command.c_str());
    ProgramRun run;
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = ReadFile("run.out");
    run.err = ReadFile("run.err");
    std::filesystem::remove("run.out");
    std::filesystem::remove("run.err");
    return run;
}

inline bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

inline ProgramRun RunTool(const std::string& arguments) { return RunProgram("kx-tool", arguments); }

// Writes the demo data set afresh into dir (relative to the current
// directory), in place of whatever it held.
inline void WriteDemoData(const std::string& dir) {
    std::filesystem::remove_all(dir);
    const ProgramRun run = RunProgram("kx-demo-data", Quote(dir));
    if (run.status != 0) {
        throw std::runtime_error("kx-demo-data failed: " + run.err);
    }
}

}  // namespace kx::test
