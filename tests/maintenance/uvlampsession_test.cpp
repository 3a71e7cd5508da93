/*
 * Checks how the lamp session turns an operator's choice into board commands, waits and view
 * updates. A test calls Start, sets the reported lamps with SetLamps, applies a choice or reads
 * the status, and compares the timeline and the view's lines. SetLamps and the 3550 lines give the
 * shutter byte, then right, then left, while Choice takes left first. On three-level tubes, levels
 * 1, 2 and 3 stand for 40, 60 and 100 percent.
 */
#include "maintenance/uvlampsession.h"

#include "control/uvlamps.h"
#include "params/printparam.h"
#include "tests/maintenance/lampboard.h"
#include "tests/support/messagebox_recorder.h"
#include "tests/support/params_fixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

namespace mt = maintenance;
using Lines = std::vector<std::string>;

// The read-outs and level appliers on a simulated packet machine.
class UvLampSessionTest : public lamptest::LampSessionFixture {
protected:
    PrintParam& Start(const Keys& keys = {}, mt::LampDialogForm form = mt::LampDialogForm::Settings) {
        // These levels are global and outlive the fixture, so without the reset one test would see
        // what another applied.
        control::UvLampLevels.LeftCode = 0;
        control::UvLampLevels.RightCode = 0;
        control::UvLampLevels.LeftPower = 0;
        control::UvLampLevels.RightPower = 0;
        return StartSession({{"UVLampCtrl", "1"}, {"MmPerPulseX", "1"}}, keys, form);
    }
    // General tubes at levels (or LED lamps at percents) with the shutter full open.
    static mt::LampChoice Choice(int left, int right, int lampType = 0) {
        mt::LampChoice c;
        c.lampType = lampType;
        c.left = left;
        c.right = right;
        c.shutterMode = 1;
        return c;
    }
    // Counts the status queries, command 0x591, since the trace was last cleared.
    int Queries() {
        int n = 0;
        for (const auto& e : board->Boards().Trace())
            n += e.kind == sim::BoardTraceKind::Command && e.identifier == 0x591;
        return n;
    }
};

TEST_F(UvLampSessionTest, ThreeLevelTubesGoThroughFullPowerToANewLevel) {
    PrintParam& p = Start();
    board->SetLamps(2, 40, 40);
    session->ApplyLevels(p, Choice(2, 1));
    // The left lamp goes from 40 to 60 by way of 100, held for 1500 ms; the right keeps its 40 in
    // both commands.
    EXPECT_EQ(board->Timeline(), (Lines{"3550 2 40 100", "sleep 1500", "3550 2 40 60", "sleep 1000"}));
    EXPECT_TRUE(view.Saw("left=60% POWER"));
    EXPECT_EQ(view.steps, 0) << "both lamps were on already";
    EXPECT_EQ(memory.left, 2);
    // what the print start brings back: the level codes of older boards and the percents
    EXPECT_EQ(control::UvLampLevels.LeftCode, 0x05);
    EXPECT_EQ(control::UvLampLevels.RightCode, 0x02);
    EXPECT_EQ(control::UvLampLevels.LeftPower, 60);
    EXPECT_EQ(control::UvLampLevels.RightPower, 40);

    // the lamps went elsewhere since; the next print start restores the operator's levels
    board->SetLamps(2, 100, 100);
    control::UvLampHooks hooks;
    hooks.device = [this] { return board->Device(); };
    hooks.sleep = [](int) {};
    control::UvLampControl(hooks).ApplyUvLampLevels();
    ASSERT_TRUE(board->Boards().WaitIdle(1000));
    EXPECT_EQ(board->Boards().Lamps().main, (std::array<std::uint8_t, 3>{2, 40, 60}));
}

TEST_F(UvLampSessionTest, TheLevelsTheBoardsReportSendNothing) {
    PrintParam& p = Start();
    board->SetLamps(2, 40, 100);
    session->ApplyLevels(p, Choice(3, 1));
    EXPECT_TRUE(board->Timeline().empty());
    EXPECT_EQ(Queries(), 1) << "the applier's own read-out, and no refresh after it";
    EXPECT_FALSE(view.Saw("select=3,1")) << "the level lists stay as the operator set them";

    // the same levels with another shutter are a change
    auto c = Choice(3, 1);
    c.shutterMode = 2;
    session->ApplyLevels(p, c);
    // Shutter mode 2 goes out as byte 0, whereas mode 1, full open, is byte 2. The levels are
    // unchanged, so no pass through full power is needed.
    EXPECT_EQ(board->Timeline(), (Lines{"3550 0 40 100", "sleep 1000"}));
}

