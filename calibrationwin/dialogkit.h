#pragma once

// Pieces the calibration dialogs share: their icon buttons, the keys they pass to the main frame
// (jogging, and Ctrl+P, C, R, B, L for its print, cancel, reset, return and flash), and the frame as the
// starter of their test prints.

#include "calibration/testlaunch.h"

#include <QString>

class QPushButton;
class QWidget;

namespace machine {
class FrameLink;
}

namespace calibrationwin {

// A command button with its template icon (932 OK, 933 cancel, 934 apply, 936 print, 938 effect, 939
// check) and the kit's green hover text.
QPushButton* IconButton(int id, int icon, const QString& text, QWidget* parent);

// Keys of `dialog` to the frame; `ctrlFlag` is the dialog class's own Ctrl flag.
void PassKeysToFrame(QWidget* dialog, machine::FrameLink& frame, bool& ctrlFlag);

// The test prints of the calibration dialogs pass the frame's gate and run on its test-print thread.
class FrameTestPrints final : public calibration::TestPrintStarter {
public:
    explicit FrameTestPrints(machine::FrameLink& frame) : frame_(frame) {}
    bool OnCleanFlashReturn(int operation) override;
    bool StartTestPrint(std::unique_ptr<testprint::TestPrintJob> job) override;

private:
    machine::FrameLink& frame_;
};

} // namespace calibrationwin
