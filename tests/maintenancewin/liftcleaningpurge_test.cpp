/*
 * Drives the carriage lift, single-colour purge and cleaning option dialogs through their own
 * controls and checks the command codes they send and the parameters they store. A typical test
 * loads parameters, connects the recording device to the frame recorder, builds a dialog, clicks
 * or types in it, and reads the recorded commands back. The machine state sits in the frame's
 * gate, so tests change it there to let a dialog act or close. Parameters, device and state must
 * be in place before a dialog is built, because opening already depends on them.
 */
#include "maintenancewin/carriagedialog.h"
#include "maintenancewin/cleaningdialog.h"
#include "maintenancewin/purgedialog.h"

#include "machine/machinestate.h"
#include "params/printparam.h"
#include "res/stringids.h"
#include "res/strings.h"
#include "tests/support/machine_recorders.h"
#include "tests/support/messagebox_recorder.h"
#include "tests/support/params_fixture.h"
#include "tests/support/recording_device.h"
#include "ui/controls.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using maintenancewin::CCarriageCtrl;
using maintenancewin::CPurgeDlg;
using maintenancewin::CScrapeTarselSetup;
using Command = testsupport::RecordingDevice::Command;

class MaintenanceWindowTest : public testsupport::ParamTest {
protected:
    void TearDown() override {
        // The dialog goes first, while the recorders it was built on and the loaded parameters
        // still exist for anything its destruction does.
        dialog.reset();
        ParamTest::TearDown();
    }
    // Must run before a dialog is built. The result refers to the loaded parameters, so a caller
    // can still adjust a value first, as the cleaning fixture does with the printer name.
    PrintParam& Start(const Keys& keys) {
        PrintParam& p = LoadWith(keys);
        frame.device = &device;
        frame.gate.SetMachineState(machine::state::kReady);
        return p;
    }
    // Searches whichever dialog the fixture holds now; a pointer found earlier dangles once that
    // dialog is replaced.
    template <typename W> W* Control(int id) const { return ui::FindControl<W>(dialog.get(), id); }
    QPushButton* Button(int id) const { return Control<QPushButton>(id); }
    // Empties the record as it reads it, so each check covers only the commands since the previous
    // one. It is also called just to discard them.
    std::vector<int> Codes() {
        auto codes = device.Codes();
        device.Clear();
        return codes;
    }

    testsupport::FrameLinkRecorder frame;
    testsupport::RecordingDevice device;
    std::unique_ptr<QDialog> dialog;
};

// ---- carriage lift ----

class LiftWindowTest : public MaintenanceWindowTest {
protected:
    CCarriageCtrl& Open(const Keys& keys) {
        Keys all = {{"OutputInterface", "UV_USB"}, {"CarriageMmPerPulse", "0.01"}};
        // The caller's keys are written last and so replace the defaults, as the packet board test
        // does with OutputInterface.
        for (const auto& [key, value] : keys)
            all[key] = value;
        Start(all);
        maintenance::LiftHooks hooks;
        // Reports the awaited event as arrived at once, so no test sits out a time-out.
        hooks.wait = [](platform::AutoResetEvent&, int) { return true; };
        hooks.replies = [] {
            device::BoardReplyState reply;
            // At 0.01 mm per pulse, 1000 makes a travel of 10 mm, and 1000 - 400 = 600 pulses make
            // the height of 6 the dialog shows.
            reply.LiftAxisValue = 1000;
            reply.LiftPosition = 400;
            return reply;
        };
        auto made = std::make_unique<CCarriageCtrl>(frame, nullptr, hooks);
        CCarriageCtrl& d = *made;
        dialog = std::move(made);
        // Drops whatever opening sent, so the tests see only what their own clicks cause.
        device.Clear();
        return d;
    }
};

// During maintenance OK, Cancel, Esc and the close box each bring up one message and leave the
// window open; only after Return does OK close it.
TEST_F(LiftWindowTest, MaintenanceBlocksEveryWayOfClosing) {
    CCarriageCtrl& d = Open({});
    d.show();
    EXPECT_EQ(Control<QLineEdit>(CCarriageCtrl::IDC_HEIGHT)->text(), "6");
    Button(CCarriageCtrl::IDC_RETURN)->click();
    EXPECT_TRUE(Codes().empty()) << "return without maintenance";
    Button(CCarriageCtrl::IDC_MAINTAIN)->click();
    testsupport::MessageBoxRecorder boxes;
    Button(CCarriageCtrl::IDC_OK)->click();
    Button(CCarriageCtrl::IDC_CANCEL)->click();
    d.reject(); // Esc
    d.close();  // the close box
    EXPECT_TRUE(d.isVisible());
    const auto shown = boxes.Shown();
    ASSERT_EQ(shown.size(), 4u);
    for (const auto& box : shown)
        EXPECT_EQ(box.text, res::LoadString(res::kLiftInMaintenance));
    Button(CCarriageCtrl::IDC_RETURN)->click();
    // The record was last emptied before Maintain was clicked, so this pair covers everything from
    // there to Return.
    EXPECT_EQ(Codes(), (std::vector<int>{3255, 3256}));
    Button(CCarriageCtrl::IDC_OK)->click();
    EXPECT_FALSE(d.isVisible());
}

