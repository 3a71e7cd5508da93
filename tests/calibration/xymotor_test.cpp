/*
 * Checks how the millimetres per motor pulse of the two axes are corrected, first as plain
 * formulas, then as a sequence of commands. The X sequence asks the user, reads the encoder count,
 * moves the carriage, waits for the end of the move, reads the count again and computes the new
 * value. One fixture scripts the answers through hooks around a recording device; a second,
 * derived from it, runs the sequence on a simulated machine. The Y value comes from a measured
 * test print, whose start is tested with a recorded gate and print thread.
 */
#include "calibration/xymotor.h"

#include "device/pciecard.h"
#include "device/vqpcie.h"
#include "machine/events.h"
#include "machine/machinestate.h"
#include "params/paramload.h"
#include "params/printparam.h"
#include "res/strings.h"
#include "testprint/polarisfactory.h"
#include "testprint/testprintjob.h"
#include "tests/support/messagebox_recorder.h"
#include "tests/support/params_fixture.h"
#include "tests/support/recording_device.h"
#include "tests/support/replypump.h"
#include "tests/support/simmachine_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

namespace {

namespace cal = calibration;
namespace ms = machine::state;
using cal::XCalibrationEnd;
using cal::XyMotorValues;
using platform::MessageAnswer;
using testsupport::MessageBoxRecorder;

// Sets just the two fields the X formulas are tested on; the rest keep their defaults.
XyMotorValues XValues(double distance, double x) {
    XyMotorValues v;
    v.xMoveLength = distance;
    v.mmPerPulseX = x;
    return v;
}

TEST(XyMotorFormulas, XFromTheStripCountsWhateverTheirDirection) {
    struct Case {
        int rasterRes;
        std::int64_t c1, c2;
        double distance, x;
        double expected; // NaN: refused
    };
    const double refused = std::numeric_limits<double>::quiet_NaN();
    // The counts are turned into millimetres and set against the commanded distance: 94500 * 25.4
    // / (600 * 4) = 1000.125 mm, and 0.01 * 1000.125 / 1000 = 0.01000125. Only the size of the
    // difference counts, so swapped counts give the same result. 89000 counts make 941.917 mm and
    // lower the value.
    const Case cases[] = {
        {600, 0, 94500, 1000, 0.01, 0.01000125},
        {600, 94500, 0, 1000, 0.01, 0.01000125},          // counted backwards
        {600, -100, 94400, 1000, 0.01, 0.01000125},       // a count past zero
        {600, 1000, 90000, 1000, 0.01, 0.00941916666667}, // shorter than commanded: lower
        {0, 0, 94500, 1000, 0.01, refused},
        {600, 0, 94500, 0, 0.01, refused},
        {600, 0, 94500, 1000, 0, refused},
        {600, 5, 5, 1000, 0.01, refused}, // nothing counted
        {600, 0, 94500, 1000, -0.01, refused},
    };
    for (const Case& c : cases) {
        const auto x = cal::CorrectedMmPerPulseX(c.rasterRes, c.c1, c.c2, XValues(c.distance, c.x));
        // NaN is not equal even to itself, so the refused cases can be told apart only with isnan.
        if (std::isnan(c.expected)) {
            EXPECT_FALSE(x) << c.rasterRes << " " << c.c2 - c.c1 << " " << c.distance << " " << c.x;
        } else {
            ASSERT_TRUE(x) << c.c1 << " " << c.c2;
            EXPECT_NEAR(*x, c.expected, 1e-12) << c.c1 << " " << c.c2;
        }
    }
}

TEST(XyMotorFormulas, YFromTheMeasuredFeedAndTheMovePulses) {
    XyMotorValues v;
    v.yStepLength = 500;
    v.yActualLength = 499;
    v.mmPerPulseY = 0.02;
    ASSERT_TRUE(cal::CorrectedMmPerPulseY(v));
    // The measured length is set against the commanded one: 0.02 * 499 / 500 = 0.01996.
    EXPECT_NEAR(*cal::CorrectedMmPerPulseY(v), 0.01996, 1e-12);
    // The unary plus turns each lambda into a plain function pointer. Without it the four would
    // have different types and the braced list could not be looped over.
    for (auto change :
         {+[](XyMotorValues& w) { w.yStepLength = 0; }, +[](XyMotorValues& w) { w.yActualLength = 0; },
          +[](XyMotorValues& w) { w.mmPerPulseY = 0; }, +[](XyMotorValues& w) { w.yActualLength = -1; }}) {
        XyMotorValues w = v;
        change(w);
        EXPECT_FALSE(cal::CorrectedMmPerPulseY(w));
    }

    EXPECT_EQ(cal::XMovePulses(XValues(1000, 0.01)), 100000u);
    EXPECT_EQ(cal::XMovePulses(XValues(1000, 0.003)), 333333u); // truncated
    EXPECT_FALSE(cal::XMovePulses(XValues(1000, 0)));
    // The quotient is 1e18, far above what 32 bits hold; it is refused instead of being cut down
    // to a wrong distance.
    EXPECT_FALSE(cal::XMovePulses(XValues(1e9, 1e-9))); // past the 32-bit count
    EXPECT_FALSE(cal::XMovePulses(XValues(-1000, 0.01)));
}

// ---- the X sequence against a device that records, with the replies played by the test ----

class XCalibrationTest : public testsupport::ParamTest {
protected:
    void SetUp() override {
        ParamTest::SetUp();
        // The base class has to be set up before settings are loaded. The three keys are the
        // inputs of the X formula, and 1000 mm at 0.01 mm per pulse makes a move of 100000 pulses.
        param = &LoadWith({{"RasterRes", "600"}, {"MmPerPulseX", "0.01"}, {"XMotorMoveLength", "1000"}});
        gate.SetMachineState(ms::kReady);
        hooks.device = [this] { return &device; };
        hooks.gate = &gate;
        // Short, so that the test of a move that never ends does not hold up the run.
        hooks.moveWaitLimitMs = 400;
        // each counter query is answered at once with the next count; no count: silence
        hooks.replyWait = [this](platform::AutoResetEvent&, int) {
            // An empty list stands for a query that gets no answer, and it returns at once instead
            // of letting the timeout pass.
            if (counts.empty())
                return false;
            count = counts.front();
            counts.erase(counts.begin());
            return true;
        };
        hooks.encoderCount = [this] { return count; };
        // Called while the sequence waits for the move. A test uses it to play what happens
        // meanwhile: the end of the move, a lost connection or a second press.
        hooks.between = [this] {
            if (onSlice)
                onSlice();
        };
    }

