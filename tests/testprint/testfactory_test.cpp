// The run of one test print on a recording device: what RunTestPrint sends, checks and leaves, by the
// settings, and the task a family's table makes of a code.

#include "tests/testprint/testprint_fixture.h"

#include "machine/machinestate.h"
#include "res/stringids.h"
#include "tests/support/messagebox_recorder.h"

#include <algorithm>
#include <functional>

namespace {

using testsupport::SetUpTestLayout;

using testsupport::RecordingDevice;
using testsupport::StandInPattern;
using testsupport::TestPrintTest;

constexpr int kParam = RecordingDevice::kPrintParam;

TEST_F(TestPrintTest, RunTestPrintSendsAndEndsAsTheSettingsSay) {
    struct Case {
        const char* what;
        std::function<void(MachineSettingsRecord&)> setUp;
        testprint::TestPrintCode code;
        bool result;
        std::vector<int> codes;
        std::uint8_t state;
        std::uint16_t text;
    };
    // The job: the X distance query, the start move, the job settings, the start, the passes, the engine's
    // end of job; then RunTestPrint parks, ends the print and sets the final state.
    const std::vector<int> job = {3515, 3012, 836, kParam, 3013, 3018};
    auto with = [&job](std::vector<int> tail) {
        std::vector<int> codes = job;
        codes.insert(codes.end(), tail.begin(), tail.end());
        return codes;
    };
    const Case cases[] = {
        {"plain", [](MachineSettingsRecord&) {}, 0, true, with({3012, 3018}), 2, res::kStateReady},
        {"code the family does not accept", [](MachineSettingsRecord&) {}, 5, false, {}, 2, res::kStateReady},
        {"automatic flash",
         [](MachineSettingsRecord& m) {
             m.AutoFlash = 1;
             m.FlashFrequency = 7;
             m.FlashIntensity = 3;
         },
         0, true, with({3012, 3018, 3048, 3008}), 8, res::kStateFlashing},
        {"automatic moisturising", [](MachineSettingsRecord& m) { m.AutoMoisturize = 1; }, 0, true,
         with({3012, 3018, 3710}), 29, res::kStateMoisturising},
        {"Y origin on PrintVer 5",
         [](MachineSettingsRecord& m) {
             m.PrintVer = 5;
             m.OriginY = 1;
             m.OriginPosY = 10;
         },
         0,
         true,
         {3515, 3073, 3012, 836, kParam, 3013, 3018, 3012, 3018},
         2,
         res::kStateReady},
        {"no Y origin on PrintVer 3",
         [](MachineSettingsRecord& m) {
             m.OriginY = 1;
             m.OriginPosY = 10;
         },
         0, true, with({3012, 3018}), 2, res::kStateReady},
        {"lamp boards over USB",
         [](MachineSettingsRecord& m) {
             m.UVLampCtrl = 1;
             m.OutputInterface = "UV_USB";
             m.IfAutoControl = 1;
         },
         0,
         true,
         {3012, 836, kParam, 3013, 3018, 3049, 3058, 3018},
         2,
         res::kStateReady},
        {"packet boards over USB without an X distance",
         [](MachineSettingsRecord& m) {
             m.UVLampCtrl = 1;
             m.OutputInterface = "UV_USB_V3";
         },
         0, true, with({3018}), 2, res::kStateReady},
        {"PCIe boards that stay where they are",
         [](MachineSettingsRecord& m) {
             m.UVLampCtrl = 1;
             m.StayPosition = 3;
         },
         0, true, with({3018}), 2, res::kStateReady},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUpTestLayout(*param);
        auto& m = param->MachineSettings;
        m.AutoFlash = m.AutoMoisturize = m.OriginY = m.UVLampCtrl = m.StayPosition = 0;
        m.PrintVer = 3;
        c.setUp(m);
        device.Clear();
        frame.gate.SetMachineState(10, res::kStatePrinting);
        StandInPattern::drawCalls = 0;
        EXPECT_EQ(Run(c.code), c.result);
        EXPECT_EQ(Codes(), c.codes);
        EXPECT_EQ(frame.gate.MachineState(), c.state);
        EXPECT_EQ(frame.gate.GetShownStateText(), c.text);
    }
    // The flash level follows the intensity; moisturising returns to ready.
    param->MachineSettings.AutoFlash = 1;
    param->MachineSettings.FlashFrequency = 7;
    param->MachineSettings.FlashIntensity = 3;
    device.Clear();
    Run();
    const auto commands = device.Commands();
    auto flash = std::find_if(commands.begin(), commands.end(), [](const auto& c) { return c.code == 3048; });
    ASSERT_NE(flash, commands.end());
    EXPECT_EQ(flash->p1, 7);
    EXPECT_EQ(flash->p2, 70);
    param->MachineSettings.AutoFlash = 0;
    param->MachineSettings.AutoMoisturize = 1;
    Run();
    EXPECT_EQ(frame.gate.MoistureReturnState(), machine::state::kReady);
    EXPECT_EQ(frame.gate.MoistureReturnText(), res::kStateReady);
}

TEST_F(TestPrintTest, OfflineDebugModeDrawsWithoutMovingAnything) {
    param->SystemSettings.OfflineDebugMode = 1;
    EXPECT_TRUE(Run());
    EXPECT_GT(StandInPattern::drawCalls, 0);
    // Only the engine's job settings and its end of job: no check, no move, no start, no parking.
    EXPECT_EQ(Codes(), (std::vector<int>{836, kParam, 3018}));
    EXPECT_TRUE(checkedWidths.empty());
    EXPECT_EQ(frame.gate.MachineState(), machine::state::kDisconnected);
    EXPECT_EQ(frame.gate.GetShownStateText(), res::kStateOffline);
}

TEST_F(TestPrintTest, AWidthOffTheMediaIsRefusedBeforeAnythingMoves) {
    testsupport::MessageBoxRecorder boxes;
    widthFits = false;
    EXPECT_FALSE(Run());
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text, "打印作业的宽度越界 ！");
    EXPECT_TRUE(Codes().empty());
    EXPECT_EQ(StandInPattern::drawCalls, 0);
    EXPECT_EQ(frame.gate.MachineState(), machine::state::kReady);
    EXPECT_EQ(frame.gate.GetShownStateText(), res::kStateReady);

