// The machine commands: their questions, gate requests and board commands; the purge's result codes;
// and the round trips on the simulated machine with the feedback monitor running.

#include "control/feedbackmonitor.h"
#include "control/inkalarm.h"
#include "control/machinecommands.h"
#include "device/devicefactory.h"
#include "machine/events.h"
#include "machine/flags.h"
#include "machine/services.h"
#include "res/stringids.h"
#include "res/strings.h"
#include "sim/boards.h"
#include "tests/control/control_fixture.h"
#include "tests/support/devicewaits.h"
#include "tests/support/messagebox_recorder.h"
#include "tests/support/params_fixture.h"
#include "tests/support/simmachine_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

namespace {

namespace st = machine::state;
using platform::MessageAnswer;

class CommandsTest : public ::testing::Test {
protected:
    void SetUp() override {
        services.gate.FillAllowedOperations(1, 0);
        for (auto* flag :
             {&machine::MediaOutAlarmFlag, &machine::WasteTankAlarmFlag, &machine::DoorOpenFlag,
              &machine::SafetyGratingFlag, &machine::EcpTimeoutFlag, &machine::PrintCancelledFlag})
            *flag = 0;
        machine::FeedbackStopFlag = 0;
        control::CInkAlarmStatus::GetInstance().Clear();
    }
    std::vector<std::string> Texts() {
        std::vector<std::string> texts;
        for (const auto& box : boxes.Shown())
            texts.push_back(box.text);
        return texts;
    }

