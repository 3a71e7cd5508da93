/*
 * Chooses the voltage dialog from the print parameters once the service password gate has been
 * passed, and runs it modally, so OnVoltageSetting returns only after that dialog has closed.
 */
#include "headdrivewin/voltagecommand.h"

#include "headdrive/km1024i.h"
#include "headdrivewin/dlgpasswordinput.h"
#include "headdrivewin/dlgvoltkm1024i.h"
#include "headdrivewin/voltagesetcrl.h"
#include "params/printparam.h"

namespace headdrivewin {

void OnVoltageSetting(machine::FrameLink& frame, QWidget* parent) {
    // a refused gate stops here without a word
    if (!RunServicePasswordGate(parent))
        return;
    if (headdrive::HasKm1024iVoltages(*GetPrintParam())) {
        CDlgVoltKM1024i dialog(frame, parent);
        dialog.exec();
    } else {
        CVoltageSetCrl dialog(frame, parent);
        dialog.exec();
    }
}

} // namespace headdrivewin
