/*
 * Runs the lamp dialogs' rules without windows, along two routes. The first fixture sends real
 * commands to simulated boards: a test starts settings and a session, calls a rule, then compares
 * the boards' lamp state, the command timeline and the stored settings. The second replaces the
 * boards with a recording device and with reply bytes the test sets itself, so exact lamp bytes
 * and pauses can be checked for several interfaces. Values passed to a rule may be limited and
 * written back, so tests look at the values, the settings and the sent data separately.
 */
#include "maintenance/lampdialogs.h"

#include "control/uvlamps.h"
#include "maintenance/uvlamptables.h"
#include "params/printparam.h"
#include "tests/maintenance/lampboard.h"
#include "tests/support/messagebox_recorder.h"
#include "tests/support/params_fixture.h"
#include "tests/support/recording_device.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

namespace mt = maintenance;
using Lines = std::vector<std::string>;

// The handlers of both lamp dialogs on a simulated packet machine.
class LampDialogRulesTest : public lamptest::LampSessionFixture {
protected:
    // A test's own keys replace the three defaults. The default 0.5 mm per pulse makes every
    // millimetre two pulses, and the late-shutter warning is off unless a test turns it on.
    PrintParam& Start(const Keys& keys = {}, mt::LampDialogForm form = mt::LampDialogForm::Settings) {
        PrintParam& p =
            StartSession({{"UVLampCtrl", "1"}, {"MmPerPulseX", "0.5"}, {"UVIfShowWarning", "0"}}, keys, form);
        // The board exists only once StartSession has returned, so the lamps get their starting
        // state last: shutter byte 2, both lamps at 40 percent.
        board->SetLamps(2, 40, 40);
        return p;
    }
    // A valid set of inputs that tests alter field by field. At the default pulse length the lamp
    // width of 50 mm goes out as 100 pulses and the plate width of 100 mm as 200.
    mt::LampSettingsValues Values() const {
        mt::LampSettingsValues v;
        v.choice.left = 1;
        v.choice.right = 1;
        v.choice.shutterMode = 1;
        v.lampWidth = 50;
        v.plateWidth = 100;
        v.protectionSeconds = 5;
        return v;
    }

    Lines segmentsSent;
};

// Two limits apply in turn: the typed millimetres are held within ±2000, then the pulses computed
// from them are held within what the message can carry.
TEST_F(LampDialogRulesTest, OffsetsGoOutAsSignAndMagnitudeWithinTheirField) {
    PrintParam& p = Start({{"MmPerPulseX", "0.0001"}});
    mt::LampSettingsRules rules(*session, {});
    auto v = Values();
    // At 0.0001 mm per pulse, 2000 mm would be 20,000,000 pulses, so the first pair ends at the
    // pulse limit although its millimetres are allowed. The second pair, 1 and -1, gives 10000 and
    // -10000 and passes unchanged.
    v.offsets = {-2500, 2000, 1, -1, 0, 0, 0, 0};
    ASSERT_TRUE(rules.OffsetsApply(p, v, mt::kLeftLamp));
    EXPECT_EQ(v.offsets[0], -2000) << "limited, and shown back so";
    EXPECT_EQ(p.MachineSettings.LeftFrontOpenDelay, -2000);
    // The boards must have worked off the commands before their lamp state is compared.
    ASSERT_TRUE(board->Boards().WaitIdle(1000));
    const auto lamps = board->Boards().Lamps();
    EXPECT_EQ(lamps.offsets[0][0],
              (std::array<std::int32_t, 2>{-mt::kMaxOffsetPulses, mt::kMaxOffsetPulses}));
    EXPECT_EQ(lamps.offsets[0][1], (std::array<std::int32_t, 2>{10000, -10000}));

    // Changing the pulse length on the live settings affects the next apply: -1 mm divided by
    // 0.002 gives -500. Entries 0 to 3 belong to the left lamp, 4 to 7 to the right.
    p.MachineSettings.MmPerPulseX = 0.002;
    v.offsets[4] = -1; // -500 pulses
    ASSERT_TRUE(rules.OffsetsApply(p, v, mt::kRightLamp));
    EXPECT_EQ(board->Timeline().back(), "3663 1 1 0 0 0 0 0 0");
    // One lamp takes two messages, each with lamp, pair index and two offsets of three bytes,
    // lowest byte first. Here 244 + 1 * 256 = 500, and the third byte holds only the sign.
    const Lines timeline = board->Timeline();
    EXPECT_EQ(timeline[timeline.size() - 2], "3663 1 0 244 1 128 0 0 0") << "500 = 0x1F4, sign in bit 7";
}

