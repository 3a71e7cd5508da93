// The machine made ready for a job (bars, feed, Y start, scraping or purge, head set-up) and the frame's
// short maintenance sequences.

#include "control/maintenance.h"
#include "control/preprint.h"
#include "device/deviceinterface.h"
#include "machine/events.h"
#include "machine/machinestate.h"
#include "params/printparam.h"
#include "tasks/taskrecord.h"
#include "tests/support/messagebox_recorder.h"
#include "tests/support/recording_device.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

namespace st = machine::state;
using Command = testsupport::RecordingDevice::Command;

// Answers the bars, the Y move and the scraping at once, except the bars and moves it is told to keep
// silent; records the feed steps.
class MachineDevice : public testsupport::RecordingDevice {
public:
    // Holds bar numbers as they arrive in p1 of command 353. A listed bar is still recorded but
    // sets no reply event, so the caller's wait for it fails.
    std::set<int> silentBars;
    bool moveAnswers = true;
    bool liftAnswers = false;
    std::vector<std::pair<int, int>> feeds;

    // The event is set before this call returns, and an auto-reset event stays set until a wait
    // consumes it. The fixtures' zero-time waits rely on that: a reply has to be there already
    // when the wait begins.
    int SendCommand(int code, int p1, int p2, int p3, int p4, int p5) override {
        RecordingDevice::SendCommand(code, p1, p2, p3, p4, p5);
        if (code == 353 && !silentBars.count(p1))
            machine::CommandReplyEvent.Set();
        if (code == 3073 && moveAnswers)
            machine::MotionDoneEvent.Set();
        if (code == 3097)
            machine::ScrapeDoneEvent.Set();
        return 16;
    }
    // With liftAnswers left false the lift command is recorded but HeightDetectEvent stays unset,
    // which plays a board that gives no answer.
    int SendLiftCommand(int code, int value, int unit) override {
        RecordingDevice::SendLiftCommand(code, value, unit);
        if (liftAnswers)
            machine::HeightDetectEvent.Set();
        return 16;
    }
    // Does not pass the step to the base class, so feeds are checked through this list and not
    // among the recorded commands. Each pair is the distance in pulses and the reverse flag, 0 for
    // forward and 1 for back.
    int SendFeedStep(int distance, int reverse) override {
        feeds.push_back({distance, reverse});
        return 16;
    }
};

// Runs the pre-print steps against a recording device and a real machine gate. The hooks replace
// sleeping, waiting, scraper lookup, purging and board set-up with fields that a test sets
// beforehand or reads afterwards.
class PrePrintTest : public ::testing::Test {
protected:
    void SetUp() override {
        param = std::make_unique<PrintParam>();
        auto& m = param->MachineSettings;
        // At 0.25 mm per pulse each millimetre is 4 pulses, the factor behind the expected feed
        // and Y targets in these tests.
        m.MmPerPulseY = 0.25;
        m.PrinterResolution = 180;
        m.RealPrinterResolution = 180;
        m.HeadArrangement.HeadHoleNo = 181;
        // 181 holes have 180 gaps between them, exactly one inch at 180 per inch, which keeps the
        // head span in the reverse-printing case a round 25.4 mm.
        m.HeadArrangement.GroupNo = 1;
        m.OutputInterface = "UV_PCIE_V3";
        task.LineCount = 720;
        task.PrintYResolution = 720;
        task.VerticalCopies = 1;
        task.CutHeightFraction = 1;
        gate.FillAllowedOperations(1, 0);
        // The tests start in the printing state. Those that scrape or purge leave the gate in
        // another state and must set it back before the next pass.
        gate.SetMachineState(st::kPrinting);
    }

