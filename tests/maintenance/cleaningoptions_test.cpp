/*
 * Checks the cleaning rules at two levels: most tests read the exact command stream on a recording
 * device, and the last one reads what a simulated motion board ends up holding. In the fixture,
 * commands, pauses, operation requests and purges become text lines in one timeline, so a single
 * comparison proves content and order. The hooks capture the fixture, so a test steers the rules
 * after building them by changing the reply, the grant, the purge code or the wait result. Start
 * comes first, because it loads the parameters the rules are built on and sets the machine to
 * ready.
 */
#include "maintenance/cleaningoptions.h"

#include "device/pciecard.h"
#include "device/vqpcie.h"
#include "machine/events.h"
#include "machine/machinestate.h"
#include "machine/services.h"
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
#include <string>
#include <vector>

namespace {

namespace mt = maintenance;
using Lines = std::vector<std::string>;

// The cut needs a separator with something before it: "Tarsel2512" stops at the 2 and gives
// "Tarsel", while "Ombrine" has no separator and "3200" starts with one, so both give an empty
// family.
TEST(ModelFamily, NameUpToTheFirstDigitHyphenOrUnderscore) {
    struct Case {
        const char* name;
        const char* family;
    } cases[] = {
        {"Ombrine", ""}, {"Ombrine-2", "Ombrine"}, {"Tarsel2512", "Tarsel"}, {"WQ_1", "WQ"}, {"3200", ""},
        {"", ""}};
    for (const auto& c : cases)
        EXPECT_EQ(mt::ModelFamily(c.name), c.family) << c.name;
    // "Ombrin" and "Ta" are shorter than the families above and still match, so the check is no
    // comparison with the whole name. An empty family has no belt.
    EXPECT_TRUE(mt::HasBelt("Ombrin"));
    EXPECT_FALSE(mt::HasBelt(""));
    EXPECT_FALSE(mt::HasLiftEnds("WQ"));
    EXPECT_TRUE(mt::HasLiftEnds("Ta"));
}

// The handlers against a recording device; the pauses go into the same timeline as the commands.
class CleaningOptionsTest : public testsupport::ParamTest {
protected:
    PrintParam& Start(const Keys& keys = {}) {
        Keys all = {{"OutputInterface", "UV_USB"}};
        // The caller's keys are written after the default, so a test can replace the older USB
        // interface with a packet one.
        for (const auto& [key, value] : keys)
            all[key] = value;
        PrintParam& p = LoadWith(all);
        gate.SetMachineState(machine::state::kReady);
        return p;
    }
    mt::CleaningHooks Hooks() {
        mt::CleaningHooks hooks;
        hooks.device = [this] { return &device; };
        hooks.sleep = [this](int ms) {
            // Commands recorded so far are moved into the timeline before the pause is added.
            // Without this step the pauses would be listed ahead of the commands they follow.
            Mark();
            timeline.push_back("sleep " + std::to_string(ms));
        };
        // Nothing blocks here: the requested milliseconds are summed, and the preset result comes
        // back at once. A test on waitedMs therefore checks the time asked for, not time elapsed.
        hooks.wait = [this](platform::AutoResetEvent&, int ms) {
            waitedMs += ms;
            return answers;
        };
        hooks.replies = [this] { return reply; };
        hooks.requestOperation = [this](std::uint8_t type) {
            timeline.push_back("request " + std::to_string(type));
            return granted;
        };
        // Success is 1 with code 0; a nonzero purgeCode gives 0 and hands the reason back through
        // the reference.
        hooks.purgeHeads = [this](int& code) {
            timeline.push_back("purge");
            code = purgeCode;
            return purgeCode == 0 ? 1 : 0;
        };
        return hooks;
    }
    // Each command becomes "code p1 p2". The recorder is cleared afterwards, so that a later call
    // does not list the same command twice.
    void Mark() {
        for (const auto& c : device.Commands())
            timeline.push_back(std::to_string(c.code) + " " + std::to_string(c.p1) + " " +
                               std::to_string(c.p2));
        device.Clear();
    }
    // Swapping empties the stored timeline, so each call returns just what happened since the
    // previous one.
    Lines Timeline() {
        Mark();
        Lines out;
        out.swap(timeline);
        return out;
    }