TEST_F(LampDialogRulesTest, FurtherSettingsKeepTheTypedTimeAndSendItLimited) {
    PrintParam& p = Start({{"UVLampExtendDis", "75"}});
    mt::LampSettingsRules::Selected(p);
    mt::LampSettingsRules rules(*session, {});
    auto v = Values();
    // 200 is beyond what is sent: the setting keeps 200 while the boards get 127, so the stored
    // and the sent time may differ.
    v.protectionSeconds = 200;
    v.intervalPass = 0;
    v.autoClose = true;
    v.idleTime = 2;
    // A count left over from before must not shorten the new idle limit, so applying has to set it
    // back to 0.
    control::UvLampIdleSeconds = 99;
    rules.FurtherApply(p, v);
    const auto& m = p.MachineSettings;
    EXPECT_EQ(m.UVTimeSet, 200);
    EXPECT_EQ(board->Boards().Lamps().protectionSeconds, 127);
    EXPECT_EQ(v.intervalPass, 1);
    EXPECT_EQ(m.UVLightDoorIntervalPass, 1);
    EXPECT_EQ(m.UvLampAutoClose, 1);
    EXPECT_EQ(control::UvLampIdleLimit, 1800);
    EXPECT_EQ(control::UvLampIdleSeconds, 0);
    EXPECT_EQ(m.UVLampExtendDis, 0) << "the offsets stand in for the extension";
    EXPECT_EQ(board->Boards().Lamps().lampWidth, 100);
    EXPECT_EQ(board->Boards().Lamps().plateWidth, 200);
    // Load reads the settings again, which tells a saved value from one changed only in memory.
    EXPECT_EQ(Load().MachineSettings.UVPlateWidth, 100) << "saved";
}

// The warning does not stop the apply: the segment callback still runs, exactly once, and the lamp
// type still reaches the boards.
TEST_F(LampDialogRulesTest, ApplyAllSendsSegmentsOfSegmentedLampsAndWarnsOfAnUncoveredRange) {
    PrintParam& p = Start({{"UvLampType", "1"}, {"UVLedCtrlType", "4"}, {"UVIfShowWarning", "1"}});
    int segments = 0;
    mt::LampSettingsRules rules(*session, [&] { ++segments; });
    auto v = Values();
    v.choice.lampType = 1;
    v.lampWidth = 100000; // far past the carriage travel
    testsupport::MessageBoxRecorder boxes;
    rules.ApplyAll(p, v);
    EXPECT_EQ(segments, 1);
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text, "当前UV灯参数可能导致关灯位置过晚!");
    EXPECT_EQ(board->Boards().Lamps().typeCode, 7);
}

// Millimetres become pulses by division through the pulse length, so zero has to be caught first.
// Each of the three entry points shows one box of its own, hence three boxes.
TEST_F(LampDialogRulesTest, NoPulseLengthRefusesBeforeAnythingIsStoredOrSent) {
    PrintParam& p = Start({{"MmPerPulseX", "0"}});
    mt::LampSettingsRules rules(*session, {});
    auto v = Values();
    v.offsets[0] = 30;
    testsupport::MessageBoxRecorder boxes;
    rules.ApplyAll(p, v);
    EXPECT_FALSE(rules.OffsetsApply(p, v, mt::kLeftLamp));
    mt::OlderLampRules older(*session);
    EXPECT_FALSE(older.WidthsApply(p, mt::OlderLampRules::ValuesOf(p)));
    EXPECT_EQ(boxes.Shown().size(), 3u);
    // The typed width was 50 and the typed offset 30; zeros here show that the refusal came before
    // the settings were touched.
    EXPECT_EQ(p.MachineSettings.UVlampWidth, 0);
    EXPECT_EQ(p.MachineSettings.LeftFrontOpenDelay, 0);
    EXPECT_TRUE(board->Timeline().empty());
}

