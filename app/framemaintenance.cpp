// The frame's machine maintenance dialogs: the UV lamp dialogs (32892), the media tension (32922), the beam
// (32905), the carriage lift (32928), the cleaning options (32920), the automatic loading (32979), the
// pressure rollers (32964) and the front beam (32896), with their gates and refreshes in the frame's
// dialog table; the ink supply (32880, from the view's ink strip), which refreshes the task list's
// preview; the single-colour purge panel (32863, which the menu keeps disabled).

#include "app/execmodal.h"
#include "app/mainframe.h"
#include "machine/machinestate.h"
#include "maintenancewin/autofeedingdialog.h"
#include "maintenancewin/carriagedialog.h"
#include "maintenancewin/cleaningdialog.h"
#include "maintenancewin/frontbeamdialog.h"
#include "maintenancewin/inklevelsetupdialog.h"
#include "maintenancewin/lampwindow.h"
#include "maintenancewin/purgedialog.h"
#include "maintenancewin/rollerdialogs.h"
#include "maintenancewin/tightenupdialog.h"
#include "maintenancewin/zaxisdialog.h"
#include "taskswin/taskview.h"

namespace app {

void CMainFrame::CreateMaintenanceCommands() {
    SetDialogOpener(maintenancewin::kUvLampCommand, [this] {
        maintenancewin::OpenUvLampDialog(*this, this);
        return false;
    });
    SetDialogOpener(maintenancewin::kTightenUpCommand, [this] { return OnTensionSetup(); });
    SetDialogOpener(maintenancewin::kZAxisCommand, [this] {
        maintenancewin::OpenZAxisDialog(*this, this);
        return false;
    });
    SetCommandHandler(maintenancewin::kInkPathSetupCommand, [this] {
        maintenancewin::OpenInkLevelDialog(*this, [this] {
            if (taskList_)
                taskList_->OnRefreshPreview();
        });
    });
    SetDialogOpener(maintenancewin::kCarriageLiftCommand, [this] { return OnCarriageLift(); });
    SetDialogOpener(maintenancewin::kCleaningOptionsCommand, [this] {
        maintenance::CleaningHooks hooks;
        hooks.purgeHeads = [this](int& resultCode) {
            const std::atomic<std::uint8_t> neverStopped{0};
            return PurgeHeads(machine::op::kPurge, false, &neverStopped, resultCode);
        };
        return ExecModal<maintenancewin::CScrapeTarselSetup>(*this, this, std::move(hooks));
    });
    SetDialogOpener(maintenancewin::kAutoFeedingCommand,
                    [this] { return ExecModal<maintenancewin::CDlgAutoFeeding>(*this, this); });
    SetDialogOpener(maintenancewin::kRvSetupCommand, [this] { return OnRvSetup(); });
    SetDialogOpener(maintenancewin::kFrontBeamCommand,
                    [this] { return maintenancewin::OpenFrontBeamDialog(*this, this); });
    SetCommandHandler(maintenancewin::kSingleColourPurgeCommand,
                      [this] { maintenancewin::OpenPurgePanel(*this, this); });
}

bool CMainFrame::OnTensionSetup() {
    maintenancewin::OpenTightenUpDialog(*this, this);
    return false;
}

bool CMainFrame::OnCarriageLift() {
    return ExecModal<maintenancewin::CCarriageCtrl>(*this, this);
}

bool CMainFrame::OnRvSetup() {
    return ExecModal<maintenancewin::CDlgRvSetup>(*this, this);
}

} // namespace app
