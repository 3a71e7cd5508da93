/*
 * Builds two grids of 64 cells, eight labelled rows of eight, one for entering voltages and one
 * for showing the current ones. On the entry page the numbers in Values are the master copy:
 * UpdateData moves them to or from all cells at once, steps and reverts change Values and write
 * them back, and OnSet builds the transfer from them. The display page works in the same way with
 * Texts, which ShowCurrentVoltages refreshes. Both pages read the shared print parameters when
 * they are built, so these must exist by then.
 */
#include "headdrivewin/voltagepages.h"

#include "machine/framelink.h"
#include "params/printparam.h"
#include "ui/controls.h"
#include "ui/exchange.h"
#include "ui/spinedit.h"
#include "ui/text.h"

#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <cmath>

namespace headdrivewin {

namespace hd = headdrive;

// Edit and spin ids of the cells, row by row. A cell's index is row * 8 + column, so index 35 is
// row 4, column 3; Values and valueAtFocus_ use the same index.
const std::array<CellIds, hd::kGridCells> kSettingCells = {{
    {552, 480},   {568, 493},   {576, 486},   {586, 506},   {591, 514},   {595, 521},   {600, 527},
    {604, 531},   {352, 731},   {371, 735},   {375, 737},   {379, 739},   {383, 741},   {387, 743},
    {391, 745},   {394, 747},   {664, 303},   {674, 307},   {678, 310},   {683, 323},   {688, 327},
    {692, 332},   {696, 338},   {700, 343},   {1380, 312},  {1383, 317},  {1386, 320},  {1389, 325},
    {1392, 330},  {1395, 335},  {1398, 340},  {1401, 345},  {800, 489},   {804, 497},   {808, 502},
    {812, 510},   {814, 518},   {816, 524},   {818, 529},   {820, 533},   {1381, 790},  {1384, 792},
    {1387, 793},  {1390, 794},  {1393, 795},  {1396, 796},  {1399, 797},  {1402, 798},  {1382, 1404},
    {1385, 1405}, {1388, 1406}, {1391, 1407}, {1413, 1408}, {1414, 1409}, {1415, 1410}, {1416, 822},
    {1394, 1411}, {1397, 1412}, {1400, 1417}, {1403, 1418}, {1419, 1420}, {1421, 1422}, {1423, 1424},
    {1425, 823},
}};

// Same cell order as kSettingCells. Ids such as 1418 appear in both tables, so an id identifies a
// control only within its own page.
const std::array<int, hd::kGridCells> kCurrentCells = {
    551,  567,  575,  585,  590,  594, 599, 603, // K
    351,  370,  374,  378,  382,  386, 390, 393, // C
    663,  673,  677,  682,  687,  691, 695, 699, // M
    1418, 1421, 1424, 1427, 1430, 823, 826, 829, // Y
    799,  803,  807,  811,  813,  815, 817, 819, // Lc
    1419, 1422, 1425, 1428, 1431, 824, 827, 830, // Lm
    1420, 1423, 1426, 1429, 1432, 825, 828, 831, // W
    1433, 1434, 1435, 1436, 1437, 832, 833, 834, // O
};

namespace {

constexpr const char* kRowNames[hd::kGridRows] = {"K", "C", "M", "Y", "Lc", "Lm", "W", "O"};
constexpr int kCellEditWidth = 44;

// The column headings and row labels of a page's grid; the labels of the last four rows get their ids.
void AddGridLabels(QWidget* page, QGridLayout* grid, const std::array<int, 4>& labelIds,
                   std::array<QLabel*, hd::kGridRows>& labels) {
    // The headings take row 0 and column 0 of the layout, so the cells of both pages sit one
    // further: cell 35 goes to layout row 5, column 4.
    for (int column = 0; column < hd::kGridColumns; ++column)
        grid->addWidget(new QLabel(QString::number(column), page), 0, column + 1, Qt::AlignHCenter);
    for (int row = 0; row < hd::kGridRows; ++row) {
        auto* label = new QLabel(kRowNames[row], page);
        if (row >= hd::kRowLc)
            ui::SetControlId(label, labelIds[static_cast<std::size_t>(row - hd::kRowLc)]);
        labels[static_cast<std::size_t>(row)] = label;
        grid->addWidget(label, row + 1, 0);
    }
    grid->setColumnStretch(hd::kGridColumns + 1, 1);
}

PrintParam& Param() {
    return *GetPrintParam();
}

} // namespace

// Only the rows from kRowLc on can be renamed or hidden; the rows before it keep their names.
// Hiding affects the label, not the cells of the row.
void ApplyRowLabels(const std::array<QLabel*, hd::kGridRows>& labels, const PrintParam& param) {
    const auto wanted = hd::VoltageRowLabels(param);
    for (std::size_t i = 0; i < wanted.size(); ++i) {
        QLabel* label = labels[hd::kRowLc + i];
        if (wanted[i].kind == hd::RowLabel::Kind::Text)
            label->setText(ui::ToQString(wanted[i].text));
        else if (wanted[i].kind == hd::RowLabel::Kind::Hidden)
            label->hide();
    }
}

CVoltageSettingNew::CVoltageSettingNew(machine::FrameLink& frame, QWidget* parent)
    : QWidget(parent), frame_(frame) {
    ui::SetControlId(this, IDD);
    auto* grid = new QGridLayout(this);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(4);
    AddGridLabels(this, grid, kRowLabels, rowLabels_);
    for (int index = 0; index < hd::kGridCells; ++index) {
        const CellIds ids = kSettingCells[static_cast<std::size_t>(index)];
        auto* cell = new ui::SpinEdit(ids.edit, ids.spin, this);
        cell->Edit()->setFixedWidth(kCellEditWidth);
        // The filter turns focus changes of the edit into OnCellFocusIn and OnCellFocusOut.
        cell->Edit()->installEventFilter(this);
        cell->SetStepHandler([this, index](int delta) { OnCellStep(index, delta); });
        cells_[static_cast<std::size_t>(index)] = cell;
        grid->addWidget(cell, index / hd::kGridColumns + 1, index % hd::kGridColumns + 1);
    }
    auto* set = ui::SetControlId(new QPushButton(ui::DialogText(IDD, IDC_SET), this), IDC_SET);
    connect(set, &QPushButton::clicked, this, &CVoltageSettingNew::OnSet);
    grid->addWidget(set, hd::kGridRows + 1, hd::kGridColumns - 1, 1, 2);
    grid->setRowStretch(hd::kGridRows + 2, 1);
    // Comes last because it writes into the cells and row labels created above.
    OnInitDialog();
}

bool CVoltageSettingNew::OnInitDialog() {
    const PrintParam& param = Param();
    range_ = hd::PageVoltageRange(param);
    Values = hd::FilledVoltageCells(param);
    ApplyRowLabels(rowLabels_, param);
    UpdateData(false);
    return true;
}

void CVoltageSettingNew::EnableCell(int index, bool enabled) {
    Cell(index)->Edit()->setEnabled(enabled);
    Cell(index)->Spin()->setEnabled(enabled);
}

void CVoltageSettingNew::DoDataExchange(ui::DataExchange& dx) {
    for (std::size_t i = 0; i < cells_.size(); ++i)
        dx.Real(cells_[i]->Edit(), Values[i]);
}

bool CVoltageSettingNew::UpdateData(bool store) {
    return ui::UpdateData(store, [this](ui::DataExchange& dx) { DoDataExchange(dx); });
}

// Unlike UpdateData(true) this shows no message: a cell whose text is no number keeps its previous
// entry in Values. toFloat also accepts "nan" and "inf", which the finite test keeps out.
void CVoltageSettingNew::TakeValuesQuietly() {
    for (std::size_t i = 0; i < cells_.size(); ++i) {
        bool isNumber = false;
        const float value = cells_[i]->Edit()->text().trimmed().toFloat(&isNumber);
        if (isNumber && std::isfinite(value))
            Values[i] = value;
    }
}

// Remembers the value before the edit, which OnCellFocusOut hands to RevertedVoltage.
void CVoltageSettingNew::OnCellFocusIn(int index) {
    TakeValuesQuietly();
    valueAtFocus_[static_cast<std::size_t>(index)] = Values[static_cast<std::size_t>(index)];
}

// A revert rewrites all cells through UpdateData(false), so all of them are read first; otherwise
// values typed in other cells would be lost.
void CVoltageSettingNew::OnCellFocusOut(int index) {
    TakeValuesQuietly();
    const auto i = static_cast<std::size_t>(index);
    if (auto reverted = hd::RevertedVoltage(Values[i], valueAtFocus_[i], range_)) {
        Values[i] = *reverted;
        UpdateData(false);
    }
}

void CVoltageSettingNew::OnCellStep(int index, int delta) {
    // a value that is no number keeps its message and the focus: nothing steps
    if (!UpdateData(true))
        return;
    // The step starts from the number now in the cell, since UpdateData(true) has just read it.
    const auto i = static_cast<std::size_t>(index);
    Values[i] = hd::SteppedVoltage(Values[i], delta, range_);
    UpdateData(false);
}

// One cell that is no number stops the whole transfer. Without a device nothing is sent and no
// message appears.
void CVoltageSettingNew::OnSet() {
    if (!UpdateData(true))
        return;
    if (device::CZorVanDeviceInterface* device = frame_.Device())
        hd::SendVoltages(*device, hd::BuildVoltageSend(Param(), Values));
}

int CVoltageSettingNew::CellOfEdit(const QObject* edit) const {
    for (std::size_t i = 0; i < cells_.size(); ++i)
        if (cells_[i]->Edit() == edit)
            return static_cast<int>(i);
    return -1;
}

// Only watches: the event goes on to the edit, which needs it for its own focus handling. A
// disabled cell is skipped, so losing the focus does not revert its value.
bool CVoltageSettingNew::eventFilter(QObject* watched, QEvent* event) {
    const auto type = event->type();
    if (type == QEvent::FocusIn || type == QEvent::FocusOut) {
        const int index = CellOfEdit(watched);
        if (index >= 0 && cells_[static_cast<std::size_t>(index)]->Edit()->isEnabled()) {
            if (type == QEvent::FocusIn)
                OnCellFocusIn(index);
            else
                OnCellFocusOut(index);
        }
    }
    return QWidget::eventFilter(watched, event);
}

CVoltageSettingNew2::CVoltageSettingNew2(QWidget* parent) : QWidget(parent) {
    ui::SetControlId(this, IDD);
    auto* grid = new QGridLayout(this);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(4);
    AddGridLabels(this, grid, kRowLabels, rowLabels_);
    for (int index = 0; index < hd::kGridCells; ++index) {
        auto* cell = ui::SetControlId(new QLineEdit(this), kCurrentCells[static_cast<std::size_t>(index)]);
        cell->setReadOnly(true);
        cell->setFixedWidth(kCellEditWidth + 14);
        cells_[static_cast<std::size_t>(index)] = cell;
        grid->addWidget(cell, index / hd::kGridColumns + 1, index % hd::kGridColumns + 1);
    }
    grid->setRowStretch(hd::kGridRows + 1, 1);
    OnInitDialog();
}

bool CVoltageSettingNew2::OnInitDialog() {
    const PrintParam& param = Param();
    // Texts must be filled before UpdateData(false) copies it to the cells.
    Texts = hd::InitialVoltageTexts(param);
    ApplyRowLabels(rowLabels_, param);
    UpdateData(false);
    return true;
}

void CVoltageSettingNew2::DoDataExchange(ui::DataExchange& dx) {
    for (std::size_t i = 0; i < cells_.size(); ++i)
        dx.Text(cells_[i], Texts[i]);
}

bool CVoltageSettingNew2::UpdateData(bool store) {
    return ui::UpdateData(store, [this](ui::DataExchange& dx) { DoDataExchange(dx); });
}

// Brings Texts up to date from the table and the print parameters, then shows it; the result is 0
// in every case.
int CVoltageSettingNew2::ShowCurrentVoltages(const hd::VoltageTable& table) {
    hd::ShowCurrentVoltages(Param(), table, Texts);
    UpdateData(false);
    return 0;
}

} // namespace headdrivewin
