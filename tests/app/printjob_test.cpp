// Printing from the main window on the simulated machine: a generated raster file becomes a task, the
// Print command runs it through the print thread and the task-list engine, and the heads' dots, the
// history line, the task's counts and the machine states are checked; cancel, pause and continue
// reach a running job from the window.

#include "app/mainframe.h"
#include "control/uvlamps.h"
#include "engine/lumentaprint.h"
#include "engine/taskengine.h"
#include "machine/flags.h"
#include "params/logwriter.h"
#include "params/printparam.h"
#include "res/strings.h"
#include "sim/boards.h"
#include "tasks/ripfilewriter.h"
#include "tasks/ripread.h"
#include "tasks/taskrecord.h"
#include "taskswin/taskview.h"
#include "tests/app/printjob_fixture.h"
#include "tests/support/messagebox_recorder.h"
#include "tests/support/rasterjob.h"
#include "tests/support/rastermachine.h"
#include "tests/support/simmachine_fixture.h"
#include "ui/wait.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <unistd.h>

namespace {

using testsupport::kSlowMotion;
using testsupport::PrintFromMainWindow;
namespace st = machine::state;

TEST_F(PrintFromMainWindow, ARasterFilePrintsFromTheTaskListAndTheMachineIsReadyAgain) {
    app::CMainFrame* frame = Start();
    ASSERT_NE(frame, nullptr);
    TaskRecord* task = OpenRasterFile(frame, 200);
    ASSERT_NE(task, nullptr);
    const int printedBefore = task->PrintedCount;

    EXPECT_EQ(PrintAndWait(frame), (std::vector<int>{st::kReady, st::kPrinting, st::kReady}));
    for (const auto& box : boxes.Shown())
        ADD_FAILURE() << box.text;
    ExpectDotsEqualRaster(200);
    EXPECT_NE(HistoryText().find("job.prn"), std::string::npos);
    ui::WaitPumpingUntil([frame] { return frame->TaskList()->PrintingTask() == nullptr; }, 2000);
    EXPECT_EQ(frame->TaskList()->PrintingTask(), nullptr);
    EXPECT_EQ(task->PrintedCount, printedBefore + 1);
    EXPECT_EQ(BoardCommands(0x392), 2) << "the engine's print end and the thread's";
}

// A job of ten passes on a machine of slow moves.
constexpr int kLongJobLines = 640;

TEST_F(PrintFromMainWindow, CancelMidJobEndsInAReset) {
    // with the engine's pacing pauses the job is still under way when the cancel comes
    app::CMainFrame* frame = Start(kSlowMotion, true);
    ASSERT_NE(frame, nullptr);
    ASSERT_NE(OpenRasterFile(frame, kLongJobLines), nullptr);
    const auto states = PrintAndWait(frame, [&] {
        ASSERT_TRUE(ui::WaitPumpingUntil([this] { return !machine_->Boards().HeadPasses().empty(); }, 20000));
        frame->RunCommand(32779);
    });
    const auto shown = boxes.Shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, res::LoadString(7));
    EXPECT_LT(machine_->Boards().HeadPasses().size(), 10u);
    EXPECT_GE(CommandsAfterLast(0x392, 0x100), 1) << "the reset after the job";
    EXPECT_EQ(BoardCommands(0x710), 0) << "no flashing after a cancel";
    EXPECT_EQ(CommandsAfterLast(0x100, 0x392), 0) << "no print end of the thread's after the reset";
    EXPECT_TRUE(WaitForState(frame, st::kReady)) << "the boards report back after the reset";
    EXPECT_NE(HistoryText().find("job.prn"), std::string::npos);
}

