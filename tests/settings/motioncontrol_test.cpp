// The motion page's rules: conversions, loading and storing on plain settings; compensation and the
// carriage minimum height on the simulated machine; the older boards' blocks through a device that answers
// at once.

#include "settings/motioncontrol.h"

#include "device/pciecard.h"
#include "device/vqpcie.h"
#include "machine/events.h"
#include "machine/machinestate.h"
#include "params/printparam.h"
#include "tests/support/machine_recorders.h"
#include "tests/support/messagebox_recorder.h"
#include "tests/support/params_fixture.h"
#include "tests/support/recording_device.h"
#include "tests/support/replypump.h"
#include "tests/support/simmachine_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

namespace st = settings;
namespace ms = machine::state;
using testsupport::MessageBoxRecorder;

// Fractions are dropped: 10 / 0.03 is 333.3 and gives 333. The result must fit 16 bits, so 65535
// pulses pass and 65536 are refused, as are negative distances and pulse sizes of zero or less. An
// empty `pulses` in the table means refused. Going back truncates again: 333 pulses of 0.03 are
// 9.99 mm and give 9.
TEST(MotionConversions, MillimetresAndPulsesTruncateAndRefuseWhatTheFieldCannotCarry) {
    struct Case {
        double mm, mmPerPulse;
        std::optional<std::uint16_t> pulses;
    };
    const Case cases[] = {{10, 0.03, 333},   {50, 0.02, 2500},      {12.345, 0.01, 1234}, {0, 0.03, 0},
                          {100, 0.02, 5000}, {655.35, 0.01, 65535}, {655.36, 0.01, {}},   {100, 0.001, {}},
                          {10, 0, {}},       {10, -0.02, {}},       {-1, 0.01, {}}};
    for (const Case& c : cases)
        EXPECT_EQ(st::MmToPulses(c.mm, c.mmPerPulse), c.pulses) << c.mm << " mm at " << c.mmPerPulse;
    EXPECT_EQ(st::PulsesToMm(333, 0.03), 9);
    EXPECT_EQ(st::PulsesToMm(2500, 0.02), 50);
}

class MotionRulesTest : public testsupport::ParamTest {
protected:
    // Overrides win over these defaults. The three axes have different pulse sizes, so a
    // conversion using the wrong axis gives a different number. The reference returned is to the
    // live settings, which tests then change in place.
    PrintParam& Load(const Keys& keys = {}) {
        Keys all = {{"MmPerPulseX", "0.03"},
                    {"MmPerPulseY", "0.02"},
                    {"MmPerPulseZ", "0.01"},
                    {"PrintVer", "3"},
                    {"OutputInterface", "UV_PCIE_V3"}};
        for (const auto& [k, v] : keys)
            all[k] = v;
        return LoadWith(all);
    }
    static bool Has(const std::vector<int>& ids, int id) {
        return std::find(ids.begin(), ids.end(), id) != ids.end();
    }
};

TEST_F(MotionRulesTest, TheGenerationAndTheNameDecideWhichCompensationGroupsStay) {
    // The returned ids are the controls to switch off; an id that is absent stays usable.
    PrintParam& p = Load({{"PrintVer", "4"}, {"OutputInterface", "UV_USB"}});
    auto off = st::MotionDisabledControls(p, "RV-2513");
    for (int id : {1076, 1220, 1636, 1125})
        EXPECT_FALSE(Has(off, id)) << id;
    for (int id : {1173, 1606, 1639, 1209, 1608, 1643, 1645, 1646, 1635, 838, 1592})
        EXPECT_TRUE(Has(off, id)) << id;
    // With version 3 on the same older board, the machine name makes the difference: the VT name
    // loses 1641, while the GV name keeps it and loses 1643.
    p.MachineSettings.PrintVer = 3;
    off = st::MotionDisabledControls(p, "VT-2513");
    EXPECT_TRUE(Has(off, 1640) && Has(off, 1641) && Has(off, 1608));
    EXPECT_FALSE(Has(off, 1642) || Has(off, 1610) || Has(off, 1639) || Has(off, 1637));
    off = st::MotionDisabledControls(p, "GV-1610");
    EXPECT_TRUE(Has(off, 1643) && !Has(off, 1641));
    // current boards have no commands for the beam, the carriage lift and the speed tables
    p.MachineSettings.OutputInterface = "UV_PCIE_V3";
    off = st::MotionDisabledControls(p, "RV-2513");
    for (int id : {1640, 1641, 1642, 1643, 1637, 1208, 1645, 1646, 1615, 1634})
        EXPECT_TRUE(Has(off, id)) << id;
    EXPECT_FALSE(Has(off, 1636) || Has(off, 1209));
}

