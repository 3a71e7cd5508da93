// The feedback monitor's reactions to reply codes, its alarm filter and repeat suppression on a driven
// clock, the boards' restart, and its run against the simulated machine.

#include "control/feedbackmonitor.h"
#include "control/inkalarm.h"
#include "device/devicefactory.h"
#include "machine/events.h"
#include "machine/flags.h"
#include "params/logwriter.h"
#include "sim/boards.h"
#include "tests/control/control_fixture.h"
#include "tests/support/devicewaits.h"
#include "tests/support/messagebox_recorder.h"
#include "tests/support/params_fixture.h"
#include "tests/support/simmachine_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

namespace {

namespace st = machine::state;
using testsupport::Alarm;

// A notification as the monitor posted it. The defaulted comparison lets whole vectors be
// compared, which checks order and number as well as content.
struct Posted {
    int code;
    std::intptr_t argument;
    bool operator==(const Posted&) const = default;
};

// Runs the monitor without its thread: a test queues a reply, Dispatch handles it at once, and the
// effects are read from the gate, the posted notifications, the process-wide flags and the
// commands the device received. Time passes just where a test or a command's sleep moves the
// clock.
class MonitorTest : public testsupport::ParamTest {
protected:
    void SetUp() override {
        ResetProcessState();
        // Both switches are on so that these alarms pass the filter; the test of switched-off
        // alarms clears them again.
        param.MachineSettings.AlarmFeedingMediaSW = 1;
        param.MachineSettings.AlarmWasteTankSensorSW = 1;
    }
    void TearDown() override {
        ResetProcessState();
        ParamTest::TearDown();
    }
    // The flags and both singletons outlive a test object. They are reset on both sides of a test,
    // so that neither an earlier suite nor this one leaves an alarm behind.
    static void ResetProcessState() {
        machine::FeedbackStopFlag = 0;
        for (auto* flag : {&machine::MediaOutAlarmFlag, &machine::WasteTankAlarmFlag, &machine::DoorOpenFlag,
                           &machine::CollisionAlarmFlag, &machine::PassReportFlag, &machine::EcpTimeoutFlag})
            *flag = 0;
        control::DeviceInfoList::DestroyInstance();
        control::CInkAlarmStatus::DestroyInstance();
    }

    // The code comes through the shared reply record as the thread would read it, then is dispatched.
    bool Feed(int code, testsupport::ScriptedDevice::Fill fill = {}) {
        device.Queue(code, std::move(fill));
        int length = 0;
        device::PacketBytes bytes{};
        const int read = machine::BoardReplies().ReadAndDeliver(device, &bytes, length);
        EXPECT_EQ(read, code);
        // The result is Dispatch's own. In the tests below it is true for replies the monitor goes
        // on after, an empty poll (0) included, and false where the connect step has to run again.
        return monitor.Dispatch(read, param);
    }
    // Counts over everything the device has received since the test began, so expected values grow
    // through a test and are not per reply.
    int Count(int command) {
        const auto codes = device.Codes();
        return static_cast<int>(std::count(codes.begin(), codes.end(), command));
    }

