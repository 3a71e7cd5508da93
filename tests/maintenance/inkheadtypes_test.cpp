// The ink and head types of the carriage boards and the card: the tables, and reading and writing them
// on the simulated machine.

#include "maintenance/inkheadtypes.h"

#include "device/pciecard.h"
#include "device/vqpcie.h"
#include "machine/machinestate.h"
#include "sim/simdriver.h"
#include "tests/support/messagebox_recorder.h"
#include "tests/support/params_fixture.h"
#include "tests/support/replypump.h"
#include "tests/support/simmachine_fixture.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

namespace mt = maintenance;
using testsupport::MessageBoxRecorder;

TEST(InkHeadTables, MatchingRulesRegistersAndAnswers) {
    // ink -> heads that may go with it
    const bool allowed[3][6] = {{true, false, false, false, false, false},
                                {false, true, true, true, false, false},
                                {false, true, true, false, false, false}};
    for (int ink = 0; ink < 3; ++ink)
        for (int head = 0; head < 6; ++head)
            EXPECT_EQ(mt::InkHeadMatch(ink, head), allowed[ink][head]) << ink << "/" << head;
    EXPECT_FALSE(mt::InkHeadMatch(-1, 0));

    const mt::TypeRegister r = mt::DecodeTypeRegister(0x0A);
    EXPECT_EQ(r.inkItem, 2);
    EXPECT_EQ(r.headItem, 1);
    const mt::TypeRegister bad = mt::DecodeTypeRegister(0x23);
    EXPECT_EQ(bad.inkItem, -1);
    EXPECT_EQ(bad.headItem, -1);
    EXPECT_EQ(bad.headBits, 4);
    EXPECT_EQ(mt::TypeRegisterValue(3, 2), 26u);
    EXPECT_EQ(mt::BoardCountItem(2), -1);
    EXPECT_EQ(mt::BoardCountItem(3), 1);
    EXPECT_EQ(mt::HeadTypeItem(17), 5);
    EXPECT_EQ(mt::HeadTypeItem(5), -1);

    // bytes 5 to 11 of the answer: board, group, item, then the value from byte 8
    device::BoardReplyState reply;
    reply.Data165 = {static_cast<std::int32_t>(0x78010130), 0x5634, 0x12};
    EXPECT_EQ(mt::BoardParameterValue(reply), 0x12563478u);
}

class InkHeadMachineTest : public testsupport::ParamTest {
protected:
    void SetUp() override {
        ParamTest::SetUp();
        LoadWith({{"OutputInterface", "UV_PCIE_V3"}});
        machine = std::make_unique<testsupport::SimulatedMachine>(testsupport::FastMachine());
        cards = std::make_unique<device::CPcieDeviceList>();
        device = std::make_unique<device::CVqPCIE>(*cards);
        ASSERT_NE(device->OpenDevice(), 0);
        pump = std::make_unique<testsupport::ReplyPump>(*device);
        hooks.board.device = [this] { return device.get(); };
        hooks.card = [this] { return cards->GetDevice(0); };
        hooks.machineState = [this] { return state; };
        hooks.resetPauseMs = 0;
    }
    void TearDown() override {
        pump.reset();
        device.reset();
        cards.reset();
        machine.reset();
        ParamTest::TearDown();
    }
    std::uint32_t Register(std::uint32_t offset) {
        std::uint32_t value = 0xFFFF;
        EXPECT_TRUE(cards->GetDevice(0)->ReadRegister(offset, value));
        return value;
    }
    // The parameter writes (0x163) as "board group item value".
    std::vector<std::string> Writes() {
        EXPECT_TRUE(machine->Boards().WaitIdle(1000));
        std::vector<std::string> lines;
        for (const auto& e : machine->Boards().Trace())
            if (e.kind == sim::BoardTraceKind::Command && e.identifier == 0x163)
                lines.push_back(std::to_string(e.data[0]) + " " + std::to_string(e.data[1]) + " " +
                                std::to_string(e.data[2]) + " " +
                                std::to_string(platform::GetLe32(e.data, 3)));
        return lines;
    }

    std::uint8_t state = machine::state::kReady;
    std::unique_ptr<testsupport::SimulatedMachine> machine;
    std::unique_ptr<device::CPcieDeviceList> cards;
    std::unique_ptr<device::CVqPCIE> device;
    std::unique_ptr<testsupport::ReplyPump> pump;
    mt::InkHeadHooks hooks;
};

