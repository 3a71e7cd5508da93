// The frame's machine maintenance commands: the UV lamp dialogs (32892), once the machine state allows
// their operation.

#include "app/mainframe.h"
#include "machine/machinestate.h"
#include "maintenancewin/lampwindow.h"

namespace app {

void CMainFrame::CreateMaintenanceCommands() {
    SetCommandHandler(maintenancewin::kUvLampCommand, [this] {
        if (gate_.RequestOperation(machine::op::kUvLampSettings))
            maintenancewin::OpenUvLampDialog(*this, this);
    });
}

} // namespace app