    // Builds a fresh object at each call. What carries over between two calls in a test is the
    // fixture's own state: settings, gate, device record and counters. The hooks hold this, so
    // later changes to those fields are seen.
    control::PrePrintSteps Steps() {
        control::PrePrintHooks hooks;
        hooks.device = [this] { return &device; };
        hooks.settings = [this] { return static_cast<const PrintParam*>(param.get()); };
        hooks.sleep = [this](int ms) { sleeps.push_back(ms); };
        // Ignores the time limit and polls once, so a command without a reply fails its wait
        // immediately and the tests spend no real time on timeouts.
        hooks.wait = [](platform::AutoResetEvent& event, int) { return event.Wait(0); };
        hooks.pumpMessages = [this] {
            // Calling an empty std::function throws, so tests that install no callback need this
            // check. A callback lets a test change the machine state in the middle of a wait.
            if (pumped)
                pumped();
        };
        hooks.scraperMode = [this] { return scraper; };
        hooks.purgeHeads = [this](std::uint8_t type, const std::atomic<std::uint8_t>* abort, int&) {
            purges.push_back(type);
            // The steps must hand the purge a real abort flag that is still clear; a null pointer
            // or a flag already raised fails the test.
            EXPECT_TRUE(abort && *abort == 0);
            return purgeWorks;
        };
        hooks.sendSeriesAxisSetup = [this] { ++axisSetups; };
        hooks.sendBoardSetup = [this] { ++boardSetups; };
        return control::PrePrintSteps(gate, hooks);
    }

    // Returns everything recorded since the test began. Nothing clears the device between passes,
    // so expectations after a second pass are cumulative or compare against an earlier size.
    std::vector<Command> Sent() { return device.Commands(); }

    std::unique_ptr<PrintParam> param;
    TaskRecord task;
    MachineDevice device;
    machine::MachineGate gate;
    std::vector<int> sleeps;
    std::function<void()> pumped;
    // The tests use 2 for a machine that scrapes and 1 for one that purges instead.
    int scraper = 1;
    std::vector<int> purges;
    bool purgeWorks = true;
    int axisSetups = 0;
    int boardSetups = 0;
    testsupport::MessageBoxRecorder boxes;
};

TEST_F(PrePrintTest, NothingConfiguredSendsOnlyTheBoardSetup) {
    EXPECT_TRUE(Steps().PositionBars(task));
    EXPECT_TRUE(Sent().empty());
    EXPECT_TRUE(device.feeds.empty());
    EXPECT_EQ(boardSetups, 1);
    EXPECT_EQ(sleeps, std::vector<int>{100});
}

TEST_F(PrePrintTest, RvSeriesBarsAndFeed) {
    auto& m = param->MachineSettings;
    m.CurrentPrinter.PrinterSeries = "RV";
    m.RVIfUseMargin = 1;
    m.RVMarginY = 5; // 20 pulses
    // every bar option off, media forward: only the margin is fed
    EXPECT_TRUE(Steps().PositionBars(task));
    EXPECT_TRUE(Sent().empty());
    EXPECT_EQ(device.feeds, (std::vector<std::pair<int, int>>{{20, 0}}));

    // all bars, media backward: back over the media and the bar, then forward to the start
    device.feeds.clear();
    sleeps.clear();
    m.RVIfUsePositionBar = m.RVAutoFrontBarBfPrint = m.RVAutoDownRearBarBfPrint = 1;
    m.TightenPaperTurnOnFansBfPrint = 1;
    m.RVMediaDir = 1;
    m.RVMediaLength = 100;
    m.RVPosBarWidth = 20;
    m.RVMoveBeforePrintIfUse = 1;
    m.RVBeforePrintLengthRev = 3;
    EXPECT_TRUE(Steps().PositionBars(task));
    const auto sent = Sent();
    ASSERT_EQ(sent.size(), 3u);
    // Each pair is a bar number and its p2: bars 1 and 2 are sent with 1, bar 3 with 0. The order
    // matters as well as the values.
    EXPECT_EQ((std::vector<int>{sent[0].p1, sent[0].p2, sent[1].p1, sent[1].p2, sent[2].p1, sent[2].p2}),
              (std::vector<int>{1, 1, 2, 1, 3, 0}));
    EXPECT_EQ(axisSetups, 1);
    // Back by media length plus bar width, (100 + 20) / 0.25 = 480 pulses, then forward by the
    // margin's 20 plus 3 / 0.25 = 12.
    EXPECT_EQ(device.feeds, (std::vector<std::pair<int, int>>{{480, 1}, {20 + 12, 0}}));
    EXPECT_EQ(sleeps, (std::vector<int>{550, 200, 200, 200, 100}));

    // reverse printing: no bar, no feed
    device.feeds.clear();
    param->ReversePrintFlag = 1;
    // The bar and feed options from the previous pass are still on, so an unchanged command count
    // shows that the reverse flag alone suppresses them.
    const std::size_t before = Sent().size();
    EXPECT_TRUE(Steps().PositionBars(task));
    EXPECT_EQ(Sent().size(), before);
    EXPECT_TRUE(device.feeds.empty());
}

