#pragma once

// The two small dialogs the feed-step calibration opens: the five feather-line counts (dialog 1021) and
// the whole-table feed corrections with their test print (dialog 1008). Both run modally:
//
//   if (calibrationwin::CDlgStepFeatherLineSetup(this).exec() == QDialog::Accepted) ...
//   calibrationwin::CDlgStepForWholeFlat(tests, this).exec();

#include <QDialog>

#include <array>

class QLineEdit;

namespace calibration {
class TestPrintStarter;
}
namespace ui {
class GridCtrl;
}

namespace calibrationwin {

class CDlgStepFeatherLineSetup : public QDialog {
    Q_OBJECT
public:
    enum ControlId { IDD = 1021, IDC_FIRST_LINES = 1816 };

    explicit CDlgStepFeatherLineSetup(QWidget* parent);

    // The counts into StepPass_FeatherLinesList and the dialog closed; a count above the limit is refused
    // with a message and the dialog stays open. Nothing is saved to the files here.
    void OnOK();

private:
    void OnInitDialog();

    std::array<QLineEdit*, 5> edits_{};
};

class CDlgStepForWholeFlat : public QDialog {
    Q_OBJECT
public:
    enum ControlId { IDD = 1008, IDC_STEP_GROUP = 1748, IDC_TEST = 1750, IDC_GRID = 9980 };

    CDlgStepForWholeFlat(calibration::TestPrintStarter& tests, QWidget* parent);

    // The grid into StepForWholeFlat, then the settings files.
    void SaveGrid();
    void OnOK();
    // "检测": saves, then prints the whole-table step test; the dialog stays open.
    void OnTest();

    ui::GridCtrl* Grid() const { return grid_; }

private:
    void OnInitDialog();

    calibration::TestPrintStarter& tests_;
    ui::GridCtrl* grid_ = nullptr;
};

} // namespace calibrationwin
