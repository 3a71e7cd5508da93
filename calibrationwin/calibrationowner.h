#pragma once

// The one calibration dialog of the process. The main frame builds it hidden when it is created and
// builds it anew, the old one destroyed first, when the printer, the language or the calibration data
// change; its command shows it.
//
//   calibrationwin::ShowCalibrationDialog(frame, &frame);                 // (re)build, hidden
//   calibrationwin::CalibrationDialogPointer()->show();                   // command 32789
//   calibrationwin::DestroyCalibrationDialog();                           // the frame goes

namespace machine {
class FrameLink;
}
class QWidget;

namespace calibrationwin {

class CDialogCalibrationMuti;

// Destroys the dialog there is and builds a new hidden one over `owner`.
void ShowCalibrationDialog(machine::FrameLink& frame, QWidget* owner);
// Destroys the dialog; nothing when there is none.
void DestroyCalibrationDialog();
// The dialog, or null while there is none.
CDialogCalibrationMuti* CalibrationDialogPointer();

} // namespace calibrationwin