TEST_F(PrePrintTest, SilentBarStopsTheStepsWithItsMessage) {
    auto& m = param->MachineSettings;
    m.CurrentPrinter.PrinterSeries = "TK";
    m.RVIfUsePositionBar = m.RVAutoFrontBarBfPrint = m.RVAutoDownRearBarBfPrint = 1;
    const std::pair<int, const char*> bars[] = {
        {1, "Location bar Time out!"}, {2, "Front bar Time out!"}, {3, "Rear bar Time out!"}};
    for (const auto& [bar, text] : bars) {
        // One bar is silent per round. Reaching the message of bar 2 or 3 means the bars before it
        // were answered, and the single box shows that the steps stopped at the first failure.
        device.silentBars = {bar};
        EXPECT_FALSE(Steps().PositionBars(task)) << bar;
        const auto shown = boxes.Shown();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].text, text);
        boxes.Clear();
    }
    EXPECT_TRUE(device.feeds.empty());
    EXPECT_EQ(boardSetups, 0);
}

TEST_F(PrePrintTest, YStartOnlyForAFreshJobAtAYOrigin) {
    auto& m = param->MachineSettings;
    m.PrintVer = 5;
    m.OriginPosY = 30; // 120 pulses
    // Collects the p1 targets of the 3073 moves from the whole test, so the later lists still
    // contain the earlier targets.
    auto moves = [this] {
        std::vector<int> targets;
        for (const Command& c : Sent())
            if (c.code == 3073)
                targets.push_back(c.p1);
        return targets;
    };
    EXPECT_TRUE(Steps().PositionBars(task));
    EXPECT_TRUE(moves().empty()); // OriginY 0

    m.OriginY = 1;
    task.ResumeRequested = true;
    EXPECT_TRUE(Steps().PositionBars(task));
    EXPECT_TRUE(moves().empty());

    task.ResumeRequested = false;
    EXPECT_TRUE(Steps().PositionBars(task));
    // reverse: the job (720 lines at 4 x 180 per inch: 25.4 mm) and the head span (180 / 180 inch)
    // below the origin, 203.2 pulses
    param->ReversePrintFlag = 1;
    EXPECT_TRUE(Steps().PositionBars(task));
    EXPECT_EQ(moves(), (std::vector<int>{120, 120 + 203}));
    // The first command on record is 3082, so it goes out ahead of the first Y move.
    EXPECT_EQ(Sent()[0].code, 3082);
    EXPECT_EQ(Sent()[0].p1, 6);

    // without a printer resolution the lines have no length: refused, nothing moved
    m.PrinterResolution = 0;
    EXPECT_FALSE(Steps().PositionBars(task));
    // The count still includes the two moves made earlier; staying at two means the refused pass
    // added none.
    EXPECT_EQ(moves().size(), 2u);
    ASSERT_EQ(boxes.Shown().size(), 1u);
    boxes.Clear();
}

TEST_F(PrePrintTest, ResetDuringTheYMoveEndsTheWait) {
    auto& m = param->MachineSettings;
    m.PrintVer = 5;
    m.OriginY = 1;
    // The move is recorded but never reported done, so the steps keep pumping messages and
    // polling. The third pump changes the state to connecting, and a count of exactly 3 shows that
    // the wait ended without another round.
    device.moveAnswers = false;
    int pumps = 0;
    pumped = [&] {
        if (++pumps == 3)
            gate.SetMachineState(st::kConnecting);
    };
    EXPECT_FALSE(Steps().PositionBars(task));
    EXPECT_EQ(pumps, 3);
    EXPECT_EQ(boardSetups, 0);
}

