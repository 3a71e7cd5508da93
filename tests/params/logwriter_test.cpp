/*
 * Checks the log writer, which takes lines from its callers and puts them into day files under the
 * test folder from a thread of its own. Tests pass fixed moments to WriteLogAt where the file name
 * or stamp matters, and use WriteLog where the current time will do. Files must be read after
 * FlushLog, which the Read helper takes care of.
 */
#include "params/logwriter.h"
#include "tests/support/localmoment.h"
#include "tests/support/programfolder_fixture.h"

#include <gtest/gtest.h>

#include <ctime>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using testsupport::LocalMoment;

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    // getline drops the line end, and a final one does not produce an extra empty line.
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

class WriteLogTest : public testsupport::ProgramFolderTest {
protected:
    // A log file once every line handed to the writer is in.
    std::string Read(std::string_view relative) {
        // Without the flush the file could be read before the writer thread has reached the latest
        // lines.
        EXPECT_TRUE(params::FlushLog());
        return folder.Read(relative);
    }
};

TEST_F(WriteLogTest, NamesTheFileByTheDayOfTheStampAndCreatesTheTestFolder) {
    // The folder must be absent here, or the test could not show that the first line creates it.
    ASSERT_FALSE(folder.Exists("test"));
    params::WriteLogAt(LocalMoment(2026, 12, 15, 22, 27, 0), "command.log", "hello", true);
    params::WriteLogAt(LocalMoment(2026, 12, 15, 23, 59, 59), "command.log", "late", false);
    params::WriteLogAt(LocalMoment(2026, 12, 16, 0, 0, 0), "command.log", "next day", true);

    EXPECT_EQ(Read("test/2026_12_15_command.log"), "2026/12/15 22:27:00 hello\nlate\n");
    EXPECT_EQ(Read("test/2026_12_16_command.log"), "2026/12/16 00:00:00 next day\n");
}

TEST_F(WriteLogTest, CutsLongTextsToTheLineLimit) {
    const std::string chinese = "打印机"; // three bytes a character
    std::string wide;
    for (int i = 0; i < 34; ++i)
        wide += chinese; // 306 bytes
    struct Case {
        std::string text;
        bool stamped;
        // The limit covers the whole line: 254 bytes of text without a stamp, and 234 after the 20
        // bytes of date, time and blank. The wide text stops at 252, which is 84 characters of
        // three bytes, because 254 would split the next one.
        std::size_t keptBytes;
    } cases[] = {
        {std::string(253, 'a'), false, 253}, {std::string(254, 'a'), false, 254},
        {std::string(300, 'a'), false, 254}, {std::string(234, 'a'), true, 234},
        {std::string(300, 'a'), true, 234},  {wide, false, 252}, // never half a character
    };
    auto when = LocalMoment(2026, 3, 1, 8, 0, 0);
    for (const auto& c : cases) {
        params::WriteLogAt(when, "cut.log", c.text, c.stamped);
        auto lines = Lines(Read("test/2026_03_01_cut.log"));
        ASSERT_FALSE(lines.empty());
        std::string expected = (c.stamped ? "2026/03/01 08:00:00 " : "") + c.text.substr(0, c.keptBytes);
        // All cases append to one file, so the line just written is the last.
        EXPECT_EQ(lines.back(), expected) << c.text.size() << (c.stamped ? " stamped" : "");
        // The 1 stands for the line end that getline removed.
        EXPECT_LE(lines.back().size() + 1, params::kLogLineMax);
    }
}

TEST_F(WriteLogTest, DropsTheLineWhenTheFolderCannotBeMadeAndKeepsWorking) {
    // A plain file under the folder's name makes creating the folder fail.
    folder.Write("test", "a file where the folder should be");
    params::WriteLog("command.log", "lost", true);
    EXPECT_EQ(Read("test"), "a file where the folder should be");

    // Once the obstacle is gone the next line must arrive: a failure may not switch the writer
    // off.
    std::filesystem::remove(folder / "test");
    params::WriteLogAt(LocalMoment(2026, 1, 2, 3, 4, 5), "command.log", "kept", false);
    EXPECT_EQ(Read("test/2026_01_02_command.log"), "kept\n");
}

TEST_F(WriteLogTest, KeepsTheNameInsideTheTestFolder) {
    params::WriteLogAt(LocalMoment(2026, 1, 2, 3, 4, 5), "../escape.log", "x", false);
    EXPECT_FALSE(folder.Exists("escape.log"));
    // The slash becomes an underscore, so the two dots are just part of a file name.
    EXPECT_EQ(Read("test/2026_01_02_.._escape.log"), "x\n");
}

TEST_F(WriteLogTest, LinesOfTwoThreadsNeverMix) {
    constexpr int kLines = 300;
    auto writer = [](char c) {
        for (int i = 0; i < kLines; ++i)
            params::WriteLog("passtime.txt", std::string(200, c), false);
    };
    std::thread a(writer, 'a');
    std::thread b(writer, 'b');
    a.join();
    b.join();
    ASSERT_TRUE(params::FlushLog());

    std::vector<std::string> lines; // a run across midnight splits them over two files
    for (const auto& entry : std::filesystem::directory_iterator(folder / "test"))
        for (auto& line : Lines(testsupport::ReadFile(entry.path())))
            lines.push_back(std::move(line));
    int counts[2] = {};
    for (const auto& line : lines) {
        // The length exposes two lines run together or one torn apart; the next check exposes
        // letters of both threads in one line.
        ASSERT_EQ(line.size(), 200u);
        ASSERT_EQ(line.find_first_not_of(line[0]), std::string::npos) << "mixed line";
        ++counts[line[0] == 'b'];
    }
    EXPECT_EQ(counts[0], kLines);
    EXPECT_EQ(counts[1], kLines);
}

// The writer thread writes later than the call; the line still goes to the program folder of the call.
TEST_F(WriteLogTest, ALineGoesToTheFolderOfItsCall) {
    params::WriteLogAt(LocalMoment(2026, 1, 2, 3, 4, 5), "command.log", "here", false);
    {
        // The flush runs while this second folder is the current one. A writer that looked up the
        // folder at writing time would put the line here.
        testsupport::ProgramFolder other;
        ASSERT_TRUE(params::FlushLog());
        EXPECT_FALSE(other.Exists("test/2026_01_02_command.log"));
    }
    EXPECT_EQ(Read("test/2026_01_02_command.log"), "here\n");
}

} // namespace
