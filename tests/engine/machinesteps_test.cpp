// The machine steps a job takes besides its passes: the start move with the height detection, and the
// job settings, as the boards receive them.

#include "engine/print.h"
#include "machine/events.h"
#include "machine/flags.h"
#include "tasks/taskrecord.h"
#include "tests/support/machine_recorders.h"
#include "tests/support/recording_device.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

using namespace std::chrono_literals;
using Device = testsupport::RecordingDevice;

// Gives the pass loops trivial results so that an engine can be built and its start move and job
// settings called directly, without any pass being printed.
class StepsEngine : public engine::CPrint {
public:
    using CPrint::CPrint;
    bool RunPasses(std::int32_t&, std::int32_t&) override { return true; }
    bool RunPassesAlt(std::int32_t&, std::int32_t&) override { return true; }
    bool RunCoverPasses(std::int32_t&, std::int32_t&) override { return true; }
    bool RunCoverPassesAlt(std::int32_t&, std::int32_t&) override { return true; }
    int GetPassCount() override { return 1; }
};

// The engine gets its task directly and has no task view. Everything it sends ends up in the
// recording device, whose list grows over a whole test, even across several engines.
struct MachineSteps : ::testing::Test {
    PrintParam param;
    TaskRecord task;
    testsupport::FrameServicesRecorder frame;
    Device device;

    MachineSteps() {
        auto& m = param.MachineSettings;
        m.OutputBitWidth = 16;
        m.PrinterResolution = 360;
        m.MmPerPulseX = 0.01;
        m.MmPerPulseY = 0.01;
        // The two lists run in parallel: the position of the print resolution picks the speed
        // string, and SpeedIndex counts from 0 inside it. 720 is the second resolution, so index 2
        // of "5,6,7" gives 7.
        param.PrintModeLists.HoriPrintResolutionList = {"360", "720"};
        param.PrintModeLists.TotalSpeedList = {"1,2", "5,6,7"};
        task.PrintXResolution = 720;
        task.PrintYResolution = 720;
        task.SpeedIndex = 2;
        task.DirectionIndex = 1;
        frame.device = &device;
        frame.gate.SetMachineState(10);
        // The flags are shared by the whole process, so an abort left by an earlier test has to be
        // cleared.
        machine::PrintAbortFlags[0] = 0;
    }

    std::unique_ptr<StepsEngine> Make(std::int32_t startOffset = 0) {
        return std::make_unique<StepsEngine>(&frame, nullptr, &task, 0, startOffset, 0, param);
    }
};

TEST_F(MachineSteps, StartMoveOnlyOnOddBoardVersionsInItsOrder) {
    param.MachineSettings.PrintVer = 4;
    // An even board version returns false before anything is sent, so false here does not mean
    // that a move failed.
    EXPECT_FALSE(Make()->MoveToPrintStart());
    EXPECT_TRUE(device.Codes().empty());

    // The boards answer every move and the height detection.
    param.MachineSettings.PrintVer = 5;
    param.MachineSettings.XRedDotPos = -100; // a start position before the origin is 0
    std::atomic<bool> done{false};
    // The events are set again every 5 ms rather than once, so each wait finds its answer whenever
    // it begins, even if the event was reset just before.
    std::thread boards([&] {
        while (!done) {
            machine::MotionDoneEvent.Set();
            machine::HeightDetectEvent.Set();
            std::this_thread::sleep_for(5ms);
        }
    });
    EXPECT_TRUE(Make()->MoveToPrintStart());
    done = true;
    boards.join();
    // The order matters: 3320 goes out between the forward move and the move back, and 3012 with
    // the start position comes before both. At 0.01 mm a pulse, 20 mm are 2000 pulses, and equal
    // distances bring the media back to where it was.
    EXPECT_EQ(device.Codes(), (std::vector<int>{3253, 3012, 3050, 3320, 3047}));
    EXPECT_EQ(device.Commands()[1].p1, 0);
    EXPECT_EQ(device.Commands()[2].p1, 2000) << "20 mm forward";
    EXPECT_EQ(device.Commands()[4].p1, 2000) << "and back by the same";
}

TEST_F(MachineSteps, ALostMachineEndsTheStartMove) {
    param.MachineSettings.PrintVer = 5;
    frame.gate.SetMachineState(0);
    // The start move test above leaves this event set, and a set event would let the wait succeed
    // although the machine is gone. With state 0 the sequence ends after its first command.
    machine::MotionDoneEvent.Reset();
    EXPECT_FALSE(Make()->MoveToPrintStart());
    EXPECT_EQ(device.Codes(), (std::vector<int>{3253}));
}

TEST_F(MachineSteps, JobSettingsFromTheTaskAndTheSpeedList) {
    auto e = Make();
    e->SetTestPrint(1);
    EXPECT_TRUE(e->SendJobSettings());
    EXPECT_EQ(device.Codes(), (std::vector<int>{836, Device::kPrintParam})) << "no lamp windows";
    const auto& job = device.JobSettings();
    EXPECT_EQ(job.Unidirectional, 1);
    EXPECT_EQ(job.CarriageSpeed, 7) << "entry 2 of the 720 dpi speeds";
    EXPECT_EQ(job.PrintResolutionX, 720);
    EXPECT_EQ(job.JitterSuppressed, 1);

    // Lamp windows with the newer delays: four 3663 commands, one for each side and end.
    param.MachineSettings.UvLampType = 1;
    param.MachineSettings.RightRearOpenDelay = 3;
    // Makes the device refuse the job record, which is sent last; the lamp commands have gone out
    // by then.
    device.printParamResult = -1;
    EXPECT_FALSE(Make()->SendJobSettings()) << "the boards refused the job record";
    const auto commands = device.Commands();
    std::vector<int> codes;
    // Skips the two commands recorded for the first engine, since the device still holds them.
    for (std::size_t i = 2; i < commands.size(); ++i)
        codes.push_back(commands[i].code);
    EXPECT_EQ(codes, (std::vector<int>{836, 3660, 3661, 3663, 3663, 3663, 3663, Device::kPrintParam}));
    EXPECT_EQ(commands[commands.size() - 2].p1, 1) << "right side";
    EXPECT_EQ(commands[commands.size() - 2].p2, 1) << "rear end";
}

// A speed index past the speed list fails the job's settings; nothing goes to the boards.
TEST_F(MachineSteps, ASpeedIndexOutsideTheListFailsCleanly) {
    // "5,6,7" has the indexes 0 to 2, so 3 is the first one past the end and -1 the first before
    // it.
    for (int index : {3, -1}) {
        task.SpeedIndex = index;
        EXPECT_FALSE(Make()->SendJobSettings()) << index;
    }
    // 600 is not in the resolution list, so "1,2" applies and index 1 gives speed 2.
    task.PrintXResolution = 600; // a resolution without a list takes the first one
    task.SpeedIndex = 1;
    EXPECT_TRUE(Make()->SendJobSettings());
    EXPECT_EQ(device.JobSettings().CarriageSpeed, 2);
}

} // namespace
