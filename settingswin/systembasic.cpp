/*
 * Moves the basic settings between PrintParam and a form, and switches the current printer from a
 * filtered grid. OnInitDialog builds the controls, fills them and remembers the starting printer
 * for OnCancel. The edits_ and boxes_ maps, keyed by control number, let the loading, checking,
 * storing and locking code run over the tables in settings instead of naming each box. Choosing a
 * printer changes the shared PrintParam at once and reloads the sheet's other pages, while typed
 * values reach it only through StoreSettings.
 */
#include "settingswin/systembasic.h"

#include "params/paramload.h"
#include "params/paramsave.h"
#include "params/printparam.h"
#include "settings/basicsettings.h"
#include "settingswin/pagekit.h"
#include "settingswin/systemlist.h"
#include "settingswin/systemlistpro.h"
#include "ui/controls.h"
#include "ui/exchange.h"
#include "ui/gridctrl.h"
#include "ui/messagebox.h"
#include "ui/text.h"

#include <QComboBox>
#include <QCursor>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

namespace settingswin {

namespace {

constexpr int kRestartMessage = 28;
constexpr int kCurrentPrinterTip = 4102;
constexpr int kGridHeaderStrings[] = {4096, 4097, 4100, 4098, 4099, 4101};
// The static texts of the page: group titles, then the items of the list boxes.
enum BasicText {
    kSystemGroup = 0,
    kSystemBasicGroup = 1,
    kPositionGroup = 2,
    kSystemOtherGroup = 3,
    // Each kFirst value opens a run of item texts: 12 to 14 for the three directions, 15 to 19 for
    // the five bit widths. A sixth bit width would run into kMenuItem at 20.
    kFirstLogType = 4,
    kFirstLogDensity = 6,
    kFirstUsbMode = 8,
    kFirstUvVersion = 10,
    kFirstDirection = 12,
    kFirstBitWidth = 15,
    kMenuItem = 20,
    kPrinterGroup = 21,
    kCurrentPrinterLabel = 22,
};

// Menu 296, the grid's pop-up.
constexpr const char* kSetPrinterMenu = "SetPrinter";

// Gives the first of the two item texts of a two-choice box; for 1756 it is 6, so BuildForm adds
// texts 6 and 7.
int FirstItemText(int control) {
    switch (control) {
    case 1755:
        return kFirstLogType;
    case 1756:
        return kFirstLogDensity;
    case 1337:
        return kFirstUsbMode;
    case 1546:
        return kFirstUvVersion;
    default:
        return kFirstDirection;
    }
}

// The boxes of each group, in the order of the form; a number of the edit table or a list box.
constexpr int kSystemControls[] = {1146, 1169, 1077, 1095, 837, 1518, 1755, 1756};
constexpr int kBasicControls[] = {1147, 1148, 1149, 1150, 1151, 1152, 1153, 1154, 1155,
                                  1156, 1157, 1158, 1174, 1175, 1177, 1167, 848,  1337,
                                  1220, 1076, 1547, 1701, 1702, 1718, 1721, 1724};
constexpr int kPositionControls[] = {1159, 1160, 1161, 1163, 546, 547};
constexpr int kOtherControls[] = {555, 356, 1368, 665, 801, 1377, 1162, 1369, 1546, 1657, 1733, 1734};

// Decides whether BuildForm makes a combo box or an edit. Language and output bit width are tested
// by number because they are loaded and stored apart from the choice table.
bool IsListBox(int control) {
    if (control == settings::kOutputBitWidthControl || control == CSystemSettingBasic::IDC_LANGUAGE)
        return true;
    const auto choices = settings::BasicChoices();
    return std::any_of(choices.begin(), choices.end(),
                       [control](const auto& c) { return c.control == control; });
}

// An index outside the list, such as 5 in a box of 3 items, leaves the box with nothing selected
// (-1).
void Select(QComboBox* box, int index) {
    box->setCurrentIndex(index >= 0 && index < box->count() ? index : -1);
}

} // namespace

CSystemSettingBasic::CSystemSettingBasic(machine::FrameLink& frame, std::function<void()> rebuildCalibration)
    : CSettingsPage(frame, IDD), rebuildCalibration_(std::move(rebuildCalibration)) {}

// BuildForm must come first, since the loaders look controls up in the maps it fills. atStart_ is
// taken before the operator can switch printers, so OnCancel has the printer to go back to, and
// the filters must hold their items before the grid reads them.
bool CSystemSettingBasic::OnInitDialog() {
    BuildForm();
    LoadSettings();
    atStart_ = settings::CurrentPrinterAtStart(*GetPrintParam());
    LoadPrinterEntries();
    FillPrinterGrid(true);
    return true;
}

void CSystemSettingBasic::BuildForm() {
    auto* layout = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    auto* right = new QVBoxLayout;
    layout->addLayout(left, 3);
    layout->addLayout(right, 2);
    auto group = [this](int title, std::span<const int> controls, int columns) {
        auto* box = new QGroupBox(StaticText(title), this);
        auto* grid = new QGridLayout(box);
        int i = 0;
        for (int control : controls) {
            // Places the controls row by row: with 4 columns the sixth control has i = 5, which
            // gives row 1 and pair 1, so its label is in grid column 2.
            const int row = i / columns, pair = i % columns;
            ++i;
            if (IsListBox(control)) {
                QComboBox* combo = AddCombo(grid, control, row, pair);
                boxes_[control] = combo;
                // activated and textEdited fire for the operator's actions only, so filling the
                // form in LoadSettings does not mark the page modified.
                connect(combo, &QComboBox::activated, this, [this] { SetModified(); });
            } else {
                QLineEdit* edit = AddEdit(grid, control, row, pair);
                edits_[control] = edit;
                connect(edit, &QLineEdit::textEdited, this, [this] { SetModified(); });
            }
        }
        return box;
    };
    left->addWidget(group(kSystemGroup, kSystemControls, 4));
    left->addWidget(group(kSystemBasicGroup, kBasicControls, 3));
    left->addWidget(group(kPositionGroup, kPositionControls, 3));
    auto* other = group(kSystemOtherGroup, kOtherControls, 3);
    auto* unlock = ui::SetControlId(new QPushButton(Text(IDC_UNLOCK), other), IDC_UNLOCK);
    // The twelve controls of this group fill rows 0 to 3 at three pairs a row, so row 4 is the
    // first free one; a further row of controls would collide with the button.
    static_cast<QGridLayout*>(other->layout())->addWidget(unlock, 4, 0, 1, 2);
    connect(unlock, &QPushButton::clicked, this, &CSystemSettingBasic::UnlockParameters);
    left->addWidget(other);
    left->addStretch(1);

    for (int i = 0; i < 2; ++i)
        boxes_[1755 + i]->addItems(
            {StaticText(FirstItemText(1755 + i)), StaticText(FirstItemText(1755 + i) + 1)});
    for (int control : {1337, 1546})
        boxes_[control]->addItems(
            {StaticText(FirstItemText(control)), StaticText(FirstItemText(control) + 1)});
    for (int control : {1701, 1702})
        for (int k = 0; k < 3; ++k)
            boxes_[control]->addItem(StaticText(kFirstDirection + k));
    for (int k = 0; k < 5; ++k)
        boxes_[settings::kOutputBitWidthControl]->addItem(StaticText(kFirstBitWidth + k));
    // nothing is selected until a value selects it
    for (auto& [control, box] : boxes_)
        box->setCurrentIndex(-1);

    // the printer box is kept for its selection only
    auto* printer = ui::SetControlId(new QComboBox(this), IDC_PRINTER);
    printer->hide();
    printer->setEnabled(false);
    // StoreSettings reads the hidden box's index back into SystemSettings.Printer, so its items
    // have to stay in step with PrinterList.
    boxes_[IDC_PRINTER] = printer;

    current_ = ui::MarkDataText(ui::SetControlId(new QLabel(this), IDC_CURRENT_PRINTER));
    QFont font = current_->font();
    font.setPixelSize(14);
    font.setWeight(QFont::DemiBold);
    font.setUnderline(true);
    current_->setFont(font);
    current_->setStyleSheet("color: rgb(200,0,5);");
    current_->setToolTip(ui::ToQString(res::LoadString(kCurrentPrinterTip)));
    auto* currentRow = new QHBoxLayout;
    currentRow->addWidget(new QLabel(StaticText(kCurrentPrinterLabel), this));
    currentRow->addWidget(current_, 1);
    right->addLayout(currentRow);
    right->addWidget(BuildPrinterBox(), 1);
}

QWidget* CSystemSettingBasic::BuildPrinterBox() {
    auto* box = ui::SetControlId(new QGroupBox(StaticText(kPrinterGroup), this), 845);
    auto* layout = new QVBoxLayout(box);
    auto* row = new QHBoxLayout;
    // FilterChoice and LoadPrinterEntries index filters_ by position, so the order of
    // kFilterControls must match that of the title strings and the filter sets.
    for (int control : settings::kFilterControls) {
        // the printer files' own series, makers, drop sizes and models
        auto* filter = ui::MarkDataText(ui::SetControlId(new QComboBox(box), control));
        connect(filter, &QComboBox::activated, this, [this] { FillPrinterGrid(false); });
        filters_.push_back(filter);
        row->addWidget(filter);
    }
    layout->addLayout(row);
    grid_ = ui::SetControlId(new ui::GridCtrl(box), IDC_PRINTER_GRID);
    grid_->SetCellBackground(kCellBackground);
    grid_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(grid_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        const QModelIndex index = grid_->indexAt(at);
        if (index.isValid())
            OnGridRightClick(index.row(), index.column());
    });
    layout->addWidget(grid_, 1);
    return box;
}

