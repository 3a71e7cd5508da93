/*
 * Builds a grid of spin edits for one print direction and moves their numbers between the edits
 * and the Values array. The constructor lays out labels and cells, connects the edits and then
 * calls OnInitDialog for ranges and row labels. Later traffic runs through UpdateData, which hands
 * DoDataExchange an exchange object set to show or to store. The two derived classes differ only
 * in the panel they pass to the shared base.
 */
#include "calibrationwin/horizontalpanels.h"

#include "calibration/calibrationlayout.h"
#include "ui/controls.h"
#include "ui/exchange.h"
#include "ui/spinedit.h"
#include "ui/text.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace calibrationwin {

namespace cal = calibration;

namespace {

constexpr int kCellEditWidth = 38;

} // namespace

// panel_ is set in the initialiser list, so TemplateId already answers for the right panel in the
// body. OnInitDialog has to come last: it uses cells_ and rowLabels_ without null checks.
CTestHorizontalDlg::CTestHorizontalDlg(cal::HoriPanel panel, const PrintParam& param, QWidget* parent)
    : QWidget(parent), panel_(panel), changeRule_(panel) {
    ui::SetControlId(this, TemplateId());
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(4, 4, 4, 4);
    grid->setHorizontalSpacing(4);
    grid->setVerticalSpacing(2);
    for (int column = 0; column < cal::kColourColumns; ++column)
        grid->addWidget(new QLabel(QString::number(column), this), 0, column + 1, Qt::AlignHCenter);
    const auto& ids = cal::PanelCells(panel);
    // Grid row 0 holds the column numbers and grid column 0 the row names, so a cell moves by one
    // both ways: row 2, column 0 lands at grid row 3, column 1. Rows can differ in length, hence
    // ColumnsOfRow.
    for (int row = 0; row < cal::kPanelRows; ++row) {
        auto* label = new QLabel(cal::kRowNames[row], this);
        // An id of 0 means the label has no control id of its own.
        if (const int id = cal::RowLabelControl(panel, row))
            ui::SetControlId(label, id);
        rowLabels_[static_cast<std::size_t>(row)] = label;
        grid->addWidget(label, row + 1, 0);
        for (int column = 0; column < cal::ColumnsOfRow(row); ++column) {
            const int index = cal::CellIndex(row, column);
            const int editId = ids[static_cast<std::size_t>(index)].edit;
            auto* cell = new ui::SpinEdit(editId, ids[static_cast<std::size_t>(index)].spin, this);
            cell->Edit()->setFixedWidth(kCellEditWidth);
            cells_[static_cast<std::size_t>(index)] = cell;
            grid->addWidget(cell, row + 1, column + 1);
            // editId is captured by value because the loop variable is gone when the signal fires.
            connect(cell->Edit(), &QLineEdit::textChanged, this, [this, editId] { OnEditChanged(editId); });
        }
    }
    grid->setColumnStretch(cal::kColourColumns + 1, 1);
    grid->setRowStretch(cal::kPanelRows + 1, 1);
    if (panel == cal::HoriPanel::Forward) {
        // the reference every other head is measured against
        Cell(cal::kReferenceCell)->Edit()->setReadOnly(true);
        Cell(cal::kReferenceCell)->Spin()->setEnabled(false);
    }
    OnInitDialog(param);
}

int CTestHorizontalDlg::TemplateId() const {
    return panel_ == cal::HoriPanel::Forward ? cal::kForwardPanelDialog : cal::kReversePanelDialog;
}

void CTestHorizontalDlg::OnInitDialog(const PrintParam& param) {
    for (ui::SpinEdit* cell : cells_)
        cell->SetRange(cal::kCellLow, cal::kCellHigh);
    const auto labels = cal::PanelRowLabels(param);
    for (std::size_t i = 0; i < labels.size(); ++i) {
        QLabel* label = rowLabels_[static_cast<std::size_t>(cal::kLabelledRows[i])];
        if (labels[i].kind == cal::RowLabel::Kind::Text)
            label->setText(ui::ToQString(labels[i].text));
        else if (labels[i].kind == cal::RowLabel::Kind::Hidden)
            label->hide();
    }
    changeRule_.Reset();
}

void CTestHorizontalDlg::DoDataExchange(ui::DataExchange& dx) {
    for (int row = 0; row < cal::kPanelRows; ++row) {
        for (int column = 0; column < cal::ColumnsOfRow(row); ++column) {
            const auto index = static_cast<std::size_t>(cal::CellIndex(row, column));
            // a disabled cell hands back the table's value unchanged: one past the range there must not
            // refuse every store the operator makes
            const bool typed = cells_[index]->Edit()->isEnabledTo(this);
            if (cal::IsRangeChecked(row, column) && typed)
                dx.Int(cells_[index]->Edit(), Values[index], cal::kCellLow, cal::kCellHigh);
            else
                dx.Int(cells_[index]->Edit(), Values[index]);
        }
    }
}

bool CTestHorizontalDlg::UpdateData(bool store) {
    return ui::UpdateData(store, [this](ui::DataExchange& dx) { DoDataExchange(dx); });
}

void CTestHorizontalDlg::OnEditChanged(int edit) {
    // The rule is asked first so that it sees each change, even before SetApplyButton has supplied
    // a button.
    if (changeRule_.OnEditChanged(edit) && apply_)
        apply_->setEnabled(true);
}

CTestHorizontalPosDlg::CTestHorizontalPosDlg(const PrintParam& param, QWidget* parent)
    : CTestHorizontalDlg(cal::HoriPanel::Forward, param, parent) {}

CTestHorizontalRevDlg::CTestHorizontalRevDlg(const PrintParam& param, QWidget* parent)
    : CTestHorizontalDlg(cal::HoriPanel::Reverse, param, parent) {}

} // namespace calibrationwin
