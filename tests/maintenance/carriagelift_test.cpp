/*
 * Checks the carriage lift's rules, which turn heights in millimetres into pulse commands and
 * board replies back into heights. Opening asks for the travel first and the position second;
 * later targets depend on that travel, since positions are counted down from the top while heights
 * are counted up. The first fixture records commands and answers from a reply record that the test
 * fills in, without real waiting. The second runs the same rules on a simulated machine with its
 * own replies.
 */
#include "maintenance/carriagelift.h"

#include "device/boardreplies.h"
#include "device/pciecard.h"
#include "device/vqpcie.h"
#include "machine/events.h"
#include "params/printparam.h"
#include "res/stringids.h"
#include "res/strings.h"
#include "tests/support/messagebox_recorder.h"
#include "tests/support/params_fixture.h"
#include "tests/support/recording_device.h"
#include "tests/support/replypump.h"
#include "tests/support/simmachine_fixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {
// Stands in the command's own namespace so that argument-dependent lookup finds it when vectors of
// commands are compared.
bool operator==(const RecordingDevice::Command& a, const RecordingDevice::Command& b) {
    return a.code == b.code && a.p1 == b.p1 && a.p2 == b.p2;
}
} // namespace testsupport

namespace {

namespace mt = maintenance;
using Command = testsupport::RecordingDevice::Command;

// The lift's handlers against a recording device; the board's answers are what the test puts in
// `reply`, and a reply event counts as answered while `answers` says so.
class CarriageLiftTest : public testsupport::ParamTest {
protected:
    // The default of 0.01 mm per pulse makes 100 pulses a millimetre. Keys given by a test replace
    // the defaults.
    PrintParam& Start(const Keys& keys = {}) {
        Keys all = {{"OutputInterface", "UV_USB"}, {"CarriageMmPerPulse", "0.01"}};
        for (const auto& [key, value] : keys)
            all[key] = value;
        return LoadWith(all);
    }
    mt::LiftHooks Hooks() {
        mt::LiftHooks hooks;
        hooks.device = [this] { return &device; };
        // Does not wait: it adds up the requested time and returns at once, so long time limits
        // can be checked exactly.
        hooks.wait = [this](platform::AutoResetEvent&, int ms) {
            waitedMs += ms;
            return answers;
        };
        // Read at each call, so a test may change the reply after the rules are made.
        hooks.replies = [this] { return reply; };
        hooks.sleep = [](int) {};
        return hooks;
    }
    // Takes the commands out of the recorder, so each call gives those since the last one.
    std::vector<Command> Sent() {
        auto commands = device.Commands();
        device.Clear();
        return commands;
    }