TEST_F(MotionRulesTest, LoadingCompletesShortTablesAndUnknownChoicesAndStoringSendsTheHandSpeeds) {
    PrintParam& p = Load({{"UMotorHandMoveDir", "2"},
                          {"XCompensationLeft", "12.9"},
                          {"HandSpeedX", "7"},
                          {"HandSpeedY", "5"},
                          {"FastSpeedX", "11"},
                          {"FullCPUMode", "2"}});
    auto& m = p.MachineSettings;
    // Set directly after loading to plant a direction and a stay position outside the known
    // choices, and a table with only two entries.
    m.UMotorHandMoveDir = 5;
    m.StayPosition = 5;
    m.XSpeed = {30, 40};
    st::MotionPageValues v = st::LoadMotionPage(p);
    EXPECT_EQ(v.carriageDirection, 0); // shown as "自动"
    // An unknown stay position becomes -1 on the page, and storing the page then writes that -1
    // over the 5 in the settings.
    EXPECT_EQ(v.stayPosition, -1);
    EXPECT_EQ(v.compensation[st::kAxisX][0], 12);
    EXPECT_EQ(v.xSpeed[1], 40);
    // Entries missing from the short table are filled with 25, and storing writes the table back
    // at its full 16 entries.
    EXPECT_EQ(v.xSpeed[2], 25);
    EXPECT_EQ(v.ySpeed[3], 25);

    testsupport::RecordingDevice device;
    v.handSpeedY = 9;
    v.fastSpeedX = 12;
    v.compensation[st::kAxisY] = {3, 4};
    st::StoreMotionPage(p, v, &device);
    EXPECT_EQ(m.StayPosition, -1);
    EXPECT_EQ(m.YCompensationBehind, 4);
    EXPECT_EQ(m.XSpeed.size(), 16u);
    EXPECT_EQ(m.FastSpeedX, 12);
    const auto commands = device.Commands();
    // Only the hand speeds are sent, Y first with 9 and then X with 7. The changed fast speed is
    // stored without any command.
    ASSERT_EQ(commands.size(), 2u);
    EXPECT_EQ(commands[0].code, 3521);
    EXPECT_EQ(commands[0].p2, 9);
    EXPECT_EQ(commands[1].code, 3520);
    EXPECT_EQ(commands[1].p2, 7);
}

TEST_F(MotionRulesTest, TheWaveButtonsFollowTheHeads) {
    PrintParam& p = Load();
    // A reference into the settings, so each assignment below is seen by the next
    // `WaveButtonStates` call.
    auto& head = p.MachineSettings.CurrentPrinter.HeadManufacturer;
    head = "Ricoh Gen6";
    EXPECT_FALSE(st::WaveButtonStates(p).kyocera);
    EXPECT_TRUE(st::WaveButtonStates(p).ricoh);
    head = "Kyocera-KJ4A";
    EXPECT_TRUE(st::WaveButtonStates(p).kyocera);
    head = "KM1024i";
    EXPECT_FALSE(st::WaveButtonStates(p).kyocera || st::WaveButtonStates(p).ricoh);
}

// ---- on the simulated machine ----

class MotionMachineTest : public MotionRulesTest {
protected:
    // Takes things down in the reverse of the order in `Start`: the pump refers to the device, the
    // device to the card list, and the simulated machine has to outlast them all.
    void TearDown() override {
        pump.reset();
        device.reset();
        cards.reset();
        machine.reset();
        MotionRulesTest::TearDown();
    }
    // The simulated machine has to exist before the device opens. The gate is put in the ready
    // state because the compensation calls refuse to run otherwise. This helper returns a value,
    // so it can only use EXPECT; an ASSERT would not compile here.
    PrintParam& Start(const Keys& keys = {}) {
        PrintParam& p = Load(keys);
        machine = std::make_unique<testsupport::SimulatedMachine>(testsupport::FastMachine());
        cards = std::make_unique<device::CPcieDeviceList>();
        device = std::make_unique<device::CVqPCIE>(*cards);
        EXPECT_NE(device->OpenDevice(), 0);
        pump = std::make_unique<testsupport::ReplyPump>(*device);
        frame.gate.FillAllowedOperations(1, 0);
        frame.gate.SetMachineState(ms::kReady);
        hooks.device = [this] { return device.get(); };
        hooks.gate = &frame.gate;
        hooks.sliceMs = 20; // the simulated boards answer at once
        return p;
    }
    // The data of the commands `id` to the motion board, in order.
    std::vector<std::vector<std::uint8_t>> Sent(std::uint16_t id) {
        std::vector<std::vector<std::uint8_t>> data;
        for (const auto& e : machine->Boards().Trace())
            if (e.kind == sim::BoardTraceKind::Command && e.identifier == id)
                data.push_back(e.data);
        return data;
    }

