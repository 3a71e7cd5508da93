// The automatic loading, pressure roller and front beam dialogs as the operator uses them.

#include "maintenancewin/autofeedingdialog.h"
#include "maintenancewin/frontbeamdialog.h"
#include "maintenancewin/rollerdialogs.h"

#include "machine/machinestate.h"
#include "params/printparam.h"
#include "tests/maintenancewin/mouse.h"
#include "tests/support/machine_recorders.h"
#include "tests/support/messagebox_recorder.h"
#include "tests/support/params_fixture.h"
#include "tests/support/recording_device.h"
#include "ui/controls.h"
#include "ui/updownbtn.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using maintenancewin::CDlgAutoFeeding;
using maintenancewin::CDlgRvSetup;
using maintenancewin::CDlgRVYMoveSetup;
using maintenancewin::CFrontBeamAutoControl;
using Lines = std::vector<std::string>;

using maintenancewintest::Mouse;

// Holds the recorders and the dialog under test for the loading, roller and front beam tests.
// Control and Button search the held dialog, so it has to be built first, after Start.
class LoaderWindowTest : public testsupport::ParamTest {
protected:
    void TearDown() override {
        dialog.reset();
        // These flags outlive the dialogs, which is how a reopened one still shows a running
        // cycle. Without the reset, a cycle started in one test would look started in the next.
        maintenance::CycleFlag(maintenance::LoaderSide::Loading) = 0;
        maintenance::CycleFlag(maintenance::LoaderSide::Unloading) = 0;
        ParamTest::TearDown();
    }
    // Attaches the device and sets the ready state after loading; called before a dialog is built,
    // since the dialogs read the parameters as they open.
    PrintParam& Start(const Keys& keys = {}) {
        PrintParam& p = LoadWith(keys);
        frame.device = &device;
        frame.gate.SetMachineState(machine::state::kReady);
        return p;
    }
    template <typename W> W* Control(int id) const { return ui::FindControl<W>(dialog.get(), id); }
    QPushButton* Button(int id) const { return Control<QPushButton>(id); }
    // "code p1,p2" of every command since the last call.
    Lines Sent() {
        Lines lines;
        for (const auto& c : device.Commands())
            lines.push_back(std::to_string(c.code) + " " + std::to_string(c.p1) + "," + std::to_string(c.p2));
        device.Clear();
        return lines;
    }

    testsupport::FrameLinkRecorder frame;
    testsupport::RecordingDevice device;
    // Declared after the recorders, so member destruction too would end the dialog before them.
    std::unique_ptr<QDialog> dialog;
};

// ---- automatic loading ----