// Copies PrintParam into the controls and locks the kLockedControls again, even after
// UnlockParameters. Printer and language names are appended, so a caller that loads a second time
// must clear those two boxes first, as OnSetDefaultPrinter does. Every control in the edit and
// choice tables needs a box on the form, because at() throws for one that is missing.
bool CSystemSettingBasic::LoadSettings() {
    PrintParam& param = *GetPrintParam();
    QComboBox* printer = boxes_[IDC_PRINTER];
    QComboBox* language = boxes_[IDC_LANGUAGE];
    for (const auto& name : param.PrinterList)
        printer->addItem(ui::ToQString(name));
    Select(printer, param.SystemSettings.Printer);
    // the settings' language codes, shown as the settings hold them
    ui::MarkDataText(language);
    for (const auto& code : param.LanguageList)
        language->addItem(ui::ToQString(code));
    Select(language, param.SystemSettings.Language);
    for (const auto& edit : settings::BasicEdits()) {
        QLineEdit* box = edits_.at(edit.control);
        // The type of the field picks the formatting at compile time. Doubles get 15 significant
        // digits: 0.1 shows as 0.1, where 17 digits would show 0.10000000000000001.
        std::visit(
            [&](auto field) {
                const auto& value = field(param);
                using T = std::decay_t<decltype(value)>;
                if constexpr (std::is_same_v<T, std::string>)
                    box->setText(ui::ToQString(value));
                else if constexpr (std::is_same_v<T, double>)
                    box->setText(QString::number(value, 'g', 15));
                else
                    box->setText(QString::number(value));
            },
            edit.field);
    }
    for (const auto& choice : settings::BasicChoices())
        Select(boxes_.at(choice.control), settings::ChoiceItem(choice, choice.field(param)));
    // On the first load a width with no matching item leaves the box unselected, and StoreSettings
    // then keeps the stored width.
    if (auto item = settings::OutputBitWidthItem(param.MachineSettings.OutputBitWidth))
        Select(boxes_.at(settings::kOutputBitWidthControl), *item);
    edits_.at(settings::kMoveCardNumControl)->setText(QString::number(param.MachineSettings.MoveCardNum));
    ShowCurrentPrinter();
    for (int control : settings::kLockedControls) {
        if (auto found = edits_.find(control); found != edits_.end())
            found->second->setEnabled(false);
        else if (auto box = boxes_.find(control); box != boxes_.end())
            box->second->setEnabled(false);
    }
    return true;
}

