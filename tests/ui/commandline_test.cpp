// The command line of the window programs: help is answered before any window system is needed, and an
// argument the program does not take ends it with the usage instead of opening its window.

#include "ui/commandline.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Line {
    explicit Line(std::vector<std::string> words) : words_(std::move(words)) {
        for (auto& w : words_)
            argv_.push_back(w.data());
    }
    int argc() const { return static_cast<int>(argv_.size()); }
    char** argv() { return argv_.data(); }

private:
    std::vector<std::string> words_;
    std::vector<char*> argv_;
};

TEST(CommandLine, HelpIsAnsweredAndUnknownArgumentsRefused) {
    const struct {
        std::vector<std::string> words;
        std::optional<int> help, unknown;
    } cases[] = {
        {{"Cardwright"}, std::nullopt, std::nullopt},
        {{"Cardwright", "--help"}, 0, 2},
        {{"Quillon", "-h"}, 0, 2},
        {{"Quillon", "--upgrade", "-h"}, 0, 2},
        {{"Quillon", "job.prn"}, std::nullopt, 2},
        {{"pciedebugdemo", "--upgrade"}, std::nullopt, std::nullopt},
        {{"pciedebugdemo", "--upgrade", "--bogus"}, std::nullopt, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.words));
        Line line(c.words);
        testing::internal::CaptureStdout();
        EXPECT_EQ(ui::AnswerHelp(line.argc(), line.argv(), "usage: x\n"), c.help);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.help ? "usage: x\n" : "");
        testing::internal::CaptureStderr();
        EXPECT_EQ(ui::RefuseUnknownArguments(line.argc(), line.argv(), "usage: x\n", {"--upgrade"}),
                  c.unknown);
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(said.find("usage: x") != std::string::npos, c.unknown.has_value()) << said;
    }
}

} // namespace
