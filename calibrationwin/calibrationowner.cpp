#include "calibrationwin/calibrationowner.h"

#include "calibrationwin/calibrationdialog.h"

#include <QPointer>

namespace calibrationwin {

namespace {

// The owner window may go first and take the dialog with it: the pointer then reads null.
QPointer<CDialogCalibrationMuti>& Pointer() {
    static QPointer<CDialogCalibrationMuti> dialog;
    return dialog;
}

} // namespace

void ShowCalibrationDialog(machine::FrameLink& frame, QWidget* owner) {
    DestroyCalibrationDialog();
    Pointer() = new CDialogCalibrationMuti(frame, owner);
}

void DestroyCalibrationDialog() {
    delete Pointer().data();
    Pointer() = nullptr;
}

CDialogCalibrationMuti* CalibrationDialogPointer() {
    return Pointer().data();
}

} // namespace calibrationwin