void CSystemSettingBasic::ShowCurrentPrinter() {
    const PrintParam& param = *GetPrintParam();
    const int index = param.SystemSettings.Printer;
    // The sign is tested before the cast, as -1 cast to size_t would be a huge number; an index
    // outside the list shows an empty name.
    const bool listed = index >= 0 && static_cast<std::size_t>(index) < param.PrinterList.size();
    current_->setText(listed ? ui::ToQString(param.PrinterList[index]) : QString());
}

// Only enables the controls and leaves their values alone. A locked control may be an edit or a
// list box, so both maps are searched, and a number in neither is passed over.
void CSystemSettingBasic::UnlockParameters() {
    for (int control : settings::kLockedControls) {
        if (auto found = edits_.find(control); found != edits_.end())
            found->second->setEnabled(true);
        else if (auto box = boxes_.find(control); box != boxes_.end())
            box->second->setEnabled(true);
    }
}

// Writes into whichever PrintParam it is given: OnKillActive passes a copy to test the values,
// StoreSettings the live one to keep them. All the edits share one StoreValues, so a refusal
// anywhere in the loop shows in the final Ok().
bool CSystemSettingBasic::ExchangeEdits(PrintParam& param) {
    // the framework's checks: the first refused value is said, it and the values after it keep their
    // settings
    ui::StoreValues check;
    for (const auto& edit : settings::BasicEdits()) {
        QLineEdit* box = edits_.at(edit.control);
        std::visit(
            [&](auto field) {
                auto& value = field(param);
                using T = std::decay_t<decltype(value)>;
                if constexpr (std::is_same_v<T, std::string>) {
                    check.Text(box, value);
                } else if constexpr (std::is_same_v<T, double>) {
                    check.Real(box, value);
                } else {
                    int number = value;
                    check.Int(box, number);
                    value = number;
                }
            },
            edit.field);
    }
    return check.Ok();
}

