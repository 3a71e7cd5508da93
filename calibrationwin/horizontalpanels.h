#pragma once

// The two horizontal value panels inside the calibration dialog's tab: CTestHorizontalPosDlg (dialog
// 287, forward print direction) and CTestHorizontalRevDlg (dialog 288, reverse). Each is a grid of 160
// cells (calibration/horicells.h) whose values the dialog reads and writes in Values and moves to and
// from the edits with DoDataExchange. A change of any edit enables the dialog's Apply button.

#include "calibration/horicells.h"
#include "calibration/horivalues.h"

#include <QWidget>

#include <array>

class QLabel;
class QPushButton;
struct PrintParam;

namespace ui {
class DataExchange;
class SpinEdit;
} // namespace ui

namespace calibrationwin {

class CTestHorizontalDlg : public QWidget {
    Q_OBJECT
public:
    // The cells' values, one per cell in cell order; the dialog reads and writes them in place.
    std::array<int, calibration::kPanelCells> Values{};

    calibration::HoriPanel Panel() const { return panel_; }
    int TemplateId() const;

    // The calibration dialog's Apply button, which changes of the edits enable; never owned.
    void SetApplyButton(QPushButton* apply) { apply_ = apply; }

    // Values to edits, or edits to Values: the enabled cells of rows K to O in columns 0 to 7 must keep
    // -100..100, the others be integers. Storing stops at the first bad cell with the message and the
    // focus there; the cells after it keep their values.
    void DoDataExchange(ui::DataExchange& dx);
    // The same in the framework's manner: true stores (false when a value was refused), false shows.
    bool UpdateData(bool store);

    ui::SpinEdit* Cell(int cell) const { return cells_[static_cast<std::size_t>(cell)]; }
    QLabel* RowLabel(int row) const { return rowLabels_[static_cast<std::size_t>(row)]; }

protected:
    CTestHorizontalDlg(calibration::HoriPanel panel, const PrintParam& param, QWidget* parent);

private:
    void OnInitDialog(const PrintParam& param);
    void OnEditChanged(int edit);

    calibration::HoriPanel panel_;
    calibration::ReverseReferenceRule changeRule_;
    std::array<ui::SpinEdit*, calibration::kPanelCells> cells_{};
    std::array<QLabel*, calibration::kPanelRows> rowLabels_{};
    QPushButton* apply_ = nullptr;
};

class CTestHorizontalPosDlg : public CTestHorizontalDlg {
    Q_OBJECT
public:
    static constexpr int IDD = calibration::kForwardPanelDialog;
    CTestHorizontalPosDlg(const PrintParam& param, QWidget* parent);
};

class CTestHorizontalRevDlg : public CTestHorizontalDlg {
    Q_OBJECT
public:
    static constexpr int IDD = calibration::kReversePanelDialog;
    CTestHorizontalRevDlg(const PrintParam& param, QWidget* parent);
};

} // namespace calibrationwin