    PrintParam param;
    testsupport::ScriptedDevice device;
    testsupport::DrivenClock clock;
    testsupport::FrameServicesRecorder services;
    // Every look at the settings copies param, so a change made in the middle of a test is seen by
    // the next command. Sleeping moves the driven clock and costs no real time, which also lets a
    // test measure how long a command waited.
    control::MachineCommands commands{
        services.gate,
        {.device = [this] { return &device; },
         .settings = [this] { return std::make_shared<const PrintParam>(param); },
         .sleep = [this](int ms) { clock.now += static_cast<std::uint32_t>(ms); }}};
    std::vector<Posted> posted;
    // Declared after the commands and the clock it is built from, since members are constructed in
    // the order of declaration.
    control::FeedbackMonitor monitor{commands,
                                     {.postFrameNotify =
                                          [this](int code, std::intptr_t argument) {
                                              posted.push_back({code, argument});
                                          }},
                                     clock.Clock()};
};

// Each row puts the gate in one state, feeds one code and compares the new state, the posts and
// the event. The same code can end differently by state: 3088 goes to kBoardCleanFromReady from
// ready but to kBoardCleanWhilePrinting from printing, and 3091 leads each of them back to where
// it came from.
TEST_F(MonitorTest, ReplyCodesMoveTheStatePostAndSetEvents) {
    struct Case {
        std::uint8_t before;
        int code;
        std::uint8_t after;
        std::vector<Posted> posts;
        // Null where the row makes no claim about an event.
        machine::ReplyEvent* event;
    };
    const Case cases[] = {
        {st::kReady, 4008, st::kPrinting, {}, &machine::PrintStartedEvent},
        {st::kPrinting, 4007, st::kReady, {}, nullptr},
        {st::kPrinting, 4009, st::kPrinting, {}, &machine::PassPrintedEvent},
        {st::kMoving, 5009, st::kReady, {}, &machine::CommandReplyEvent},
        {st::kReady, 3088, st::kBoardCleanFromReady, {}, nullptr},
        {st::kPrinting, 3088, st::kBoardCleanWhilePrinting, {}, nullptr},
        {st::kBoardCleanFromReady, 3091, st::kReady, {}, nullptr},
        {st::kBoardCleanWhilePrinting, 3091, st::kPrinting, {}, &machine::CleanDoneEvent},
        {st::kPrinting, 6542, st::kBoardPaused, {}, &machine::BoardPausedEvent},
        {st::kBlankSkip, 6542, st::kBlankSkip, {}, &machine::BoardPausedEvent},
        {st::kReady, 3711, st::kBoardMoisturising, {}, &machine::MoistureStartedEvent},
        {st::kBoardMoisturising, 3713, st::kReady, {}, &machine::MoistureEndedEvent},
        {st::kReady, 3555, st::kIdleFlashing, {}, nullptr},
        {st::kFlashing, 3555, st::kIdleFlashing, {}, nullptr},
        {st::kConnecting, 3555, st::kConnecting, {}, nullptr}, // a flash report from before a reset
        {st::kDisconnected, 3555, st::kDisconnected, {}, nullptr},
        {st::kPrinting, 4014, st::kPrinting, {{1429, 0}}, nullptr},
        {st::kBoardPaused, 4015, st::kBoardPaused, {{1430, 0}}, nullptr},
        {st::kPrinting, 4021, st::kPrinting, {{1431, 0}}, nullptr},
        {st::kReady, 5005, st::kReady, {{1428, 0}}, nullptr},
        {st::kReady, 3568, st::kReady, {{1441, 0}}, nullptr},
        {st::kReady, 3657, st::kReady, {{1457, 0}}, nullptr},
        {st::kReady, 4023, st::kReady, {{1443, 0}}, nullptr},
        {st::kCleaning, 4024, st::kCleaning, {{1450, 0}}, nullptr},
        {st::kPrinting, 4022, st::kPrinting, {}, &machine::PassMotionDoneEvent},
        {st::kReady, 3579, st::kReady, {}, &machine::PurgeStage1Event},
    };
    for (const Case& c : cases) {
        services.gate.SetMachineState(c.before);
        posted.clear();
        // Cleared before the reply, so that a signal left by an earlier row or test cannot satisfy
        // the wait below.
        if (c.event)
            c.event->Reset();
        EXPECT_TRUE(Feed(c.code)) << c.code;
        EXPECT_EQ(services.gate.MachineState(), c.after) << c.code;
        EXPECT_EQ(posted, c.posts) << c.code;
        if (c.event) {
            // A wait of 0 is a mere look. It is enough because Dispatch ran on this same thread
            // and has already returned.
            EXPECT_TRUE(c.event->Wait(0)) << c.code;
        }
    }
    // 3091 sets no event outside printing.
    services.gate.SetMachineState(st::kReady);
    machine::CleanDoneEvent.Reset();
    Feed(3091);
    EXPECT_FALSE(machine::CleanDoneEvent.Wait(0));
}

// The card that answered and stops answering is said and logged once; the connect step's retries are
// silent until a card answers again.
TEST_F(MonitorTest, LostConnectionAndReconnectReportGoBackToTheConnectStep) {
    testsupport::MessageBoxRecorder boxes;
    EXPECT_FALSE(Feed(device::kReplyNoCard)); // no card yet: nothing was lost
    EXPECT_TRUE(boxes.Shown().empty());
    services.gate.SetMachineState(st::kPrinting);
    // 4013 also asks for the connect step but leaves the state at printing; the missing card is
    // what moves it to kDisconnected.
    EXPECT_FALSE(Feed(4013));
    EXPECT_EQ(services.gate.MachineState(), st::kPrinting);
    EXPECT_FALSE(Feed(device::kReplyNoCard));
    EXPECT_EQ(services.gate.MachineState(), st::kDisconnected);
    EXPECT_EQ(services.gate.GetShownStateText(), 192);
    // The second missing card in a row adds no box, so the count below is still one.
    EXPECT_FALSE(Feed(device::kReplyNoCard));
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text, control::kCardLostText);
    // Flushed first, so that the line is in the log file before the file is read.
    ASSERT_TRUE(params::FlushLog());
    EXPECT_NE(folder.LogText().find("The PCIe card no longer answers"), std::string::npos);
    // An empty poll is an answer from the card too. It arms the report again, and the loss that
    // follows brings the second box.
    EXPECT_TRUE(Feed(0));
    EXPECT_FALSE(Feed(device::kReplyNoCard));
    EXPECT_EQ(boxes.Shown().size(), 2u);
    // Code 1000 ends the monitor by raising its stop flag, and the result stays true: this is no
    // return to the connect step.
    EXPECT_TRUE(Feed(1000));
    EXPECT_EQ(machine::FeedbackStopFlag, 1);
}