TEST_F(UvLampSessionTest, TubesSwitchedOnWarmUpForThirtyStepsOfTwoSeconds) {
    PrintParam& p = Start();
    board->SetLamps(2, 0, 0);
    session->ApplyLevels(p, Choice(2, 0));
    EXPECT_EQ(board->Timeline(), (Lines{"3550 2 0 60", "sleep 1000"}));
    EXPECT_TRUE(view.Saw("warm-up 30"));
    // A step that starts late in a clock second can end almost a second early, so 30 steps surely
    // last 30 s but not the full 60 s.
    EXPECT_GE(board->NowMs(), 30 * 2000 - 30 * 1000) << "each step ends two whole clock seconds on";

    // LED lamps on the level lists take no warm-up
    board->SetLamps(2, 0, 0);
    // Without this the warm-up line of the tubes would still be found in the last check.
    view.lines.clear();
    board->ClearTimeline();
    session->ApplyLevels(p, Choice(0, 2, 1));
    EXPECT_EQ(board->Timeline(), (Lines{"3550 2 60 0", "sleep 1000"}));
    EXPECT_FALSE(view.Saw("warm-up 30"));
}

TEST_F(UvLampSessionTest, FiveLevelsChangeWithoutFullPower) {
    PrintParam& p = Start({{"UVVersion", "1"}});
    board->SetLamps(2, 50, 50);
    session->ApplyLevels(p, Choice(2, 1));
    // Level 1 means 50 percent here, so the right lamp is unchanged and the left goes straight
    // from 50 to 60.
    EXPECT_EQ(board->Timeline(), (Lines{"3550 2 50 60", "sleep 1000"}));
    EXPECT_TRUE(view.Saw("left=60% POWER"));
}

TEST_F(UvLampSessionTest, PercentLampsWithAuxiliaryLamps) {
    PrintParam& p = Start({{"UvLampType", "1"}, {"UVLedCtrlType", "2"}});
    board->SetLamps(2, 0, 0);
    auto c = Choice(0, 0, 1);
    c.leftPercent = 80;
    c.rightPercent = 40;
    c.auxLeftPercent = 30;
    c.auxRightPercent = 20;
    c.auxMode = 3;
    session->ApplyLevels(p, c);
    // The auxiliary lamps have a command of their own, again with right before left and the mode
    // last; one wait follows both.
    EXPECT_EQ(board->Timeline(), (Lines{"3550 2 40 80", "3653 1 20 30 3", "sleep 1000"}));
    EXPECT_EQ(control::UvLampLevels.LeftPower, 80);
    for (const char* line : {"left=80%", "right=40%", "auxLeft=30%", "auxRight=20%", "auxMode=单开反向"})
        EXPECT_TRUE(view.Saw(line)) << line;
}

TEST_F(UvLampSessionTest, ASilentBoardIsReportedAndTheLastAnswerShown) {
    PrintParam& p = Start();
    board->SetLamps(1, 100, 60);
    session->ReadStatus(p, 0, true);
    ASSERT_TRUE(view.Saw("select=2,3"));
    board->Boards().AddFault(0, 0x20, sim::BoardFault{});
    // The lamps now differ from the last answer, so the 60% found below must be the remembered one
    // and not a new reading.
    board->SetLamps(1, 0, 0);
    view.lines.clear();
    testsupport::MessageBoxRecorder boxes;
    session->ReadStatus(p, 0, true);
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text, "获取UV灯状态失败");
    EXPECT_EQ(view.lines.front(), "read failed");
    EXPECT_TRUE(view.Saw("left=60% POWER")) << "the answer from before";
}

TEST_F(UvLampSessionTest, TheOlderDialogComparesShutterModesAndKnowsBytesUpToFour) {
    PrintParam& p = Start({}, mt::LampDialogForm::Older);
    board->SetLamps(9, 40, 40);
    session->ReadStatus(p, 0, true);
    EXPECT_FALSE(view.last.shutter) << "a byte past mode 4 leaves the shutter shown as it was";
    board->SetLamps(2, 40, 40);
    session->ApplyLevels(p, Choice(1, 1));
    EXPECT_TRUE(board->Timeline().empty()) << "full open is mode 1 either way";
}

TEST_F(UvLampSessionTest, MinimumPowerOnlyWhereThePowerEditsShow) {
    PrintParam& p = Start();
    board->SetLamps(2, 40, 40);
    auto c = Choice(1, 1);
    c.shutterMode = 2;
    c.leftPercent = 20; // the hidden edits of tubes hold what the settings hold
    EXPECT_TRUE(session->ApplyV3(p, c, 200, false));
    // The minimum power of 200 goes out as 127. The left percent of 20 is ignored because the flag
    // says the edits are hidden.
    EXPECT_EQ(board->Timeline(), (Lines{"3549 127", "3548 1", "3550 0 40 40", "sleep 1000"}));

    board->ClearTimeline();
    testsupport::MessageBoxRecorder boxes;
    // With the edits shown, 20 is below the minimum of 30, and the refusal comes before the first
    // command, so not even the 3549 line appears.
    EXPECT_FALSE(session->ApplyV3(p, c, 3, true));
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text, "Min power is 30!");
    EXPECT_TRUE(board->Timeline().empty());
}

} // namespace
