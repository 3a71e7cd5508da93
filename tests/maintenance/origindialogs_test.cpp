// The origin page's maintenance dialogs without their windows: dual origin on the simulated boards,
// locating-pin origin and media width on plain settings.

#include "maintenance/origindialogs.h"

#include "device/pciecard.h"
#include "device/vqpcie.h"
#include "params/printparam.h"
#include "res/stringids.h"
#include "res/strings.h"
#include "tests/support/messagebox_recorder.h"
#include "tests/support/params_fixture.h"
#include "tests/support/simmachine_fixture.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

namespace mt = maintenance;
using OriginDialogTest = testsupport::ParamTest;

class DualOriginTest : public testsupport::ParamTest {
protected:
    // Releases in the reverse order of Start: the device was built on the card list, and both go
    // before the simulated machine.
    void TearDown() override {
        device.reset();
        cards.reset();
        machine.reset();
        ParamTest::TearDown();
    }
    // A test's keys replace these defaults. At 0.005 mm per pulse one millimetre of Y is 200
    // pulses.
    PrintParam& Start(const Keys& keys) {
        Keys all = {{"MultiOriginIfSupport", "1"}, {"MaxVerticalLength", "1300"}, {"MmPerPulseY", "0.005"},
                    {"XLocatPins", "10"},          {"YLocatPins", "20"},          {"HandSpeedY", "3"}};
        for (const auto& [k, v] : keys)
            all[k] = v;
        PrintParam& p = LoadWith(all);
        machine = std::make_unique<testsupport::SimulatedMachine>();
        cards = std::make_unique<device::CPcieDeviceList>();
        device = std::make_unique<device::CVqPCIE>(*cards);
        EXPECT_NE(device->OpenDevice(), 0);
        return p;
    }
    // What the boards took: "899 2 @20" (mode and board), "3082" (Y speeds), "3073 <pulses>" (Y move).
    std::vector<std::string> Trace() {
        // Waits until the boards are idle so that late commands are included; the trace is cleared
        // before returning, so each call reports only what came since the one before.
        machine->Boards().WaitIdle(2000);
        std::vector<std::string> lines;
        for (const auto& e : machine->Boards().Trace()) {
            if (e.kind != sim::BoardTraceKind::Command)
                continue;
            // Commands that match none of these branches are left out, so the expected lists cover
            // only mode, Y speeds and Y moves. The move's pulses are put together from three
            // bytes, lowest first.
            if (e.identifier == 0x383)
                lines.push_back("899 " + std::to_string(e.data[0]) + " @" + std::to_string(e.board));
            else if (e.identifier == 0x307 && e.data[0] == 1)
                lines.push_back("3082");
            else if (e.identifier == 0x314 && e.data[0] == 1)
                lines.push_back("3073 " + std::to_string(e.data[1] | e.data[2] << 8 | e.data[3] << 16));
        }
        machine->Boards().ClearTrace();
        return lines;
    }

    std::unique_ptr<testsupport::SimulatedMachine> machine;
    std::unique_ptr<device::CPcieDeviceList> cards;
    std::unique_ptr<device::CVqPCIE> device;
};

// Opening takes the pins off origin 2 only, and storing adds them to both origins.
TEST_F(DualOriginTest, PinModeShowsOrigin2WithoutThePinsAndStoresThemBack) {
    PrintParam& p = Start({{"OriginPosX02", "5"}, {"OriginPosY02", "50"}, {"OriginPosZ", "7.5"}});
    auto v = mt::DualOriginOpen(p, true, 150.5f, 40);
    // 5 - 10 would be negative and is shown as 0, while 50 - 20 gives 30.
    EXPECT_FLOAT_EQ(v.x2, 0);
    EXPECT_FLOAT_EQ(v.y2, 30);
    EXPECT_FLOAT_EQ(v.x1, 150.5f);
    EXPECT_FLOAT_EQ(v.z1, 7.5f);
    mt::DualOriginStore(p, true, v, device.get());
    const auto& m = p.MachineSettings;
    // The 0 shown for X comes back as 0 + 10 = 10, so opening and storing turns the old 5 into 10.
    // Y returns to 30 + 20 = 50. Origin 1 gains the pins too: 150.5 + 10 and 40 + 20.
    EXPECT_EQ(m.OriginPosX02, 10);
    EXPECT_EQ(m.OriginPosY02, 50);
    EXPECT_DOUBLE_EQ(m.OriginPos, 160.5);
    EXPECT_DOUBLE_EQ(m.OriginPosY, 60);
    EXPECT_DOUBLE_EQ(m.OriginPosZ, 7.5);
    // without pins: whole millimetres of what was typed
    v.x2 = 12.7f;
    // Without pin mode nothing is added: 12.7 is cut to 12, not rounded, and origin 1 keeps its
    // half millimetre.
    mt::DualOriginStore(p, false, v, device.get());
    EXPECT_EQ(m.OriginPosX02, 12);
    EXPECT_DOUBLE_EQ(m.OriginPos, 150.5);
}