TEST_F(PrePrintTest, ScrapingOrPurgeBeforePrinting) {
    auto& m = param->MachineSettings;
    m.OutputInterface = "UV_USB";
    m.ScrapeBfPrint = 1;
    m.TarsCleaningBeforePrinting = 1;
    // Scraping and purging are both switched on here; with this scraper mode the scrape runs and
    // the purge hook is not called.
    scraper = 2;
    EXPECT_TRUE(Steps().PositionBars(task));
    EXPECT_EQ(gate.MachineState(), st::kScraping);
    ASSERT_EQ(Sent().size(), 1u);
    EXPECT_EQ(Sent()[0].code, 3097);
    EXPECT_TRUE(purges.empty());

    // the purge when there is no scraper; refused by the state, or failed: not ready
    scraper = 1;
    gate.SetMachineState(st::kPrinting);
    EXPECT_TRUE(Steps().PositionBars(task));
    EXPECT_EQ(gate.MachineState(), st::kPurging);
    EXPECT_EQ(purges, std::vector<int>{machine::op::kPurge});
    EXPECT_FALSE(Steps().PositionBars(task)); // state 25 allows no purge
    EXPECT_EQ(purges.size(), 1u);
    gate.SetMachineState(st::kPrinting);
    purgeWorks = false;
    EXPECT_FALSE(Steps().PositionBars(task));
    // The scraping pass and the first purge each reached the board set-up. The refused purge and
    // the failed one returned before it, so the count stays at 2.
    EXPECT_EQ(boardSetups, 2);
}

TEST_F(PrePrintTest, TwoOriginsMoveToTheChosenOrigin) {
    auto& m = param->MachineSettings;
    m.MultiOriginIfSupport = m.MultioriginIfInUse = 1;
    m.PrintVer = 5;
    m.OriginY = 1;
    m.OriginPosY = 30;
    m.OriginPosY02 = 500;
    m.CurrentPrinter.PrinterSeries = "RV";
    m.RVIfUsePositionBar = 1;
    EXPECT_TRUE(Steps().PositionBars(task));
    // Index 1 selects OriginPosY02: 500 mm is 2000 pulses, and the 25.54 mm head span adds 102.16,
    // taken as 102. The first origin's target is its plain 30 mm, 120 pulses, with no head span.
    m.MultiOriginIndex = 1;
    EXPECT_TRUE(Steps().RunPrePrintSteps());
    std::vector<int> targets;
    for (const Command& c : Sent()) {
        EXPECT_NE(c.code, 353); // no bars on two-origin printers
        if (c.code == 3073)
            targets.push_back(c.p1);
    }
    // the second origin: 500 mm, then the head span of 181 nozzles at 180 dpi (25.54 mm)
    EXPECT_EQ(targets, (std::vector<int>{120, 2000 + 102}));
}

// Reuses the pre-print fixture's settings, gate, device and message boxes. Its SetUp leaves the
// gate printing, so tests that depend on the state set their own first.
class MaintenanceTest : public PrePrintTest {
protected:
    control::MaintenanceSequences Sequences() {
        control::MaintenanceHooks hooks;
        hooks.device = [this] { return &device; };
        hooks.settings = [this] { return static_cast<const PrintParam*>(param.get()); };
        hooks.sleep = [this](int ms) { sleeps.push_back(ms); };
        hooks.wait = [this](platform::AutoResetEvent& event, int ms) {
            // Adds up the limits asked for without spending the time, so a test can check how long
            // the code was prepared to wait.
            waited += ms;
            return event.Wait(0);
        };
        hooks.replies = [this] { return reply; };
        return control::MaintenanceSequences(gate, hooks);
    }
    std::vector<int> Codes() { return device.Codes(); }

    device::BoardReplyState reply;
    int waited = 0;
};