TEST_F(LoaderWindowTest, LoadingJogsStopOnReleaseLostMouseAndCloseNotOnTheBackground) {
    Start();
    dialog = std::make_unique<CDlgAutoFeeding>(frame, nullptr);
    EXPECT_EQ(dialog->windowTitle(), "自动上下料");
    auto* top = Control<ui::CUpDownBtn>(1115);
    auto* right = Control<ui::CUpDownBtn>(1116);
    ASSERT_TRUE(top && right);
    Mouse(top, QEvent::MouseButtonPress);
    Mouse(top, QEvent::MouseButtonRelease);
    Mouse(dialog.get(), QEvent::MouseButtonPress); // the dialog's own background
    Mouse(dialog.get(), QEvent::MouseButtonRelease);
    // Four mouse events but two commands: the press sends 0 as second parameter, the release 128,
    // and the pair on the background adds nothing.
    EXPECT_EQ(Sent(), (Lines{"786 32,0", "786 32,128"}));

    Mouse(right, QEvent::MouseButtonPress);
    // Plays another window becoming active while the button is held, a case in which no release
    // reaches the button. It must send the same stop as a release would, or the axis would keep
    // running.
    QFocusEvent lost(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    QApplication::sendEvent(right, &lost);
    EXPECT_EQ(Sent(), (Lines{"786 35,1", "786 35,128"})) << "the button lost the mouse without a release";

    Mouse(right, QEvent::MouseButtonPress);
    dialog->reject();
    // The whole list is compared, so a second stop on closing would fail as well.
    EXPECT_EQ(Sent(), (Lines{"786 35,1", "786 35,128"})) << "closing while held stops the axis";
}

TEST_F(LoaderWindowTest, CycleButtonsKeepTheirTextAcrossReopening) {
    Start();
    dialog = std::make_unique<CDlgAutoFeeding>(frame, nullptr);
    EXPECT_EQ(Button(CDlgAutoFeeding::IDC_LOAD_CYCLE)->text(), "Start");
    Button(CDlgAutoFeeding::IDC_LOAD_CYCLE)->click();
    EXPECT_EQ(Button(CDlgAutoFeeding::IDC_LOAD_CYCLE)->text(), "Stop");
    // The new dialog is built before the assignment destroys the old one, so its text can only
    // come from the flag they share.
    dialog = std::make_unique<CDlgAutoFeeding>(frame, nullptr);
    EXPECT_EQ(Button(CDlgAutoFeeding::IDC_LOAD_CYCLE)->text(), "Stop");
    // Loading and unloading have separate flags; starting one cycle leaves the other button at
    // Start.
    EXPECT_EQ(Button(CDlgAutoFeeding::IDC_UNLOAD_CYCLE)->text(), "Start");
    Button(CDlgAutoFeeding::IDC_UNLOAD_HOME)->click();
    Button(CDlgAutoFeeding::IDC_LOAD_HOME_U)->click(); // "复位U": nothing
    // Three clicks give two commands, one for starting the load cycle and one for the unloading
    // home. Opening the dialog twice adds none.
    EXPECT_EQ(Sent(), (Lines{"1952 1,-1", "2990 43,-1"}));
}

TEST_F(LoaderWindowTest, OkAppliesTheFieldsAndABadNumberKeepsTheDialogOpen) {
    Start({{"AFShakeSwitch", "1"}});
    dialog = std::make_unique<CDlgAutoFeeding>(frame, nullptr);
    EXPECT_TRUE(Control<QCheckBox>(CDlgAutoFeeding::IDC_SHAKE)->isChecked());
    Control<QLineEdit>(CDlgAutoFeeding::IDC_LOAD_FLAT_HEIGHT)->setText("12.9");
    Control<QCheckBox>(CDlgAutoFeeding::kPartitionChecks[7])->setChecked(true);
    // The one invalid field among valid edits; it must hold back the whole OK.
    Control<QLineEdit>(CDlgAutoFeeding::IDC_WORK_SPEED_Y)->setText("fast");
    dialog->show();
    testsupport::MessageBoxRecorder boxes;
    Button(ui::IDOK)->click();
    EXPECT_EQ(boxes.Shown().size(), 1u);
    EXPECT_TRUE(dialog->isVisible());
    // The fields are checked before the first command goes out, so a refused OK leaves the machine
    // untouched.
    EXPECT_EQ(Sent(), Lines{});

    Control<QLineEdit>(CDlgAutoFeeding::IDC_WORK_SPEED_Y)->setText("5");
    Button(ui::IDOK)->click();
    EXPECT_FALSE(dialog->isVisible());
    // The accepted OK sends the same command six times, and the comparison fixes the number as
    // well as the content.
    EXPECT_EQ(Sent(), (Lines{"355 42,42", "355 42,42", "355 42,42", "355 42,42", "355 42,42", "355 42,42"}));
    const auto& a = GetPrintParam()->MachineSettings.AutoFeeding;
    EXPECT_DOUBLE_EQ(a.AFLoadFlatHeight, 12.9);
    EXPECT_EQ(a.AFWorkSpeedY, 5);
    // The check box at index 7 of kPartitionChecks is stored at the same index of the switches.
    EXPECT_EQ(a.AFPartitionSwitch[7], 1);
}

// ---- pressure rollers ----

TEST_F(LoaderWindowTest, RollerBasesShowToOneDecimalAndAreStoredAsShown) {
    // The rear total of 5 is deliberately below its base of 20, and stays below the 12.34 set
    // next.
    Start({{"PrinterSeries", "RV"},
           {"RVBeforePrintLength", "5"},
           {"RVBeforePrintLengthDefault", "20"},
           {"RVMediaDir", "1"}});
    {
        // The base value dialog works on the parameters alone, without frame or device. Its scope
        // ends before the main dialog opens, which then reads the changed base.
        CDlgRVYMoveSetup child(maintenance::kRvRear, nullptr);
        EXPECT_EQ(child.windowTitle(), "基准值设置");
        ui::FindControl<QLineEdit>(&child, CDlgRVYMoveSetup::IDC_BASE)->setText("12.34");
        ui::FindControl<QPushButton>(&child, ui::IDOK)->click();
        EXPECT_EQ(child.result(), QDialog::Accepted);
    }
    // The child keeps both decimals; the cut to 12.3 happens only once the main dialog shows the
    // value and stores it.
    EXPECT_DOUBLE_EQ(Load().MachineSettings.RVBeforePrintLengthDefault, 12.34) << "saved at once";

    dialog = std::make_unique<CDlgRvSetup>(frame, nullptr);
    EXPECT_EQ(Control<QLabel>(CDlgRvSetup::IDC_REAR_BASE)->text(), "12.3 mm");
    // Total minus base would be 5 - 12.34 = -7.34, and the field shows 0 instead of a negative
    // feed.
    EXPECT_EQ(Control<QLineEdit>(CDlgRvSetup::IDC_REAR_FEED)->text(), "0") << "a total below its base";
    EXPECT_EQ(Control<QComboBox>(CDlgRvSetup::IDC_MEDIA_DIR)->currentIndex(), 1);
    Control<QLineEdit>(CDlgRvSetup::IDC_MARGIN_X)->setText("-2");
    Control<QCheckBox>(CDlgRvSetup::IDC_USE_MARGIN)->setChecked(true);
    Button(ui::IDOK)->click();
    const auto& m = GetPrintParam()->MachineSettings;
    EXPECT_DOUBLE_EQ(m.RVBeforePrintLengthDefault, 12.3);
    // The total is stored as base plus feed, 12.3 + 0 = 12.3, so the loaded 5 is raised to the
    // base.
    EXPECT_DOUBLE_EQ(m.RVBeforePrintLength, 12.3);
    // The -2 typed above is stored as 0, without a message.
    EXPECT_EQ(m.RVMarginX, 0);
    EXPECT_EQ(m.RVIfUseMargin, 1);
}

TEST_F(LoaderWindowTest, RollerHandButtonsTellATimeOut) {
    Start({{"PrinterSeries", "RV"}});
    maintenance::BoardHooks hooks;
    std::vector<int> waited;
    // Asks the condition once and returns its result, so an answer that is not there counts as
    // timed out without time passing. The limits are noted for the check below.
    hooks.waitUntil = [&waited](const std::function<bool()>& done, int ms) {
        waited.push_back(ms);
        return done();
    };
    dialog = std::make_unique<CDlgRvSetup>(frame, nullptr, hooks);
    testsupport::MessageBoxRecorder boxes;
    Button(1856)->click();
    Button(1859)->click();
    EXPECT_EQ(Sent(), (Lines{"353 2,1", "353 3,0"}));
    // The two buttons wait differently: up to 10000 for 1856 and 5000 for 1859.
    EXPECT_EQ(waited, (std::vector<int>{10000, 5000}));
    // The recording device gives no answer, so each click ends in its own message.
    ASSERT_EQ(boxes.Shown().size(), 2u);
    EXPECT_EQ(boxes.Shown()[0].text, "Time out!");
}

// ---- front beam ----

TEST_F(LoaderWindowTest, FrontBeamRefusesAThicknessOutOfRangeWithTheFocusOnIt) {
    Start({{"OutputInterface", "UV_USB"}, {"MediaPly", "5"}});
    dialog = std::make_unique<CFrontBeamAutoControl>(frame, nullptr);
    EXPECT_EQ(Control<QLabel>(CFrontBeamAutoControl::IDC_STATE)->text(), "静态");
    auto* thickness = Control<QLineEdit>(CFrontBeamAutoControl::IDC_THICKNESS);
    EXPECT_EQ(thickness->text(), "5");
    dialog->show();
    testsupport::MessageBoxRecorder boxes;
    // One past the limit: 41 is refused here and 40 accepted below, so the upper bound itself is
    // allowed.
    thickness->setText("41");
    // Moves the focus away first, so that finding it on the thickness afterwards proves the
    // refusal put it there.
    Control<QLineEdit>(CFrontBeamAutoControl::IDC_STEP_BEFORE)->setFocus();
    Button(ui::IDOK)->click();
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text, "Out of range!");
    EXPECT_EQ(dialog->focusWidget(), thickness);
    EXPECT_TRUE(dialog->isVisible());
    // A refused OK stores nothing; the loaded 5 is still there.
    EXPECT_EQ(GetPrintParam()->MachineSettings.MediaPly, 5);

    thickness->setText("40");
    Control<QCheckBox>(CFrontBeamAutoControl::IDC_AUTO_CONTROL)->setChecked(true);
    Button(ui::IDOK)->click();
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(GetPrintParam()->MachineSettings.MediaPly, 40);
    EXPECT_EQ(GetPrintParam()->MachineSettings.IfAutoControl, 1);
    EXPECT_EQ(Sent(), Lines{}) << "OK sends nothing";
}

