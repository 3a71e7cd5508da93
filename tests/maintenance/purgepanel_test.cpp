/*
 * Checks which one-byte frames the purge rules put on the USB link and in which machine state.
 * Each test sets the state on the shared gate, calls Press or Return, and reads the recorded
 * frames through Opcodes, which also empties the record so that the next check starts from
 * nothing. The colour-count test at the end needs no machine and runs without the fixture.
 */
#include "maintenance/purgepanel.h"

#include "device/usbdevice.h"
#include "machine/machinestate.h"
#include "params/printparam.h"
#include "tests/support/messagebox_recorder.h"
#include "tests/support/params_fixture.h"
#include "tests/support/simmachine_fixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

namespace mt = maintenance;

// The purge panel on an older USB machine: the one-byte purge frames as the simulated link records them.
class PurgePanelTest : public testsupport::ParamTest {
protected:
    void SetUp() override {
        ParamTest::SetUp();
        LoadWith({{"OutputInterface", "UV_USB"}});
        usbMachine = std::make_unique<testsupport::SimulatedMachine>(testsupport::FastUsbMachine());
        usb = std::make_unique<device::CVqUSB>();
        rules = std::make_unique<mt::PurgePanelRules>(gate, [this] { return usb.get(); });
    }
    void TearDown() override {
        // The rules go first because their device lambda reads usb; the rest follows in the
        // reverse of the order SetUp built it.
        rules.reset();
        usb.reset();
        usbMachine.reset();
        ParamTest::TearDown();
    }
    // The first byte of each frame handed to the link since the last call.
    std::vector<int> Opcodes() {
        std::vector<int> out;
        for (const auto& w : usbMachine->UsbLink().Writes())
            if (!w.frame.empty())
                out.push_back(w.frame[0]);
        usbMachine->UsbLink().ClearWrites();
        return out;
    }

    machine::MachineGate gate;
    std::unique_ptr<testsupport::SimulatedMachine> usbMachine;
    std::unique_ptr<device::CVqUSB> usb;
    std::unique_ptr<mt::PurgePanelRules> rules;
};

TEST_F(PurgePanelTest, ColourCodesGoOutOnlyInPurgeMode) {
    gate.SetMachineState(machine::state::kReady);
    EXPECT_FALSE(rules->ColoursUsable());
    EXPECT_FALSE(rules->Press(0, true));
    EXPECT_TRUE(Opcodes().empty());

    gate.SetMachineState(machine::state::kCleaning);
    EXPECT_TRUE(rules->ColoursUsable());
    EXPECT_TRUE(rules->Press(0, true));  // 3022
    EXPECT_TRUE(rules->Press(5, false)); // 3033
    // A refused press must send nothing either: the check below finds two frames for three
    // presses.
    EXPECT_FALSE(rules->Press(6, true)) << "the seventh button has no code";
    EXPECT_EQ(Opcodes(), (std::vector<int>{0x9C, 0xA7}));
}

TEST_F(PurgePanelTest, ReturnLeavesPurgeModeWaitsOrLetsGoWhenTheLinkIsLost) {
    testsupport::MessageBoxRecorder boxes;
    gate.SetMachineState(machine::state::kReady);
    EXPECT_EQ(rules->Return(), mt::PurgeReturn::PleaseWait);
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text, mt::kPleaseWaitText);
    EXPECT_TRUE(Opcodes().empty());

    gate.SetMachineState(machine::state::kDisconnected);
    EXPECT_EQ(rules->Return(), mt::PurgeReturn::LinkLost);
    gate.SetMachineState(machine::state::kConnecting);
    EXPECT_EQ(rules->Return(), mt::PurgeReturn::LinkLost);
    // One check covers both lost-link returns: neither may send the 0x8F that leaving purge mode
    // sends.
    EXPECT_TRUE(Opcodes().empty());

    gate.SetMachineState(machine::state::kCleaning);
    EXPECT_EQ(rules->Return(), mt::PurgeReturn::Left);
    EXPECT_EQ(Opcodes(), (std::vector<int>{0x8F}));
}

TEST(PurgeColours, ColourCountHidesButtons) {
    using V = std::array<bool, mt::kPurgeColours>;
    // The count shows that many buttons from the left, so 4 leaves the last three hidden. A count
    // of 8 is more than the seven buttons and simply shows them all.
    EXPECT_EQ(mt::VisiblePurgeColours(4), (V{true, true, true, true, false, false, false}));
    EXPECT_EQ(mt::VisiblePurgeColours(6), (V{true, true, true, true, true, true, false}));
    EXPECT_EQ(mt::VisiblePurgeColours(8), (V{true, true, true, true, true, true, true}));
}

} // namespace
