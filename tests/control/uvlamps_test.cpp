/*
 * Runs UvLampControl against a recording device and compares the exact commands and data blocks it
 * sends, written as text lines. The hooks replace the sleeps, the reply wait, the board reply and
 * the machine state, so a case scripts an answer, makes one call and reads the device's list.
 * UvLampLevels and the idle counter and limit live outside the control object and outlast a case,
 * which is why SetUp clears them before each one. OutputInterface starts as the packet boards;
 * cases for the older boards switch it to UV_USB before they call.
 */
#include "control/uvlamps.h"

#include "machine/machinestate.h"
#include "machine/services.h"
#include "params/printparam.h"
#include "tasks/taskrecord.h"
#include "tests/support/messagebox_recorder.h"
#include "tests/support/programfolder_fixture.h"
#include "tests/support/recording_device.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

using control::UvLampControl;
using testsupport::MessageBoxRecorder;

// Records every command and every data block, in order, as one line each.
class LampDevice : public testsupport::RecordingDevice {
public:
    // An argument of -1 is left out of the line, so 3666 with 0, 255, 50, -1 reads "3666 0 255
    // 50". The unnamed last argument is not recorded.
    int SendCommand(int code, int p1, int p2, int p3, int p4, int) override {
        std::lock_guard lock(mutex_);
        std::string line = std::to_string(code);
        for (int p : {p1, p2, p3, p4})
            if (p != -1)
                line += " " + std::to_string(p);
        sent_.push_back(line);
        return 16;
    }
    int SendData(int code, std::span<std::uint8_t> data) override {
        std::lock_guard lock(mutex_);
        std::string line = std::to_string(code) + " [";
        for (std::uint8_t b : data)
            line += " " + std::to_string(b);
        sent_.push_back(line + " ]");
        return static_cast<int>(data.size());
    }
    std::vector<std::string> Sent() {
        std::lock_guard lock(mutex_);
        return sent_;
    }
    void Clear() {
        std::lock_guard lock(mutex_);
        sent_.clear();
    }

private:
    std::mutex mutex_;
    std::vector<std::string> sent_;
};

class UvLampTest : public testsupport::ProgramFolderTest {
protected:
    void SetUp() override {
        auto& m = param->MachineSettings;
        m.OutputInterface = "UV_PCIE_V3";
        m.UVLampCtrl = 1;
        // 100 pulses per mm, the factor behind the pulse numbers expected below: a width of 100 mm
        // goes out as 10000.
        m.MmPerPulseX = 0.01;
        m.MmPerPulseY = 0.01;
        control::UvLampLevels.LeftCode = 0;
        control::UvLampLevels.RightCode = 0;
        control::UvLampLevels.LeftPower = 0;
        control::UvLampLevels.RightPower = 0;
        control::UvLampIdleSeconds = 0;
        control::UvLampIdleLimit = control::kUvLampIdleDefaultSeconds;
    }

    // The hooks read the fixture's members when they are called, so a case may change reply,
    // answers, state or param after making the object. The segment feed position belongs to the
    // object: a set-up and the advances that follow it must use the same one. A false from wait
    // stands for a query that got no answer.
    UvLampControl Lamps() {
        control::UvLampHooks hooks;
        hooks.device = [this] { return &device; };
        hooks.settings = [this] { return std::shared_ptr<const PrintParam>(param); };
        hooks.sleep = [this](int ms) { sleeps.push_back(ms); };
        hooks.wait = [this](platform::AutoResetEvent&, int) { return answers; };
        hooks.replies = [this] { return reply; };
        hooks.machineState = [this] { return state; };
        return UvLampControl(hooks);
    }
    // The packet boards' answer to 3551.
    void Report(std::uint8_t shutter, std::uint8_t right, std::uint8_t left) {
        // Right comes before left, as in the 3550 command.
        reply.LampStatus = {shutter, right, left};
    }

    std::shared_ptr<PrintParam> param = std::make_shared<PrintParam>();
    LampDevice device;
    device::BoardReplyState reply{};
    bool answers = true;
    std::uint8_t state = machine::state::kReady;
    std::vector<int> sleeps;
};