    testsupport::RecordingDevice device;
    device::BoardReplyState reply;
    bool answers = true;
    long long waitedMs = 0;
};

TEST_F(CarriageLiftTest, OpeningLearnsTravelAndHeightNeverBelowZero) {
    PrintParam& p = Start({{"CarriageAutoUpDownDis", "5"}, {"RollerFlat_RollerYPos", "12.7"}});
    reply.LiftAxisValue = 1000;
    // With 1000 pulses of travel the height would be (1000 - 1500) * 0.01 = -5 mm, which is held
    // at 0.
    reply.LiftPosition = 1500; // past the travel
    mt::CarriageLiftRules rules(p, Hooks());
    const mt::LiftFields fields = rules.Open();
    // 3251 asks for the travel and 3245 for the position.
    EXPECT_EQ(Sent(), (std::vector<Command>{{3251, 0, 32}, {3245, 0, 32}}));
    EXPECT_DOUBLE_EQ(rules.TravelMm(), 10);
    EXPECT_DOUBLE_EQ(rules.HeightMm(), 0) << "a position past the travel shows 0";
    // The stored 12.7 is cut to whole millimetres for the field, and saving the field writes that
    // 12 back.
    EXPECT_EQ(fields.rollY, 12);
    EXPECT_DOUBLE_EQ(fields.moveMm, 5);

    reply.LiftPosition = 250;
    ASSERT_TRUE(rules.QueryPosition());
    // The height is what remains of the travel: (1000 - 250) * 0.01 = 7.5 mm.
    EXPECT_DOUBLE_EQ(rules.HeightMm(), 7.5);

    rules.Store(p, fields);
    EXPECT_DOUBLE_EQ(p.MachineSettings.RollerFlat_RollerYPos, 12) << "the fraction is dropped";
}

// No answer, or a travel of no pulses or of more than a position command carries (a negative count).
TEST_F(CarriageLiftTest, NoUsableTravelAtOpeningLeavesItUnknownAndTargetsUnsent) {
    PrintParam& p = Start();
    const std::optional<std::int32_t> travels[] = {std::nullopt, 0, -587202535};
    for (const auto& travel : travels) {
        SCOPED_TRACE(travel ? std::to_string(*travel) : "no answer");
        answers = travel.has_value();
        // Without an answer the record still holds a believable 1000, which must not be taken for
        // the travel.
        reply.LiftAxisValue = travel.value_or(1000);
        waitedMs = 0;
        mt::CarriageLiftRules rules(p, Hooks());
        rules.Open();
        if (!travel)
            EXPECT_EQ(waitedMs, 2 * mt::CarriageLiftRules::kQueryMs);
        EXPECT_EQ(rules.TravelPulses(), 0u);
        Sent();
        testsupport::MessageBoxRecorder boxes;
        EXPECT_FALSE(rules.GoTo(0));
        EXPECT_FALSE(rules.SetMaintenanceHeight(1));
        // The position is still asked for, which explains the one command below, but without a
        // travel no height follows from it.
        EXPECT_FALSE(rules.QueryPosition());
        EXPECT_DOUBLE_EQ(rules.HeightMm(), 0);
        EXPECT_EQ(Sent(), (std::vector<Command>{{3245, 0, 32}}));
        const auto shown = boxes.Shown();
        // The two boxes come from GoTo and SetMaintenanceHeight; the failed query shows none.
        ASSERT_EQ(shown.size(), 2u) << "each refused move says why";
        for (const auto& box : shown)
            EXPECT_EQ(box.text, res::LoadString(res::kLiftTravelUnknown));
    }
}

TEST_F(CarriageLiftTest, MovesRoundToPulsesAndTargetsStayWithinTheTravel) {
    PrintParam& p = Start();
    reply.LiftAxisValue = 1000;
    mt::CarriageLiftRules rules(p, Hooks());
    rules.Open();
    Sent();
    // A distance of 0 is still sent, with 0 pulses.
    EXPECT_TRUE(rules.MoveUp(0));
    EXPECT_TRUE(rules.MoveDown(0.016)); // 1.6 pulses round to 2
    // 2.5 mm are 250 pulses, and the position is counted from the top, so 1000 - 250 = 750 goes
    // out. The next call, for the full 10 mm, sends 0.
    EXPECT_TRUE(rules.GoTo(2.5));
    EXPECT_TRUE(rules.GoTo(10)); // exactly the travel: the top
    {
        testsupport::MessageBoxRecorder boxes;
        // 1001 pulses, just one more than the travel.
        EXPECT_FALSE(rules.GoTo(10.01)) << "beyond the travel";
        EXPECT_FALSE(rules.GoTo(-1));
        EXPECT_FALSE(rules.GoTo(99999999)) << "more pulses than a board value holds";
        // A relative move is not checked against the travel but against what a command can carry,
        // hence its different message below.
        EXPECT_FALSE(rules.MoveUp(1e12));
        const auto shown = boxes.Shown();
        ASSERT_EQ(shown.size(), 4u) << "each refused move says why";
        EXPECT_EQ(shown[0].text, res::FormatString(res::kLiftHeightOutsideTravel, "10.01", "10.00"));
        EXPECT_EQ(shown[1].text, res::FormatString(res::kLiftHeightOutsideTravel, "-1.00", "10.00"));
        EXPECT_EQ(shown[2].text, res::FormatString(res::kLiftHeightOutsideTravel, "99999999.00", "10.00"));
        EXPECT_EQ(shown[3].text, res::FormatString(res::kLiftDistanceTooLong, "1e+12"));
    }
    // 400 pulses of height give position 1000 - 400 = 600, as for GoTo but under another command.
    EXPECT_TRUE(rules.SetMaintenanceHeight(4));
    // Pressing sends 3240 for up or 3241 for down, and letting go of up sends 3242.
    rules.HoldUp(true);
    rules.HoldUp(false);
    rules.HoldDown(true);
    rules.Reset();
    EXPECT_EQ(Sent(), (std::vector<Command>{{3243, 0, 32},
                                            {3244, 2, 32},
                                            {3253, 750, 32},
                                            {3253, 0, 32},
                                            {3257, 600, 32},
                                            {3240, 0, 32},
                                            {3242, 0, 32},
                                            {3241, 0, 32},
                                            {3247, 0, 32}}));
}

TEST_F(CarriageLiftTest, WithoutAPulseLengthMovesAreRefused) {
    // Millimetres cannot be divided by a pulse length of 0, so the moves must be refused before a
    // command is made.
    PrintParam& p = Start({{"CarriageMmPerPulse", "0"}});
    reply.LiftAxisValue = 1000;
    mt::CarriageLiftRules rules(p, Hooks());
    rules.Open();
    Sent();
    testsupport::MessageBoxRecorder boxes;
    EXPECT_FALSE(rules.MoveUp(1));
    EXPECT_FALSE(rules.GoTo(1));
    EXPECT_TRUE(Sent().empty());
    const auto shown = boxes.Shown();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].text, res::LoadString(res::kLiftPulseLengthInvalid));
}