    XCalibrationEnd Run(cal::XyMotorCalibration& rules) {
        // The values are read from the settings at every run, so the result of an earlier run is
        // not the start of the next. They stay in the fixture for the test to inspect.
        values = cal::LoadXyMotorValues(*param);
        return rules.RunXCalibration(*param, values);
    }

    PrintParam* param = nullptr;
    machine::MachineGate gate;
    testsupport::RecordingDevice device;
    cal::XyMotorHooks hooks;
    XyMotorValues values;
    std::vector<std::int32_t> counts;
    std::int32_t count = 0;
    std::function<void()> onSlice;
};

TEST_F(XCalibrationTest, MovesTheDistanceBetweenTwoCountsAndCorrectsX) {
    MessageBoxRecorder boxes(MessageAnswer::Yes);
    // The difference is 94500 as in the formula test, but the first count is not zero, so using
    // the second count alone would give a wrong value.
    counts = {1000, 95500};
    // The event is global and may still be set from an earlier test, which would end the wait
    // before the move was played. The first slice of the wait then sets it.
    machine::DataReceivedEvent.Reset();
    onSlice = [] { machine::DataReceivedEvent.Set(); };
    cal::XyMotorCalibration rules(hooks);
    EXPECT_EQ(Run(rules), XCalibrationEnd::Calibrated);
    EXPECT_NEAR(values.mmPerPulseX, 0.01000125, 1e-12);
    EXPECT_EQ(param->MachineSettings.MmPerPulseX, 0.01) << "stored only by Apply or OK";
    const auto commands = device.Commands();
    ASSERT_EQ(commands.size(), 3u);
    EXPECT_EQ(commands[0].code, cal::kEncoderQueryCommand);
    EXPECT_EQ(commands[1].code, cal::kCarriageLeftCommand);
    EXPECT_EQ(commands[1].p1, 100000);
    EXPECT_EQ(commands[2].code, cal::kEncoderQueryCommand);
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text, res::LoadString(cal::kCarriageRoomText));
    EXPECT_EQ(boxes.Shown()[0].buttons, platform::MessageButtons::YesNo);