TEST(UvLampRules, SegmentCountAndShutterCodes) {
    // A part segment counts as a whole one: 100 / 30 gives 4, while 90 / 30 stays 3. A zero or
    // negative segment length gives 0 instead of a division, and a huge quotient is capped.
    EXPECT_EQ(control::UvLampSegmentCount(100, 30), 4);
    EXPECT_EQ(control::UvLampSegmentCount(90, 30), 3);
    EXPECT_EQ(control::UvLampSegmentCount(100, 0), 0);
    EXPECT_EQ(control::UvLampSegmentCount(100, -5), 0);
    EXPECT_EQ(control::UvLampSegmentCount(1e12, 1), control::kMaxUvLampSegments);

    struct Case {
        int mode, interval;
        std::uint8_t code;
    };
    // Mode 5 adds 4 to an interval of 3 or 10, giving 7 and 14; intervals 0 and 11 fall back to
    // the plain code 5. Modes outside 1 to 5 give 1.
    for (const Case& c : {Case{1, 0, 2},
                          {2, 0, 0},
                          {3, 0, 3},
                          {4, 0, 4},
                          {5, 3, 7},
                          {5, 10, 14},
                          {5, 11, 5},
                          {5, 0, 5},
                          {0, 0, 1},
                          {6, 0, 1}})
        EXPECT_EQ(control::GetLightDoorCode(c.mode, c.interval), c.code) << c.mode << " " << c.interval;
}

TEST(UvLampRules, DialogDelayChoicesArmTheLimit) {
    for (auto [choice, seconds] : {std::pair{1, 1200}, {3, 2400}, {5, 3600}, {0, 600}, {9, 600}}) {
        // A count other than 0 shows that arming also restarts it. Choices not in the table, here
        // 0 and 9, give 600 seconds.
        control::UvLampIdleSeconds = 7;
        control::ArmUvLampIdleSwitchOff(choice);
        EXPECT_EQ(control::UvLampIdleLimit, seconds);
        EXPECT_EQ(control::UvLampIdleSeconds, 0);
    }
}

TEST_F(UvLampTest, FullSetUpSendsSwitchesThenOnePowerForEqualListsAndGuardsShortLists) {
    auto& s = param->MachineSettings.LampSegments;
    s.SegUVLength = 100;
    s.SegUVOneSegLength = 30; // 4 segments
    s.SegUVSwitchList_L = {1, 0, 1, 1};
    s.SegUVSwitchList_R = {0, 1}; // shorter than the segments: the rest stay off
    s.SegUVPowerList_L = {50, 50, 50, 50};
    s.SegUVPowerList_R = {10, 20};
    Lamps().SendUvLampSegments(0, nullptr, machine::kUvLampWithPowers);
    // Byte 0 is the side, 0 for left, and segment i is bit i of the mask: {1, 0, 1, 1} is 1 + 4 +
    // 8 = 13 and {0, 1} is 2. Four equal powers shrink to one command with 255 in place of the
    // segment number; the unequal right list goes one segment at a time and stops where the list
    // ends.
    EXPECT_EQ(device.Sent(),
              (std::vector<std::string>{"3665 [ 0 13 0 0 0 0 0 0 ]", "3665 [ 1 2 0 0 0 0 0 0 ]",
                                        "3666 0 255 50", "3666 1 0 10", "3666 1 1 20"}));
    EXPECT_EQ(sleeps, (std::vector<int>{5, 5}));

    device.Clear();
    Lamps().SendUvLampSegments(0, nullptr, machine::kUvLampFromSettings);
    EXPECT_EQ(device.Sent().size(), 2u) << "switches only";
}