TEST_F(LoaderWindowTest, FrontBeamStopsOnEveryReleaseAndGivesTheArrowsToTheFrame) {
    Start({{"OutputInterface", "UV_USB"}});
    dialog = std::make_unique<CFrontBeamAutoControl>(frame, nullptr);
    auto* up = Control<ui::CUpDownBtn>(CFrontBeamAutoControl::IDC_UP);
    ASSERT_TRUE(up);
    Mouse(up, QEvent::MouseButtonPress);
    Mouse(up, QEvent::MouseButtonRelease);
    // Unlike the loading dialog, this one answers a release on its background with another stop.
    Mouse(dialog.get(), QEvent::MouseButtonRelease); // anywhere on the dialog
    Mouse(Control<ui::CUpDownBtn>(CFrontBeamAutoControl::IDC_DOWN), QEvent::MouseButtonPress);
    dialog->reject();
    // In order: up pressed, up released, the release on the dialog, down pressed, and the stop
    // sent by closing with down still held.
    EXPECT_EQ(Sent(), (Lines{"3055 -1,-1", "3057 -1,-1", "3057 -1,-1", "3056 -1,-1", "3057 -1,-1"}));

    dialog = std::make_unique<CFrontBeamAutoControl>(frame, nullptr);
    auto* thickness = Control<QLineEdit>(CFrontBeamAutoControl::IDC_THICKNESS);
    thickness->setFocus();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Left, Qt::NoModifier);
    // A left arrow would normally move the cursor in the edit that has the focus; the dialog must
    // pass it to the frame instead.
    QApplication::sendEvent(thickness, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Left, Qt::NoModifier);
    QApplication::sendEvent(thickness, &release);
    // Qt::Key_Left arrives at the frame as 37, once for the press and once for the release.
    EXPECT_EQ(frame.Calls(), (Lines{"KeyDown 37", "KeyUp 37"}));
}

} // namespace