    testsupport::FrameLinkRecorder frame;
    std::unique_ptr<testsupport::SimulatedMachine> machine;
    std::unique_ptr<device::CPcieDeviceList> cards;
    std::unique_ptr<device::CVqPCIE> device;
    std::unique_ptr<testsupport::ReplyPump> pump;
    st::MotionBoardHooks hooks;
};

TEST_F(MotionMachineTest, CompensationGoesToTheBoardInPulsesAndComesBackInWholeMillimetres) {
    MessageBoxRecorder boxes;
    PrintParam& p = Start();
    st::MotionPageValues v = st::LoadMotionPage(p);
    v.compensation[st::kAxisX] = {10, 100};
    ASSERT_EQ(st::SetCompensation(p, v, st::kAxisX, hooks), st::MotionEnd::Done);
    // right, then left: 3333 = 0x0D05, 333 = 0x014D
    ASSERT_EQ(Sent(0x308).size(), 1u);
    // Each pulse count travels low byte first, so 0x0D05 appears as 05 0D.
    EXPECT_EQ(Sent(0x308)[0], (std::vector<std::uint8_t>{0, 0x05, 0x0D, 0x4D, 0x01}));
    // Cleared so that the values checked next can only have come from the board.
    v.compensation[st::kAxisX] = {0, 0};
    ASSERT_EQ(st::QueryCompensation(p, v, st::kAxisX, hooks), st::MotionEnd::Done);
    // Truncation on the way back costs a millimetre: 333 * 0.03 is 9.99 and gives 9, and 3333 *
    // 0.03 is 99.99 and gives 99.
    EXPECT_EQ(v.compensation[st::kAxisX], (std::array<int, 2>{9, 99}));
    // Y keeps front and back as they were set
    v.compensation[st::kAxisY] = {50, 7};
    ASSERT_EQ(st::SetCompensation(p, v, st::kAxisY, hooks), st::MotionEnd::Done);
    v.compensation[st::kAxisY] = {0, 0};
    ASSERT_EQ(st::QueryCompensation(p, v, st::kAxisY, hooks), st::MotionEnd::Done);
    // Nothing is lost at 0.02 mm: 50 mm is 2500 pulses and 7 mm is 350, and both convert back
    // exactly.
    EXPECT_EQ(v.compensation[st::kAxisY], (std::array<int, 2>{50, 7}));
    // Two sets and two queries ran but only two boxes appeared: a successful query reports
    // nothing.
    ASSERT_EQ(boxes.Shown().size(), 2u);
    EXPECT_EQ(boxes.Shown()[0].text, "参数设置成功!");
}

TEST_F(MotionMachineTest, RefusalsSendNothing) {
    MessageBoxRecorder boxes;
    PrintParam& p = Start();
    st::MotionPageValues v = st::LoadMotionPage(p);
    v.compensation[st::kAxisX] = {5, 101};
    EXPECT_EQ(st::SetCompensation(p, v, st::kAxisX, hooks), st::MotionEnd::BadValue);
    // 100 was accepted in the test above, while 101 is refused. The field at fault is reset to 0
    // and the valid 5 beside it is kept.
    EXPECT_EQ(v.compensation[st::kAxisX], (std::array<int, 2>{5, 0}));
    // a pulse size the settings lack
    p.MachineSettings.MmPerPulseY = 0;
    v.compensation[st::kAxisY] = {5, 5};
    EXPECT_EQ(st::SetCompensation(p, v, st::kAxisY, hooks), st::MotionEnd::BadValue);
    // The state is checked before anything is sent, so a query while printing ends as NotReady
    // with its own message.
    frame.gate.SetMachineState(ms::kPrinting);
    EXPECT_EQ(st::QueryCompensation(p, v, st::kAxisX, hooks), st::MotionEnd::NotReady);
    EXPECT_TRUE(Sent(0x308).empty());
    EXPECT_TRUE(Sent(0x30A).empty());
    ASSERT_EQ(boxes.Shown().size(), 3u);
    EXPECT_EQ(boxes.Shown()[0].text, "参数设置有误，请重新输入！");
    EXPECT_EQ(boxes.Shown()[2].text, "只有在就绪状态下可以查询和设置参数!");
}