TEST_F(UvLampTest, PassesLightOnlyTheSegmentsOverTheJob) {
    auto& s = param->MachineSettings.LampSegments;
    s.SegUVLength = 100;
    s.SegUVOneSegLength = 10;
    s.SegUVExcessLength = 5;
    s.SegUVSwitchList_L.assign(10, 1);
    s.SegUVSwitchList_R.assign(10, 0);
    auto& m = param->MachineSettings;
    m.PrinterResolution = 720;
    m.RealPrinterResolution = 720;
    TaskRecord task;
    task.LineCount = 720; // one inch
    task.CutHeightFraction = 1;
    task.VerticalCopies = 1;
    task.PrintYResolution = 720;
    auto lamps = Lamps();
    lamps.SendUvLampSegments(0, &task, machine::kUvLampSetUpJob);
    // The job set-up sends nothing. It stores the excess length as the feed position and the job
    // length, 25.4 mm times 1.003, for the advances.
    EXPECT_TRUE(device.Sent().empty());
    EXPECT_DOUBLE_EQ(lamps.SegmentFeedPosition(), 5);
    EXPECT_NEAR(lamps.SegmentJobLength(), 25.4 * 1.003, 1e-9);

    // Feeds add up: 5 + 1000 * 0.01 = 15 mm, then 15 + 30 = 45 mm. The job lies from the position
    // back over its 25.48 mm. At 45 mm that is 19.52 to 45, which touches the 10 mm segments 1 to
    // 4, so the mask is 2 + 4 + 8 + 16 = 30. The right mask stays 0 because its switches are off.
    lamps.SendUvLampSegments(1000, &task, machine::kUvLampAdvance); // at 15 mm: segments 0 and 1
    lamps.SendUvLampSegments(3000, &task, machine::kUvLampAdvance); // at 45 mm: 1 to 4; 0 is behind the job
    EXPECT_EQ(device.Sent(),
              (std::vector<std::string>{"3665 [ 0 3 0 0 0 0 0 0 ]", "3665 [ 1 0 0 0 0 0 0 0 ]",
                                        "3665 [ 0 30 0 0 0 0 0 0 ]", "3665 [ 1 0 0 0 0 0 0 0 ]"}));
}

TEST_F(UvLampTest, ZeroSegmentLengthSendsNothing) {
    auto& s = param->MachineSettings.LampSegments;
    s.SegUVLength = 100;
    s.SegUVOneSegLength = 0;
    s.SegUVSwitchList_L = {1};
    auto lamps = Lamps();
    TaskRecord task;
    // Each mode must cope with a segment count of 0, also when the switch list is not empty.
    for (int mode : {machine::kUvLampSetUpJob, machine::kUvLampAdvance, machine::kUvLampWithPowers,
                     machine::kUvLampFromSettings})
        lamps.SendUvLampSegments(100, &task, mode);
    EXPECT_TRUE(device.Sent().empty());
}

TEST_F(UvLampTest, SetUpSendsGeometryShutterDistancesAndLevels) {
    auto& m = param->MachineSettings;
    m.UVlampWidth = 100; // mm: 10000 pulses
    m.UVPlateWidth = 50.009;
    m.LeftFrontOpenDelay = 1;
    m.LeftFrontCloseDelay = 2;
    m.RightRearCloseDelay = 3;
    m.UvLightDoor = 5;
    m.UVLightDoorIntervalPass = 2;
    m.UVLedCtrlType = 2;
    m.UVLeftPower = 70;
    m.UVRightPower = 60;
    m.UVLeftPower2 = 40;
    m.UVRightPower2 = 30;
    m.UvLightDoor2 = 4; // out of 1-3: 0
    Lamps().SendUvLampSetup();
    // Distances are cut to whole pulses: 50.009 mm is 5000.9 and goes as 5000. The first two
    // numbers of 3663 pick the side and front or rear, the others are the open and close
    // distances. Mode 5 with interval 2 gives shutter code 6, and 3550 carries right before left.
    EXPECT_EQ(device.Sent(),
              (std::vector<std::string>{"3660 10000", "3661 5000", "3663 0 0 100 200", "3663 0 1 0 0",
                                        "3663 1 0 0 0", "3663 1 1 0 300", "3548 5", "3550 6 60 70", "3548 5",
                                        "3653 1 30 40 0"}));
    EXPECT_EQ(sleeps, (std::vector<int>{20, 20, 20, 20}));

    device.Clear();
    // The old parameters replace the four 3663 commands with one 3662 that holds the two margins
    // in pulses. In this run, with control type 9, the powers go as 0 and no 3653 follows.
    m.IfUseOldLightPara = 1;
    m.UVMarginLeft = 2;
    m.UVMarginRight = 3;
    m.UVLedCtrlType = 9;
    Lamps().SendUvLampSetup();
    EXPECT_EQ(device.Sent(),
              (std::vector<std::string>{"3660 10000", "3661 5000", "3662 200 300", "3548 3", "3550 6 0 0"}));
}