// The queries are paced by the number of empty polls and not by the clock. After 359 of them 1442
// has been posted seven times and 1440 not yet; the 360th brings the first 1440.
TEST_F(MonitorTest, PeriodicQueriesCountEmptyPollsOnly) {
    param.MachineSettings.IfQueryMainTankInkLevel = 1;
    param.MachineSettings.IfQuerySystemAlarm = 1;
    param.PrintModeLists.InkLevelValidList = {"T", "F"};
    for (int i = 0; i < 359; ++i) {
        monitor.Dispatch(0, param);
        // This is one dispatch more inside the loop. If it counted, the loop would reach 360 and
        // 1440 would already be posted at the check after it.
        if (i == 100)
            Feed(4009); // a message does not count
    }
    EXPECT_EQ(std::count(posted.begin(), posted.end(), Posted{1442, 0}), 7);
    EXPECT_EQ(std::count(posted.begin(), posted.end(), Posted{1440, 0}), 0);
    monitor.Dispatch(0, param);
    EXPECT_EQ(std::count(posted.begin(), posted.end(), Posted{1440, 0}), 1);
    EXPECT_EQ(std::count(posted.begin(), posted.end(), Posted{1456, 0}), 1);
}

// The second alarm comes 3 s after the first and posts nothing new. The third comes 6 s after the
// second, beyond the five seconds, and posts the same pair again.
TEST_F(MonitorTest, MediaOutAlarmsRepeatAtMostOncePerFiveQuietSeconds) {
    services.gate.SetMachineState(st::kPrinting);
    Feed(2003, Alarm(3, 1));
    clock.now += 3000;
    Feed(2003, Alarm(3, 1));
    // One alarm gives two posts: the pause of the running print and a 1452 whose argument, 1453,
    // tells which message is meant.
    const std::vector<Posted> once = {{1429, 0}, {1452, 1453}};
    EXPECT_EQ(posted, once);
    EXPECT_EQ(machine::MediaOutAlarmFlag, 1);
    posted.clear();
    clock.now += 6000;
    Feed(2003, Alarm(3, 1));
    EXPECT_EQ(posted, once);
    // Every alarm that passed the filter is listed, acted on or not.
    EXPECT_EQ(control::DeviceInfoList::GetInstance().Count(), 3u);
}

// The filter stands before the list: an alarm switched off is neither posted nor listed, raises no
// new-alarm mark and leaves its flag at 0. An alarm held back as a repeat differs, for that one is
// still listed.
TEST_F(MonitorTest, SwitchedOffAlarmsAreDroppedWithoutTrace) {
    param.MachineSettings.AlarmFeedingMediaSW = 0;
    param.MachineSettings.AlarmWasteTankSensorSW = 0;
    services.gate.SetMachineState(st::kPrinting);
    // Unit 3 code 1 falls under AlarmFeedingMediaSW, unit 2 code 4 under AlarmWasteTankSensorSW.
    Feed(2003, Alarm(3, 1));
    Feed(2003, Alarm(2, 4));
    EXPECT_TRUE(posted.empty());
    EXPECT_EQ(control::DeviceInfoList::GetInstance().Count(), 0u);
    EXPECT_FALSE(control::DeviceInfoList::GetInstance().NewAlarm());
    EXPECT_EQ(machine::WasteTankAlarmFlag, 0);
}