TEST_F(MotionMachineTest, TheCarriageMinimumHeightReachesTheMotionBoard) {
    MessageBoxRecorder boxes;
    PrintParam& p = Start();
    p.MachineSettings.CarriageMmPerPulse = 0.01;
    EXPECT_EQ(st::SetCarriageMinHeight(p, 12.345, hooks), st::MotionEnd::Done);
    EXPECT_EQ(st::SetCarriageMinHeight(p, -3, hooks), st::MotionEnd::Done);
    const auto sent = Sent(0x160);
    ASSERT_EQ(sent.size(), 2u);
    // 12.345 mm at 0.01 gives 1234 pulses, which is 0x04D2, sent low byte first from the fifth
    // byte on.
    EXPECT_EQ(sent[0], (std::vector<std::uint8_t>{4, 6, 0, 0, 0xD2, 0x04, 0, 0}));
    // A negative height is sent as 0 and reported as done, although `MmToPulses` itself refuses
    // negative distances.
    EXPECT_EQ(sent[1][4], 0);
    ASSERT_EQ(boxes.Shown().size(), 2u);
    EXPECT_EQ(boxes.Shown()[0].text, "Success");
    p.MachineSettings.CarriageMmPerPulse = 0;
    EXPECT_EQ(st::SetCarriageMinHeight(p, 5, hooks), st::MotionEnd::BadValue);
    // The refused height added no third command to the two already sent.
    EXPECT_EQ(Sent(0x160).size(), 2u);
    EXPECT_EQ(boxes.Shown().back().text, "脉冲当量必须大于0，且换算出的脉冲数不能超过65535。");
}

TEST_F(MotionMachineTest, ASilentBoardEndsAfterTheBoundAndALostMachineSilently) {
    MessageBoxRecorder boxes;
    PrintParam& p = Start();
    // Takes commands without ever signalling a reply, so a wait ends only by its limit or by a
    // change of machine state.
    testsupport::RecordingDevice silent;
    hooks.device = [&] { return &silent; };
    hooks.replyLimitMs = 300;
    st::MotionPageValues v = st::LoadMotionPage(p);
    EXPECT_EQ(st::QueryCompensation(p, v, st::kAxisX, hooks), st::MotionEnd::NoAnswer);
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text, "板卡无应答，请检查连接后重试。");
    // The limit is now a minute, so the early end has to come from the state change made by
    // `between` during the wait. A lost machine ends the call as Abandoned without a box, which is
    // why the count stays at one.
    hooks.replyLimitMs = 60000;
    hooks.between = [this] { frame.gate.SetMachineState(ms::kDisconnected); };
    v.compensation[st::kAxisX] = {1, 1};
    EXPECT_EQ(st::SetCompensation(p, v, st::kAxisX, hooks), st::MotionEnd::Abandoned);
    EXPECT_EQ(boxes.Shown().size(), 1u);
    p.MachineSettings.CarriageMmPerPulse = 0.01;
    // The gate is still disconnected here, yet setting the height reports NoAnswer and shows its
    // own text, unlike the compensation calls.
    EXPECT_EQ(st::SetCarriageMinHeight(p, 1, hooks), st::MotionEnd::NoAnswer);
    EXPECT_EQ(boxes.Shown().back().text, "Fail！Time Out");
}

// ---- older boards: their blocks, answered at once ----

class BlockDevice : public testsupport::RecordingDevice {
public:
    // The bytes are copied because the span belongs to the caller. The event is already set when
    // this returns, so a caller that clears it must do so before sending.
    int SendData(int code, std::span<std::uint8_t> data) override {
        blocks.push_back({code, {data.begin(), data.end()}});
        machine::CommandReplyEvent.Set();
        return static_cast<int>(data.size());
    }
    std::vector<std::pair<int, std::vector<std::uint8_t>>> blocks;
};