TEST_F(InkHeadMachineTest, WritingChecksThePairsThenSendsAndReadingBringsThemBack) {
    MessageBoxRecorder boxes;
    mt::InkHeadTypeValues v;
    v.pcieInk = 2;  // UV
    v.pcieHead = 3; // KM512iLH
    v.cb1Ink = 1;
    v.cb1Head = 3;
    v.rasterDpi = 1200;
    EXPECT_EQ(mt::WriteEverything(v, hooks), mt::WriteEnd::MismatchPcie);
    v.pcieInk = 1; // Solvent
    v.cb1Head = 4; // a Ricoh head never passes
    EXPECT_EQ(mt::WriteEverything(v, hooks), mt::WriteEnd::MismatchCb1);
    EXPECT_TRUE(Writes().empty());
    ASSERT_EQ(boxes.Shown().size(), 2u);
    EXPECT_EQ(boxes.Shown()[0].text, "Ink and Head not match in PCIE");

    v.cb1Head = 3;
    v.boardCount = 1; // two boards: the second takes the first one's types
    EXPECT_EQ(mt::WriteEverything(v, hooks), mt::WriteEnd::Written);
    EXPECT_EQ(Writes(),
              (std::vector<std::string>{"48 1 1 4", "48 1 2 16", "58 1 1 4", "58 1 2 16", "32 32 2 1200"}));
    EXPECT_EQ(Register(mt::kTypeRegister), 25u);

    mt::InkHeadTypeValues read;
    read.boardCount = 1;
    EXPECT_EQ(mt::ReadEverything(read, hooks), mt::ReadEnd::Read);
    EXPECT_EQ(read.rasterDpi, 1200);
    EXPECT_EQ(read.pcieInk, 1);
    EXPECT_EQ(read.pcieHead, 3);
    EXPECT_EQ(read.cb1Head, 3);
    EXPECT_EQ(read.cb2Ink, 1);
    EXPECT_EQ(boxes.Shown().size(), 2u);
}

TEST_F(InkHeadMachineTest, ReadingIsRefusedWhileBusyAndReportsWhatFailed) {
    MessageBoxRecorder boxes;
    ASSERT_TRUE(cards->GetDevice(0)->WriteRegister(mt::kTypeRegister, 0x0A));
    ASSERT_TRUE(cards->GetDevice(0)->WriteRegister(mt::kResetRegister, 1));
    state = machine::state::kPrinting;
    mt::InkHeadTypeValues v;
    EXPECT_EQ(mt::ReadEverything(v, hooks), mt::ReadEnd::Refused);
    EXPECT_EQ(Register(mt::kResetRegister), 1u);

    state = machine::state::kReady;
    device->SendCommand(355, 0x30, 1, 1, 17, 0);
    EXPECT_EQ(mt::ReadEverything(v, hooks), mt::ReadEnd::Read);
    EXPECT_EQ(Register(mt::kResetRegister), 0u);
    EXPECT_EQ(v.pcieInk, 2); // 0x0A: UV and KM1024iMHE
    EXPECT_EQ(v.pcieHead, 1);
    EXPECT_EQ(v.cb1Head, 5);  // RICHO GEN6
    EXPECT_EQ(v.cb1Ink, -1);  // never set: code 0
    EXPECT_EQ(v.cb2Head, -1); // one board: not asked

    // a register that cannot be read is said so, not shown as water-based ink
    machine->Driver().InjectFault(0, {.kind = sim::FaultKind::RegisterRead, .offset = mt::kTypeRegister});
    const auto shown = boxes.Shown().size();
    EXPECT_EQ(mt::ReadEverything(v, hooks), mt::ReadEnd::Read);
    EXPECT_EQ(v.pcieInk, -1);
    ASSERT_EQ(boxes.Shown().size(), shown + 1);
    EXPECT_EQ(boxes.Shown().back().text, "读取板卡寄存器失败！");
    hooks.card = [] { return nullptr; };
    EXPECT_EQ(mt::ReadEverything(v, hooks), mt::ReadEnd::NoCard);
}

TEST_F(InkHeadMachineTest, TheBoardCountAndTheMotionPagesHiddenButtons) {
    MessageBoxRecorder boxes;
    ASSERT_TRUE(cards->GetDevice(0)->WriteRegister(mt::kBoardCountRegister, 2));
    mt::InkHeadTypeValues v;
    v.boardCount = 1;
    mt::ReadBoardCount(v, hooks);
    EXPECT_EQ(v.boardCount, -1);
    EXPECT_FALSE(mt::SecondBoardOn(v));
    v.boardCount = 1;
    mt::WriteBoardCount(v, hooks);
    EXPECT_EQ(Register(mt::kBoardCountRegister), 3u);

    // Set: "KM512iLH" with "UV" as codes, and the register as head x 8 + ink, which reads back as set
    mt::SetCarriageTypes(2, 3, hooks);
    EXPECT_EQ(Writes(), (std::vector<std::string>{"48 1 1 4", "48 1 2 32"}));
    EXPECT_EQ(Register(mt::kTypeRegister), 26u);
    // Get: an unknown head code keeps the box, the ink is still read
    device->SendCommand(355, 0x30, 1, 1, 5, 0);
    int ink = 0;
    int head = 2;
    mt::GetCarriageTypes(ink, head, hooks);
    EXPECT_EQ(head, 2);
    EXPECT_EQ(ink, 2);
    device->SendCommand(355, 0x30, 1, 1, 16, 0);
    mt::GetCarriageTypes(ink, head, hooks);
    EXPECT_EQ(head, 4); // RICHO GEN5
    EXPECT_TRUE(boxes.Shown().empty());
    // a Ricoh head reaches the board, but the card, whose list lacks it, keeps its value
    mt::SetCarriageTypes(1, 5, hooks);
    EXPECT_EQ(Writes().back(), "48 1 2 16");
    EXPECT_EQ(Writes()[4], "48 1 1 17");
    EXPECT_EQ(Register(mt::kTypeRegister), 26u);
    // no card: nothing at all
    hooks.card = [] { return nullptr; };
    mt::SetCarriageTypes(0, 0, hooks);
    EXPECT_EQ(Writes().size(), 6u);
}

} // namespace