    PrintParam param;
    testsupport::ScriptedDevice device;
    testsupport::FrameServicesRecorder services;
    testsupport::MessageBoxRecorder boxes{MessageAnswer::Yes};
    int sleptMs = 0;
    bool cancelConfirmed = false;
    control::MachineCommands commands{
        services.gate,
        {.device = [this] { return &device; },
         .settings = [this] { return std::make_shared<const PrintParam>(param); },
         .sleep = [this](int ms) { sleptMs += ms; },
         .setLayeredCancelConfirmed = [this] { cancelConfirmed = true; },
         .purgeStageLimit = std::chrono::milliseconds(300)}};
};

TEST_F(CommandsTest, CancelAsksOnlyWhilePrintingAndRaisesTheFlagWhenGranted) {
    services.gate.SetMachineState(st::kBoardPaused);
    commands.OnCancel();
    EXPECT_TRUE(boxes.Shown().empty());
    EXPECT_EQ(services.gate.MachineState(), st::kCancelRequested);
    EXPECT_EQ(machine::PrintCancelledFlag, 1);

    machine::PrintCancelledFlag = 0;
    services.gate.SetMachineState(st::kReady);
    commands.OnCancel();
    EXPECT_TRUE(cancelConfirmed);
    EXPECT_EQ(machine::PrintCancelledFlag, 0);
    EXPECT_EQ(services.gate.MachineState(), st::kReady);

    services.gate.SetMachineState(st::kPrinting);
    boxes.Answer(MessageAnswer::No);
    commands.OnCancel();
    EXPECT_EQ(services.gate.MachineState(), st::kPrinting);
    EXPECT_EQ(Texts().back(), "是否取消当前打印任务！");
}

// With nothing printing, Hold and Continue are answered as Cancel is: the refusal on the prompt line,
// the state as it was, no board command.
TEST_F(CommandsTest, HoldContinueAndCancelWithNothingPrintingSayTheyAreNotAllowed) {
    services.gate.SetMachineState(st::kReady);
    commands.OnPause();
    commands.OnContinue();
    commands.OnCancel();
    EXPECT_EQ(services.sink.Prompts(), std::vector<std::string>(3, res::LoadString(res::kPromptNotAllowed)));
    EXPECT_EQ(services.gate.MachineState(), st::kReady);
    EXPECT_TRUE(device.Codes().empty());
    EXPECT_TRUE(boxes.Shown().empty());
}

TEST_F(CommandsTest, ContinueWithoutWarningsAsksNothingAndSendsTheContinue) {
    services.gate.SetMachineState(st::kBoardPaused);
    commands.OnContinue();
    EXPECT_TRUE(boxes.Shown().empty());
    EXPECT_EQ(services.gate.MachineState(), st::kContinueRequested);
    EXPECT_EQ(device.Codes(), std::vector<int>{3016});
}

TEST_F(CommandsTest, ContinueAsksAboutPumpAlarmsAndEcpTimeoutAndStopsOnNo) {
    services.gate.SetMachineState(st::kBoardPaused);
    control::CInkAlarmStatus::GetInstance().Update({0, 4, 1, 1, 0, 0, 0, 0});
    machine::EcpTimeoutFlag = 1;
    boxes.Answer(MessageAnswer::Yes);
    commands.OnContinue();
    EXPECT_EQ(Texts(), (std::vector<std::string>{
                           "Main tank pump timeout alarm!\nClean this alarm and continue printing?",
                           "\nEcp board timeout!"}));
    EXPECT_FALSE(control::CInkAlarmStatus::GetInstance().HasPumpAlarm());
    EXPECT_EQ(services.gate.MachineState(), st::kContinueRequested);

    services.gate.SetMachineState(st::kBoardPaused);
    param.MachineSettings.lackInkStopPrint = 1;
    machine::InkLowFlag = 1;
    machine::InkLowPauseStage = 1;
    boxes.Answer(MessageAnswer::No);
    boxes.Clear();
    commands.OnContinue();
    EXPECT_EQ(Texts(), std::vector<std::string>{"缺墨状态,是否仍进行打印?"});
    EXPECT_EQ(machine::InkLowPauseStage, 2);
    EXPECT_EQ(services.gate.MachineState(), st::kBoardPaused);
    machine::InkLowFlag = 0;
}

TEST_F(CommandsTest, ResetWhilePrintingLeavesTheBoardResetToThePrintThread) {
    services.gate.SetMachineState(st::kPrinting);
    EXPECT_EQ(commands.OnReset(), device::kDeviceBound);
    EXPECT_EQ(Texts(), std::vector<std::string>{"是否确定复位！"});
    EXPECT_EQ(services.gate.MachineState(), st::kConnecting);
    EXPECT_TRUE(device.Codes().empty());
    EXPECT_EQ(device.pipeResets, 0);

    services.gate.SetMachineState(st::kReady);
    commands.OnReset();
    EXPECT_EQ(device.Codes(), std::vector<int>{3000});
    EXPECT_EQ(device.pipeResets, 1);
}

TEST_F(CommandsTest, ResetInOfflineDebugModeTriesOnceToReconnect) {
    param.SystemSettings.OfflineDebugMode = 1;
    device.status = device::kDeviceAbsent;
    device.reconnectBinds = false;
    services.gate.SetMachineState(st::kReady);
    commands.OnReset();
    EXPECT_EQ(device.reconnects, 1);
    EXPECT_EQ(sleptMs, 2000);
    EXPECT_EQ(services.gate.MachineState(), st::kDisconnected);
    EXPECT_TRUE(device.Codes().empty());
}

// The frame closing while the card is gone: the feedback thread's stop ends the wait after a
// reconnection within a slice, not at the end of the driver's time.
TEST_F(CommandsTest, AFeedbackStopEndsTheWaitAfterAReconnection) {
    device.status = device::kDeviceAbsent;
    device.reconnectBinds = false;
    services.gate.SetMachineState(st::kReady);
    int slept = 0;
    control::CommandHooks hooks;
    hooks.device = [this] { return &device; };
    hooks.settings = [this] { return std::make_shared<const PrintParam>(param); };
    hooks.sleep = [&slept](int ms) {
        slept += ms;
        if (slept >= 500)
            machine::FeedbackStopFlag = 1;
    };
    control::MachineCommands closing(services.gate, hooks);
    closing.Reconnect();
    EXPECT_EQ(device.reconnects, 1);
    EXPECT_EQ(slept, 500);
    machine::FeedbackStopFlag = 0;
}

TEST_F(CommandsTest, FlashAndReturnSendTheirCommandsWhenGranted) {
    param.MachineSettings.FlashFrequency = 300;
    param.MachineSettings.FlashIntensity = 3;
    services.gate.SetMachineState(st::kReady);
    commands.OnFlash();
    EXPECT_EQ(services.gate.MachineState(), st::kFlashing);
    const auto sent = device.Commands();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].code, 3048);
    EXPECT_EQ(sent[0].p1, 300);
    EXPECT_EQ(sent[0].p2, 70);
    EXPECT_EQ(sent[1].code, 3008);
    services.gate.SetMachineState(st::kIdleFlashing); // the boards' answer to the flash
    commands.OnReturn();
    EXPECT_EQ(device.Codes().back(), 3017);
    EXPECT_EQ(services.gate.MachineState(), st::kReturning);
}