TEST_F(LampDialogRulesTest, LampTypeAndLightTest) {
    PrintParam& p = Start();
    mt::LampSettingsRules rules(*session, {});
    rules.LampTypeApply(p, 1);
    EXPECT_EQ(p.MachineSettings.UvLampType, 1);
    EXPECT_EQ(Load().MachineSettings.UvLampType, 1);
    rules.LightTest(mt::kRightLamp);
    // Comparing the whole timeline also shows that storing the lamp type sent none of the lamp
    // commands it lists.
    EXPECT_EQ(board->Timeline(), (Lines{"3664 1 1 3 0"}));
}

TEST_F(LampDialogRulesTest, OlderDialogMarginsExtensionAndReturn) {
    PrintParam& p = Start({{"UVLampExtendDis", "60"}, {"UVMarginLeft", "12.5"}, {"UVMarginRight", "3"}},
                          mt::LampDialogForm::Older);
    mt::OlderLampRules rules(*session);
    auto v = mt::OlderLampRules::ValuesOf(p);
    // 60 / 25 is cut to 2, and applying writes 2 * 25 = 50 back, so the odd 10 mm are lost even if
    // the user changes nothing.
    EXPECT_EQ(v.fineAdjust, 2) << "60 mm is two whole steps of 25";
    ASSERT_TRUE(rules.WidthsApply(p, v));
    EXPECT_EQ(p.MachineSettings.UVLampExtendDis, 50);
    ASSERT_TRUE(board->Boards().WaitIdle(1000));
    // 12.5 mm and 3 mm at 0.5 mm per pulse are 25 and 6 pulses.
    EXPECT_EQ(board->Boards().Lamps().margins, (std::array<std::int32_t, 2>{25, 6})) << "UVMarginLeft first";
    // The plate width moves by 20 and stops at zero: 10 - 20 gives 0, 10 + 20 gives 30.
    EXPECT_EQ(mt::OlderLampRules::StepPlateWidth(10, -1), 0);
    EXPECT_EQ(mt::OlderLampRules::StepPlateWidth(10, 1), 30);
    EXPECT_EQ(mt::OlderLampRules::StepFineAdjust(0, -1), 0);
    // The extreme values check that a step neither overflows nor wraps: the smallest integer rises
    // to 0 and the largest stays put.
    EXPECT_EQ(mt::OlderLampRules::StepFineAdjust(std::numeric_limits<int>::min(), -1), 0);
    EXPECT_EQ(mt::OlderLampRules::StepFineAdjust(std::numeric_limits<int>::max(), 1),
              std::numeric_limits<int>::max());
    EXPECT_EQ(mt::OlderLampRules::StepFineAdjust(4, 1), 5);

    v.protectionSeconds = 9;
    v.choice.shutterMode = 4;
    v.choice.leftPercent = 70;
    v.autoClose = true;
    v.idleTime = 5;
    mt::OlderLampRules::StoreOnReturn(p, v);
    const auto& m = Load().MachineSettings;
    EXPECT_EQ(m.UVTimeSet, 9);
    EXPECT_EQ(m.UvLightDoor, 4);
    EXPECT_EQ(m.UVLeftPower, 70);
    EXPECT_EQ(m.UVLampDelayTime, 5);
    // The idle limit lives outside the settings, so the return has to update it as well as save
    // the fields above.
    EXPECT_EQ(control::UvLampIdleLimit, 3600);
}

// Lamps answered by the test: the older boards' lamp byte of 5000 and 5001, the packet boards' 3551.
class AnsweredLampTest : public testsupport::ProgramFolderTest {
protected:
    // Keeps the first parameter of each 5000 command, the lamp byte, and passes every call on to
    // the recorder.
    class Device : public testsupport::RecordingDevice {
    public:
        int SendCommand(int code, int p1, int p2, int p3, int p4, int p5) override {
            if (code == 5000)
                sent.push_back(p1);
            return RecordingDevice::SendCommand(code, p1, p2, p3, p4, p5);
        }
        std::vector<int> sent;
    };
    // Waits succeed at once and sleeps are only noted. The reply hook reads the test's fields at
    // each call, so a test can change the reported lamps after a session is made.
    void SetUp() override {
        auto& m = param.MachineSettings;
        m.OutputInterface = "UV_USB";
        m.UVLampCtrl = 1;
        hooks.device = [this] { return &device; };
        hooks.wait = [](platform::AutoResetEvent&, int) { return true; };
        hooks.replies = [this] {
            device::BoardReplyState s{};
            s.LampStateByte = reported;
            s.LampStatus = status;
            return s;
        };
        hooks.sleep = [this](int ms) { sleeps.push_back(ms); };
        hooks.waitUntil = [](const std::function<bool()>&, int) { return true; };
    }
    Device device;
    PrintParam param;
    std::uint8_t reported = 0;
    std::array<std::uint8_t, 3> status{}; // shutter byte, right, left
    std::vector<int> sleeps;
    mt::LampBoardHooks hooks;
    mt::LampStatusMemory memory;
    lamptest::ViewRecorder view;
};