TEST_F(MonitorTest, DoorOpenPausesAPrintAndClosingContinuesABoardPause) {
    services.gate.SetMachineState(st::kPrinting);
    Feed(2003, Alarm(2, 5));
    EXPECT_EQ(machine::DoorOpenFlag, 1);
    EXPECT_EQ(posted, (std::vector<Posted>{{1429, 0}}));
    posted.clear();
    services.gate.SetMachineState(st::kBoardPaused);
    const auto before = clock.now;
    // 133 is the door code 5 plus 128, and it reports the closing.
    Feed(2003, Alarm(2, 133));
    EXPECT_EQ(machine::DoorOpenFlag, 0);
    EXPECT_EQ(posted, (std::vector<Posted>{{1430, 0}}));
    // At least a second passes on the driven clock while the closing is handled. That time comes
    // from the sleep function handed to the commands.
    EXPECT_GE(clock.now - before, 1000u);
}

// The rows share one monitor and build on each other, so their order matters. The last row posts
// nothing because the ink alarm before it, 4/1, came less than 5 s earlier on a clock the test
// does not move between them.
TEST_F(MonitorTest, UnitTwoAlarmsAndInkAlarms) {
    struct Case {
        std::uint8_t state, unit, code;
        std::vector<Posted> posts;
    };
    const Case cases[] = {
        {st::kPrinting, 2, 1, {{1452, 1455}}},
        {st::kReady, 2, 1, {}},
        {st::kReady, 2, 4, {{1452, 1454}}},
        {st::kPrinting, 2, 14, {{1429, 0}, {1452, 1463}}},
        {st::kReady, 2, 15, {{1452, 1464}}},
        {st::kPrinting, 4, 1, {{1429, 0}}},
        {st::kPrinting, 4, 2, {}}, // the ink family's repeat within 5 s
    };
    for (const Case& c : cases) {
        services.gate.SetMachineState(c.state);
        posted.clear();
        Feed(2003, Alarm(c.unit, c.code, 0x01));
        EXPECT_EQ(posted, c.posts) << int(c.unit) << "/" << int(c.code);
    }
    // Flags and ink status are read after the whole table, since they stay set once a row has
    // raised them.
    EXPECT_EQ(machine::CollisionAlarmFlag, 1);
    EXPECT_TRUE(control::CInkAlarmStatus::GetInstance().HasPumpAlarm());
}

// Two overlays can lie on top of each other, and what is kept is the state before the first. Ready
// goes to maintenance on 3571 and to positioning on 3575. 3573, the end of maintenance, changes
// nothing while positioning is on, and 3577 leads straight to ready and not back to maintenance.
TEST_F(MonitorTest, MaintenanceAndPositioningOverlayRestoresTheStateBeforeBoth) {
    services.gate.SetMachineState(st::kReady, 193);
    Feed(3571);
    EXPECT_EQ(services.gate.MachineState(), st::kMaintenance);
    Feed(3575);
    EXPECT_EQ(services.gate.MachineState(), st::kMediaPositioning);
    Feed(3573);
    EXPECT_EQ(services.gate.MachineState(), st::kMediaPositioning);
    Feed(3577);
    EXPECT_EQ(services.gate.MachineState(), st::kReady);
    // The shown text 193 is restored together with the state; a return of the state alone would
    // leave the overlay's text on display.
    EXPECT_EQ(services.gate.GetShownStateText(), 193);
    EXPECT_EQ(monitor.Pins().origin1Down, 1);
}

// The number of 3520 commands tells how often the boards were initialised. A report 300 ms after
// the first adds none, and one 600 ms after that adds the second.
TEST_F(MonitorTest, TwoRestartReportsCloseTogetherReinitialiseOnce) {
    param.MachineSettings.PowerOnFlash = 0;
    services.gate.FillAllowedOperations(1, 0);
    services.gate.SetMachineState(st::kConnecting);
    const auto first = clock.now;
    Feed(device::kReplyBoardsStarted);
    // Assigned and not added, so the second report lies 300 ms after the first whatever sleeps the
    // initialisation put on the clock.
    clock.now = first + 300;
    Feed(device::kReplyBoardsStarted);
    EXPECT_EQ(Count(3520), 1);
    EXPECT_EQ(device.pipeResets, 1);
    EXPECT_EQ(services.gate.MachineState(), st::kReady);
    clock.now += 600;
    Feed(device::kReplyBoardsStarted);
    EXPECT_EQ(Count(3520), 2);

    // The machine lost again (a card taken out and put back): the boards' next start report brings it
    // back however soon it comes, or it would stay offline until the operator pressed Reset.
    services.gate.SetMachineState(st::kConnecting);
    // Just 100 ms after the last report, well inside the span that was suppressed above. The
    // connecting state is what makes this one count.
    clock.now += 100;
    Feed(device::kReplyBoardsStarted);
    EXPECT_EQ(Count(3520), 3);
    EXPECT_EQ(services.gate.MachineState(), st::kReady);
}