TEST_F(CommandsTest, PurgeResultCodes) {
    int code = 0;
    // Refused with the request flag: 1053 and true.
    services.gate.SetMachineState(st::kReturning);
    EXPECT_TRUE(commands.PurgeHeads(machine::op::kPurge, true, nullptr, code));
    EXPECT_EQ(code, machine::kPurgeRefused);

    services.gate.SetMachineState(st::kConnecting);
    EXPECT_FALSE(commands.PurgeHeads(machine::op::kPurge, false, nullptr, code));
    EXPECT_EQ(code, machine::kPurgeMachineLost);

    services.gate.SetMachineState(st::kReady);
    std::atomic<std::uint8_t> abort{1};
    EXPECT_FALSE(commands.PurgeHeads(machine::op::kPurge, false, &abort, code));
    EXPECT_EQ(code, machine::kPurgeStopped);

    // The boards answer the first stage, then report an error: the third command is never sent. They
    // answer each command once it was sent (the purge empties its events before the first).
    const std::size_t before = device.Codes().size();
    auto sent = [this, before](int code) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        for (;;) {
            const auto codes = device.Codes();
            if (std::find(codes.begin() + static_cast<std::ptrdiff_t>(std::min(before, codes.size())),
                          codes.end(), code) != codes.end() ||
                std::chrono::steady_clock::now() > deadline)
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    };
    std::thread boards([&sent] {
        sent(3578);
        machine::PurgeStage1Event.Set();
        sent(3580);
        machine::PurgeErrorEvent.Set();
    });
    EXPECT_FALSE(commands.PurgeHeads(machine::op::kPurge, true, nullptr, code));
    boards.join();
    EXPECT_EQ(code, machine::kPurgeStageFailed);
    const auto codes = device.Codes();
    EXPECT_EQ(codes.back(), 3580);
    EXPECT_EQ(std::count(codes.begin(), codes.end(), 3582), 0);

    // A cancel of the print the purge runs in ends the purge; a stage the boards leave unanswered fails
    // it at the stage limit.
    services.gate.SetMachineState(st::kCancelRequested);
    EXPECT_FALSE(commands.PurgeHeads(machine::op::kPurgeInPrint, false, nullptr, code));
    EXPECT_EQ(code, machine::kPurgeStopped);
    services.gate.SetMachineState(st::kPurgingWhilePrinting);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(commands.PurgeHeads(machine::op::kPurgeInPrint, false, nullptr, code));
    EXPECT_EQ(code, machine::kPurgeStageFailed);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

TEST_F(CommandsTest, BoardAlarmBoxes) {
    commands.ShowBoardAlarm(1453);
    commands.ShowBoardAlarm(1463);
    commands.ShowBoardAlarm(1464);
    commands.ShowBoardAlarm(1440);
    EXPECT_EQ(Texts(),
              (std::vector<std::string>{"打印介质缺料", "ECP board timeout!", "X motor servo alarm!"}));
    services.gate.SetMachineState(st::kReady);
    commands.ShowBoardAlarm(1455); // Yes runs the reset
    EXPECT_EQ(Texts().back(), "X防撞信号有效,是否进行复位?");
    EXPECT_EQ(device.Codes(), std::vector<int>{3000});
}

// The commands on the simulated machine, with the monitor answering for the boards.
class CommandsOnMachineTest : public testsupport::MonitorThreadTest {
protected:
    bool WaitState(std::uint8_t state) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (gate.MachineState() != state && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return gate.MachineState() == state;
    }
    void Start() {
        LoadWith({{"Intercommunication", "1"}});
        dev =
            device::CreateDevice(std::string(device::kBoardTypePcieV3), testsupport::SimulatedDeviceWaits());
        gate.FillAllowedOperations(1, 0);
        thread = std::thread([this] { monitor.FeedbackMonProc(); });
    }

    std::unique_ptr<device::CZorVanDeviceInterface> dev;
    testsupport::MessageBoxRecorder boxes{MessageAnswer::Yes};
    testsupport::RecordingStatusSink sink;
    machine::MachineGate gate{&sink};
    control::MachineCommands commands{
        gate, {.device = [this] { return dev.get(); }, .reconnectWait = std::chrono::milliseconds(0)}};
    std::vector<int> posted;
    std::mutex postedMutex;
    // The monitor's clock runs with the system's; a test moves it on instead of sleeping.
    std::atomic<std::uint32_t> clockSkewMs{0};
    control::FeedbackMonitor monitor{
        commands,
        {.postFrameNotify =
             [this](int code, std::intptr_t) {
                 std::lock_guard lock(postedMutex);
                 posted.push_back(code);
             }},
        {.now = [this] { return control::MonitorClock::System().now() + clockSkewMs; },
         .sleep = control::MonitorClock::System().sleep}};
};

TEST_F(CommandsOnMachineTest, ResetPauseContinueCancelRoundTrips) {
    Start();
    ASSERT_TRUE(WaitState(st::kReady));
    gate.SetMachineState(st::kPrinting);
    commands.OnPause();
    EXPECT_EQ(gate.MachineState(), st::kPauseRequested);
    // The engine's pass wait sends the pause; the boards' report makes the pause the board's.
    dev->SendCommand(3001, -1, -1, -1, -1, -1);
    EXPECT_TRUE(WaitState(st::kBoardPaused));
    commands.OnContinue();
    EXPECT_TRUE(WaitState(st::kPrinting)); // the boards' answer to 3016 is printing again
    commands.OnCancel();
    EXPECT_EQ(gate.MachineState(), st::kCancelRequested);
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text, "是否取消当前打印任务！");
    gate.SetMachineState(st::kReady);
    // The boards' restart report counts once per half second.
    clockSkewMs += 600;
    commands.OnReset();
    EXPECT_TRUE(WaitState(st::kReady));
    int code = 0;
    EXPECT_TRUE(commands.PurgeHeads(machine::op::kPurge, true, nullptr, code));
    EXPECT_EQ(code, 0);
}