TEST_F(CarriageLiftTest, MaintenanceKeepsTheDialogOpenUntilReturned) {
    PrintParam& p = Start();
    mt::CarriageLiftRules rules(p, Hooks());
    rules.Open();
    Sent();
    // Maintenance has not begun, so there is nothing to return from.
    rules.ReturnFromMaintenance();
    EXPECT_TRUE(Sent().empty()) << "return without maintenance sends nothing";
    rules.Maintain();
    testsupport::MessageBoxRecorder boxes;
    // Asking does not change anything: the second call refuses too, with a box of its own, until
    // ReturnFromMaintenance is called.
    EXPECT_FALSE(rules.MayClose());
    EXPECT_FALSE(rules.MayClose());
    const auto shown = boxes.Shown();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1].text, res::LoadString(res::kLiftInMaintenance));
    rules.ReturnFromMaintenance();
    EXPECT_TRUE(rules.MayClose());
    EXPECT_EQ(Sent(), (std::vector<Command>{{3255, 0, 32}, {3256, 0, 32}}));
}

TEST_F(CarriageLiftTest, PacketBoardsTakeNoMaintenanceCommands) {
    PrintParam& p = Start({{"OutputInterface", "UV_USB_V3"}});
    reply.LiftAxisValue = 1000;
    mt::CarriageLiftRules rules(p, Hooks());
    rules.Open();
    Sent();
    EXPECT_FALSE(mt::LiftMaintenanceAvailable(p));
    // Sends nothing on this interface and must not mark maintenance as begun, or the dialog could
    // not be closed below.
    rules.Maintain();
    EXPECT_FALSE(rules.SetMaintenanceHeight(1));
    EXPECT_TRUE(rules.MayClose());
    // Sends the mode and then the position 30. FlatMode afterwards sends its mode alone and only
    // stores the 40, so the parameters end with mode 0 and 40.
    rules.RollMode(p, 30);
    rules.FlatMode(p, 40);
    rules.Test();
    EXPECT_EQ(Sent(), (std::vector<Command>{{3541, -1, -1}, {3073, 30, -1}, {3540, -1, -1}, {3620, -1, -1}}));
    EXPECT_EQ(p.MachineSettings.RollerFlatMode, 0);
    EXPECT_DOUBLE_EQ(p.MachineSettings.RollerFlat_RollerYPos, 40);
}