bool CSystemSettingBasic::OnKillActive() {
    // leaving the page checks its values on a copy: the settings change only with OK or Apply
    PrintParam copy(*GetPrintParam());
    return ExchangeEdits(copy);
}

bool CSystemSettingBasic::StoreSettings() {
    PrintParam& param = *GetPrintParam();
    ExchangeEdits(param);
    // Language and printer are stored as positions in LanguageList and PrinterList, not as texts;
    // LoadSettings added the items in the order of those lists.
    param.SystemSettings.Language = boxes_.at(IDC_LANGUAGE)->currentIndex();
    param.SystemSettings.Printer = boxes_.at(IDC_PRINTER)->currentIndex();
    for (const auto& choice : settings::BasicChoices())
        choice.field(param) = boxes_.at(choice.control)->currentIndex();
    // The item's position picks the width from kOutputBitWidths; the test for -1 keeps the old
    // width and avoids a read before the array.
    const int width = boxes_.at(settings::kOutputBitWidthControl)->currentIndex();
    if (width >= 0)
        param.MachineSettings.OutputBitWidth = settings::kOutputBitWidths[width];
    param.MachineSettings.MoveCardNum =
        TextToInt(edits_.at(settings::kMoveCardNumControl)->text().toStdString());
    return true;
}

// Item 0 of each filter is its title and stands for no restriction. Refilling does not send
// activated, so FillPrinterGrid has to be called afterwards for the grid to show the new entries.
void CSystemSettingBasic::LoadPrinterEntries() {
    entries_ = LoadPrinterList();
    const settings::PrinterFilterSets sets = settings::BuildFilterSets(entries_);
    for (int f = 0; f < 4; ++f) {
        QComboBox* filter = filters_[f];
        filter->clear();
        filter->addItem(ui::ToQString(res::LoadString(settings::kFilterTitleStrings[f])));
        for (const auto& text : sets[f])
            filter->addItem(ui::ToQString(text));
        filter->setCurrentIndex(0);
    }
}

settings::PrinterFilterChoice CSystemSettingBasic::FilterChoice() const {
    settings::PrinterFilterChoice choice;
    for (int f = 0; f < 4; ++f)
        if (filters_[f]->currentIndex() > 0)
            choice[f] = filters_[f]->currentText().toStdString();
    return choice;
}