// The card taken out and put back: the next look at the boards finds the old card dead, and the
// reconnection (the feedback thread's own, or the operator's Reset) binds the card that is there now;
// the boards report back and the machine is ready again.
TEST_F(CommandsOnMachineTest, ACardTakenOutAndPutBackIsBoundAgainAndTheMachineIsReady) {
    Start();
    ASSERT_TRUE(WaitState(st::kReady));
    // The boards' restart report counts once per half second: the start-up's is older than that.
    clockSkewMs += 600;
    ASSERT_TRUE(machine.Driver().RemoveCard(0));
    ASSERT_TRUE(machine.Driver().AddCard(sim::SimCardConfig{}));
    commands.OnReset();
    EXPECT_TRUE(WaitState(st::kReady)) << int(gate.MachineState());
    EXPECT_EQ(dev->GetDeviceStatus(), device::kDeviceBound);
}

TEST_F(CommandsOnMachineTest, BoardKeysAndAlarmsReachTheFrameAsNotifications) {
    Start();
    ASSERT_TRUE(WaitState(st::kReady));
    gate.SetMachineState(st::kPrinting);
    machine.Boards().PressKey(sim::BoardKey::Pause);
    machine.Boards().RaiseAlarm(2, 15);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (;;) {
        {
            std::lock_guard lock(postedMutex);
            if (posted.size() >= 2 || std::chrono::steady_clock::now() > deadline)
                break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    std::lock_guard lock(postedMutex);
    EXPECT_EQ(posted, (std::vector<int>{1429, 1452}));
}

} // namespace