    machine::MachineGate gate;
    testsupport::RecordingDevice device;
    device::BoardReplyState reply;
    Lines timeline;
    bool answers = true;
    bool granted = true;
    int purgeCode = 0;
    long long waitedMs = 0;
};

TEST_F(CleaningOptionsTest, TimingsGoOutInOrderFiftyMillisecondsApartAndOnlyWhenReady) {
    PrintParam& p = Start();
    mt::CleaningOptionsRules rules(p, gate, Hooks());
    mt::CleaningValues v;
    v.timings = {1, 2, 3, 4, 5, 6, 7, 8};
    v.duringFreq = 0; // stored as typed
    ASSERT_TRUE(rules.SendTimings(v.timings));
    // Each timing goes out as its number from 1 and its value. Eight commands have seven pauses
    // between them, with none after the last.
    EXPECT_EQ(Timeline(), (Lines{"3584 1 1", "sleep 50", "3584 2 2", "sleep 50", "3584 3 3", "sleep 50",
                                 "3584 4 4", "sleep 50", "3584 5 5", "sleep 50", "3584 6 6", "sleep 50",
                                 "3584 7 7", "sleep 50", "3584 8 8"}));

    gate.SetMachineState(machine::state::kPrinting);
    // Printing blocks the sending but not the storing: Apply returns false with no command, yet
    // both settings below hold the new values.
    EXPECT_FALSE(rules.Apply(p, v));
    EXPECT_TRUE(Timeline().empty());
    EXPECT_EQ(p.MachineSettings.TarsFWDownDelay, 8);
    EXPECT_EQ(p.MachineSettings.TarsCleaningDuringPrintingFreq, 0);
}

TEST_F(CleaningOptionsTest, TimingsBeyondSixteenBitsAreRefused) {
    PrintParam& p = Start();
    mt::CleaningOptionsRules rules(p, gate, Hooks());
    mt::CleaningValues v;
    // 70000 exceeds 65535, the largest 16-bit value. The three valid timings before it are not
    // sent either, so the whole set is checked before the first command.
    v.timings = {1, 1, 1, 70000, 1, 1, 1, 1};
    testsupport::MessageBoxRecorder boxes;
    EXPECT_FALSE(rules.Apply(p, v));
    EXPECT_TRUE(Timeline().empty());
    EXPECT_EQ(p.MachineSettings.TarsFWFlushTime, 70000) << "stored as typed";
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text, res::LoadString(res::kCleaningTimingTooLarge));
}

TEST_F(CleaningOptionsTest, WasherTimesGoOutClampedAndStayStoredAsTyped) {
    PrintParam& p = Start();
    mt::CleaningOptionsRules rules(p, gate, Hooks());
    mt::CleaningValues v;
    v.washerOnSeconds = 2;
    v.washerOffSeconds = 1200;
    // shown starts as a copy of the typed values and comes back clamped, 2 raised to 5 and 1200
    // lowered to 999, while the settings keep 2 and 1200.
    mt::CleaningValues shown = v;
    ASSERT_TRUE(rules.WasherApply(p, v, shown));
    EXPECT_EQ(Timeline(), (Lines{"3584 16 5", "sleep 50", "3584 17 999"}));
    EXPECT_EQ(shown.washerOnSeconds, 5);
    EXPECT_EQ(shown.washerOffSeconds, 999);
    EXPECT_EQ(p.MachineSettings.OmbrBeltWasherOnTime, 2);
    EXPECT_EQ(p.MachineSettings.OmbrBeltWasherOffTime, 1200);
}

TEST_F(CleaningOptionsTest, PurgeRunsFromReadyAndNamesItsFailure) {
    PrintParam& p = Start();
    mt::CleaningOptionsRules rules(p, gate, Hooks());
    testsupport::MessageBoxRecorder boxes;
    EXPECT_TRUE(rules.Purge(p, {}));
    EXPECT_EQ(Timeline(), (Lines{"request 20", "purge"}));

    struct Case {
        int code;
        const char* text;
    } cases[] = {{machine::kPurgeStageFailed, "Purge error!  --- 0x6D"},
                 {machine::kPurgeMachineLost, "Purge error!  --- state unconnected"},
                 {machine::kPurgeStopped, "Purge error!"}};
    for (const auto& c : cases) {
        purgeCode = c.code;
        EXPECT_FALSE(rules.Purge(p, {}));
        // A failed purge must also drop the running flag.
        EXPECT_FALSE(rules.Purging());
        const auto shown = boxes.Shown();
        ASSERT_FALSE(shown.empty());
        EXPECT_EQ(shown.back().text, c.text);
    }
    // Discards the entries of the three failed runs, so the last comparison covers the two
    // refusals alone.
    Timeline();
    gate.SetMachineState(machine::state::kIdleFlashing);
    EXPECT_FALSE(rules.Purge(p, {})) << "granted, but not from ready";
    granted = false;
    gate.SetMachineState(machine::state::kReady);
    EXPECT_FALSE(rules.Purge(p, {}));
    // Both refusals still ask for operation 20, but neither reaches the purge.
    EXPECT_EQ(Timeline(), (Lines{"request 20", "request 20"}));
}