    // rightward
    device.Clear();
    counts = {0, 94500};
    param->MachineSettings.XMotorMoveDir = 1;
    EXPECT_EQ(Run(rules), XCalibrationEnd::Calibrated);
    EXPECT_EQ(device.Codes()[1], cal::kCarriageRightCommand);
    boxes.Shown();
}

// The steps share one calibration object, so each run also shows that the end before it released
// the busy state. The machine state and onSlice carry over from step to step as well.
TEST_F(XCalibrationTest, EveryEarlyEndLeavesXAndTheNextPressWorksAtOnce) {
    MessageBoxRecorder boxes(MessageAnswer::No);
    cal::XyMotorCalibration rules(hooks);

    EXPECT_EQ(Run(rules), XCalibrationEnd::Declined);
    EXPECT_TRUE(device.Commands().empty());
    EXPECT_FALSE(rules.Busy());

    boxes.Answer(MessageAnswer::Yes);
    counts = {}; // the first counter query stays unanswered
    EXPECT_EQ(Run(rules), XCalibrationEnd::NoCount);
    // Without a first count there is nothing to compare with, so the sequence stops before the
    // carriage is told to move.
    EXPECT_EQ(device.Codes(), std::vector<int>{cal::kEncoderQueryCommand});

    device.Clear();
    // One count is enough to get past the first query and start the move. No onSlice is set yet,
    // so nothing signals the end and the 400 ms limit applies.
    counts = {10}; // the move never reports its end
    EXPECT_EQ(Run(rules), XCalibrationEnd::MoveTimedOut);
    EXPECT_EQ(values.mmPerPulseX, 0.01);
    EXPECT_NE(CommandLog().find("did not end within 400 ms"), std::string::npos);

    counts = {10};
    onSlice = [this] { gate.SetMachineState(ms::kDisconnected); };
    EXPECT_EQ(Run(rules), XCalibrationEnd::MachineLost);
    EXPECT_EQ(values.mmPerPulseX, 0.01);

    // The gate is still disconnected from the step before. The run has to say so in its one
    // message, without asking about the carriage's room first.
    boxes.Clear();
    EXPECT_EQ(Run(rules), XCalibrationEnd::NotReady);
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text, res::LoadString(cal::kMachineNotReadyText));

    gate.SetMachineState(ms::kReady);
    counts = {10, 10}; // the carriage did not move: no value
    machine::DataReceivedEvent.Reset();
    onSlice = [] { machine::DataReceivedEvent.Set(); };
    boxes.Clear();
    EXPECT_EQ(Run(rules), XCalibrationEnd::Refused);
    EXPECT_EQ(values.mmPerPulseX, 0.01);
    // The last message is the refusal; the question about the room came before it.
    EXPECT_EQ(boxes.Shown().back().text, cal::RefusalText(cal::XyRefusal::XValues));
    EXPECT_FALSE(rules.Busy());
}

TEST_F(XCalibrationTest, ZeroDivisorsAreRefusedBeforeAnythingMoves) {
    struct Case {
        const char* what;
        std::function<void(PrintParam&)> change;
        cal::XyRefusal refusal;
    };
    const Case cases[] = {
        {"RasterRes 0", [](PrintParam& p) { p.MachineSettings.RasterRes = 0; }, cal::XyRefusal::RasterRes},
        {"distance 0", [](PrintParam& p) { p.MachineSettings.XMotorMoveLength = 0; },
         cal::XyRefusal::XValues},
        {"X 0", [](PrintParam& p) { p.MachineSettings.MmPerPulseX = 0; }, cal::XyRefusal::XValues},
    };
    for (const Case& c : cases) {
        // Each case changes the loaded settings, so they are loaded anew and the pointer is
        // fetched again. Otherwise the zero of one case would also be the reason for the refusal
        // in the next.
        LoadWith({{"RasterRes", "600"}, {"MmPerPulseX", "0.01"}, {"XMotorMoveLength", "1000"}});
        param = GetPrintParam();
        c.change(*param);
        MessageBoxRecorder boxes(MessageAnswer::Yes);
        cal::XyMotorCalibration rules(hooks);
        EXPECT_EQ(Run(rules), XCalibrationEnd::Refused) << c.what;
        // The question is shown first and the refusal second. No command may have been sent by
        // then, not even the counter query.
        ASSERT_EQ(boxes.Shown().size(), 2u) << c.what;
        EXPECT_EQ(boxes.Shown()[1].text, cal::RefusalText(c.refusal)) << c.what;
        EXPECT_TRUE(device.Commands().empty()) << c.what;
    }
}

