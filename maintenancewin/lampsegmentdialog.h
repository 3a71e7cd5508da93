#pragma once

// The UV lamp segment dialog (1056 "UV灯分段控制"): for each lamp a switch and a power per segment, 30
// rows of which those the lamp's length covers are enabled, an all-segments switch and power, the lamp's
// length and excess, and the automatic switching while printing. Apply stores the values and sends them
// through the frame; the dialog reads and writes its controls directly.

#include "maintenance/lampsegments.h"

#include <QDialog>

#include <array>
#include <optional>

class QCheckBox;
class QLineEdit;

namespace machine {
class FrameLink;
}
namespace ui {
class SpinEdit;
}

namespace maintenancewin {

class CDialogSetLightSegment : public QDialog {
    Q_OBJECT
public:
    enum ControlId {
        IDD = 1056,
        IDC_LEFT_ALL = 1994,
        IDC_LEFT_ALL_POWER = 1995,
        IDC_LEFT_ALL_SPIN = 1996,
        IDC_RIGHT_ALL = 884,
        IDC_RIGHT_ALL_POWER = 1199,
        IDC_RIGHT_ALL_SPIN = 1200,
        IDC_AUTO_CTRL = 1999,
        IDC_LENGTH = 1076,
        IDC_EXCESS = 1077,
        IDC_APPLY = 1115,
        IDC_OK = 1,
        IDC_CANCEL = 2,
    };
    static constexpr int kRows = maintenance::kLampSegmentRows;
    static constexpr int kSendDelayMs = 30;

    // A row's controls: checkbox, edit and spin of the left lamp, then of the right one.
    struct RowIds {
        int leftCheck, leftEdit, leftSpin, rightCheck, rightEdit, rightSpin;
    };
    static RowIds RowControls(int row); // row 0 is segment 1

    CDialogSetLightSegment(machine::FrameLink& frame, QWidget* parent);
    ~CDialogSetLightSegment() override;

    void OnApply();
    void OnAllSwitch(int side);
    // A left-button release on the dialog's own surface at `point` (dialog coordinates).
    void OnBackgroundRelease(const QPoint& point);
    // Fills the controls from the settings and enables the rows the stored length covers.
    void Refill();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    struct LampRows {
        QCheckBox* all = nullptr;
        ui::SpinEdit* allPower = nullptr;
        std::array<QCheckBox*, kRows> on{};
        std::array<ui::SpinEdit*, kRows> power{};
    };
    QWidget* BuildLamp(int side);
    void EnableRows(int count);
    void FillPowers(int side);
    // The controls' values; none when the length or the excess is no number (the operator is told, the
    // edit has the focus).
    std::optional<maintenance::LampSegmentValues> Read();

    machine::FrameLink& frame_;
    std::array<LampRows, 2> lamps_{};
    QCheckBox* autoCtrl_ = nullptr;
    QLineEdit* length_ = nullptr;
    QLineEdit* excess_ = nullptr;
};

} // namespace maintenancewin