TEST_F(LiftWindowTest, OkStoresTheFieldsAndPacketBoardsHaveNoMaintenance) {
    CCarriageCtrl& d = Open({{"OutputInterface", "UV_PCIE_V3"}, {"RollerFlat_RollerYPos", "12.7"}});
    EXPECT_FALSE(Button(CCarriageCtrl::IDC_MAINTAIN)->isEnabled());
    EXPECT_FALSE(Button(CCarriageCtrl::IDC_SET_MAINTENANCE)->isEnabled());
    EXPECT_FALSE(Control<QLineEdit>(CCarriageCtrl::IDC_MAINTENANCE_HEIGHT)->isEnabled());
    // A distance of 0 is not refused: the move command still goes out, with 0 as its first
    // parameter.
    Control<QLineEdit>(CCarriageCtrl::IDC_MOVE_DISTANCE)->setText("0");
    Button(CCarriageCtrl::IDC_MOVE_UP)->click();
    EXPECT_EQ(device.Commands().back().code, 3243);
    EXPECT_EQ(device.Commands().back().p1, 0);
    // The travel is 1000 * 0.01 = 10 mm, so 11 is refused with a message and no command.
    Control<QLineEdit>(CCarriageCtrl::IDC_GOTO_HEIGHT)->setText("11");
    Codes();
    {
        testsupport::MessageBoxRecorder boxes;
        Button(CCarriageCtrl::IDC_GOTO)->click();
        EXPECT_TRUE(Codes().empty()) << "beyond the travel";
        ASSERT_EQ(boxes.Shown().size(), 1u) << "and the operator is told";
        EXPECT_EQ(boxes.Shown()[0].text, res::FormatString(res::kLiftHeightOutsideTravel, "11.00", "10.00"));
    }
    Control<QCheckBox>(CCarriageCtrl::IDC_DETECT_BEFORE_PRINT)->setChecked(true);
    d.show();
    Button(CCarriageCtrl::IDC_OK)->click();
    const auto& m = GetPrintParam()->MachineSettings;
    EXPECT_DOUBLE_EQ(m.CarriageAutoUpDownDis, 0);
    // The travel check belongs to the Goto button; OK stores the 11 that Goto refused.
    EXPECT_DOUBLE_EQ(m.CarriageSetPos, 11);
    // 12.7 was loaded and comes back as 12: the fraction is dropped, not rounded up to 13.
    EXPECT_DOUBLE_EQ(m.RollerFlat_RollerYPos, 12);
    EXPECT_EQ(m.CarriageAutoDetectHeight, 1);
}

// ---- single-colour purge ----

TEST_F(MaintenanceWindowTest, PurgeColoursFollowPurgeModeAndTheColourCount) {
    Start({{"OutputInterface", "UV_USB"}, {"ColorNo", "4"}});
    auto made = std::make_unique<CPurgeDlg>(frame, nullptr);
    CPurgeDlg& d = *made;
    dialog = std::move(made);
    d.show();
    auto* black = Button(CPurgeDlg::kColourButtons[0]);
    // The machine is ready but not cleaning, so a colour the printer has is still disabled.
    EXPECT_FALSE(black->isEnabled());
    // With ColorNo 4, indexes 0 to 3 are offered and index 4 is the first one hidden.
    EXPECT_FALSE(Button(CPurgeDlg::kColourButtons[4])->isVisibleTo(&d));
    EXPECT_TRUE(Button(CPurgeDlg::kColourButtons[3])->isVisibleTo(&d));

    frame.gate.SetMachineState(machine::state::kCleaning);
    // Makes the dialog take up the state just set in the gate.
    d.UpdateColours();
    ASSERT_TRUE(black->isEnabled());
    black->click();
    Control<QRadioButton>(CPurgeDlg::IDC_SHORT)->setChecked(true);
    black->click();
    // The same colour button sends a different code once the short option is chosen: 3022 first,
    // then 3028.
    EXPECT_EQ(Codes(), (std::vector<int>{3022, 3028}));

    testsupport::MessageBoxRecorder boxes;
    // Leaving purge mode is not enough to close: in the ready state Esc only shows the please-wait
    // text.
    frame.gate.SetMachineState(machine::state::kReady);
    d.reject(); // Esc
    EXPECT_TRUE(d.isVisible());
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text, maintenance::kPleaseWaitText);
    frame.gate.SetMachineState(machine::state::kDisconnected);
    d.reject();
    EXPECT_FALSE(d.isVisible()) << "closable with the link lost";
    EXPECT_TRUE(Codes().empty());
}

