// The loop-print workers against a frame double whose clock the test drives: a print puts the machine
// into state 10 and the next pause brings it back to ready, as a short job would.

#include "control/loopprint.h"
#include "machine/events.h"
#include "machine/flags.h"
#include "params/printparam.h"
#include "tests/support/recording_device.h"

#include <gtest/gtest.h>

#include <tuple>
#include <vector>

namespace {

using control::LoopPrinter;

// Records the feed steps beside the commands and answers the feeder's sheet commands.
class FeederDevice : public testsupport::RecordingDevice {
public:
    // Feed steps do not go through SendCommand, so they get a code of their own. That puts them
    // into the same list as the commands, where their order can be compared.
    static constexpr int kFeedStep = -3;
    int SendCommand(int code, int p1, int p2, int p3, int p4, int p5) override {
        const int sent = RecordingDevice::SendCommand(code, p1, p2, p3, p4, p5);
        // The procs run on the test thread, so nobody else could set the reply events. Setting
        // them inside the send means that the wait that follows finds its answer already there.
        if (code == LoopPrinter::kLoadFirstSheet || code == LoopPrinter::kLoadNextSheet)
            machine::FeedStartReplyEvent.Set();
        // Only the sheet command 3, 0 is answered; 3, 1 and 2, 1 are just recorded.
        if (code == LoopPrinter::kSheetCommand && p1 == 3 && p2 == 0)
            machine::CommandReplyEvent.Set();
        return sent;
    }
    int SendFeedStep(int distance, int reverse) override {
        RecordingDevice::SendCommand(kFeedStep, distance, reverse, 0, 0, 0);
        return 16;
    }
};

struct Print {
    int origin;
    int subTask;
};

class LoopPrintTest : public ::testing::Test {
protected:
    // The loops run only while LoopRunningFlag is set, so it has to be 1 before a proc is called.
    // The other flags and the event are globals too, and a signal left over from another test
    // would let a group job start early.
    void SetUp() override {
        machine::LoopRunningFlag = 1;
        machine::GroupPrintReadyFlag = 0;
        machine::GroupSubTaskIndex = 0;
        machine::LoopDoneSubTaskIndex = -1;
        machine::NextTaskEvent.Reset();
        settings.copies = 3;
    }
    void TearDown() override { machine::LoopRunningFlag = 0; }

    control::LoopPrintFrame Frame() {
        control::LoopPrintFrame f;
        f.machineState = [this] { return state; };
        // 32956 selects origin 0; the other command used here, 32957, selects origin 1.
        f.runOriginCommand = [this](int command) {
            originCommands.push_back(command);
            origin = command == 32956 ? 0 : 1;
        };
        f.originIndex = [this] { return origin; };
        f.print = [this] {
            prints.push_back({origin, machine::GroupSubTaskIndex});
            // A refused print leaves the machine ready, so the loop sees no job begin.
            if (printAccepted)
                state = 10;
        };
        f.returnCommand = [this] { ++returns; };
        f.beginLoop = [] { return 4; };
        f.selectRow = [this](int row) { selectedRows.push_back(row); };
        f.showCounters = [this](int a, int b, int c) { counters.emplace_back(a, b, c); };
        f.prepareGroupPrint = [this] { return groupCopies; };
        f.enableControls = [this] { ++enabled; };
        f.device = [this]() -> device::CZorVanDeviceInterface* { return &device; };
        f.pins = [this] { return &pins; };
        // Time is noted, not spent. The running print ends before onSleep is called, so a test's
        // callback already finds the machine in state 2.
        f.sleep = [this](int ms) {
            sleeps.push_back(ms);
            if (state == 10)
                state = 2;
            if (onSleep)
                onSleep(ms);
        };
        return f;
    }
    LoopPrinter Printer() { return LoopPrinter(settings, Frame()); }