TEST_F(XCalibrationTest, ASecondPressWhileTheMoveRunsDoesNothing) {
    MessageBoxRecorder boxes(MessageAnswer::Yes);
    counts = {0, 94500};
    cal::XyMotorCalibration rules(hooks);
    // Starts with a value the inner run must not return, so the check below also fails if the
    // slice was never called.
    XCalibrationEnd inner = XCalibrationEnd::Calibrated;
    machine::DataReceivedEvent.Reset();
    onSlice = [&] {
        // The inner run gets its own copy, so the values of the outer run stay as they were while
        // it is still waiting.
        XyMotorValues other = values;
        inner = rules.RunXCalibration(*param, other);
        machine::DataReceivedEvent.Set();
    };
    EXPECT_EQ(Run(rules), XCalibrationEnd::Calibrated);
    EXPECT_EQ(inner, XCalibrationEnd::Busy);
    // Three commands and one question belong to the outer run alone; the second press neither
    // asked nor sent anything.
    EXPECT_EQ(device.Commands().size(), 3u);
    EXPECT_EQ(boxes.Shown().size(), 1u);
}

TEST_F(XCalibrationTest, TheMoveWaitIsItsDistanceAtTheSlowestSpeedAndAMargin) {
    // 1000 mm at 25 mm/s take 40 s, or 40000 ms, before the margin.
    EXPECT_EQ(cal::MoveWaitLimitMs(*param, 1000), 1000 / 25 * 1000 + cal::kMoveMarginMs);
    // The zero is passed over and 50 is the slowest speed left: 1000 / 50 = 20 s. Taking the zero
    // would divide by it.
    param->MachineSettings.XSpeed = {100, 0, 50, 200};
    EXPECT_EQ(cal::MoveWaitLimitMs(*param, 1000), 20000 + cal::kMoveMarginMs);
}

// ---- the Y test print ----

TEST_F(XCalibrationTest, TheYPrintStoresTheStepAndStartsCode16OfThePolarisFamily) {
    std::unique_ptr<testprint::TestPrintJob> started;
    std::vector<std::uint8_t> gateTypes;
    // The request is recorded and then passed to the real gate, so the answer depends on the
    // machine state and on the operations allowed below.
    hooks.cleanFlashReturn = [&](std::uint8_t type) {
        gateTypes.push_back(type);
        return gate.RequestOperation(type);
    };
    hooks.startTestPrint = [&](std::unique_ptr<testprint::TestPrintJob> job) {
        started = std::move(job);
        return true;
    };
    gate.FillAllowedOperations(1, 0);
    cal::XyMotorCalibration rules(hooks);
    values = cal::LoadXyMotorValues(*param);
    values.yStepLength = 320.5;
    EXPECT_EQ(rules.RunYPrint(*param, values), cal::YPrintEnd::Started);
    EXPECT_EQ(gateTypes, std::vector<std::uint8_t>{7});
    // The checks that follow read through this pointer, so the test has to stop here if no job
    // arrived.
    ASSERT_TRUE(started);
    EXPECT_EQ(started->TestCode, 16);
    EXPECT_EQ(started->SpeedIndex, -1);
    EXPECT_EQ(started->TotalPassIndex, -1);
    EXPECT_EQ(started->XResolution, -1);
    EXPECT_EQ(started->BitsPerPixel, -1);
    // The test code alone does not tell which family prints, so the type of the factory is checked
    // too.
    EXPECT_NE(dynamic_cast<testprint::CPolarisTestFactory*>(started->Factory.get()), nullptr);
    EXPECT_EQ(Load().MachineSettings.YMotorMoveLength, 320.5) << "saved before the print";

    // not ready: told, nothing printed
    started.reset();
    MessageBoxRecorder boxes;
    EXPECT_EQ(rules.RunYPrint(*GetPrintParam(), values), cal::YPrintEnd::NotReady);
    EXPECT_FALSE(started);
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text, res::LoadString(cal::kMachineNotReadyText));
}

