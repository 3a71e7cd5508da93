/*
 * Starts the program with posix_spawn, waits for it to end and then reads back the two files its
 * output went to.
 */
#include "tests/support/runprogram.h"

#include "tests/support/programfolder_fixture.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace testsupport {

ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& args,
                      const std::filesystem::path& scratch) {
    std::vector<std::string> all{program};
    all.insert(all.end(), args.begin(), args.end());
    // These pointers refer to the strings in `all`, which must therefore neither change nor go
    // away before the spawn.
    std::vector<char*> argv;
    for (auto& a : all)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const auto outFile = scratch / "program-out.txt", errFile = scratch / "program-err.txt";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ProgramRun run;
    if (spawned != 0)
        return run;
    int status = 0;
    // The files are read after this wait, when the program can no longer be writing them.
    waitpid(pid, &status, 0);
    run.out = ReadFile(outFile);
    run.err = ReadFile(errFile);
    // A program ended by a signal has no exit code and gives -1.
    run.exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

} // namespace testsupport