TEST_F(MaintenanceWindowTest, PurgeCommandGivesUpWithoutAPurgeModeAnswer) {
    Start({{"OutputInterface", "UV_PCIE_V3"}});
    frame.gate.FillAllowedOperations(1, 1);
    int waited = 0;
    // Notes the time-out it is given and reports no answer, without any real waiting.
    maintenancewin::OpenPurgePanel(frame, nullptr, [&waited](int ms) {
        waited = ms;
        return false;
    });
    EXPECT_EQ(waited, maintenancewin::kPurgeModeAnswerMs);
    EXPECT_EQ(frame.gate.MachineState(), machine::state::kReady);
    // The request is the only command: after the missing answer nothing further is sent.
    EXPECT_EQ(Codes(), (std::vector<int>{3085}));
}

// ---- cleaning options ----

class CleaningWindowTest : public MaintenanceWindowTest {
protected:
    CScrapeTarselSetup& Open(const std::string& printerName, maintenance::CleaningHooks hooks = {}) {
        PrintParam& p = Start({{"OutputInterface", "UV_USB"}, {"TarsFWFlushTimes", "3"}});
        // The dialog decides from this name which buttons apply, so it has to be set before the
        // dialog is built.
        p.MachineSettings.CurrentPrinter.Name = printerName;
        // Replaces the sleep even in hooks a test passes in, while their other members, such as
        // purgeHeads, are kept.
        hooks.sleep = [](int) {};
        auto made = std::make_unique<CScrapeTarselSetup>(frame, nullptr, std::move(hooks));
        CScrapeTarselSetup& d = *made;
        // On a second Open the earlier dialog is destroyed here, after the new one has been built.
        dialog = std::move(made);
        return d;
    }
};

TEST_F(CleaningWindowTest, OpeningSendsTheTimingsAndTheFamilyDecidesTheBelt) {
    Open("Ombrine");
    // Copied, because the later Open calls record commands of their own on the same device.
    const auto commands = device.Commands();
    // Has to stop the test on a wrong count, since the loop indexes all eight.
    ASSERT_EQ(commands.size(), 8u);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(commands[i].code, 3584);
        EXPECT_EQ(commands[i].p1, i + 1);
    }
    // The first timing carries the TarsFWFlushTimes of 3 that Open loaded.
    EXPECT_EQ(commands[0].p2, 3);
    EXPECT_FALSE(Button(CScrapeTarselSetup::IDC_BELT_RUN)->isEnabled());
    Open("Ombrine-2");
    EXPECT_TRUE(Button(CScrapeTarselSetup::IDC_BELT_RUN)->isEnabled());
    EXPECT_TRUE(Button(CScrapeTarselSetup::IDC_TOP)->isEnabled());
    Open("WQ-3");
    EXPECT_FALSE(Button(CScrapeTarselSetup::IDC_TOP)->isEnabled());
    EXPECT_FALSE(Button(CScrapeTarselSetup::IDC_BOTTOM)->isEnabled());
}

TEST_F(CleaningWindowTest, BeltRunLocksTheDialogUntilStopped) {
    CScrapeTarselSetup& d = Open("Ombrine-2");
    d.show();
    // Removes the timings sent on opening, so the final list holds only the belt run.
    device.Clear();
    Button(CScrapeTarselSetup::IDC_BELT_RUN)->click();
    for (int id : CScrapeTarselSetup::kBeltLocked)
        EXPECT_FALSE(Button(id)->isEnabled()) << id;
    d.reject();
    EXPECT_TRUE(d.isVisible());
    // The same button stops the belt, and the locked buttons come back.
    Button(CScrapeTarselSetup::IDC_BELT_RUN)->click();
    for (int id : CScrapeTarselSetup::kBeltLocked)
        EXPECT_TRUE(Button(id)->isEnabled()) << id;
    EXPECT_EQ(Codes(), (std::vector<int>{3521, 3003, 3531, 3521}));
}

TEST_F(CleaningWindowTest, OkDuringAPurgeStoresAndStays) {
    CScrapeTarselSetup* opened = nullptr;
    bool visibleAfterOk = false;
    maintenance::CleaningHooks hooks;
    // Runs inside the click on Purge, so it plays an operator who edits a field and presses OK in
    // mid-purge. Visibility is read here, while the purge is still going on.
    hooks.purgeHeads = [&](int&) {
        opened->findChild<QLineEdit*>(ui::ControlName(1220))->setText("9");
        opened->accept();
        visibleAfterOk = opened->isVisible();
        return 1;
    };
    frame.gate.FillAllowedOperations(1, 1);
    CScrapeTarselSetup& d = Open("Ta-1", std::move(hooks));
    // The hooks must exist before the dialog does, so the pointer they use is filled in
    // afterwards, but before Purge is clicked.
    opened = &d;
    d.show();
    Button(CScrapeTarselSetup::IDC_PURGE)->click();
    EXPECT_TRUE(visibleAfterOk);
    // Open loaded 3; the 9 typed during the purge was stored although the dialog stayed open.
    EXPECT_EQ(GetPrintParam()->MachineSettings.TarsFWFlushTimes, 9);
}

} // namespace