// Every store tells both boards the mode, 2 for on and 1 for off, but the Y axis moves only when a
// store changes dual origin from off to on.
TEST_F(DualOriginTest, SwitchingOnParksTheYAxisOnceAndOffTellsTheBoards) {
    PrintParam& p = Start({});
    auto v = mt::DualOriginOpen(p, false, 120, 0);
    v.inUse = true;
    v.park = 0;
    mt::DualOriginStore(p, false, v, device.get());
    // Order matters here: both boards (0x20 and 0x70) get the mode first, then the Y speeds go out
    // before the move that uses them. A park of 0 is a real target and still causes a move.
    EXPECT_EQ(Trace(), (std::vector<std::string>{"899 2 @32", "899 2 @112", "3082", "3073 0"}));
    EXPECT_EQ(machine->Boards().PrintOrigins(0, 0x20), 2);
    EXPECT_EQ(machine->Boards().PrintOrigins(0, 0x70), 2);
    // Dual origin is already on, so a new park position alone moves nothing.
    v.park = 100;
    mt::DualOriginStore(p, false, v, device.get());
    EXPECT_EQ(Trace(), (std::vector<std::string>{"899 2 @32", "899 2 @112"}));
    v.inUse = false;
    mt::DualOriginStore(p, false, v, device.get());
    EXPECT_EQ(Trace(), (std::vector<std::string>{"899 1 @32", "899 1 @112"}));
    EXPECT_EQ(machine->Boards().PrintOrigins(0, 0x20), 1);
    // a park past the longest Y: no move
    v.inUse = true;
    // The last store switched it off, so this one would park again; only 1301 being over the limit
    // of 1300 prevents it, and no speeds are sent either.
    v.park = 1301;
    mt::DualOriginStore(p, false, v, device.get());
    EXPECT_EQ(Trace(), (std::vector<std::string>{"899 2 @32", "899 2 @112"}));
    EXPECT_EQ(Load().MachineSettings.MultioriginIfInUse, 1); // saved
}

TEST_F(DualOriginTest, UnsupportedOrNoFeedPulseLength) {
    testsupport::MessageBoxRecorder boxes;
    PrintParam& p = Start({{"MultiOriginIfSupport", "0"}});
    auto v = mt::DualOriginOpen(p, false, 120, 0);
    v.inUse = true;
    v.park = 200;
    mt::DualOriginStore(p, false, v, device.get());
    // Without support, the request to use dual origin is overruled: the boards are told mode 1 and
    // nothing moves.
    EXPECT_EQ(Trace(), (std::vector<std::string>{"899 1 @32", "899 1 @112"}));
    // supported, switched on, but the feed has no pulse length: the park move is refused
    p.MachineSettings.MultiOriginIfSupport = 1;
    // Clearing the stored flag makes the next store count as switching on; otherwise no park move
    // would be tried and the pulse length would not matter.
    p.MachineSettings.MultioriginIfInUse = 0;
    p.MachineSettings.MmPerPulseY = 0;
    mt::DualOriginStore(p, false, v, device.get());
    // Only the move is refused. The boards still get mode 2, and the user sees one message.
    EXPECT_EQ(Trace(), (std::vector<std::string>{"899 2 @32", "899 2 @112"}));
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text, res::LoadString(res::kFeedPulseLengthInvalid));
    EXPECT_EQ(mt::ParkPulses(p, 100), std::nullopt);
    p.MachineSettings.MmPerPulseY = 0.005;
    // 100 / 0.005 = 20000; with no pulse length the result is empty, not 0, because 0 is a valid
    // position.
    EXPECT_EQ(mt::ParkPulses(p, 100), 20000);
}

TEST_F(OriginDialogTest, LocatingPinsRaiseXAndEvenGenerationsHaveNoY) {
    PrintParam& p =
        LoadWith({{"PrintVer", "4"}, {"MaxOrigin", "120"}, {"XLocatPins", "130"}, {"YLocatPins", "25"}});
    auto v = mt::LocatPinsOpen(p);
    EXPECT_FALSE(v.yEnabled);
    EXPECT_FLOAT_EQ(v.y, 0);
    // Opening the dialog is enough to clear the stored 25 for an even generation, before anything
    // is stored.
    EXPECT_EQ(p.MachineSettings.YLocatPins, 0);
    // 100 lies below the maximum origin of 120, so the store raises it to 120.
    v.x = 100;
    mt::LocatPinsStore(p, v);
    EXPECT_EQ(p.MachineSettings.XLocatPins, 120);
    PrintParam& q = Load();
    EXPECT_EQ(q.MachineSettings.XLocatPins, 120); // saved
    q.MachineSettings.PrintVer = 5;
    // The Y value was cleared by the first opening and has to be set again to show that an odd
    // generation keeps it.
    q.MachineSettings.YLocatPins = 25;
    v = mt::LocatPinsOpen(q);
    EXPECT_TRUE(v.yEnabled);
    EXPECT_FLOAT_EQ(v.y, 25);
}

// One setting holds both choices: -1 means a custom layout, and 0 or more is the alignment.
TEST_F(OriginDialogTest, TheMediaWidthLayoutIsCustomOrAnAlignment) {
    PrintParam& p = LoadWith({{"TypesetStyle", "-1"}, {"CustomRigthMargin", "30"}, {"IfSlope", "1"}});
    auto v = mt::EdgeOpen(p);
    EXPECT_TRUE(v.custom);
    EXPECT_TRUE(v.slope);
    EXPECT_EQ(v.rightMargin, 30);
    v.custom = false;
    // Storing this -1 as it stands would make the layout read as custom again, so it becomes 0.
    v.alignment = -1; // "标准" without an alignment: left-aligned
    v.rightMargin = 40;
    mt::EdgeStore(p, v);
    EXPECT_EQ(p.MachineSettings.TypesetStyle, 0);
    EXPECT_EQ(p.MachineSettings.CustomRigthMargin, 40); // kept with the standard layout too
    v.alignment = 2;
    mt::EdgeStore(p, v);
    EXPECT_EQ(Load().MachineSettings.TypesetStyle, 2);
}

} // namespace