TEST_F(UvLampTest, LevelsBeforeAPrintOnPacketBoards) {
    struct Case {
        const char* name;
        int version;
        std::int32_t rememberedLeft, rememberedRight;
        std::uint8_t reportedRight, reportedLeft;
        std::vector<std::string> sent;
        std::vector<int> sleeps;
    };
    // 3550 repeats the reported shutter code 2, then right and left. In the fourth case the right
    // lamp already has its remembered 30 and keeps it, while the left must rise from 40 to 80: it
    // is sent to 100 first, and 80 follows after 1500 ms. In the last case the right lamp reports
    // 0, so it stays 0 in the first step and gets its 60 only in the second.
    const Case cases[] = {
        {"lamps off", 1, 80, 60, 0, 0, {"3551"}, {}},
        {"nothing remembered takes the report", 1, 0, 0, 30, 40, {"3551"}, {}},
        {"newer boards set the remembered powers", 1, 80, 60, 30, 40, {"3551", "3550 2 60 80"}, {}},
        {"older boards go through full power",
         0,
         80,
         30,
         30,
         40,
         {"3551", "3550 2 30 100", "3550 2 30 80"},
         {1500}},
        {"a lamp that is off is not driven up",
         0,
         80,
         60,
         0,
         40,
         {"3551", "3550 2 0 100", "3550 2 60 80"},
         {1500}},
    };
    for (const Case& c : cases) {
        device.Clear();
        sleeps.clear();
        param->MachineSettings.UVVersion = c.version;
        control::UvLampLevels.LeftPower = c.rememberedLeft;
        control::UvLampLevels.RightPower = c.rememberedRight;
        Report(2, c.reportedRight, c.reportedLeft);
        Lamps().ApplyUvLampLevels();
        EXPECT_EQ(device.Sent(), c.sent) << c.name;
        EXPECT_EQ(sleeps, c.sleeps) << c.name;
    }
    EXPECT_EQ(control::UvLampLevels.LeftPower, 80);
}

TEST_F(UvLampTest, DimmingAfterAPrintAndTheUnansweredQuery) {
    // The right lamp's 80 falls to 40 on version 0 and to 50 on version 1; the left one's 50 is
    // kept by both.
    for (auto [version, expected] : {std::pair{0, "3550 1 40 50"}, {1, "3550 1 50 50"}}) {
        device.Clear();
        param->MachineSettings.UVVersion = version;
        Report(1, 80, 50);
        Lamps().DimUvLamps();
        EXPECT_EQ(device.Sent(), (std::vector<std::string>{"3551", expected}));
    }
    MessageBoxRecorder boxes;
    device.Clear();
    // Without an answer both calls stop after the query and show a message, as no level can be
    // worked out from an old reply.
    answers = false;
    Lamps().DimUvLamps();
    Lamps().ApplyUvLampLevels();
    EXPECT_EQ(device.Sent(), (std::vector<std::string>{"3551", "3551"}));
    ASSERT_EQ(boxes.Shown().size(), 2u);
    EXPECT_EQ(boxes.Shown()[0].text, "获取UV灯状态失败");

    device.Clear();
    // Each switch is tried alone: offline mode keeps back even the query, and so does a lamp
    // control setting of 0.
    param->SystemSettings.OfflineDebugMode = 1;
    Lamps().DimUvLamps();
    param->SystemSettings.OfflineDebugMode = 0;
    param->MachineSettings.UVLampCtrl = 0;
    Lamps().ApplyUvLampLevels();
    EXPECT_TRUE(device.Sent().empty());
}

