/*
 * Runs the temperature page inside its sheet against simulated boards, or against a recording
 * device where the commands themselves are checked. Typed targets go to the boards by the set
 * button or Apply, and come back as measured values that a worker refreshes while the operator
 * types; with the UV_USB interface a timer does the reading. The device is connected and the gate
 * made ready before the sheet is built, since the page decides at set-up whether it may read. On
 * the way down the sheet goes first, because its worker may still be using the device.
 */
#include "settingswin/printsettingtemp.h"

#include "device/devicefactory.h"
#include "machine/machinestate.h"
#include "settingswin/systemsheet.h"
#include "tests/support/machine_recorders.h"
#include "tests/support/messagebox_recorder.h"
#include "tests/support/params_fixture.h"
#include "tests/support/recording_device.h"
#include "tests/support/replypump.h"
#include "tests/support/simmachine_fixture.h"
#include "ui/controls.h"
#include "ui/wait.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include <chrono>

namespace {

using namespace settingswin;
namespace st = settings;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// The Setup sheet with the temperature page on the simulated machine of the demo's kind: five rows (one
// white) of two heads, channels 0 to 9, lamp control on the boards.
class TempPageTest : public testsupport::ParamTest {
protected:
    // May be called again within a test: the device and its pump are made once and kept, and a
    // device the test has put in the frame beforehand is left there. pauseMs is the worker's rest
    // between refreshes, with 0 running them back to back.
    void Open(const Keys& keys = {}, int pauseMs = 20) {
        Keys k = {{"ColorNo", "5"},
                  {"WhiteColorNo", "1"},
                  {"GroupNo", "2"},
                  {"PrintVer", "5"},
                  {"UVLampCtrl", "1"},
                  {"OutputInterface", "UV_PCIE_V3"},
                  {"HeadManufacturer", "Ricoh Gen5"}};
        for (const auto& [key, value] : keys)
            k[key] = value;
        LoadWith(k, {{"HeadArrayOrder", "0,0&0,1&1,0&1,1&2,0&2,1&3,0&3,1&4,0&4,1"},
                     {"JetTemp", "0&1&2&3&4&5&6&7&8&9"},
                     {"Temperature", "30&31&32&33&34&35&36&37"}});
        if (!device) {
            device = device::CreateDevice(std::string(device::kBoardTypePcieV3));
            ASSERT_EQ(device->ReconnectDevice(), 1);
            pump = std::make_unique<testsupport::ReplyPump>(*device);
        }
        if (!frame.device)
            frame.device = device.get();
        frame.gate.FillAllowedOperations(1, 0);
        frame.gate.SetMachineState(machine::state::kReady);
        SetupSheetParts parts;
        parts.before = {[pauseMs](machine::FrameLink& f) { return new CPrintSettingTemp(f, pauseMs); }};
        sheet = MakeSetupSheet(frame, nullptr, 0, parts);
        sheet->show();
        page = dynamic_cast<CPrintSettingTemp*>(sheet->GetPage(0));
        ASSERT_TRUE(page && page->Created());
    }
    void TearDown() override {
        // The order follows who uses whom: the page's worker may still talk to the device, and the
        // pump was made on it.
        sheet.reset();
        pump.reset();
        device.reset();
        ParamTest::TearDown();
    }
    template <typename W = QLineEdit> W* Control(int id) { return ui::FindControl<W>(page, id); }
    QString Readout(int r) { return Control(st::kReadoutControls[r].readout)->text(); }
    bool WaitFor(const std::function<bool()>& done, int ms = 10000) { return ui::WaitPumpingUntil(done, ms); }
    // Counts from the call on: with 7 refreshes done and a count of 2 it waits for the ninth,
    // giving up after WaitFor's ten seconds.
    bool WaitRefreshes(int count) {
        const int until = page->Refreshes() + count;
        return WaitFor([&] { return page->Refreshes() >= until; });
    }
    // Keeps the commands with code 3542, which carry a target: p1 is the channel, p2 the
    // temperature.
    std::vector<testsupport::RecordingDevice::Command> TargetsSent(testsupport::RecordingDevice& d) {
        std::vector<testsupport::RecordingDevice::Command> sent;
        for (const auto& c : d.Commands())
            if (c.code == 3542)
                sent.push_back(c);
        return sent;
    }

