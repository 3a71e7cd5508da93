#include "maintenancewin/lampwindow.h"

#include "machine/framelink.h"
#include "maintenancewin/lampsettingsdialog.h"
#include "maintenancewin/olderlampdialog.h"
#include "params/printparam.h"
#include "ui/wait.h"

#include <QComboBox>

#include <memory>

namespace maintenancewin {

maintenance::LampBoardHooks WindowLampHooks(machine::FrameLink& frame, maintenance::LampBoardHooks given) {
    if (!given.device)
        given.device = [&frame] { return frame.Device(); };
    if (!given.wait)
        given.wait = [](platform::AutoResetEvent& event, int ms) { return ui::WaitPumping(event, ms); };
    if (!given.sleep)
        given.sleep = [](int ms) { ui::WaitPumpingUntil([] { return false; }, ms); };
    if (!given.waitUntil)
        given.waitUntil = [](const std::function<bool()>& done, int ms) {
            return ui::WaitPumpingUntil(done, ms);
        };
    return given;
}

int ListSelection(const QComboBox* list, int fallback) {
    const int index = list->currentIndex();
    return index >= 0 ? index : fallback;
}

void OpenUvLampDialog(machine::FrameLink& frame, QWidget* parent, maintenance::LampBoardHooks hooks) {
    for (;;) {
        bool switched = false;
        if (GetPrintParam()->MachineSettings.IfUseOldLightPara != 0) {
            CUVlampContral dialog(frame, parent, hooks);
            dialog.exec();
            switched = dialog.SwitchRequested();
        } else {
            CDialogSetLight dialog(frame, parent, hooks);
            dialog.exec();
            switched = dialog.SwitchRequested();
        }
        if (!switched)
            return;
    }
}

} // namespace maintenancewin