TEST_F(AnsweredLampTest, ThreeLevelTubesStartFromTheLastByteAtFullPowerAndThePrintStartReturnsThere) {
    reported = 0x03; // both lamps at level 1
    mt::UvLampSession session(mt::LampDialogForm::Settings, memory, hooks, view);
    mt::LampChoice c;
    c.left = 2;
    c.right = 1;
    c.shutterMode = 1;
    session.ApplyLevels(param, c);
    // The first byte adds 0x15 to the reported 0x03, giving 0x17; the chosen levels follow as
    // 0x47.
    EXPECT_EQ(device.sent, (std::vector<int>{0x03 | 0x15, 0x40 | 0x05 | 0x02}));
    EXPECT_EQ(sleeps, (std::vector<int>{1500, 500}));
    // The report is fixed at 0x03, so the dialog shows level 1 for both lamps whatever was sent.
    EXPECT_TRUE(view.Saw("select=1,1"));

    // the codes the dialog left are the ones the print start reads
    device.sent.clear();
    // The print start gets its own hooks over the same device and a copy of the settings; the
    // level codes reach it through shared state in control.
    control::UvLampHooks print;
    print.device = [this] { return &device; };
    print.settings = [this] { return std::make_shared<const PrintParam>(param); };
    print.sleep = [](int) {};
    print.wait = hooks.wait;
    print.replies = hooks.replies;
    control::UvLampControl(print).ApplyUvLampLevels();
    // Unlike the dialog, it starts from 0x15 alone, without the reported bits, and its final byte
    // lacks 0x40.
    EXPECT_EQ(device.sent, (std::vector<int>{0x15, 0x05 | 0x02}));
}

TEST_F(AnsweredLampTest, FiveLevelsCompareWithTheLastReadOutAndSendTheirByte) {
    param.MachineSettings.UVVersion = 1;
    // 64 + 24 + 2 = 90: the low three bits hold the left level 2, the next three the right level
    // 3.
    reported = 0x40 | 3 << 3 | 2;
    mt::UvLampSession session(mt::LampDialogForm::Settings, memory, hooks, view);
    session.ReadStatus(param, 0, true);
    EXPECT_TRUE(view.Saw("left=60%"));
    EXPECT_TRUE(view.Saw("shutter=全开"));
    mt::LampChoice c;
    c.left = 2;
    c.right = 3;
    c.shutterMode = 1;
    session.ApplyLevels(param, c);
    // The choice equals the last reading, so nothing is sent. Only the right level's change to 5
    // below causes a command.
    EXPECT_TRUE(device.sent.empty());
    c.right = 5;
    session.ApplyLevels(param, c);
    EXPECT_EQ(device.sent, (std::vector<int>{0x40 | 5 << 3 | 2}));
    // The code is kept already shifted into place: 5 << 3 = 40.
    EXPECT_EQ(control::UvLampLevels.RightCode, 40);
}

TEST_F(AnsweredLampTest, PacketBoardsOnUsbReportPercentLampsThroughTheLevelTable) {
    param.MachineSettings.OutputInterface = "UV_USB_V3";
    param.MachineSettings.UvLampType = 1;
    param.MachineSettings.UVLedCtrlType = 1;
    // The same three bytes serve both readings; only the interface name changes. Over USB the left
    // lamp's 80 has no entry in the level table and shows as off, while over PCIe it shows as a
    // percentage.
    status = {2, 40, 80};
    mt::UvLampSession session(mt::LampDialogForm::Settings, memory, hooks, view);
    session.ReadStatus(param, 1, true);
    EXPECT_TRUE(view.Saw("left=OFF")) << "80 is no level";
    EXPECT_TRUE(view.Saw("right=40% POWER"));
    param.MachineSettings.OutputInterface = "UV_PCIE_V3";
    session.ReadStatus(param, 1, true);
    EXPECT_TRUE(view.Saw("left=80%"));
}

} // namespace