    testsupport::SimulatedMachine machine;
    std::unique_ptr<device::CZorVanDeviceInterface> device;
    std::unique_ptr<testsupport::ReplyPump> pump;
    testsupport::FrameLinkRecorder frame;
    std::unique_ptr<CSetupPropertySheet> sheet;
    CPrintSettingTemp* page = nullptr;
};

TEST_F(TempPageTest, TargetsSentClimbInTheReadoutsAndTypedDigitsSurviveTheRefreshes) {
    Open();
    EXPECT_EQ(page->Caption(), "温度设置");
    EXPECT_EQ(Control(1024)->text(), "30");
    EXPECT_EQ(Control<QLabel>(1282)->text(), "K0 - K1");
    EXPECT_EQ(Control<QLabel>(1314)->text(), "W0 - W1");
    EXPECT_FALSE(Control(1049)->isEnabled()) << "no LC row on five rows";
    EXPECT_FALSE(Control(1297)->isVisible());
    ASSERT_TRUE(page->Reading());
    // These five edits fill positions 0, 1, 2, 3 and 6 of the stored list, which is why 34, 35 and
    // 37 survive in the list expected after Apply.
    for (int id : {1024, 1030, 1031, 1032, 1057})
        Control(id)->setText("40");
    Control<QPushButton>(st::kSetButton)->click();
    EXPECT_TRUE(WaitFor([&] { return Readout(st::kReadK) == "40 , 40" && Readout(st::kReadW) == "40 , 40"; }))
        << Readout(st::kReadK).toStdString();
    EXPECT_EQ(Readout(st::kReadY), "40 , 40");

    // the operator types while the page refreshes
    Control(1024)->setText("4");
    // A refresh passes with the number half typed: 4 is in range and may be taken as a target, but
    // the edit has to remain the operator's, as the 45 shows two refreshes later.
    ASSERT_TRUE(WaitRefreshes(1));
    Control(1024)->setText("45");
    ASSERT_TRUE(WaitRefreshes(2));
    EXPECT_EQ(Control(1024)->text(), "45");
    EXPECT_EQ(page->SetPointValues()[st::kSetK], 45);

    // Apply stores, sends and stops the reading; the OK after it has nothing left to wait for
    ASSERT_TRUE(sheet->PressApply());
    EXPECT_FALSE(page->Reading());
    EXPECT_EQ(GetPrintParam()->MachineSettings.Temperature, (IntList{45, 40, 40, 40, 34, 35, 40, 37}));
    const auto start = Clock::now();
    ASSERT_TRUE(sheet->PressOk());
    EXPECT_LT(Clock::now() - start, milliseconds(500));
}

TEST_F(TempPageTest, ATargetAboveTheRangeIsRefusedAtEveryRefreshAndStoredAsZero) {
    Open();
    testsupport::MessageBoxRecorder boxes;
    Control(1024)->setText("90");
    // Waiting for a second message shows the refusal recurring while 90 stands in the edit.
    ASSERT_TRUE(WaitFor([&] { return boxes.Shown().size() >= 2; }));
    EXPECT_EQ(boxes.Shown()[0].text, "请输入一个在 0 和 80 之间的整数。");
    EXPECT_EQ(Control(1024)->text(), "90") << "the refresh takes it, it does not throw it away";
    Control(1024)->setText("40");
    Control(1058)->setText("120"); // O has no range of its own
    ASSERT_TRUE(sheet->PressOk());
    EXPECT_EQ(GetPrintParam()->MachineSettings.Temperature, (IntList{40, 31, 32, 33, 34, 35, 36, 0}));
}

TEST_F(TempPageTest, OkSendsOnlyWhenTheBoardVersionAsksForIt) {
    testsupport::RecordingDevice recorder;
    // Set before Open, which would otherwise put the simulated boards into the frame.
    frame.device = &recorder;
    Open({{"PrintVer", "4"}, {"UVLampCtrl", "0"}, {"IfTempCtrl", "1"}, {"OutputInterface", "UV_USB_V3"}});
    EXPECT_TRUE(Control(1024)->isEnabled()) << "editable by IfTempCtrl";
    Control(1024)->setText("50");
    ASSERT_TRUE(sheet->PressOk());
    EXPECT_EQ(GetPrintParam()->MachineSettings.Temperature[0], 50);
    EXPECT_TRUE(TargetsSent(recorder).empty()) << "stored, not sent";

    Open({{"PrintVer", "2"}, {"UVLampCtrl", "0"}, {"IfTempCtrl", "1"}, {"OutputInterface", "UV_USB_V3"}});
    ASSERT_TRUE(sheet->PressOk());
    // Nothing was edited, yet version 2 sends the targets on OK: one command for each of the ten
    // channels, the first with the 30 of the first edit.
    const auto sent = TargetsSent(recorder);
    ASSERT_EQ(sent.size(), 10u);
    EXPECT_EQ(sent[0].p1, 0);
    EXPECT_EQ(sent[0].p2, 30);
}

TEST_F(TempPageTest, ClosingMidRefreshEndsTheWorkerWithoutWaiting) {
    Open({}, 0); // one refresh after the other
    ASSERT_TRUE(WaitRefreshes(3));
    // Closing must not sit out a refresh in progress, so the time taken covers both the cancel and
    // the destruction of the sheet.
    const auto start = Clock::now();
    sheet->PressCancel();
    EXPECT_FALSE(page->Reading());
    sheet.reset();
    EXPECT_LT(Clock::now() - start, milliseconds(600));

    // a new set-up of the same page ends the reading it had first
    Open({}, 0);
    page->KillPollTimer();
    // Each set-up replaces the worker of the one before; refreshes going on afterwards show that
    // the last one is alive.
    page->SetupPage();
    page->SetupPage();
    ASSERT_TRUE(WaitRefreshes(2));
    EXPECT_TRUE(page->Reading());
    sheet.reset(); // the page goes with its worker still running
}

TEST_F(TempPageTest, OlderBoardsReadOnTheTimerOnlyWhenTheMachineIsReady) {
    Open({{"OutputInterface", "UV_USB"}});
    ASSERT_TRUE(page->PollTimer());
    EXPECT_TRUE(page->PollTimer()->isActive());
    EXPECT_EQ(page->PollTimer()->interval(), CPrintSettingTemp::kPollTimerMs);
    sheet.reset();
    frame.gate.FillAllowedOperations(1, 0);
    machine::MachineGate& gate = frame.gate;
    gate.SetMachineState(machine::state::kPrinting);
    // Built by hand because Open would set the machine back to ready, and the state has to be
    // printing when the page is set up.
    SetupSheetParts parts;
    parts.before = {[](machine::FrameLink& f) { return new CPrintSettingTemp(f); }};
    sheet = MakeSetupSheet(frame, nullptr, 0, parts);
    sheet->show();
    page = dynamic_cast<CPrintSettingTemp*>(sheet->GetPage(0));
    EXPECT_FALSE(page->PollTimer());
    EXPECT_FALSE(page->Reading());
    EXPECT_EQ(frame.sink.PromptLine(), "功能无效!");
}

TEST_F(TempPageTest, ArrowKeysJogTheMachine) {
    Open();
    QLineEdit* k = Control(1024);
    sheet->activateWindow();
    k->setFocus();
    // The edit has the focus and would use Left to move its cursor, but the press reaches the
    // frame as KeyDown 37, which is the Windows code of the Left key.
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Left, Qt::NoModifier);
    QApplication::sendEvent(k, &down);
    const auto calls = frame.Calls();
    EXPECT_NE(std::find(calls.begin(), calls.end(), "KeyDown 37"), calls.end());
}

} // namespace
