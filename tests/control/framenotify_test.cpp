// The frame's notification table, without a frame: each code reaches its action with its path and flag.

#include "control/framenotify.h"
#include "control/machinecommands.h"
#include "machine/events.h"
#include "machine/flags.h"
#include "machine/machinestate.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Each action writes a line of text with its arguments to one shared list. A comparison of that
// list therefore shows which action ran, with what values and in what order, and also that no
// other ran. The gate has no sink and the commands have no functions, so no device is involved.
class FrameNotifyTest : public ::testing::Test {
protected:
    machine::MachineGate gate;
    control::MachineCommands commands{gate, {}};
    std::vector<std::string> done;
    control::FrameNotifyTable table{
        commands,
        {.runCommand = [this](int command) { done.push_back("command " + std::to_string(command)); },
         .setCheck =
             [this](int command, bool on) {
                 done.push_back("check " + std::to_string(command) + (on ? " on" : " off"));
             },
         .pause = [this](int ms) { done.push_back("pause " + std::to_string(ms)); },
         .openRipFile = [this](const std::string& path,
                               int flag) { done.push_back("open " + path + " " + std::to_string(flag)); },
         .deleteTaskByFile =
             [this](const std::string& path, int del) {
                 done.push_back("delete " + path + " " + std::to_string(del));
             },
         .detectMediaHeight = [this] { done.push_back("height"); },
         .runCleaningSequence = [this] { done.push_back("cleaning"); },
         .startContinuousPrint = [this] { done.push_back("continuous"); }}};
};

TEST_F(FrameNotifyTest, EachCodeRunsItsActionAndTheOthersAreAccepted) {
    struct Case {
        int code;
        std::vector<std::string> expected;
    };
    // Every code is given the same path, and just the open and delete codes pass it on. Their
    // flags run opposite ways: 1427 opens with 0 and 1446 with 1, while 1444 deletes with 1 and
    // 1445 with 0. The last four rows expect an empty list, which means the code is taken without
    // any action.
    const Case cases[] = {
        {1429, {"command 32829"}},
        {1430, {"command 32830"}},
        {1431, {"command 32779"}},
        {1432, {"command 32784"}},
        {1447, {"command 32789"}},
        {1448, {"command 32788"}},
        {1449, {"command 32967"}},
        {1427, {"open a.prn 0"}},
        {1446, {"open a.prn 1"}},
        {1444, {"delete a.prn 1"}},
        {1445, {"delete a.prn 0"}},
        {1443, {"height"}},
        {1450, {"cleaning"}},
        {1451, {"continuous"}},
        {1433, {}},
        {1439, {}},
        {1453, {}},
        {1455, {}},
    };
    for (const Case& c : cases) {
        // Emptied for each row; otherwise the actions of earlier codes would stand in front of the
        // expected ones.
        done.clear();
        table.Run(c.code, 0, "a.prn");
        EXPECT_EQ(done, c.expected) << c.code;
    }
}

// The next print of a running loop only wakes the loop; otherwise the Print command runs after a pause.
TEST_F(FrameNotifyTest, NextPrintWakesARunningLoopOrRunsThePrintCommand) {
    // The flag belongs to the whole process, so it is lowered again below for the second half and
    // for later tests.
    machine::LoopRunningFlag = 1;
    machine::NextTaskEvent.Reset();
    table.Run(1428, 0, {});
    EXPECT_TRUE(machine::NextTaskEvent.Wait(0));
    EXPECT_TRUE(done.empty());
    machine::LoopRunningFlag = 0;
    table.Run(1428, 0, {});
    // The size is asserted first because stepping back two from the end of a shorter list is
    // undefined. The last two entries alone are compared, so the table may run something before
    // the pause.
    ASSERT_GE(done.size(), 2u);
    EXPECT_EQ(std::vector<std::string>(done.end() - 2, done.end()),
              (std::vector<std::string>{"pause 30", "command 32778"}));
}

} // namespace
