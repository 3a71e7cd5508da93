// The frame's machine maintenance commands: the UV lamp dialogs (32892), once the machine state allows
// their operation; the media tension (32922), after which the print set-up panels show what it stored;
// the beam (32905) once the machine is ready; the ink supply (32880, from the view's ink strip), which
// refreshes the task list's preview.

#include "app/mainframe.h"
#include "machine/machinestate.h"
#include "maintenancewin/inklevelsetupdialog.h"
#include "maintenancewin/lampwindow.h"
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
}

} // namespace app