// PrintVer already holds the value that the roller setting calls for, so the start sends its
// commands and saves nothing.
TEST_F(MonitorTest, RestartWithRollerFlatSavesPrintVerOnlyWhenItChanges) {
    std::vector<int> saved;
    // A monitor of its own with the save function filled in. Feed always dispatches to the
    // fixture's monitor, so the reply is queued, delivered and dispatched by hand here.
    control::FeedbackMonitor roller{
        commands, {.savePrintVer = [&](int v) { saved.push_back(v); }}, clock.Clock()};
    param.MachineSettings.RollerFlatIfInstall = 1;
    param.MachineSettings.RollerFlatMode = 1;
    param.MachineSettings.PrintVer = 4;
    device.Queue(device::kReplyBoardsStarted);
    int length = 0;
    // The reply has to go through the shared record before Dispatch, as in Feed. The null pointer
    // says that the raw bytes are not wanted.
    machine::BoardReplies().ReadAndDeliver(device, nullptr, length);
    roller.Dispatch(device::kReplyBoardsStarted, param);
    EXPECT_TRUE(saved.empty());
    EXPECT_EQ(Count(3541), 1);
    EXPECT_EQ(Count(3073), 1);
    EXPECT_EQ(Count(899), 1);
}

// The monitor as the program runs it, on the simulated machine.
using MonitorOnMachineTest = testsupport::MonitorThreadTest;

TEST_F(MonitorOnMachineTest, ConnectsResetsAndIsReadyOnTheBoardsRestartReport) {
    Printer printer = BasicPrinter("P1");
    printer.keys["Intercommunication"] = "1";
    // Written before Load, which takes the printer and its keys from this file.
    WriteSystemFile({printer}, {{"IsDebug", "1"}});
    Load();
    // the simulated boards answer at once: no settling after their restart nor before a reconnection
    auto dev =
        device::CreateDevice(std::string(device::kBoardTypePcieV3), testsupport::SimulatedDeviceWaits());
    ASSERT_TRUE(dev);
    testsupport::RecordingStatusSink sink;
    machine::MachineGate gate(&sink);
    gate.FillAllowedOperations(1, 0);
    // The device is handed over as a plain pointer. It is declared before the commands and the
    // monitor and stays alive until the thread has been joined.
    control::MachineCommands commands(
        gate, {.device = [&] { return dev.get(); }, .reconnectWait = std::chrono::milliseconds(0)});
    // Atomic because the packet callback runs on the monitor's thread while the test reads the
    // number from its own.
    std::atomic<int> packets{0};
    control::FeedbackMonitor monitor(commands, {.postBoardPacket = [&](std::vector<std::uint8_t> bytes) {
                                         EXPECT_EQ(bytes.size(), 16u);
                                         ++packets;
                                     }});
    thread = std::thread([&] { monitor.FeedbackMonProc(); });
    // The deadline turns a machine that never gets ready into a failed check after ten seconds and
    // not an endless loop.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (gate.MachineState() != st::kReady && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(gate.MachineState(), st::kReady);
    const auto ids = sink.StateIds();
    ASSERT_GE(ids.size(), 2u);
    // The first text is 192, the one also shown after a lost card, and the last is 193 for ready.
    // What comes between is left open, as it depends on how the start proceeds.
    EXPECT_EQ(ids.front(), 192);
    EXPECT_EQ(ids.back(), 193);
    EXPECT_GT(packets, 0);
    // The end has a fixed order: raise the flag, wait for the ended event, join. The log is read
    // after the join, when the thread has written its last line.
    machine::FeedbackStopFlag = 1;
    EXPECT_TRUE(machine::FeedbackEndedEvent.Wait(2000));
    thread.join();
    ASSERT_TRUE(params::FlushLog());
    EXPECT_NE(folder.LogText().find("FeedbackMonProc finished"), std::string::npos);
}

} // namespace
