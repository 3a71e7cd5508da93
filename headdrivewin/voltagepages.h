#pragma once

// The two pages of the head voltage dialog: the setting page (dialog 284), where service staff change the
// stored voltage of each head in steps of 0.1 V within the machine's range and send the grid to the
// boards, and the current voltage page (dialog 286), which shows what the boards last reported. Both lay
// the heads out on one 8 x 8 grid (headdrive/voltagelayout.h).

#include "headdrive/currentvoltage.h"
#include "headdrive/voltagelayout.h"

#include <QWidget>

#include <array>

class QLabel;
class QLineEdit;
class QPushButton;

namespace machine {
class FrameLink;
}
namespace ui {
class DataExchange;
class SpinEdit;
} // namespace ui

namespace headdrivewin {

struct CellIds {
    int edit;
    int spin;
};
// Edit and spin of every cell of the setting page, row by row.
extern const std::array<CellIds, headdrive::kGridCells> kSettingCells;
// The read-only edits of the current voltage page.
extern const std::array<int, headdrive::kGridCells> kCurrentCells;

class CVoltageSettingNew : public QWidget {
    Q_OBJECT
public:
    static constexpr int IDD = 284;
    static constexpr int IDC_SET = 464;
    // Labels of the rows Lc, Lm, W and O.
    static constexpr std::array<int, 4> kRowLabels = {1555, 1554, 1556, 1557};

    CVoltageSettingNew(machine::FrameLink& frame, QWidget* parent);

    // Volts, one per cell, exchanged with the edits.
    headdrive::CellValues Values{};

    ui::SpinEdit* Cell(int index) const { return cells_[static_cast<std::size_t>(index)]; }
    QLabel* RowLabel(int row) const { return rowLabels_[static_cast<std::size_t>(row)]; }
    void EnableCell(int index, bool enabled);

    void DoDataExchange(ui::DataExchange& dx);
    // Controls to members (checked, a refused value shows its message) or members to controls.
    bool UpdateData(bool store);

    void OnCellFocusIn(int index);
    void OnCellFocusOut(int index);
    void OnCellStep(int index, int delta);
    // Set: the grid to the boards, now; nothing is saved.
    void OnSet();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool OnInitDialog();
    // Takes every value that reads as a number and leaves the others: the focus moves while a value is
    // being typed, and a message there would take the focus again.
    void TakeValuesQuietly();
    int CellOfEdit(const QObject* edit) const;

    machine::FrameLink& frame_;
    headdrive::VoltageRange range_;
    headdrive::CellValues valueAtFocus_{};
    std::array<ui::SpinEdit*, headdrive::kGridCells> cells_{};
    std::array<QLabel*, headdrive::kGridRows> rowLabels_{};
};

class CVoltageSettingNew2 : public QWidget {
    Q_OBJECT
public:
    static constexpr int IDD = 286;
    static constexpr std::array<int, 4> kRowLabels = {1557, 1558, 1559, 1560};

    explicit CVoltageSettingNew2(QWidget* parent);

    headdrive::CellTexts Texts;

    QLineEdit* Cell(int index) const { return cells_[static_cast<std::size_t>(index)]; }
    QLabel* RowLabel(int row) const { return rowLabels_[static_cast<std::size_t>(row)]; }

    void DoDataExchange(ui::DataExchange& dx);
    bool UpdateData(bool store);

    // Places the heads' values of a voltage table; the cells no head reaches keep their texts.
    int ShowCurrentVoltages(const headdrive::VoltageTable& table);

private:
    bool OnInitDialog();

    std::array<QLineEdit*, headdrive::kGridCells> cells_{};
    std::array<QLabel*, headdrive::kGridRows> rowLabels_{};
};

// The row labels of either page as the layout wants them.
void ApplyRowLabels(const std::array<QLabel*, headdrive::kGridRows>& labels, const PrintParam& param);

} // namespace headdrivewin
