// The older USB boards' feedback: both threads' reply tables, the hand-over to the reply reader while the
// print command runs, and the thread on the simulated USB link.

#include "control/usbfeedback.h"
#include "device/devicefactory.h"
#include "machine/events.h"
#include "machine/flags.h"
#include "res/stringids.h"
#include "tests/control/control_fixture.h"
#include "tests/support/messagebox_recorder.h"
#include "tests/support/params_fixture.h"
#include "tests/support/simmachine_fixture.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

namespace st = machine::state;

bool WaitUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

class UsbFeedbackTest : public testsupport::ParamTest {
protected:
    void SetUp() override {
        machine::FeedbackStopFlag = 0;
        machine::FeedbackEndedEvent.Reset();
        machine::UsbReplyRunFlag = 0;
        services.gate.FillAllowedOperations(1, 0);
    }
    void TearDown() override {
        machine::FeedbackStopFlag = 1;
        if (thread.joinable())
            thread.join();
        machine::FeedbackStopFlag = 0;
        ParamTest::TearDown();
    }
    // Every event either table may set, consumed so a case sees only its own.
    static void ClearEvents() {
        for (machine::ReplyEvent* e :
             {&machine::CommandReplyEvent, &machine::PrintStartedEvent, &machine::LiftDoneEvent,
              &machine::MotionDoneEvent, &machine::PassMotionDoneEvent, &machine::PrintFinishedEvent,
              &machine::DataReceivedEvent, &machine::CleanDoneEvent, &machine::CleanPositionEvent})
            e->Reset();
    }
    std::thread StartThread() {
        return std::thread([this] { monitor.UsbFeedbackProc(); });
    }

    PrintParam param;
    testsupport::ScriptedDevice device;
    testsupport::FrameServicesRecorder services;
    control::MachineCommands commands{
        services.gate,
        {.device = [this] { return &device; },
         .settings = [this] { return std::make_shared<const PrintParam>(param); },
         .sleep = [](int) {}}};
    std::vector<int> posted;
    std::function<void()> print;
    control::UsbFeedbackMonitor monitor{
        commands,
        {.postFrameNotify = [this](int code, std::intptr_t) { posted.push_back(code); }},
        [this] {
            if (print)
                print();
        },
        {[] { return std::uint32_t{100000}; }, [](int) { std::this_thread::yield(); }}};
    std::thread thread;
};

TEST_F(UsbFeedbackTest, FeedbackTableMovesTheStateAndSetsEvents) {
    struct Case {
        std::uint8_t before;
        int code;
        std::uint8_t after;
        machine::ReplyEvent* event;
    };
    const Case cases[] = {
        {st::kMoving, 4003, st::kReady, &machine::CommandReplyEvent},
        {st::kPrinting, 4007, st::kReady, nullptr},
        {st::kReady, 4008, st::kPrinting, nullptr}, // the state only: 4010 brings the event
        {st::kReady, 4010, st::kReady, &machine::PrintStartedEvent},
        {st::kReady, 3224, st::kReady, &machine::CommandReplyEvent},
        {st::kReady, 3250, st::kReady, &machine::LiftDoneEvent},
        {st::kPrinting, 4022, st::kPrinting, &machine::MotionDoneEvent},
        {st::kPrinting, 4030, st::kPrinting, &machine::PrintFinishedEvent},
    };
    for (const Case& c : cases) {
        ClearEvents();
        services.gate.SetMachineState(c.before);
        EXPECT_TRUE(monitor.Dispatch(c.code, param)) << c.code;
        EXPECT_EQ(services.gate.MachineState(), c.after) << c.code;
        if (c.event) {
            EXPECT_TRUE(c.event->Wait(0)) << c.code;
        }
        EXPECT_FALSE(machine::PrintStartedEvent.Wait(0)) << c.code;
    }
    // Pause, Continue and Cancel may ask the operator: they go to the frame.
    for (int code : {4014, 4015, 4021})
        monitor.Dispatch(code, param);
    EXPECT_EQ(posted, (std::vector<int>{1429, 1430, 1431}));
    EXPECT_FALSE(monitor.Dispatch(1001, param));
    EXPECT_EQ(services.gate.MachineState(), st::kDisconnected);
    EXPECT_FALSE(monitor.Dispatch(4013, param));
    EXPECT_TRUE(monitor.Dispatch(1000, param));
    EXPECT_EQ(machine::FeedbackStopFlag, 1);
}

