#pragma once

// The feed calibration dialog 104 "进纸校准": the operator prints the feed-step patterns and stores the
// measured step and fine value of one print mode, feather-line entry and layering mode at a time, and
// the base correction of the Y pulse length. It runs modally over the main frame, which refreshes its
// panels afterwards:
//
//   calibrationwin::CTestStepDlg(frame, tests, parent).exec();

#include <QDialog>

#include <string>

class QCheckBox;
class QComboBox;
class QPushButton;
struct PrintParam;

namespace calibration {
class TestPrintStarter;
}
namespace machine {
class FrameLink;
}
namespace ui {
class DataExchange;
class SpinEdit;
} // namespace ui

namespace calibrationwin {

class CTestStepDlg : public QDialog {
    Q_OBJECT
public:
    enum ControlId {
        IDD = 104,
        IDC_PRINT_TYPE = 1145,
        IDC_PRINT = 1117,
        IDC_EFFECT = 1119,
        IDC_CHECK = 1122,
        IDC_IMPROVE = 1759,
        IDC_LAYERING = 1146,
        IDC_FEATHER_LINES = 1170,
        IDC_BASE = 1917,
        IDC_BASE_SPIN = 1240,
        IDC_STEP = 1141,
        IDC_STEP_SPIN = 1060,
        IDC_FINE = 1142,
        IDC_FINE_SPIN = 1137,
        IDC_FEATHER_ADVANCED = 1817,
        IDC_WHOLE_TABLE = 1749,
        IDC_HORIZONTAL = 1853,
        IDC_CALI_SWITCH = 1871,
        IDC_APPLY = 1143,
    };
    // What links 1853 and 1871 ask of the frame after the dialog closed.
    static constexpr int kShowCalibrationNotify = 1447;
    static constexpr int kCalibrationSetNotify = 1449;
    static constexpr int kFineTextLimit = 7;

    CTestStepDlg(machine::FrameLink& frame, calibration::TestPrintStarter& tests, QWidget* parent);
    ~CTestStepDlg() override;

    // Members bound to the edits.
    int StepValue = 0;
    std::string FineText = "0";
    int BaseValue = 0;
    // The hidden selectors that follow the print type: pass-list, resolution and pass indexes.
    int TotalPassIndex = 0;
    int ResolutionIndex = 0;
    int PassIndex = 0;
    // Set while the changes shown are not yet applied (and through the initialisation).
    bool Modified = true;
    // Ctrl held down in a dialog of this class.
    static bool CtrlDown;

    void DoDataExchange(ui::DataExchange& dx);
    bool UpdateData(bool store);

    // The entry of pass-list index `totalPass` (-1: of the selected print type) shown.
    void LoadStepValues(int totalPass);
    void LoadRollerStepValues(int totalPass);
    // The entry shown into its tables and the settings files; false when a value was refused.
    bool OnApply();
    bool ApplyRollerStep();
    // Apply, then close; false when the dialog stays open.
    bool OnOK();
    void OnPrint();
    void OnEffect();
    void OnCheck();
    // The layer mode of the layering controls (0 to 4).
    int LayerMode() const;

    void OnPrintTypeChange();
    void OnImproveClicked();
    void OnStepSelectorChange();
    void OnFeatherAdvanced();
    void OnWholeTable();
    void OnHorizontalLink();
    void OnCaliSwitchLink();
    void OnFineStep(int delta);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void BuildControls();
    void OnInitDialog();
    void OnEdited();
    void ClearModified();
    bool StoreShownStep();
    int EntryIndex(int totalPass) const;
    void ShowEntry(int totalPass);
    void RefillFeatherLines();
    PrintParam& Param() const;

    machine::FrameLink& frame_;
    calibration::TestPrintStarter& tests_;
    QComboBox* printType_ = nullptr;
    QCheckBox* improve_ = nullptr;
    QComboBox* layering_ = nullptr;
    QComboBox* featherLines_ = nullptr;
    ui::SpinEdit* base_ = nullptr;
    ui::SpinEdit* step_ = nullptr;
    ui::SpinEdit* fine_ = nullptr;
    QPushButton* apply_ = nullptr;
    bool takingEdits_ = false;
};

} // namespace calibrationwin