// ---- on the simulated machine ----

class XCalibrationMachineTest : public XCalibrationTest {
protected:
    void Start(double scale) {
        auto config = testsupport::FastMachine();
        // The carriage's 100000 pulses then move the strip by 100000 * 0.945 = 94500 counts, the
        // difference used in the scripted tests, so the same corrected value is expected.
        config.boards.encoderCountsPerPulse = 0.945;
        config.boards.motionTimeScale = scale;
        machine = std::make_unique<testsupport::SimulatedMachine>(std::move(config));
        cards = std::make_unique<device::CPcieDeviceList>();
        pcie = std::make_unique<device::CVqPCIE>(*cards);
        ASSERT_NE(pcie->OpenDevice(), 0);
        pump = std::make_unique<testsupport::ReplyPump>(*pcie);
        hooks.device = [this] { return pcie.get(); };
        // The scripted answers and the 400 ms limit of the base fixture are taken out, so the
        // counts come from the boards and a move in real time is not cut short.
        hooks.replyWait = {};
        hooks.encoderCount = {};
        hooks.moveWaitLimitMs = 0;
    }
    // Runs against the order of creation: the pump uses the driver and the driver uses the card
    // list, so each goes before what it refers to. The base class is torn down last.
    void TearDown() override {
        pump.reset();
        pcie.reset();
        cards.reset();
        machine.reset();
        XCalibrationTest::TearDown();
    }
    // The motion and firing boards' commands and reports of the sequence, by identifier.
    std::vector<std::uint16_t> Traffic() {
        std::vector<std::uint16_t> ids;
        // The trace holds other messages too. Keeping just these four identifiers, in trace order,
        // lets the test compare the exact course of the sequence.
        for (const auto& e : machine->Boards().Trace())
            if (e.identifier == 0x313 || e.identifier == 0x345 || e.identifier == 0x346 ||
                e.identifier == 0x395)
                ids.push_back(e.identifier);
        return ids;
    }

    std::unique_ptr<testsupport::SimulatedMachine> machine;
    std::unique_ptr<device::CPcieDeviceList> cards;
    std::unique_ptr<device::CVqPCIE> pcie;
    std::unique_ptr<testsupport::ReplyPump> pump;
};

TEST_F(XCalibrationMachineTest, TheEncoderStripCorrectsX) {
    Start(0);
    MessageBoxRecorder boxes(MessageAnswer::Yes);
    cal::XyMotorCalibration rules(hooks);
    EXPECT_EQ(Run(rules), XCalibrationEnd::Calibrated);
    EXPECT_NEAR(values.mmPerPulseX, 0.01000125, 1e-12);
    // The pair 0x345, 0x346 stands on both sides of the move 0x313, and 0x395 comes before the
    // second pair. The second count is therefore taken after the move and not during it.
    EXPECT_EQ(Traffic(), (std::vector<std::uint16_t>{0x345, 0x346, 0x313, 0x395, 0x345, 0x346}));
    for (const auto& e : machine->Boards().Trace()) {
        if (e.identifier == 0x313) {
            // The last four bytes are the pulse count with the lowest byte first: 0x000186A0 =
            // 100000.
            EXPECT_EQ(e.data, (std::vector<std::uint8_t>{0, 0, 0xA0, 0x86, 0x01, 0x00})); // 100000 leftward
        }
    }
    boxes.Shown();
}

TEST_F(XCalibrationMachineTest, ADisconnectionDuringTheMoveLeavesX) {
    Start(1); // 100000 pulses at the carriage's speed take a few seconds
    MessageBoxRecorder boxes(MessageAnswer::Yes);
    // The connection is lost at the first slice of the wait. The move must still be running then,
    // which is why this test needs the real time scale; with no motion time its end could arrive
    // first.
    onSlice = [this] { gate.SetMachineState(ms::kDisconnected); };
    cal::XyMotorCalibration rules(hooks);
    EXPECT_EQ(Run(rules), XCalibrationEnd::MachineLost);
    EXPECT_EQ(values.mmPerPulseX, 0.01);
    boxes.Shown();
}

} // namespace