TEST_F(CleaningOptionsTest, CarriageAndLiftButtons) {
    PrintParam& p = Start();
    mt::CleaningOptionsRules rules(p, gate, Hooks());
    EXPECT_TRUE(rules.CarriageLeft()); // older boards: one code, no wait
    EXPECT_TRUE(rules.CarriageRight());
    rules.WiperForward();
    rules.WiperBackward();
    rules.LiftTop();
    // LiftBottom first asks for the travel with 3251 and then moves by the answer. Its three calls
    // below give three 3251 lines but one move, "3253 900 32", since -5 and a missing answer both
    // end before the move.
    reply.LiftAxisValue = 900;
    EXPECT_TRUE(rules.LiftBottom());
    reply.LiftAxisValue = -5;
    EXPECT_FALSE(rules.LiftBottom()) << "a travel of less than no pulses: no move";
    answers = false;
    EXPECT_FALSE(rules.LiftBottom()) << "no travel answer: no move";
    EXPECT_EQ(Timeline(), (Lines{"3049 -1 -1", "3012 0 -1", "3587 -1 -1", "3588 -1 -1", "3253 0 32",
                                 "3251 0 32", "3253 900 32", "3251 0 32", "3251 0 32"}));
    EXPECT_EQ(waitedMs, 3 * mt::CleaningOptionsRules::kTravelQueryMs);
}

TEST_F(CleaningOptionsTest, PacketBoardsWaitForTheMoveWithinALimit) {
    PrintParam& p = Start({{"OutputInterface", "UV_PCIE_V3"}});
    mt::CleaningOptionsRules rules(p, gate, Hooks());
    // Here the carriage move takes its distance from the board: 3515 asks, and the answer 5000
    // becomes the first parameter of 3012.
    reply.AxisValue[0] = 5000;
    EXPECT_TRUE(rules.CarriageLeft());
    EXPECT_EQ(Timeline(), (Lines{"3515 -1 -1", "3012 5000 -1"}));
    answers = false;
    // Restarts the sum so that it covers CarriageRight alone.
    waitedMs = 0;
    EXPECT_FALSE(rules.CarriageRight());
    EXPECT_EQ(waitedMs, mt::CleaningOptionsRules::kMotionLimitMs);
}

TEST_F(CleaningOptionsTest, BeltRunsOnlyFromReadyOrIdleFlashing) {
    PrintParam& p = Start();
    mt::CleaningOptionsRules rules(p, gate, Hooks());
    gate.SetMachineState(machine::state::kPrinting);
    EXPECT_FALSE(rules.BeltRun(2, true));
    gate.SetMachineState(machine::state::kIdleFlashing);
    ASSERT_TRUE(rules.BeltRun(2, false));
    EXPECT_TRUE(rules.BeltRunning());
    rules.BeltStop();
    EXPECT_FALSE(rules.BeltRunning());
    // The list starts with the accepted run, so the attempt while printing sent nothing.
    EXPECT_EQ(Timeline(), (Lines{"3521 6 2", "3003 -1 -1", "3531 -1 -1", "3521 6 -1"}));
}

// The motion board of a simulated packet machine keeps the items it was sent.
class CleaningItemsMachineTest : public testsupport::ParamTest {};

TEST_F(CleaningItemsMachineTest, TheMotionBoardKeepsTheItems) {
    PrintParam& p = LoadWith({{"OutputInterface", "UV_PCIE_V3"}});
    testsupport::SimulatedMachine machine;
    device::CPcieDeviceList cards;
    // The device is built on the card list, so it is declared later and destroyed earlier.
    device::CVqPCIE device(cards);
    ASSERT_NE(device.OpenDevice(), 0);
    machine::MachineGate gate;
    gate.SetMachineState(machine::state::kReady);
    mt::CleaningHooks hooks;
    hooks.device = [&device] { return &device; };
    hooks.sleep = [](int) {};
    mt::CleaningOptionsRules rules(p, gate, hooks);
    ASSERT_TRUE(rules.SendTimings({10, 20, 30, 400, 500, 600, 700, 65535}));
    mt::CleaningValues v, shown;
    v.washerOnSeconds = 2;
    v.washerOffSeconds = 1200;
    ASSERT_TRUE(rules.WasherApply(p, v, shown));
    // The boards must finish their queued work before their items are read.
    ASSERT_TRUE(machine.Boards().WaitIdle(1000));
    const std::map<std::uint8_t, std::uint16_t> expected = {
        {1, 10}, {2, 20}, {3, 30}, {4, 400}, {5, 500}, {6, 600}, {7, 700}, {8, 65535}, {16, 5}, {17, 999}};
    EXPECT_EQ(machine.Boards().CleaningItems(), expected);
}

} // namespace