    // The length check of PrintVer 5 refuses the same way.
    widthFits = true;
    lengthFits = false;
    param->MachineSettings.PrintVer = 5;
    EXPECT_FALSE(Run());
    ASSERT_EQ(boxes.Shown().size(), 2u);
    EXPECT_EQ(checkedLines, std::vector<std::int32_t>{100});
    EXPECT_TRUE(Codes() == std::vector<int>{3515});
}

TEST_F(TestPrintTest, TheWidthCheckCountsTheStripAndTheBitsPerPixel) {
    struct Case {
        int strip, stripPos, bits;
        std::int32_t width;
    } cases[] = {
        {0, 2, 1, 16},                          // no strip
        {1, 0, 1, 16 + 35},                     // 10 mm at 720 dpi: 35 bytes
        {1, 1, 1, 16 + 35}, {1, 2, 1, 16 + 70}, // on both sides
        {0, 0, 2, 8},                           // two bits a dot: half the bytes
    };
    param->MachineSettings.StripWidth = 4;
    param->MachineSettings.StripTrueWidth = 6;
    for (const Case& c : cases) {
        param->MachineSettings.Strip = c.strip;
        param->MachineSettings.StripPos = c.stripPos;
        checkedWidths.clear();
        widthFits = false;
        testsupport::MessageBoxRecorder boxes;
        Run(6, c.bits);
        EXPECT_EQ(checkedWidths, std::vector<std::int32_t>{c.width})
            << c.strip << "/" << c.stripPos << "/" << c.bits;
        boxes.Shown();
    }
    // A job without bits per pixel takes the setting.
    param->MachineSettings.BitsPerPixel = 2;
    param->MachineSettings.Strip = 0;
    checkedWidths.clear();
    testsupport::MessageBoxRecorder boxes;
    Run(6, -1);
    EXPECT_EQ(checkedWidths, std::vector<std::int32_t>{8});
    boxes.Shown();
}

TEST_F(TestPrintTest, MachineLostWhileParkingEndsWithoutTheEndOfPrint) {
    auto& m = param->MachineSettings;
    m.UVLampCtrl = 1;
    xDistance = 5000;
    int moves = 0;
    device.onCommand = [this, &moves](int code, int) {
        // The start move is answered; the parking move loses the machine instead.
        if (code == 3012 && ++moves == 2) {
            frame.gate.SetMachineState(machine::state::kDisconnected);
            return true;
        }
        return false;
    };
    EXPECT_FALSE(Run());
    const std::vector<int> codes = Codes();
    ASSERT_FALSE(codes.empty());
    EXPECT_EQ(codes.back(), 3012);
    EXPECT_EQ(device.Commands().back().p1, 5000);
    EXPECT_EQ(std::count(codes.begin(), codes.end(), 3018), 1); // the engine's only
}

TEST_F(TestPrintTest, ACancelledTestEndsWithTheResetCommand) {
    // The operator cancels once the boards have started.
    device.onCommand = [](int code, int) {
        if (code == 3013)
            machine::PrintAbortFlags[machine::kAbortJob] = 1;
        return false;
    };
    EXPECT_TRUE(Run());
    EXPECT_EQ(resets, 1);
    EXPECT_EQ(sleeps.back(), 500);
    // The first pass went out, no later one; no parking and no end of print of the test's own; the state
    // is the reset's to set.
    EXPECT_EQ(Codes(), (std::vector<int>{3515, 3012, 836, kParam, 3013, 3018}));
    EXPECT_EQ(records.size(), 1u);
    EXPECT_EQ(frame.gate.MachineState(), 10);
}