TEST_F(UsbFeedbackTest, ReplyReaderTable) {
    struct Case {
        std::uint8_t before;
        int code;
        std::uint8_t after;
        std::vector<machine::ReplyEvent*> events;
    };
    const Case cases[] = {
        {st::kPrinting, 4022, st::kPrinting, {&machine::MotionDoneEvent, &machine::PassMotionDoneEvent}},
        {st::kPrinting, 4031, st::kPrinting, {&machine::DataReceivedEvent}},
        {st::kReady, 3091, st::kReady, {&machine::CleanDoneEvent}},
        {st::kReady, 4008, st::kPrinting, {}},
        {st::kMoving, 5009, st::kMoving, {&machine::CommandReplyEvent}},
        {st::kPrinting, 4025, st::kReady, {}},
    };
    for (const Case& c : cases) {
        ClearEvents();
        services.gate.SetMachineState(c.before);
        monitor.ReplyDispatch(c.code);
        EXPECT_EQ(services.gate.MachineState(), c.after) << c.code;
        for (auto* event : c.events)
            EXPECT_TRUE(event->Wait(0)) << c.code;
    }
}

TEST_F(UsbFeedbackTest, NextPrintRunsThePrintWhileTheReaderServesItsWaits) {
    // The print waits for the boards' start reply, which only the reader can take.
    std::atomic<bool> started{false};
    std::atomic<int> prints{0};
    print = [&] {
        ++prints;
        started = machine::PrintStartedEvent.Wait(5000);
    };
    ClearEvents();
    device.Queue(5005);
    device.Queue(4010);
    thread = StartThread();
    ASSERT_TRUE(WaitUntil([&] { return prints == 1 && machine::UsbReplyRunFlag == 1; }));
    EXPECT_TRUE(started);
    // The feedback thread reads again afterwards.
    device.Queue(4007);
    services.gate.SetMachineState(st::kPrinting);
    EXPECT_TRUE(WaitUntil([&] { return services.gate.MachineState() == st::kReady; }));
}

TEST_F(UsbFeedbackTest, StopSeenByTheReaderEndsTheThreadAfterThePrintReturns) {
    print = [&] {
        // A refused print returns at once; here it lasts until the reader has seen 1000.
        WaitUntil([] { return machine::FeedbackStopFlag != 0; });
    };
    device.Queue(5005);
    device.Queue(1000);
    thread = StartThread();
    EXPECT_TRUE(machine::FeedbackEndedEvent.Wait(5000));
    thread.join();
    EXPECT_EQ(machine::UsbReplyRunFlag, 1);
}

// On the simulated USB link: the thread connects and idles on a link that brings no legacy messages
// (a USB device reports no bound card, so the reset sends nothing), ends on its stop flag, and the
// boards' restart report sends the board set-up and 3105 over the link.
TEST_F(UsbFeedbackTest, RunsOverTheSimulatedUsbLink) {
    testsupport::SimulatedMachine machine{testsupport::FastUsbMachine()};
    Printer printer = BasicPrinter("P1");
    printer.keys["Intercommunication"] = "1";
    printer.keys["OutputInterface"] = "UV_USB";
    PrintParam& loaded = [&]() -> PrintParam& {
        WriteSystemFile({printer});
        return Load();
    }();
    auto dev = device::CreateDevice(std::string(device::kBoardTypeUsb));
    ASSERT_TRUE(dev);
    machine::MachineGate gate;
    gate.FillAllowedOperations(1, 0);
    control::MachineCommands usbCommands(gate, {.device = [&] { return dev.get(); }, .sleep = [](int) {}});
    control::UsbFeedbackMonitor usb(usbCommands, {}, [] {});
    thread = std::thread([&] { usb.UsbFeedbackProc(); });
    std::this_thread::sleep_for(std::chrono::milliseconds(100)); // a few idle polls
    machine::FeedbackStopFlag = 1;
    EXPECT_TRUE(machine::FeedbackEndedEvent.Wait(2000));
    thread.join();
    machine::FeedbackStopFlag = 0;

    machine.UsbLink().ClearWrites();
    gate.SetMachineState(st::kConnecting);
    usb.Dispatch(4011, loaded);
    EXPECT_EQ(gate.MachineState(), st::kReady);
    const auto writes = machine.UsbLink().Writes();
    ASSERT_GE(writes.size(), 2u);
    for (const auto& write : writes)
        EXPECT_EQ(write.written, static_cast<int>(write.frame.size()));
}

} // namespace