TEST_F(PrintFromMainWindow, PauseAndContinueMidJobPrintTheWholeRaster) {
    // with the engine's pacing pauses, as above
    app::CMainFrame* frame = Start(kSlowMotion, true);
    ASSERT_NE(frame, nullptr);
    ASSERT_NE(OpenRasterFile(frame, kLongJobLines), nullptr);
    const auto states = PrintAndWait(frame, [&] {
        ASSERT_TRUE(ui::WaitPumpingUntil([this] { return !machine_->Boards().HeadPasses().empty(); }, 20000));
        frame->RunCommand(32829);
        ASSERT_TRUE(WaitForState(frame, st::kBoardPaused)) << int(frame->MachineState());
        const std::size_t held = machine_->Boards().HeadPasses().size();
        ui::WaitPumpingUntil([] { return false; }, 300);
        EXPECT_EQ(machine_->Boards().HeadPasses().size(), held) << "no pass while paused";
        frame->RunCommand(32830);
    });
    EXPECT_EQ(states.back(), st::kReady);
    for (const auto& box : boxes.Shown())
        ADD_FAILURE() << box.text;
    ExpectDotsEqualRaster(kLongJobLines);
}

TEST_F(PrintFromMainWindow, AJobEndsFlashingOrMoisturisingAsSet) {
    app::CMainFrame* frame = Start();
    ASSERT_NE(frame, nullptr);
    ASSERT_NE(OpenRasterFile(frame, 200), nullptr);
    auto& m = frame->Params()->MachineSettings;
    m.AutoFlash = 1;
    m.FlashFrequency = 20;
    m.FlashIntensity = 2;
    // the boards report their idle flashing at once and may already have taken the state over
    const int flashing = PrintAndWait(frame).back();
    EXPECT_TRUE(flashing == st::kFlashing || flashing == st::kIdleFlashing) << flashing;
    EXPECT_GE(BoardCommands(0x700), 1) << "the flash set-up";
    EXPECT_EQ(BoardCommands(0x710), 1) << "flashing started";

    frame->RunCommand(32784); // Reset ends the flashing
    ASSERT_TRUE(WaitForState(frame, st::kReady));
    m.AutoFlash = 0;
    m.AutoMoisturize = 1;
    const int end = PrintAndWait(frame).back();
    // the boards answer the moisturising at once and may already have taken the state over
    EXPECT_TRUE(end == st::kMoisturising || end == st::kBoardMoisturising) << end;
    EXPECT_EQ(BoardCommands(0x742), 1);
    EXPECT_EQ(frame->Gate().MoistureReturnState(), st::kReady);
    for (const auto& box : boxes.Shown())
        ADD_FAILURE() << box.text;
}

TEST_F(PrintFromMainWindow, TheLampsAreSetUpAndSwitchedOffWhenIdleOnTheBoards) {
    app::CMainFrame* frame = Start();
    ASSERT_NE(frame, nullptr);
    auto& m = frame->Params()->MachineSettings;
    m.UVLampCtrl = 1;
    m.UVLedCtrlType = 1;
    m.UvLightDoor = 1;
    m.UVLeftPower = 70;
    m.UVRightPower = 60;
    ASSERT_TRUE(frame->sendUvLampSetup);
    frame->sendUvLampSetup();
    EXPECT_EQ(BoardCommands(0x580), 1) << "the drive mode";
    EXPECT_EQ(BoardCommands(0x590), 1) << "the levels";

    // lamps on and a limit of ten seconds: the first ten-second tick in ready switches them off
    control::UvLampIdleLimit = 10;
    control::UvLampIdleSeconds = 0;
    ASSERT_TRUE(frame->Threads().lampTimerTick);
    frame->Threads().lampTimerTick(1001);
    EXPECT_EQ(BoardCommands(0x591), 1) << "the lamp query";
    EXPECT_EQ(BoardCommands(0x590), 2) << "the lamps off";
    const auto shown = boxes.Shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, res::LoadString(41446));
    EXPECT_EQ(control::UvLampIdleLimit, 0);
    control::UvLampIdleLimit = control::kUvLampIdleDefaultSeconds;
}

} // namespace