TEST_F(MaintenanceTest, SeriesAxisSetup) {
    // The expected p2 values of the 352 commands per printer series. BLW gets none, yet the 500 ms
    // pause is expected for it too.
    const std::pair<const char*, std::vector<int>> series[] = {
        {"VY", {32}}, {"RV", {32, 33, 34, 35}}, {"BLW", {}}};
    for (const auto& [name, axes] : series) {
        const std::size_t before = Sent().size();
        sleeps.clear();
        param->MachineSettings.CurrentPrinter.PrinterSeries = name;
        Sequences().SendSeriesAxisSetup();
        std::vector<int> sent;
        const auto all = Sent();
        for (auto c = all.begin() + static_cast<std::ptrdiff_t>(before); c != all.end(); ++c) {
            EXPECT_EQ(c->code, 352);
            EXPECT_EQ(c->p1, 6);
            sent.push_back(c->p2);
        }
        EXPECT_EQ(sent, axes) << name;
        EXPECT_EQ(sleeps, std::vector<int>{500}) << name;
    }
}

TEST_F(MaintenanceTest, AutomaticCleaningPair) {
    // One object serves both halves, because CleanFromReady is set when cleaning starts and tells
    // the return which state to leave behind.
    auto sequences = Sequences();
    gate.SetMachineState(st::kReady);
    sequences.OnAutoClean();
    EXPECT_EQ(gate.MachineState(), st::kCleaning);
    EXPECT_EQ(sequences.CleanFromReady, 1);
    sequences.OnCleanReturn();
    EXPECT_EQ(gate.MachineState(), st::kReady);
    EXPECT_EQ(Codes(), (std::vector<int>{3578, 3582}));

    // offline debug mode also starts it from the connecting state: no first stage, and the return
    // leaves the ending state
    gate.FillAllowedOperations(1, 1);
    gate.SetMachineState(st::kConnecting);
    sequences.OnAutoClean();
    EXPECT_EQ(sequences.CleanFromReady, 0);
    sequences.OnCleanReturn();
    EXPECT_EQ(gate.MachineState(), st::kEndingClean);
    EXPECT_EQ(Codes(), (std::vector<int>{3578, 3582, 3582}));
}

TEST_F(MaintenanceTest, CleaningSequenceOnlyWhileCleaning) {
    gate.SetMachineState(st::kReady);
    Sequences().RunCleaningSequence();
    EXPECT_TRUE(Codes().empty());
    gate.SetMachineState(st::kCleaning);
    Sequences().RunCleaningSequence();
    // Commands and sleeps are recorded in separate lists, so this test fixes the order within each
    // list but not how the pauses fall between the commands.
    EXPECT_EQ(Codes(), (std::vector<int>{1913, 3587, 3588, 1913}));
    EXPECT_EQ(sleeps, (std::vector<int>{2000, 200, 2000}));
}

TEST_F(MaintenanceTest, HeightDetection) {
    gate.SetMachineState(st::kPrinting);
    Sequences().DetectMediaHeight();
    EXPECT_TRUE(Codes().empty());

    gate.SetMachineState(st::kReady);
    // The event outlives a single detection, so the sequence has to empty it before sending;
    // otherwise the leftover would pass for the answer to the new command.
    machine::HeightDetectEvent.Set(); // an old answer does not count
    Sequences().DetectMediaHeight();
    EXPECT_EQ(Codes(), std::vector<int>{3320});
    EXPECT_EQ(device.Commands()[0].p2, 32);
    // Equality means a single wait at the full limit. It is checked here because the later
    // detections add to the same total.
    EXPECT_EQ(waited, control::MaintenanceSequences::kHeightDetectMs); // no answer: silent

    device.liftAnswers = true;
    reply.HeightDetectOk = 1;
    Sequences().DetectMediaHeight();
    EXPECT_TRUE(boxes.Shown().empty());
    // The board still answers, but now reports failure. That is the one outcome that shows a box;
    // a missing answer and a good result both stay silent.
    reply.HeightDetectOk = 0;
    Sequences().DetectMediaHeight();
    const auto shown = boxes.Shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "Detect error!");
}

} // namespace
