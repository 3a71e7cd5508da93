#pragma once

// Pieces the calibration dialogs share: their icon buttons and button rows, Enter for OK, the keys they
// pass to the main frame (jogging, and Ctrl+P, C, R, B, L for its print, cancel, reset, return and flash),
// and the frame as the starter of their test prints.

#include "calibration/testlaunch.h"

#include <QString>

class QComboBox;
class QHBoxLayout;
class QKeyEvent;
class QPushButton;
class QWidget;

namespace machine {
class FrameLink;
}

namespace calibrationwin {

// A command button with its template icon (932 OK, 933 cancel, 934 apply, 936 print, 938 effect, 939
// check) and the kit's green hover text.
QPushButton* IconButton(int id, int icon, const QString& text, QWidget* parent);

// A combo box with its control id.
QComboBox* Combo(int id, QWidget* parent);

// The speed names a Turkish operator gets in place of the settings' speed list: static texts 54 to 56 of
// the calibration dialog.
inline constexpr int kFirstTurkishSpeed = 54, kTurkishSpeeds = 3;

// The print, effect and check buttons (936, 938, 939) of a test dialog in a row, with dialog `dialogId`'s
// texts.
struct TestButtonRow {
    QHBoxLayout* row;
    QPushButton* print;
    QPushButton* effect;
    QPushButton* check;
};
TestButtonRow MakeTestButtons(int dialogId, int print, int effect, int check, QWidget* parent);

// OK, cancel and apply (932, 933, 934) at the right end of a row.
struct CloseButtonRow {
    QHBoxLayout* row;
    QPushButton* ok;
    QPushButton* cancel;
    QPushButton* apply;
};
CloseButtonRow MakeCloseButtons(int dialogId, int apply, QWidget* parent);

// Enter or Return while no button of `dialog` has the focus: the dialog takes it as OK.
bool IsEnterForOk(const QKeyEvent* event, const QWidget* dialog);

// A dialog that runs over the frame: its template id and caption (text 0), and its keys to the frame;
// `ctrlFlag` is the dialog class's own Ctrl flag.
void SetUpFrameDialog(QWidget* dialog, int dialogId, machine::FrameLink& frame, bool& ctrlFlag);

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
