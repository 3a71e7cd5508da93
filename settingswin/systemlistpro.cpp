/*
 * Edits the head table and the print mode table of the settings in two grids. ReloadGrids fills
 * both from PrintParam and StoreGrids reads them back, so typed or added cells live only in the
 * grids until they are stored. In both grids row 0 holds the headings and column 0 the row titles,
 * which is why settings indexes are shifted by one in each direction. The two resolution boxes
 * supply the heading of a new mode column.
 */
#include "settingswin/systemlistpro.h"

#include "params/printparam.h"
#include "settings/headtable.h"
#include "settingswin/pagekit.h"
#include "ui/controls.h"
#include "ui/gridctrl.h"
#include "ui/text.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace settingswin {

namespace {

ui::GridCtrl* MakeGrid(int id, QWidget* parent) {
    auto* grid = ui::SetControlId(new ui::GridCtrl(parent), id);
    grid->SetCellBackground(kCellBackground);
    QFont font("MS Shell Dlg");
    font.setPixelSize(12);
    grid->setFont(font);
    return grid;
}

} // namespace

CSystemSettingListPro::CSystemSettingListPro(machine::FrameLink& frame) : CSettingsPage(frame, IDD) {}

bool CSystemSettingListPro::OnInitDialog() {
    auto* layout = new QVBoxLayout(this);
    auto* headBox = ui::SetControlId(new QGroupBox(Text(841), this), 841);
    heads_ = MakeGrid(IDC_HEAD_TABLE, headBox);
    (new QVBoxLayout(headBox))->addWidget(heads_);
    auto* modeBox = ui::SetControlId(new QGroupBox(Text(844), this), 844);
    modes_ = MakeGrid(IDC_MODE_GRID, modeBox);
    modes_->setStyleSheet("QTableWidget { background: white; }");
    auto* modeLayout = new QVBoxLayout(modeBox);
    modeLayout->addWidget(modes_);
    auto* row = new QGridLayout;
    hori_ = AddCombo(row, IDC_HORI_RESOLUTION, 0, 0);
    ver_ = AddCombo(row, IDC_VER_RESOLUTION, 0, 1);
    auto* add = ui::SetControlId(new QPushButton(Text(IDC_ADD), this), IDC_ADD);
    auto* apply = ui::SetControlId(new QPushButton(Text(IDC_APPLY), this), IDC_APPLY);
    for (QPushButton* button : {add, apply})
        button->setStyleSheet("QPushButton:hover { color: rgb(0,128,0); }");
    row->addWidget(add, 0, 4);
    row->addWidget(apply, 0, 5);
    row->setColumnStretch(6, 1);
    modeLayout->addLayout(row);
    layout->addWidget(headBox, 1);
    layout->addWidget(modeBox, 1);
    connect(add, &QPushButton::clicked, this, &CSystemSettingListPro::OnAddResolution);
    connect(apply, &QPushButton::clicked, this, [this] {
        // Storing comes first because ReloadGrids overwrites the grids from PrintParam, which
        // would lose the edits. The boxes are emptied before the reload, as it appends to them.
        StoreGrids();
        ResetResolutionBoxes();
        ReloadGrids();
    });
    ReloadGrids();
    return true;
}

// Appends to the resolution boxes without clearing them, so ResetResolutionBoxes must run before
// any call after the one in OnInitDialog; otherwise the vertical box would hold 16 items instead
// of 8.
void CSystemSettingListPro::ReloadGrids() {
    const PrintParam& param = *GetPrintParam();
    FillHeadTable(settings::HeadPositionCount(param));
    FillModeGrid();
    for (const auto& text : param.PrintModeLists.HoriPrintResolutionList)
        hori_->addItem(ui::ToQString(text));
    // Offers the multiples 1 to 8 of the printer's resolution: 360 gives 360, 720 and so on up to
    // 2880. The widening to long long comes before the product.
    for (int k = 1; k <= 8; ++k)
        ver_->addItem(QString::number(static_cast<long long>(k) * param.MachineSettings.PrinterResolution));
    hori_->setCurrentIndex(hori_->count() > 0 ? 0 : -1);
    ver_->setCurrentIndex(0);
}

bool CSystemSettingListPro::ResetResolutionBoxes() {
    hori_->clear();
    ver_->clear();
    return true;
}

bool CSystemSettingListPro::StoreGrids() {
    PrintParam& param = *GetPrintParam();
    StoreHeadTable(settings::HeadPositionCount(param));
    settings::StoreModeGrid(param, ModeGridCells());
    return true;
}

bool CSystemSettingListPro::OnApply() {
    ResetResolutionBoxes();
    ReloadGrids();
    OnOK();
    return true;
}