    control::LoopSettings settings;
    int state = 2;
    int origin = 0;
    bool printAccepted = true;
    std::vector<int> groupCopies;
    std::vector<Print> prints;
    std::vector<int> originCommands, selectedRows, sleeps;
    std::vector<std::tuple<int, int, int>> counters;
    int returns = 0, enabled = 0;
    std::function<void(int)> onSleep;
    control::LocatingPins pins;
    FeederDevice device;
};

TEST_F(LoopPrintTest, ThreeCopiesAlternateTheOrigins) {
    settings.alternateOrigins = true;
    Printer().LoopPrintProc();
    ASSERT_EQ(prints.size(), 3u);
    // The first copy prints at the current origin, so three copies need two changes: to origin 1,
    // then back to 0.
    EXPECT_EQ(originCommands, (std::vector<int>{32957, 32956}));
    EXPECT_EQ(prints[0].origin, 0);
    EXPECT_EQ(prints[1].origin, 1);
    EXPECT_EQ(prints[2].origin, 0);
    // Row 4 is what beginLoop returned; it is selected again for each copy.
    EXPECT_EQ(selectedRows, (std::vector<int>{4, 4, 4}));
    EXPECT_EQ(std::get<0>(counters.back()), 3);
    EXPECT_EQ(enabled, 1);
    EXPECT_EQ(machine::LoopRunningFlag, 0);
    EXPECT_EQ(control::LoopPrintCounter, 0);
}

TEST_F(LoopPrintTest, FurtherCopiesWaitForThePinsOfTheCurrentOrigin) {
    settings.copies = 2;
    settings.waitPins = true;
    pins.origin2Down = 1; // the other origin's pins do not count
    int pinPolls = 0;
    // The pin goes down in the third pin poll, so a loop that took origin 2's pin, or did not
    // wait, would show fewer polls.
    onSleep = [&](int ms) {
        if (ms == LoopPrinter::kPinPollMs && ++pinPolls == 3)
            pins.origin1Down = 1;
    };
    Printer().LoopPrintProc();
    ASSERT_EQ(prints.size(), 2u);
    EXPECT_EQ(pinPolls, 3);
    // Both pin flags are cleared, including the one that the loop did not wait for, so each new
    // copy needs a new signal.
    EXPECT_EQ(pins.origin1Down, 0);
    EXPECT_EQ(pins.origin2Down, 0);
}

TEST_F(LoopPrintTest, AutoFlashReturnsBeforeEveryFurtherCopy) {
    settings.copies = 2;
    settings.autoFlash = true;
    // The first copy may start straight from state 21, without Return. Only the second needs one,
    // which makes one Return for two prints.
    state = 21;
    // the print ends in idle flashing; Return brings the machine back to ready
    auto frame = Frame();
    frame.returnCommand = [this] {
        ++returns;
        state = 2;
    };
    frame.sleep = [this](int ms) {
        sleeps.push_back(ms);
        if (state == 10)
            state = 21;
    };
    LoopPrinter(settings, frame).LoopPrintProc();
    EXPECT_EQ(prints.size(), 2u);
    EXPECT_EQ(returns, 1);
}

TEST_F(LoopPrintTest, GroupSubTasksPrintTheirOwnCopiesAndSkipThoseWithoutAny) {
    groupCopies = {2, 0, 1};
    Printer().LoopPrintGroupProc();
    ASSERT_EQ(prints.size(), 3u);
    EXPECT_EQ(prints[0].subTask, 0);
    EXPECT_EQ(prints[1].subTask, 0);
    EXPECT_EQ(prints[2].subTask, 2);
    // The three numbers are the prints so far, the sub-task counted from 1 and the copy within it.
    // Sub-task index 2 therefore shows as 3, and the empty one before it leaves no entry.
    EXPECT_EQ(counters, (std::vector<std::tuple<int, int, int>>{{1, 1, 1}, {2, 1, 2}, {3, 3, 1}}));
    EXPECT_EQ(machine::LoopDoneSubTaskIndex, 2);
    EXPECT_EQ(machine::LoopDoneSubTaskCopies, 1);
    EXPECT_EQ(machine::GroupPrintReadyFlag, 0);
    EXPECT_EQ(enabled, 1);
    // "RVTaskLoopDelayBetweenJobs" 0 still leaves 2 s between jobs, none before the first
    int gaps = 0;
    for (int ms : sleeps)
        gaps += ms == 2000;
    EXPECT_EQ(gaps, 2);
}

TEST_F(LoopPrintTest, GroupJobsAfterTheFirstWaitForTheNextTaskSignal) {
    groupCopies = {1, 1};
    settings.waitSignal = true;
    std::size_t printsAtSignal = 0;
    int slices = 0;
    onSleep = [&](int ms) {
        // The fifth ready poll after the first print gives the signal. One print noted at that
        // moment shows that the second job was held back until then.
        if (ms == LoopPrinter::kReadyPollMs && state == 2 && ++slices == 5) {
            printsAtSignal = prints.size();
            machine::NextTaskEvent.Set();
        }
    };
    Printer().LoopPrintGroupProc();
    ASSERT_EQ(prints.size(), 2u);
    EXPECT_EQ(printsAtSignal, 1u);
}

TEST_F(LoopPrintTest, FeederLoadsUnloadsAndFeedsEachSheet) {
    settings.copies = 2;
    settings.unloadPulses = 750;
    settings.loadPulses = 2650;
    Printer().LoopPrintFeedProc();
    using C = testsupport::RecordingDevice::Command;
    const int step = FeederDevice::kFeedStep;
    // Each sheet is loaded, confirmed with 3, 0 and fed in by 2650 pulses. After its print come 3,
    // 1, the 750 unload pulses, 2, 1 and command 1954, which also brings the next sheet. Two
    // copies make 3 + 4 + 2 + 4 = 13 entries.
    const std::vector<std::tuple<int, int, int>> expected = {
        {1952, 1, 0}, {353, 3, 0},    {step, 2650, 0}, // first sheet
        {353, 3, 1},  {step, 750, 0}, {353, 2, 1},     {1954, 1, 0}, {353, 3, 0}, {step, 2650, 0}, // next
        {353, 3, 1},  {step, 750, 0}, {353, 2, 1},     {1954, 1, 0}, // the last goes out
    };
    std::vector<std::tuple<int, int, int>> sent;
    for (const C& c : device.Commands())
        sent.emplace_back(c.code, c.p1, c.p2);
    EXPECT_EQ(sent, expected);
    EXPECT_EQ(prints.size(), 2u);
}

TEST_F(LoopPrintTest, FeedPulsesNeedAPositivePulseLength) {
    // 75 / 0.1 gives 750. A zero or negative pulse length or distance gives 0, and 75 / 1e-300,
    // far too large for an int, is held at the largest one.
    EXPECT_EQ(control::FeedPulses(75, 0.1), 750);
    EXPECT_EQ(control::FeedPulses(75, 0), 0);
    EXPECT_EQ(control::FeedPulses(75, -1), 0);
    EXPECT_EQ(control::FeedPulses(-75, 0.1), 0);
    EXPECT_EQ(control::FeedPulses(75, 1e-300), 2147483647);
}

// A stop while the loop waits for the machine ends the worker without a print or any other frame call.
TEST_F(LoopPrintTest, StopWhileWaitingEndsWithoutPrinting) {
    const std::vector<void (LoopPrinter::*)()> procs = {
        &LoopPrinter::LoopPrintProc, &LoopPrinter::LoopPrintFeedProc, &LoopPrinter::LoopPrintGroupProc};
    for (auto proc : procs) {
        // The pass before has cleared the flag, and without it the next proc would end before its
        // first wait.
        machine::LoopRunningFlag = 1;
        groupCopies = {1};
        // The sleep hook below does not change the state, so the machine stays busy and only the
        // flag can end the loop.
        state = 10;
        printAccepted = false;
        prints.clear();
        selectedRows.clear();
        enabled = 0;
        int polls = 0;
        auto frame = Frame();
        frame.sleep = [&](int) {
            if (++polls == 3)
                machine::LoopRunningFlag = 0;
        };
        LoopPrinter printer(settings, frame);
        (printer.*proc)();
        EXPECT_TRUE(prints.empty());
        EXPECT_TRUE(selectedRows.empty());
        EXPECT_EQ(enabled, 0);
        // Exactly three pauses mean that the flag is looked at after the wait and before another
        // one starts.
        EXPECT_EQ(polls, 3);
        EXPECT_EQ(machine::GroupPrintReadyFlag, 0);
    }
}

TEST_F(LoopPrintTest, RefusedPrintGoesOnWithTheNextCopy) {
    printAccepted = false;
    Printer().LoopPrintProc();
    // Refused prints count as copies: the loop makes its three attempts and ends normally, with
    // the controls enabled again.
    EXPECT_EQ(prints.size(), 3u);
    EXPECT_EQ(enabled, 1);
}

TEST(LoopSettings, TakenFromTheSettings) {
    PrintParam param;
    auto& m = param.MachineSettings;
    m.TaskLoopCopiesNo = 5;
    m.TaskLoopMode = 1;
    // A negative delay is taken as 0.
    m.RVTaskLoopDelayBetweenJobs = -4;
    m.CurrentPrinter.PrinterSeries = "RV";
    m.RVIfUsePositionBar = 1;
    const control::LoopSettings s = control::LoopSettingsFrom(param);
    EXPECT_EQ(s.copies, 5);
    EXPECT_TRUE(s.alternateOrigins);
    EXPECT_EQ(s.delayBetweenJobsS, 0);
    EXPECT_TRUE(s.rvPositionBar);
}

} // namespace
