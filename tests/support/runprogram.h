#pragma once

// Runs one of the tree's programs as a user would from a shell, with its standard output and error going
// to files in `scratch`, and reports its exit code (-1 when it could not run or did not exit).

#include <filesystem>
#include <string>
#include <vector>

namespace testsupport {

struct ProgramRun {
    int exit = -1;
    std::string out, err;
};

ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& args,
                      const std::filesystem::path& scratch);

} // namespace testsupport