void CSystemSettingListPro::FillHeadTable(int positions) {
    const PrintParam& param = *GetPrintParam();
    heads_->SetShape(1, positions + 1, 1, 1);
    heads_->SetEditable(true);
    heads_->setColumnWidth(0, 70);
    for (int i = 0; i < positions; ++i) {
        heads_->SetItemText(0, i + 1, QString::number(i + 1));
        heads_->setColumnWidth(i + 1, 45);
    }
    const settings::HeadTableTexts texts = settings::HeadTableFromParams(param, positions);
    for (int r = 0; r < settings::kHeadTableRows; ++r) {
        const int row = heads_->AppendRow(StringText(settings::kHeadRowTitleStrings[r]));
        for (int i = 0; i < positions; ++i)
            heads_->SetItemText(row, i + 1, ui::ToQString(texts[r][i]));
    }
    // The heading cells take their colours from the first table row: heading i + 1 is coloured by
    // texts[0][i].
    for (int i = 0; i < positions; ++i) {
        const auto colours = settings::ColorHeadCell(texts[0][i], param.MachineSettings.SpecialEightColor);
        heads_->SetItemColours(0, i + 1, QColor(colours.red, colours.green, colours.blue),
                               colours.whiteText ? Qt::white : Qt::black);
    }
    heads_->resizeRowsToContents();
    heads_->resizeColumnToContents(0);
    // Fits the title column to its text but keeps it at 70 pixels or more: a fitted width of 52
    // becomes 70, one of 95 stays.
    heads_->setColumnWidth(0, std::max(70, heads_->columnWidth(0)));
}

// Reads the cells back shifted by one row and column: texts[0][0] comes from grid cell (1, 1).
// `positions` should be the count FillHeadTable laid out, as it is not compared with the grid's
// columns here.
void CSystemSettingListPro::StoreHeadTable(int positions) {
    settings::HeadTableTexts texts;
    for (int r = 0; r < settings::kHeadTableRows; ++r)
        for (int i = 0; i < positions; ++i)
            texts[r].push_back(heads_->GetItemText(r + 1, i + 1).toStdString());
    settings::StoreHeadTable(*GetPrintParam(), texts, positions);
}

void CSystemSettingListPro::MakeModeColumn(int column) {
    modes_->setColumnWidth(column, 100);
    for (int r = 1; r <= settings::kModeRows; ++r)
        modes_->SetCheckCell(r, column, false);
}

void CSystemSettingListPro::FillModeGrid() {
    const settings::ModeGrid grid = settings::ModeGridFromParams(*GetPrintParam());
    modes_->SetShape(1, static_cast<int>(grid.size()) + 1, 1, 1);
    modes_->SetEditable(true);
    modes_->setColumnWidth(0, 70);
    // The `kept` data of a column is not shown in the grid, so it is set aside under the column's
    // heading and ModeGridCells puts it back. The heading is the key because inserting a column
    // shifts the numbers of those after it. Clearing first drops what an earlier fill left.
    kept_.clear();
    for (const auto& column : grid)
        if (!column.kept.empty())
            kept_[column.header] = column.kept;
    for (const auto& row : settings::kModeRowTable)
        modes_->AppendRow(StringText(row.titleString) + row.suffix);
    for (std::size_t i = 0; i < grid.size(); ++i) {
        const int column = static_cast<int>(i) + 1;
        modes_->SetItemText(0, column, ui::ToQString(grid[i].header));
        MakeModeColumn(column);
        for (int r = 0; r < settings::kModeRows; ++r) {
            const settings::ModeCell& cell = grid[i].cells[r];
            if (!cell.ticked)
                continue;
            modes_->SetChecked(r + 1, column, true);
            modes_->SetItemText(r + 1, column, ui::ToQString(cell.text));
        }
    }
    modes_->AutoSize();
}

settings::ModeGrid CSystemSettingListPro::ModeGridCells() const {
    settings::ModeGrid grid;
    for (int column = 1; column < modes_->columnCount(); ++column) {
        settings::ModeColumn data{modes_->GetItemText(0, column).toStdString(), {}};
        // A heading without a kept entry, such as that of a newly added resolution, leaves `kept`
        // empty.
        if (auto found = kept_.find(data.header); found != kept_.end())
            data.kept = found->second;
        for (int r = 0; r < settings::kModeRows; ++r)
            data.cells[r] = {modes_->IsChecked(r + 1, column),
                             modes_->GetItemText(r + 1, column).toStdString()};
        grid.push_back(std::move(data));
    }
    return grid;
}

// Adds a column for the chosen pair, or only selects the column if the pair is already there.
// place.column counts from 0 without the title column, so 2 means grid column 3.
void CSystemSettingListPro::OnAddResolution() {
    const std::string h = hori_->currentText().toStdString();
    const std::string v = ver_->currentText().toStdString();
    const settings::ResolutionPlace place = settings::PlaceResolution(ModeGridCells(), h, v);
    const int column = place.column + 1;
    if (!place.exists) {
        modes_->InsertColumn(ui::ToQString(h + "*" + v), column);
        MakeModeColumn(column);
        SetModified();
    }
    modes_->SelectCell(1, column);
    update();
}

} // namespace settingswin
