// The frame's dialog commands: each asks the machine for its operation, runs its dialog and refreshes
// what the dialog may have changed (the dialogcommands.h table). Dialogs plug in by command; a command
// whose dialog is not there yet stays disabled.

#include "app/dialogcommands.h"
#include "app/execmodal.h"
#include "app/mainframe.h"
#include "app/pendingcommands.h"
#include "app/toolbaroptions.h"
#include "calibration/testlaunch.h"
#include "calibrationwin/calisetdialog.h"
#include "calibrationwin/dialogkit.h"
#include "calibrationwin/teststepdialog.h"
#include "calibrationwin/testvertdialog.h"
#include "calibrationwin/xymotordialog.h"
#include "device/pciedevice.h"
#include "devicewin/pcieykdebugdlg.h"
#include "headdrivewin/dlgxaar382.h"
#include "headdrivewin/ricohwavesetting.h"
#include "headdrivewin/voltagecommand.h"
#include "maintenancewin/cleaningdialog.h"

#include <QAction>

namespace app {

namespace {

// Each of these numbers needs a row in the dialog command table as well, because RunDialogCommand
// takes the gate and the follow-up from the row and not from the opener.
constexpr int kPcieDebugCommand = 32943;
constexpr int kFeedStepCommand = 32788;
constexpr int kHeadVerticalCommand = 32890;
constexpr int kCalibrationSetsCommand = 32967;
constexpr int kXyMotorCommand = 32926;

} // namespace

// A later opener replaces an earlier one for the same command. An empty function may be stored,
// but it counts as no opener in the checks below.
void CMainFrame::SetDialogOpener(int command, DialogOpener open) {
    dialogOpeners_[command] = std::move(open);
}

// A direct handler settles the matter first, whatever the table says. A table command then waits
// until it has a usable opener, and other commands are left to CommandAwaitsWork.
bool CMainFrame::CommandAwaitsDialog(int command) const {
    if (handlers_.count(command))
        return false;
    if (FindDialogCommand(command)) {
        const auto open = dialogOpeners_.find(command);
        return open == dialogOpeners_.end() || !open->second;
    }
    return CommandAwaitsWork(command);
}

void CMainFrame::RunDialogCommand(const DialogCommand& row) {
    auto open = dialogOpeners_.find(row.command);
    // Tested before the gate, so the machine is not asked for an operation that no dialog would
    // follow.
    if (open == dialogOpeners_.end() || !open->second)
        return;
    // A refusal ends the command before the dialog appears, and nothing is refreshed.
    if (row.gate != kNoGate && !gate_.RequestOperation(static_cast<machine::OperationType>(row.gate)))
        return;
    // The openers run their dialogs modally, so the refresh below sees what the operator changed.
    const bool accepted = open->second();
    switch (row.after) {
    // Whether a reload is allowed is asked after the dialog has closed, since the answer may have
    // changed while it was open. If it is refused, the accepted changes are not reloaded here.
    case AfterDialog::Reload:
        // a job reads the settings lists without a lock
        if (accepted && ReloadAllowed())
            ReloadParams();
        break;
    case AfterDialog::Panels:
        UpdatePanels(1);
        break;
    case AfterDialog::Nothing:
        break;
    }
}

void CMainFrame::OnUpdateInkScraping(QAction* action) {
    action->setEnabled(InkScrapingOffered(*params_));
}

void CMainFrame::CreateDialogCommands() {
    CreateMaintenanceCommands();
    // Adds an opener only where none is registered, so one set before this call, including by
    // CreateMaintenanceCommands above, is kept.
    auto add = [this](int command, DialogOpener open) {
        if (!dialogOpeners_.count(command))
            SetDialogOpener(command, std::move(open));
    };
    // The fixed false means not accepted, so this opener can never lead to a settings reload.
    add(headdrivewin::kVoltageSettingCommand, [this] {
        headdrivewin::OnVoltageSetting(*this, this);
        return false;
    });
    add(headdrivewin::kXaar382Command,
        [this] { return ExecModal<headdrivewin::CXaar382CommandDlg>(*this, this); });
    add(headdrivewin::kRicohWaveCommand, [this] { return headdrivewin::OnRicohWaveCommand(*this, this); });
    // the debug dialog takes the program's main window as its owner
    add(kPcieDebugCommand, [this] {
        // The cast gives null when there is no device or it is not a PCIe one, and the dialog is
        // then built with a null device.
        return ExecModal<devicewin::CPcieYkDebugDlg>(nullptr,
                                                     dynamic_cast<device::CDevicePCIE*>(device_.get()));
    });
    add(kFeedStepCommand, [this] {
        // The object lives on this stack frame until ExecModal returns, so it outlasts the dialog
        // that is given a reference to it. The head vertical test below relies on the same order.
        calibrationwin::FrameTestPrints tests(*this);
        return ExecModal<calibrationwin::CTestStepDlg>(*this, tests, this);
    });
    add(kHeadVerticalCommand, [this] {
        calibrationwin::FrameTestPrints tests(*this);
        return ExecModal<calibrationwin::CTestVertDlg>(*this, tests, this);
    });
    add(kCalibrationSetsCommand,
        [this] { return calibrationwin::RunCalibrationSetDialog(*this, this) == QDialog::Accepted; });
    // The dialog reaches the flash return and the test print through these two callbacks. Both
    // capture the frame, and the job is moved on to StartTestPrint, not copied.
    add(kXyMotorCommand, [this] {
        return calibrationwin::RunXyMotorCalibrationDialog(
                   *this, this,
                   {.cleanFlashReturn = [this](std::uint8_t type) { return OnCleanFlashReturn(type); },
                    .startTestPrint = [this](auto job) { return StartTestPrint(std::move(job)); }}) ==
               QDialog::Accepted;
    });
    SetUpdateHandler(maintenancewin::kCleaningOptionsCommand, [this](QAction* action) { OnUpdateInkScraping(action); });
}

} // namespace app