TEST_F(TestPrintTest, TheStartAndTheParkingFollowTheOriginOrTheMediaEdge) {
    struct Case {
        int origin;
        std::int32_t edge;
        std::int32_t start, park;
    } cases[] = {
        {1, -1, 7000, 5000}, // (100 - 10 - 20) mm; parking (20 - 50 + 10) mm from there
        {0, -1, 2000, 0},    // (50 - 20 - 10) mm from an edge never measured: 0
        {0, 300, 2300, 300},
    };
    auto& m = param->MachineSettings;
    m.OriginPos = 100;
    m.MaxAccDist = 10;
    m.HeadToSensorDist = 20;
    m.SensorToUvDist = 50;
    for (const Case& c : cases) {
        m.Origin = c.origin;
        mediaEdge = c.edge;
        device.Clear();
        ASSERT_TRUE(Run());
        std::vector<int> moves;
        for (const auto& command : device.Commands())
            if (command.code == 3012)
                moves.push_back(command.p1);
        EXPECT_EQ(moves, (std::vector<int>{c.start, c.park})) << c.origin << "/" << c.edge;
    }
}

TEST_F(TestPrintTest, AYOriginMoveTheBoardsNeverReportGivesTheMachineBack) {
    param->MachineSettings.PrintVer = 5;
    param->MachineSettings.OriginY = 1;
    param->MachineSettings.OriginPosY = 10;
    hooks.boardWaitLimitMs = 300;
    device.onCommand = [](int code, int) { return code == 3073; }; // taken, never reported
    EXPECT_FALSE(Run());
    EXPECT_EQ(Codes(), (std::vector<int>{3515, 3073}));
    EXPECT_EQ(StandInPattern::drawCalls, 0);
    EXPECT_EQ(frame.gate.MachineState(), machine::state::kReady);
    EXPECT_EQ(frame.gate.GetShownStateText(), res::kStateReady);
}

TEST_F(TestPrintTest, TheTableShapesTheTask) {
    struct Case {
        testprint::TestPrintCode code;
        std::int32_t xres;
        std::int32_t speed, totalPass;
        std::int32_t taskX;
        double scale;
        std::int32_t bytes;
        std::int32_t taskSpeed;
    } cases[] = {
        {0, 1440, -1, -1, 1440, 2.0, 32, 1}, // X resolution from the job, the Speed setting
        {0, -1, 2, -1, 720, 1.0, 16, 2},     // a job without one prints at CaliResolutionX
        {6, 1440, 0, 3, 720, 1.0, 16, 0},    // always CaliResolutionX
    };
    for (const Case& c : cases) {
        auto f = Factory();
        f->m_nXResolution = c.xres;
        f->m_nSpeedIndex = c.speed;
        f->m_nTotalPassIndex = c.totalPass;
        f->SetupTestTask(c.code);
        EXPECT_EQ(f->m_Task.PrintXResolution, c.taskX) << c.code << "/" << c.xres;
        EXPECT_DOUBLE_EQ(f->m_dScale, c.scale);
        EXPECT_EQ(f->m_Task.BytesPerLine, c.bytes);
        EXPECT_EQ(f->m_Task.PixelWidth, 8 * c.bytes);
        EXPECT_EQ(f->m_Task.SpeedIndex, c.taskSpeed);
        EXPECT_EQ(f->m_Task.PrintYResolution, 360);
        EXPECT_EQ(f->m_Task.TotalPassIndex, 0);
    }
    // A code outside the table leaves the task alone.
    auto f = Factory();
    f->m_Task.LineCount = 77;
    f->SetupTestTask(1);
    EXPECT_EQ(f->m_Task.LineCount, 77);
    EXPECT_FALSE(f->Accepts(1));
}

// A pattern that sets a width of its own.
class WidePattern : public testsupport::StandInPattern {
public:
    explicit WidePattern(const testprint::PatternContext& context) : StandInPattern(context) {
        Task().BytesPerLine = 40;
    }
};

constexpr testprint::TestCodeRow kWideRows[] = {
    {0, 100, 16, testprint::XResolutionFrom::Job, 0, testprint::PassIndexFrom::Zero,
     testprint::ResolutionIndexFrom::Zero, &testprint::Create<WidePattern>, nullptr}};

TEST_F(TestPrintTest, APatternsOwnWidthCarriesItsPixelWidth) {
    testprint::CTestFactroryBase f(kWideRows, param);
    f.m_Options.parts = SenderParts();
    f.m_Options.pacing = false;
    ASSERT_TRUE(f.RunTestPrint(hooks, 0, -1, -1, 720, 1));
    EXPECT_EQ(f.m_Task.BytesPerLine, 40);
    EXPECT_EQ(f.m_Task.PixelWidth, 320);
}

} // namespace
