// The frame's calibration dialog: built hidden with the frame, built anew when the language or the
// calibration data change, shown by command 32789 (and notification 1447), destroyed before the frame.

#include "app/mainframe.h"
#include "calibrationwin/calibrationdialog.h"
#include "calibrationwin/calibrationowner.h"

namespace app {

namespace {

constexpr int kShowCalibrationCommand = 32789;

} // namespace

void CMainFrame::CreateCalibrationDialog() {
    if (!showCalibrationDialog)
        showCalibrationDialog = [this] { calibrationwin::ShowCalibrationDialog(*this, this); };
    SetCommandHandler(kShowCalibrationCommand, [this] { OnShowCalibrationDialog(); });
    showCalibrationDialog();
}

void CMainFrame::OnShowCalibrationDialog() {
    if (!calibrationwin::CalibrationDialogPointer() && showCalibrationDialog)
        showCalibrationDialog();
    if (auto* dialog = calibrationwin::CalibrationDialogPointer()) {
        dialog->show();
        dialog->raise();
        dialog->activateWindow();
    }
}

} // namespace app
