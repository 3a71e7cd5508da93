// The sample tools' command lines as a user types them: --help prints the usage and does nothing else,
// arguments a tool does not understand get the usage on standard error and exit code 2.

#include "tests/support/programfolder_fixture.h"
#include "tests/support/runprogram.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// The tools run in the test's folder, where a file they wrongly wrote would appear.
class ToolsUsage : public testsupport::ProgramFolderTest {
protected:
    ToolsUsage() : previous_(std::filesystem::current_path()) {
        std::filesystem::current_path(folder.Path());
    }
    ~ToolsUsage() override { std::filesystem::current_path(previous_); }

private:
    std::filesystem::path previous_;
};

TEST_F(ToolsUsage, HelpPrintsTheUsageAndWritesOrConnectsNothing) {
    for (const char* tool : {RIPFILEWRITER_PATH, RIPCLIENT_PATH}) {
        for (const char* help : {"--help", "-h"}) {
            const auto run = testsupport::RunProgram(tool, {help}, folder.Path());
            EXPECT_EQ(run.exit, 0) << tool << " " << help;
            EXPECT_EQ(run.out.rfind("usage: ", 0), 0u) << run.out;
            EXPECT_EQ(run.err, "") << run.err;
            EXPECT_FALSE(std::filesystem::exists(folder.Path() / help)) << "no file named after the option";
        }
    }
}

TEST_F(ToolsUsage, ArgumentsNotUnderstoodGetTheUsageAndExitCodeTwo) {
    const struct {
        const char* tool;
        std::vector<std::string> args;
    } cases[] = {
        {RIPFILEWRITER_PATH, {}},
        {RIPFILEWRITER_PATH, {"--colours", "4"}},
        {RIPFILEWRITER_PATH, {"out.prn", "--colours"}},
        {RIPFILEWRITER_PATH, {"out.prn", "--shape", "round"}},
        {RIPCLIENT_PATH, {}},
        {RIPCLIENT_PATH, {"--stop"}},
        {RIPCLIENT_PATH, {"a.prn", "b.prn"}},
    };
    for (const auto& c : cases) {
        const auto run = testsupport::RunProgram(c.tool, c.args, folder.Path());
        EXPECT_EQ(run.exit, 2) << c.tool << " " << testing::PrintToString(c.args);
        EXPECT_EQ(run.err.rfind("usage: ", 0), 0u) << run.err;
    }
    EXPECT_FALSE(std::filesystem::exists(folder.Path() / "--colours"));
    EXPECT_FALSE(std::filesystem::exists(folder.Path() / "out.prn"));
}

TEST_F(ToolsUsage, AFileThatCannotBeWrittenIsAFailure) {
    const auto run = testsupport::RunProgram(
        RIPFILEWRITER_PATH, {(folder.Path() / "no/such/folder/a.prn").string()}, folder.Path());
    EXPECT_EQ(run.exit, 1);
    EXPECT_NE(run.err, "");
}

} // namespace