TEST_F(MotionRulesTest, OlderBoardsTakeTheSpeedTablesEntryByEntryAndStopAtTheFirstRefusal) {
    MessageBoxRecorder boxes;
    PrintParam& p = Load({{"OutputInterface", "UV_USB"}});
    testsupport::FrameLinkRecorder frame;
    frame.gate.SetMachineState(ms::kReady);
    BlockDevice device;
    st::MotionBoardHooks hooks;
    hooks.device = [&] { return &device; };
    hooks.gate = &frame.gate;
    hooks.legacy = [&] {
        // Answers for the block sent last, so at least one block must have been recorded before
        // this hook runs.
        const auto& last = device.blocks.back().second;
        st::LegacyMotionAnswer answer;
        // Refuses only entry 3 of the table marked 0x30. The first comparison also protects the
        // second, since the one-byte query block has no `last[1]`.
        answer.status = last[0] == 0x30 && last[1] == 3 ? 1 : 0;
        answer.pairs[st::kAxisBeam] = {500, 250};
        return answer;
    };
    st::MotionPageValues v = st::LoadMotionPage(p);
    v.xSpeed.fill(1400);
    v.xSpeed[7] = 24;
    int failed = -1;
    // The whole table is checked before the first block goes out: the 24 at index 7 stops
    // everything, though the seven entries before it are valid. 25 is accepted.
    EXPECT_EQ(st::SetSpeeds(v, true, hooks, failed), st::MotionEnd::BadValue);
    EXPECT_TRUE(device.blocks.empty());
    v.xSpeed[7] = 25;
    EXPECT_EQ(st::SetSpeeds(v, true, hooks, failed), st::MotionEnd::Failed);
    EXPECT_EQ(failed, 3);
    // Entries 0 to 3 were sent and the refusal of entry 3 ended the series, so the remaining
    // twelve never left.
    ASSERT_EQ(device.blocks.size(), 4u);
    // A block holds the table mark, the entry index and the speed with its low byte first: 1400 is
    // 0x0578, sent as 78 05.
    EXPECT_EQ(device.blocks[0], (std::pair<int, std::vector<std::uint8_t>>{5012, {0x30, 0, 0x78, 0x05}}));
    EXPECT_EQ(boxes.Shown().back().text, "X3设置失败,请重新设置!");
    // the beam always goes with the blocks, here on 0.01 mm pulses
    EXPECT_EQ(st::QueryCompensation(p, v, st::kAxisBeam, hooks), st::MotionEnd::Done);
    EXPECT_EQ(device.blocks.back(), (std::pair<int, std::vector<std::uint8_t>>{5010, {0x15}}));
    // The answer's 500 and 250 pulses are 5 and 2.5 mm, and the half is dropped.
    EXPECT_EQ(v.compensation[st::kAxisBeam], (std::array<int, 2>{5, 2}));
}

TEST_F(MotionRulesTest, OlderBoardsWhoseAnswersCannotBeReadAreNeverReportedDone) {
    MessageBoxRecorder boxes;
    PrintParam& p = Load({{"OutputInterface", "UV_USB"}});
    testsupport::FrameLinkRecorder frame;
    frame.gate.SetMachineState(ms::kReady);
    BlockDevice device; // sets the reply event, but nothing reads the legacy fields
    st::MotionBoardHooks hooks;
    hooks.device = [&] { return &device; };
    // `hooks.legacy` is left empty on purpose: the event says that a reply came, but there is no
    // status to read, and that must count as no answer, not as success.
    hooks.gate = &frame.gate;
    st::MotionPageValues v = st::LoadMotionPage(p);
    v.compensation[st::kAxisX] = {10, 20};
    EXPECT_EQ(st::SetCompensation(p, v, st::kAxisX, hooks), st::MotionEnd::NoAnswer);
    EXPECT_EQ(st::QueryCompensation(p, v, st::kAxisX, hooks), st::MotionEnd::NoAnswer);
    // The failed query leaves the page values untouched and does not overwrite them with zeros.
    EXPECT_EQ(v.compensation[st::kAxisX], (std::array<int, 2>{10, 20}));
    int failed = -1;
    EXPECT_EQ(st::SetSpeeds(v, false, hooks, failed), st::MotionEnd::NoAnswer);
    EXPECT_EQ(st::QuerySpeeds(v, true, hooks), st::MotionEnd::NoAnswer);
    EXPECT_EQ(device.blocks.size(), 4u); // one block each, then the series stops
    ASSERT_EQ(boxes.Shown().size(), 4u);
    for (const auto& box : boxes.Shown())
        EXPECT_EQ(box.text, "板卡无应答，请检查连接后重试。");
}

} // namespace