TEST_F(CarriageLiftTest, DetectionsReportFailureAndTimeOut) {
    PrintParam& p = Start();
    mt::CarriageLiftRules rules(p, Hooks());
    testsupport::MessageBoxRecorder boxes;
    // In this record 1 stands for success. The simulated board's status byte further down works
    // the other way round, with 0 for success.
    reply.HeightDetectOk = 1;
    EXPECT_EQ(rules.DetectHeight(), mt::HeightDetection::Succeeded);
    reply.HeightDetectOk = 0;
    EXPECT_EQ(rules.DetectHeight(), mt::HeightDetection::Failed);
    answers = false;
    waitedMs = 0;
    EXPECT_EQ(rules.DetectHeight(), mt::HeightDetection::NoAnswer);
    // The time is compared exactly, which works because the replaced wait only adds it up.
    EXPECT_EQ(waitedMs, mt::CarriageLiftRules::kHeightDetectMs);
    waitedMs = 0;
    EXPECT_FALSE(rules.DetectTravel());
    EXPECT_EQ(waitedMs, mt::CarriageLiftRules::kTravelDetectMs);
    const auto shown = boxes.Shown();
    // Three calls end without success but two boxes appear: a height detection without an answer
    // returns NoAnswer and shows none.
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].text, mt::CarriageLiftRules::kDetectErrorText);
    EXPECT_EQ(shown[1].text, res::LoadString(res::kLiftTravelDetectFailed));
}

// On the simulated packet machine: the lift's travel from the motion board, the travel detection ended
// by the board's 3601, the height measurement's result byte.
class CarriageLiftMachineTest : public testsupport::ParamTest {
protected:
    // Releases in the reverse order of making: the pump uses the device, the device uses the card
    // list, and the machine has to be there until they are gone.
    void TearDown() override {
        pump.reset();
        device.reset();
        cards.reset();
        machine.reset();
        ParamTest::TearDown();
    }
    // Starts the machine before the device is opened, and the pump only after that, since it works
    // on the open device. The status given is what the board reports for a height measurement.
    PrintParam& Start(std::uint8_t heightStatus) {
        PrintParam& p = LoadWith({{"OutputInterface", "UV_PCIE_V3"}, {"CarriageMmPerPulse", "0.01"}});
        auto config = testsupport::FastMachine();
        // 4000 pulses at 0.01 mm make a travel of 40 mm.
        config.boards.axes[3].travel = 4000;
        config.boards.heightDetectStatus = heightStatus;
        machine = std::make_unique<testsupport::SimulatedMachine>(config);
        cards = std::make_unique<device::CPcieDeviceList>();
        device = std::make_unique<device::CVqPCIE>(*cards);
        EXPECT_NE(device->OpenDevice(), 0);
        pump = std::make_unique<testsupport::ReplyPump>(*device);
        return p;
    }
    // Sets the device alone, so waiting and reading replies are left to the rules' own defaults
    // and the real reply events.
    mt::LiftHooks Hooks() {
        mt::LiftHooks hooks;
        hooks.device = [this] { return device.get(); };
        return hooks;
    }

    std::unique_ptr<testsupport::SimulatedMachine> machine;
    std::unique_ptr<device::CPcieDeviceList> cards;
    std::unique_ptr<device::CVqPCIE> device;
    std::unique_ptr<testsupport::ReplyPump> pump;
};

TEST_F(CarriageLiftMachineTest, TravelFromTheBoardAndDetectionsEndOnTheirReplies) {
    PrintParam& p = Start(0);
    mt::CarriageLiftRules rules(p, Hooks());
    rules.Open();
    EXPECT_EQ(rules.TravelPulses(), 4000u);
    EXPECT_DOUBLE_EQ(rules.TravelMm(), 40);
    // At position 0 the whole travel remains: (4000 - 0) * 0.01 = 40 mm.
    EXPECT_DOUBLE_EQ(rules.HeightMm(), 40) << "the lift stands at position 0";
    EXPECT_TRUE(rules.DetectTravel());
    EXPECT_EQ(rules.DetectHeight(), mt::HeightDetection::Succeeded);
}

TEST_F(CarriageLiftMachineTest, AFailedHeightMeasurementSaysSo) {
    // A status of 1 makes the measurement fail although the board did answer, so the result is
    // Failed and not NoAnswer.
    PrintParam& p = Start(1);
    mt::CarriageLiftRules rules(p, Hooks());
    testsupport::MessageBoxRecorder boxes;
    EXPECT_EQ(rules.DetectHeight(), mt::HeightDetection::Failed);
    ASSERT_EQ(boxes.Shown().size(), 1u);
}

} // namespace
