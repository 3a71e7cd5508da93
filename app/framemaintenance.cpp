// The frame's machine maintenance commands: the UV lamp dialogs (32892), once the machine state allows
// their operation; the media tension (32922), after which the print set-up panels show what it stored;
// the beam (32905) once the machine is ready; the ink supply (32880, from the view's ink strip), which
// refreshes the task list's preview; the carriage lift (32928), the cleaning options (32920) and the
// single-colour purge panel (32863, which the menu keeps disabled); the automatic loading (32979); the
// pressure rollers (32964), after which the print set-up panels show what they stored; the front beam
// (32896) once the machine is ready, which reloads the settings after OK.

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
    SetCommandHandler(maintenancewin::kUvLampCommand, [this] {
        if (gate_.RequestOperation(machine::op::kUvLampSettings))
            maintenancewin::OpenUvLampDialog(*this, this);
    });
    SetCommandHandler(maintenancewin::kTightenUpCommand, [this] {
        maintenancewin::OpenTightenUpDialog(*this, this);
        UpdatePanels(1);
    });
    SetCommandHandler(maintenancewin::kZAxisCommand, [this] {
        if (gate_.RequestOperation(machine::op::kNeedsReady))
            maintenancewin::OpenZAxisDialog(*this, this);
    });
    SetCommandHandler(maintenancewin::kInkPathSetupCommand, [this] {
        maintenancewin::OpenInkLevelDialog(*this, [this] {
            if (taskList_)
                taskList_->OnRefreshPreview();
        });
    });
    // the lift dialog edits the lift height the print set-up panels show
    SetCommandHandler(maintenancewin::kCarriageLiftCommand, [this] {
        maintenancewin::CCarriageCtrl dialog(*this, this);
        dialog.exec();
        UpdatePanels(1);
    });
    SetCommandHandler(maintenancewin::kCleaningOptionsCommand, [this] {
        maintenance::CleaningHooks hooks;
        hooks.purgeHeads = [this](int& resultCode) {
            const std::atomic<std::uint8_t> neverStopped{0};
            return PurgeHeads(machine::op::kPurge, false, &neverStopped, resultCode);
        };
        maintenancewin::CScrapeTarselSetup dialog(*this, this, std::move(hooks));
        dialog.exec();
    });
    SetUpdateHandler(maintenancewin::kCleaningOptionsCommand, [this](QAction* action) {
        action->setEnabled(maintenance::CleaningOptionsOffered(*params_));
    });
    SetCommandHandler(maintenancewin::kAutoFeedingCommand, [this] {
        maintenancewin::CDlgAutoFeeding dialog(*this, this);
        dialog.exec();
    });
    SetCommandHandler(maintenancewin::kRvSetupCommand, [this] {
        maintenancewin::CDlgRvSetup dialog(*this, this);
        dialog.exec();
        UpdatePanels(1);
    });
    SetCommandHandler(maintenancewin::kFrontBeamCommand, [this] {
        if (gate_.RequestOperation(machine::op::kNeedsReady) &&
            maintenancewin::OpenFrontBeamDialog(*this, this) && ReloadAllowed())
            ReloadParams();
    });
    SetCommandHandler(maintenancewin::kSingleColourPurgeCommand,
                      [this] { maintenancewin::OpenPurgePanel(*this, this); });
}

} // namespace app