TEST_F(UvLampTest, OlderBoardsEncodeLevelsInTheLampByte) {
    param->MachineSettings.OutputInterface = "UV_USB";
    struct Case {
        const char* name;
        int version;
        std::uint8_t lampByte;
        bool dim;
        std::int32_t left, right; // remembered codes
        std::vector<std::string> sent;
    };
    // Newer boards hold the left code in the low three bits and the right code above them: 0x0A is
    // left 2, right 1, and dims to 1 + 8 = 9. Older boards report the lamps that are on in bits 0
    // and 1 but take left in bits 0, 2, 4 and right in bits 1, 3, 5. They get full power first, 63
    // for both or 21 for left alone, then the target: 3 or 1 when dimming, 0x01 + 0x2A = 43 when
    // applying.
    const Case cases[] = {
        {"dim both, newer", 1, 0x0A, true, 0, 0, {"5001", "5000 9"}},
        {"dim right, newer", 1, 0x10, true, 0, 0, {"5001", "5000 8"}},
        {"dim both, older", 0, 0x07, true, 0, 0, {"5001", "5000 63", "5000 3"}},
        {"dim left, older", 0, 0x05, true, 0, 0, {"5001", "5000 21", "5000 1"}},
        {"apply, newer", 1, 0x0A, false, 3, 16, {"5001", "5000 19"}},
        {"apply, older", 0, 0x07, false, 0x01, 0x2A, {"5001", "5000 63", "5000 43"}},
        {"apply, older, nothing remembered", 0, 0x07, false, 0, 0, {"5001"}},
    };
    for (const Case& c : cases) {
        device.Clear();
        param->MachineSettings.UVVersion = c.version;
        control::UvLampLevels.LeftCode = c.left;
        control::UvLampLevels.RightCode = c.right;
        reply.LampStateByte = c.lampByte;
        auto lamps = Lamps();
        if (c.dim)
            lamps.DimUvLamps();
        else
            lamps.ApplyUvLampLevels();
        EXPECT_EQ(device.Sent(), c.sent) << c.name;
    }
}

TEST_F(UvLampTest, IdleSwitchOffOfTheOlderBoardsCountsSecondsWithALampOn) {
    MessageBoxRecorder boxes;
    param->MachineSettings.OutputInterface = "UV_USB";
    param->MachineSettings.UVVersion = 0;
    auto lamps = Lamps();
    // Three ticks with a lamp on reach the limit; the tick with both off neither adds nor clears.
    // Either lamp's bit is enough to count.
    control::UvLampIdleLimit = 3;
    reply.LampStateByte = 0x01;
    lamps.UvLampIdleTimerProc();
    reply.LampStateByte = 0x00; // both off: the count stays
    lamps.UvLampIdleTimerProc();
    EXPECT_EQ(control::UvLampIdleSeconds, 1);
    reply.LampStateByte = 0x02;
    lamps.UvLampIdleTimerProc();
    EXPECT_TRUE(boxes.Shown().empty());
    lamps.UvLampIdleTimerProc();
    EXPECT_EQ(device.Sent().back(), "5000 0");
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text, "UV灯闲置延时已到自动关闭UV灯！");
    EXPECT_EQ(control::UvLampIdleLimit, 0);
    EXPECT_EQ(control::UvLampIdleSeconds, 0);
    // A limit of 0 means not armed, so this tick sets the default.
    lamps.UvLampIdleTimerProc(); // the next tick arms the default again
    EXPECT_EQ(control::UvLampIdleLimit, control::kUvLampIdleDefaultSeconds);

    control::UvLampIdleSeconds = 5;
    state = machine::state::kPrinting;
    lamps.UvLampIdleTimerProc();
    EXPECT_EQ(control::UvLampIdleSeconds, 0) << "leaving ready restarts the count";
}

TEST_F(UvLampTest, IdleSwitchOffOfThePacketBoardsCountsTenSecondTicks) {
    MessageBoxRecorder boxes;
    auto lamps = Lamps();
    control::UvLampIdleLimit = 1800;
    Report(3, 0, 60);
    // The counter goes up by one per tick, not by ten: 1800 s is reached at tick 180, and 179 must
    // still be silent. The switch-off keeps the reported shutter code 3.
    for (int tick = 0; tick < 179; ++tick)
        lamps.UvLampIdleTimerProcV3();
    EXPECT_TRUE(boxes.Shown().empty());
    EXPECT_EQ(control::UvLampIdleSeconds, 179);
    lamps.UvLampIdleTimerProcV3();
    EXPECT_EQ(device.Sent().back(), "3550 3 0 0");
    EXPECT_EQ(boxes.Shown().size(), 1u);

    control::UvLampIdleLimit = 1800;
    control::UvLampIdleSeconds = 4;
    // Unlike on the older boards, lamps that are off clear the count.
    Report(3, 0, 0); // lamps off: the count restarts
    lamps.UvLampIdleTimerProcV3();
    EXPECT_EQ(control::UvLampIdleSeconds, 0);
    control::UvLampIdleSeconds = 4;
    state = machine::state::kConnecting;
    lamps.UvLampIdleTimerProcV3();
    EXPECT_EQ(control::UvLampIdleSeconds, 4) << "state 1 leaves the count alone";
}

} // namespace