// Rebuilds the grid from entries_: row 0 holds the headings, column 0 a running number and columns
// 1 to 6 the cells. The number counts only the rows shown, so it is not an index into entries_.
void CSystemSettingBasic::FillPrinterGrid(bool showAll) {
    const auto rows = settings::PrinterRows(entries_, FilterChoice(), showAll);
    grid_->SetShape(1, 7, 1, 1);
    for (int c = 0; c < 6; ++c)
        grid_->SetItemText(0, c + 1, ui::ToQString(res::LoadString(kGridHeaderStrings[c])));
    int number = 0;
    for (const auto& row : rows) {
        const int r = grid_->AppendRow(QString::number(++number));
        for (int c = 0; c < 6; ++c)
            grid_->SetItemText(r, c + 1, ui::ToQString(row.cells[c]));
    }
    grid_->AutoSize();
    grid_->horizontalHeader()->setStretchLastSection(false);
    int used = 0;
    for (int c = 0; c < 7; ++c)
        used += grid_->columnWidth(c);
    // every column in sight: the sheet grows to the grid rather than hide its head and drop columns
    grid_->setMinimumWidth(
        std::max(grid_->minimumWidth(),
                 used + 2 * grid_->frameWidth() + grid_->verticalScrollBar()->sizeHint().width()));
    // Width left over goes to column 1: with a viewport of 700 and columns adding up to 640, it
    // grows by 60.
    const int spare = grid_->viewport()->width() - used;
    if (spare > 0)
        grid_->setColumnWidth(1, grid_->columnWidth(1) + spare);
}

void CSystemSettingBasic::OnSetDefaultPrinter() {
    const QList<int> rows = grid_->SelectedRows();
    if (rows.size() != 1 || rows.front() < 1)
        return;
    // Both saves run before the switch, while PrintParam still holds the settings of the printer
    // being left.
    SaveMachineParam();
    SaveParam();
    PrintParam& param = *GetPrintParam();
    // The entry is found by the text in column 1, because with a filter on, grid row 1 may be any
    // entry of the list.
    const int entry = settings::FindPrinterEntry(entries_, grid_->GetItemText(rows.front(), 1).toStdString());
    if (entry >= 0 && settings::SwitchCurrentPrinter(param, entries_[entry])) {
        boxes_[IDC_PRINTER]->clear();
        boxes_[IDC_LANGUAGE]->clear();
        LoadSettings();
        if (ui::PropertySheet* sheet = Sheet()) {
            // each page is shown before it reloads, so that its controls exist
            if (sheet->SetActivePage(1))
                if (auto* lists = dynamic_cast<CSystemSettingList*>(sheet->GetPage(1)))
                    lists->LoadLists();
            if (sheet->SetActivePage(2))
                if (auto* modes = dynamic_cast<CSystemSettingListPro*>(sheet->GetPage(2))) {
                    modes->ResetResolutionBoxes();
                    modes->ReloadGrids();
                }
            // dynamic_cast gives null when page 3 does not implement SettingsRefresh, and its
            // reload is then passed over.
            if (param.SystemSettings.IfShowMotinCtrl == 1 && sheet->SetActivePage(3))
                if (auto* motion = dynamic_cast<SettingsRefresh*>(sheet->GetPage(3)))
                    motion->RefreshControls();
            sheet->SetActivePage(0);
        }
    }
    SetModified();
}

// Acts only on a cell below the headings that is already selected, so the clicked row is also in
// the selection that OnSetDefaultPrinter reads afterwards.
void CSystemSettingBasic::OnGridRightClick(int row, int column, std::function<bool()> choose) {
    if (grid_->selectedItems().isEmpty() || row < 1)
        return;
    const QTableWidgetItem* cell = grid_->item(row, column);
    if (!cell || !cell->isSelected())
        return;
    bool chosen = false;
    if (choose) {
        chosen = choose();
    } else {
        QMenu menu(this);
        menu.setObjectName(kSetPrinterMenu);
        QAction* item = menu.addAction(StaticText(kMenuItem));
        chosen = menu.exec(QCursor::pos() + QPoint(5, 0)) == item;
    }
    if (chosen)
        OnSetDefaultPrinter();
    ui::MessageBox(res::LoadString(kRestartMessage));
    if (rebuildCalibration_)
        rebuildCalibration_();
}

// Typed values that were not stored need no undoing, but a printer switch has already changed
// PrintParam, so it is reversed from atStart_.
void CSystemSettingBasic::OnCancel() {
    settings::RestorePrinterAtStart(*GetPrintParam(), atStart_);
}

} // namespace settingswin
