/*
 * Shows the members of a group task as an editable grid and writes changes back to the records of
 * the task view's list. ShowGroupTasks loads the rows, and members_ then mirrors GroupSubTasks,
 * pointer for pointer and in the same order. Code that comes back later asks MembersCurrent first,
 * which reloads the grid when the two differ. An edit travels from cell text through ReadAllRows
 * into the members and on to SaveGroup. The class's own row numbers start at 1, while Qt's rows
 * and the members_ indices start at 0. A group that is printing cannot be reordered.
 */
#include "taskswin/multipletaskdlg.h"

#include "params/printmodes.h"
#include "params/printparam.h"
#include "platform/messagebox.h"
#include "res/strings.h"
#include "taskswin/taskview.h"
#include "taskswin/taskviewrules.h"
#include "ui/controls.h"
#include "ui/framekeys.h"
#include "ui/keys.h"
#include "ui/text.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QTimer>

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace taskswin {

namespace {

// An id of 0 means a column without a title; SetupColumns gives it an empty string instead of
// loading a text.
constexpr int kMultipleHeaderIds[CMultipleTaskDlg::kColumns] = {0,   157, 159, 163, 224,  160,
                                                                186, 168, 173, 18,  62031};
// The shares add up to 1.45, not 1, so the columns together are wider than the grid and it scrolls
// sideways. Column 0 has no share because its width is fixed.
constexpr double kColumnShares[CMultipleTaskDlg::kColumns] = {0,    0.22, 0.08, 0.15, 0.15, 0.25,
                                                              0.12, 0.12, 0.12, 0.12, 0.12};
constexpr int kFirstColumnWidth = 50;
constexpr int kHeaderHeight = 30;

// An index outside the list falls back to the first entry, and an empty list gives an empty
// string. The result is a reference into `list`, so when a temporary list is passed it must be
// used within the same statement.
const std::string& EntryOrFirst(const std::vector<std::string>& list, int index) {
    static const std::string empty;
    if (list.empty())
        return empty;
    if (index < 0 || static_cast<std::size_t>(index) >= list.size())
        index = 0;
    return list[static_cast<std::size_t>(index)];
}

// The index of `text` in `list`; `index` stays when it is not there.
void FindIndex(const std::vector<std::string>& list, const std::string& text, int32_t& index) {
    // The first of several equal entries wins. Callers rely on `index` staying put: an unknown
    // text leaves a member's setting alone, and a start value of -1 shows that nothing matched.
    auto found = std::find(list.begin(), list.end(), text);
    if (found != list.end())
        index = static_cast<int32_t>(found - list.begin());
}

std::string Pair(int a, int b) {
    return std::to_string(a) + " * " + std::to_string(b);
}

// The member's size in millimetres with its own resolutions; the print-type choice uses the exact
// X resolution of the heads.
SizeMm MemberSizeMm(const TaskRecord& member, const PrintParam& settings, bool exactX) {
    SizeMm size = OneImageSizeMm(member.PixelWidth, member.LineCount, member.PrintXResolution,
                                 member.PrintYResolution, settings);
    // Without exactX the width is worked out again from the member's own X resolution and cut to
    // whole millimetres: 1000 pixels at 300 dpi are 84.67, shown as 84. The cap keeps the
    // conversion to int in range, and a resolution of 0 gives width 0 instead of a division by
    // zero.
    if (!exactX)
        size.width =
            member.PrintXResolution > 0
                ? static_cast<int>(std::min(2147483647.0, member.PixelWidth * 25.4 / member.PrintXResolution))
                : 0;
    return size;
}

} // namespace

CMultipleTaskDlg::CMultipleTaskDlg(CTaskView* view, const PrintParam& settings, TaskListDialogHost host,
                                   QWidget* parent)
    : QDialog(parent), view_(view), settings_(settings), host_(std::move(host)) {
    setWindowTitle(ui::DialogText(IDD, res::kCaption));
    setModal(false);
    grid_ = ui::SetControlId(new QTableWidget(0, kColumns, this), IDC_GRID);
    grid_->verticalHeader()->hide();
    grid_->horizontalHeader()->setFixedHeight(kHeaderHeight);
    grid_->horizontalHeader()->setSectionsClickable(false);
    grid_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grid_->setSelectionBehavior(QAbstractItemView::SelectItems);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    // These triggers open an editor just on cells that carry the editable flag. SetCell creates
    // cells without it, and OnGridClick grants it per click.
    grid_->setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::DoubleClicked |
                           QAbstractItemView::EditKeyPressed);
    grid_->setStyleSheet("QTableWidget { background: white; }");
    grid_->setColumnWidth(0, kFirstColumnWidth);
    // The grid would use arrow keys itself to move the current cell, so its key events are looked
    // at first in eventFilter.
    grid_->installEventFilter(this);
    moveUp_ = ui::SetControlId(new QPushButton(ui::DialogText(IDD, IDC_MOVE_UP), this), IDC_MOVE_UP);
    moveDown_ = ui::SetControlId(new QPushButton(ui::DialogText(IDD, IDC_MOVE_DOWN), this), IDC_MOVE_DOWN);
    save_ = ui::SetControlId(new QPushButton(ui::DialogText(IDD, IDC_SAVE), this), IDC_SAVE);
    moveUp_->setEnabled(false);
    moveDown_->setEnabled(false);
    connect(moveUp_, &QPushButton::clicked, this, &CMultipleTaskDlg::OnMoveUp);
    connect(moveDown_, &QPushButton::clicked, this, &CMultipleTaskDlg::OnMoveDown);
    connect(save_, &QPushButton::clicked, this, &CMultipleTaskDlg::OnSave);
    // Qt counts rows from 0, the handlers here from 1.
    connect(grid_, &QTableWidget::cellClicked, this, [this](int r, int c) { OnGridClick(r + 1, c); });
    SetupColumns();
    SetupColWidth(0);
    timer_ = new QTimer(this);
    timer_->setObjectName("ListTimer6");
    connect(timer_, &QTimer::timeout, this, &CMultipleTaskDlg::OnTimer);
    // The first wait has its own length; OnTimer restarts the timer with kTimerMs from then on.
    timer_->start(kTimerFirstMs);
    resize(620, 300);
}

bool CMultipleTaskDlg::SetupColumns() {
    QStringList headers;
    for (int id : kMultipleHeaderIds)
        headers << (id == 0 ? QString() : ui::ToQString(res::LoadString(id)));
    grid_->setHorizontalHeaderLabels(headers);
    return true;
}

// `a` is the full dialog width, or 0 to measure the grid's viewport instead. With a = 620 and a
// first column of 50, the share base is 620 - 50 - 4 = 566, so column 1 gets 0.22 * 566 = 124
// pixels unless its title needs more.
bool CMultipleTaskDlg::SetupColWidth(int a) {
    if (grid_->columnCount() > kColumns) {
        platform::ShowMessageBox("", kColWidthErrorText);
        return false;
    }
    const int first = grid_->columnWidth(0);
    const int share = a == 0 ? grid_->viewport()->width() - first : a - first - 4;
    // a column's share of the width, but never narrower than its title
    constexpr int kTitlePadding = 16;
    const QFontMetrics metrics(grid_->horizontalHeader()->font());
    for (int c = 1; c < kColumns; ++c) {
        const QTableWidgetItem* title = grid_->horizontalHeaderItem(c);
        const int least = title ? metrics.horizontalAdvance(title->text()) + kTitlePadding : 1;
        grid_->setColumnWidth(c, std::max(least, static_cast<int>(share * kColumnShares[c])));
    }
    return true;
}

void CMultipleTaskDlg::OnSize(int cx, int cy) {
    // the buttons in their row, each at least as wide as its text
    constexpr int kButtonWidth = 75, kButtonGap = 22;
    // With three buttons at the minimum width they start at 23, 120 and 217, each step being 75 +
    // 22. A longer text pushes the following buttons to the right.
    int x = 23;
    for (QPushButton* button : {moveUp_, moveDown_, save_}) {
        const int width = std::max(kButtonWidth, button->sizeHint().width());
        button->setGeometry(x, cy - 35, width, 23);
        x += width + kButtonGap;
    }
    // The grid ends 50 pixels above the bottom edge and the buttons start at 35, which leaves a
    // gap of 15. The lower limit of 0 covers a dialog less than 50 pixels high.
    grid_->setGeometry(0, 0, cx, std::max(0, cy - 50));
    SetupColWidth(cx);
}

void CMultipleTaskDlg::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    OnSize(width(), height());
}

// Takes a row from 1. A missing item is created read-only; an existing one keeps its flags, so
// rewriting the text does not take away an edit right given by OnGridClick.
void CMultipleTaskDlg::SetCell(int row, int column, const std::string& text) {
    QTableWidgetItem* item = grid_->item(row - 1, column);
    if (!item) {
        item = new QTableWidgetItem;
        item->setFlags(item->flags() & ~Qt::ItemIsEditable);
        grid_->setItem(row - 1, column, item);
    }
    item->setText(ui::ToQString(text));
}

// A cell without an item reads as empty text, and blanks around typed text are dropped before it
// is compared or parsed.
std::string CMultipleTaskDlg::CellText(int row, int column) const {
    const QTableWidgetItem* item = grid_->item(row - 1, column);
    return item ? item->text().trimmed().toStdString() : std::string();
}

bool CMultipleTaskDlg::GroupPrinting() const {
    return group_ && view_ && group_ == view_->PrintingTask();
}

// Clears everything first and fills only for a group task, so passing null or a plain task is the
// way to empty the grid.
void CMultipleTaskDlg::ShowGroupTasks(TaskRecord* task) {
    CloseDropDown();
    selectedRow_ = selectedColumn_ = -1;
    moveUp_->setEnabled(false);
    moveDown_->setEnabled(false);
    save_->setEnabled(false);
    grid_->setRowCount(0);
    members_.clear();
    // While group_ is null, MembersCurrent and GroupPrinting answer false and OnTimer leaves the
    // counts alone, so nothing works on a half-filled grid.
    group_ = nullptr;
    if (!task || !view_ || !task->IsGroup) {
        grid_->viewport()->update();
        return;
    }
    save_->setEnabled(view_->GroupPreviewIdle && task != view_->PrintingTask());
    view_->ReadRowIntoTask(view_->IndexOfTask(task) - 1);
    group_ = task;
    // members_ holds bare pointers taken from the list's entries. They are good only as long as
    // GroupSubTasks still holds the same records, which is what MembersCurrent compares.
    for (const auto& sub : view_->List().GroupSubTasks) {
        members_.push_back(sub.get());
        grid_->insertRow(grid_->rowCount());
        grid_->setRowHeight(grid_->rowCount() - 1, kHeaderHeight);
        FillMemberRow(*sub, grid_->rowCount());
    }
    // Column 0 numbers the position, not the member. MoveMember therefore leaves it untouched when
    // two rows trade places.
    for (int row = 1; row <= grid_->rowCount(); ++row)
        SetCell(row, 0, std::to_string(row));
    grid_->viewport()->update();
}

// Leaves out column 10, the printed count, which OnTimer and MoveMember write.
void CMultipleTaskDlg::FillMemberRow(TaskRecord& member, int row) {
    const auto& lists = settings_.PrintModeLists;
    SetCell(row, 1, FileNameOf(member.FilePath));
    SetCell(row, 2, std::to_string(member.ColorCount));
    // Must come before the size is worked out, because MemberSizeMm reads the member's print
    // resolutions.
    PrintResolutionOf(member.ResolutionIndex, settings_, member.PrintXResolution, member.PrintYResolution);
    const SizeMm size = MemberSizeMm(member, settings_, false);
    SetCell(row, 3, Pair(size.width, size.height));
    SetCell(row, 4, Pair(member.FileXResolution, member.FileYResolution));
    SetCell(row, 5, EntryOrFirst(lists.PrintTypeDisplayList, member.PrintTypeIndex));
    // An index outside the list shows the first entry. Since ReadRowIntoMember looks the shown
    // text up again, the next read can store 0 in place of the bad index; the print type in column
    // 5 is not read back that way.
    SetCell(row, 6, EntryOrFirst(res::ListEntryTexts(lists.SpeedDisplayList), member.SpeedIndex));
    SetCell(row, 7, EntryOrFirst(res::ListEntryTexts(lists.DirectionList), member.DirectionIndex));
    SetCell(row, 8, std::to_string(member.GroupCopies));
    SetCell(row, 9, std::to_string(member.HorizontalCopies));
}

// Compares count, order and identity of the records. On a difference it reloads the grid, or
// empties it when the group has left the list or is no longer the current task. It still returns
// false after a reload, since the row numbers a caller holds may no longer fit.
bool CMultipleTaskDlg::MembersCurrent() {
    if (!view_ || !group_)
        return false;
    const auto& subs = view_->List().GroupSubTasks;
    bool same = view_->IndexOfTask(group_) > 0 && subs.size() == members_.size();
    for (std::size_t k = 0; same && k < subs.size(); ++k)
        same = subs[k].get() == members_[k];
    if (!same)
        ShowGroupTasks(view_->IndexOfTask(group_) > 0 && group_ == view_->List().CurrentTask ? group_
                                                                                             : nullptr);
    return same;
}

void CMultipleTaskDlg::OnTimer() {
    // Stopping first and restarting at the end measures the pause from the end of the work, so
    // ticks cannot pile up.
    timer_->stop();
    if (group_ && MembersCurrent()) {
        for (std::size_t k = 0; k < members_.size(); ++k)
            SetCell(static_cast<int>(k) + 1, 10, std::to_string(members_[k]->PrintedCount));
        grid_->viewport()->update();
    }
    timer_->start(kTimerMs);
}

void CMultipleTaskDlg::EnableSaveWhenIdle() {
    if (view_ && view_->GroupPreviewIdle)
        save_->setEnabled(true);
}

void CMultipleTaskDlg::ClearGridSelection() {
    // Qt keeps the current cell apart from the selection, so both have to be cleared.
    grid_->setCurrentItem(nullptr);
    grid_->clearSelection();
    grid_->viewport()->update();
}

void CMultipleTaskDlg::CloseDropDown() {
    // The row is checked because the grid may have been emptied or shortened since the list was
    // opened.
    if (dropDownRow_ > 0 && dropDownRow_ <= grid_->rowCount())
        grid_->removeCellWidget(dropDownRow_ - 1, dropDownColumn_);
    dropDownRow_ = dropDownColumn_ = -1;
}

void CMultipleTaskDlg::SaveGroup() {
    if (view_ && group_)
        view_->List().SaveGroupFile(group_);
}

void CMultipleTaskDlg::EnableMoveButtons() {
    const int count = static_cast<int>(members_.size());
    // Of three members, row 1 can only go down, row 3 only up and row 2 both ways. With no
    // selection (-1) both buttons are off.
    moveUp_->setEnabled(selectedRow_ > 1 && selectedRow_ <= count);
    moveDown_->setEnabled(selectedRow_ >= 1 && selectedRow_ < count);
}

void CMultipleTaskDlg::OnGridClick(int row, int column) {
    CloseDropDown();
    // Values typed into the previous cell are stored before the click is handled, as cell edits
    // have no handler of their own here.
    if (!members_.empty() && MembersCurrent()) {
        ReadAllRows();
        SaveGroup();
    }
    // Counted after MembersCurrent, which may have reloaded the grid; the clicked row is then
    // checked against the new rows.
    const int count = static_cast<int>(members_.size());
    if (row < 1 || row > count || column == 0 || column >= kColumns) {
        LeaveMembers();
    } else {
        ShowMemberPreview(row);
        selectedRow_ = row;
        selectedColumn_ = column;
        EnableMoveButtons();
        QTableWidgetItem* item = grid_->item(row - 1, column);
        const auto& lists = settings_.PrintModeLists;
        const std::vector<std::string> speeds = res::ListEntryTexts(lists.SpeedDisplayList),
                                       directions = res::ListEntryTexts(lists.DirectionList);
        // Columns 5, 6 and 7 choose from a list, the others have none. The pointers may refer to
        // the local vectors because the box copies the texts before the block ends.
        const std::vector<std::string>* options = column == 5   ? &lists.PrintTypeDisplayList
                                                  : column == 6 ? &speeds
                                                  : column == 7 ? &directions
                                                                : nullptr;
        // Group copies can always be typed; horizontal copies only when the current printer's
        // series is "RV".
        bool editable =
            column == 8 || (column == 9 && settings_.MachineSettings.CurrentPrinter.PrinterSeries == "RV");
        if (options) {
            auto* box = new QComboBox;
            box->setObjectName("CellList");
            for (const auto& text : *options)
                box->addItem(ui::ToQString(text));
            // Set before the signal is connected, and `activated` reports just the operator's
            // choices, so opening the list does not count as a change.
            box->setCurrentText(item ? item->text() : QString());
            connect(box, &QComboBox::activated, this, [this, row, column, box] {
                const std::string text = box->currentText().toStdString();
                // the list closes first; the member is read after the grid is back to plain cells
                QMetaObject::invokeMethod(
                    this, [this, row, column, text] { OnListCloseUp(row, column, text); },
                    Qt::QueuedConnection);
            });
            grid_->setCellWidget(row - 1, column, box);
            dropDownRow_ = row;
            dropDownColumn_ = column;
            editable = false;
        }
        // The flag is set after the click that selects the cell, so it takes a further click, a
        // double click or the edit key to open the editor.
        if (item)
            item->setFlags(editable ? item->flags() | Qt::ItemIsEditable
                                    : item->flags() & ~Qt::ItemIsEditable);
        grid_->viewport()->update();
    }
    // Has to follow EnableMoveButtons, which looks at the row alone and would leave the move
    // buttons on during printing.
    if (GroupPrinting()) {
        moveUp_->setEnabled(false);
        moveDown_->setEnabled(false);
        save_->setEnabled(false);
    } else if (group_) {
        save_->setEnabled(true);
    }
}

void CMultipleTaskDlg::OnListCloseUp(int row, int column, const std::string& text) {
    // The call arrives through the event queue, so the group may have changed since the choice was
    // made. The row is checked again before it is used as an index.
    if (!MembersCurrent() || row < 1 || row > static_cast<int>(members_.size()))
        return;
    CloseDropDown();
    // The cell must hold the new text before ReadAllRows runs below; it reads speed and direction
    // from the cells and would otherwise put the old choice back.
    SetCell(row, column, text);
    TaskRecord& member = *members_[static_cast<std::size_t>(row - 1)];
    const auto& lists = settings_.PrintModeLists;
    {
        // The lock ends with this block, because ReadAllRows takes it again itself.
        auto lock = view_->List().LockRecords();
        if (column == 5) {
            int32_t type = -1;
            FindIndex(lists.PrintTypeDisplayList, text, type);
            if (type >= 0) {
                member.PrintTypeIndex = type;
                member.TotalPassIndex = FindTotalPassIndex(type);
                // Works on copies, so a failed lookup leaves resolution, feather and pass count as
                // they were. `pass` is a position in PassList, not the count: the entry's text is
                // converted, so "4" gives 4 and a text without leading digits gives 0.
                int resolution = member.ResolutionIndex, pass = 0, feather = member.FeatherFlag;
                if (GetPrintTypeParam(type, resolution, pass, feather)) {
                    member.ResolutionIndex = resolution;
                    member.FeatherFlag = feather;
                    member.PassCount = std::atoi(EntryOrFirst(lists.PassList, pass).c_str());
                }
                // The new resolution changes the printed size, so the size cell is renewed here;
                // ReadAllRows does not touch it.
                PrintResolutionOf(member.ResolutionIndex, settings_, member.PrintXResolution,
                                  member.PrintYResolution);
                const SizeMm size = MemberSizeMm(member, settings_, true);
                SetCell(row, 3, Pair(size.width, size.height));
            }
        } else if (column == 6) {
            FindIndex(res::ListEntryTexts(lists.SpeedDisplayList), text, member.SpeedIndex);
        } else if (column == 7) {
            FindIndex(res::ListEntryTexts(lists.DirectionList), text, member.DirectionIndex);
        }
    }
    ReadAllRows();
    SaveGroup();
}

// Needs members_ to match the grid, because row k + 1 is read into members_[k]. Callers check
// MembersCurrent first. The lock is held across all rows and ReadRowIntoMember takes none.
void CMultipleTaskDlg::ReadAllRows() {
    auto lock = view_->List().LockRecords();
    for (std::size_t k = 0; k < members_.size(); ++k) {
        members_[k]->SavedInList = true;
        ReadRowIntoMember(static_cast<int>(k) + 1);
    }
}

// Column 5 is left out: a print type also sets passes, resolution and feather, and OnListCloseUp
// does that when the type is chosen.
void CMultipleTaskDlg::ReadRowIntoMember(int row) {
    TaskRecord& member = *members_[static_cast<std::size_t>(row - 1)];
    const auto& lists = settings_.PrintModeLists;
    FindIndex(res::ListEntryTexts(lists.SpeedDisplayList), CellText(row, 6), member.SpeedIndex);
    FindIndex(res::ListEntryTexts(lists.DirectionList), CellText(row, 7), member.DirectionIndex);
    member.GroupCopies = ParseCopies(CellText(row, 8), member.GroupCopies);
    member.HorizontalCopies = ParseCopies(CellText(row, 9), member.HorizontalCopies);
}

// Trades the selected member with its neighbour but leaves selectedRow_ for the caller to step.
// With row 3 moving up, target is 2, a = 2 and b = 1; after the swap members_[1] is the moved
// member and is drawn in row 2.
void CMultipleTaskDlg::MoveMember(bool up) {
    ClearGridSelection();
    if (!MembersCurrent())
        return;
    const int count = static_cast<int>(members_.size());
    const int target = up ? selectedRow_ - 1 : selectedRow_ + 1;
    if (selectedRow_ < 1 || selectedRow_ > count || target < 1 || target > count)
        return;
    const auto a = static_cast<std::size_t>(selectedRow_ - 1), b = static_cast<std::size_t>(target - 1);
    {
        auto lock = view_->List().LockRecords();
        auto& subs = view_->List().GroupSubTasks;
        // Both lists are swapped together; if one were left out, the next MembersCurrent would
        // find a difference and reload the grid, losing the selection.
        std::swap(subs[a], subs[b]);
        std::swap(members_[a], members_[b]);
    }
    FillMemberRow(*members_[b], target);
    FillMemberRow(*members_[a], selectedRow_);
    SetCell(target, 10, std::to_string(members_[b]->PrintedCount));
    SetCell(selectedRow_, 10, std::to_string(members_[a]->PrintedCount));
    SaveGroup();
}

void CMultipleTaskDlg::AfterMove(bool up) {
    const int count = static_cast<int>(members_.size());
    if (selectedRow_ < 1 || selectedRow_ > count)
        return;
    QScrollBar* bar = grid_->verticalScrollBar();
    // Scrolls by about one row's part of the bar's range: a maximum of 20 with 10 members gives
    // 20.6 / 10, cut to 2. The bar itself keeps the value within its limits.
    const int step = count > 0 ? static_cast<int>(1.03 * bar->maximum() / count) : 0;
    bar->setValue(bar->value() + (up ? -step : step));
    const int column = std::clamp(selectedColumn_, 1, kColumns - 1);
    grid_->setCurrentCell(selectedRow_ - 1, column);
    // Row selection is switched on just long enough to mark the whole moved row; later clicks
    // select single cells again.
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->selectRow(selectedRow_ - 1);
    grid_->setSelectionBehavior(QAbstractItemView::SelectItems);
}

void CMultipleTaskDlg::OnMoveUp() {
    if (selectedRow_ <= 1 || GroupPrinting())
        return;
    MoveMember(true);
    // If MoveMember reloaded the grid, selectedRow_ is already -1 and becomes -2 here, or 0 in
    // OnMoveDown. EnableMoveButtons and AfterMove treat both as no selection.
    --selectedRow_;
    EnableMoveButtons();
    AfterMove(true);
}

void CMultipleTaskDlg::OnMoveDown() {
    if (selectedRow_ < 1 || selectedRow_ >= static_cast<int>(members_.size()) || GroupPrinting())
        return;
    MoveMember(false);
    ++selectedRow_;
    EnableMoveButtons();
    AfterMove(false);
}

void CMultipleTaskDlg::OnSave() {
    // Switched off before the preview starts, so a second click cannot start another.
    // EnableSaveWhenIdle or a later grid click can switch it on again.
    save_->setEnabled(false);
    if (GroupPrinting() || !view_)
        return;
    grid_->setFocus();
    view_->StartGroupPreview();
    grid_->setFocus();
}

// A row outside the members clears the preview instead. Without a previewLayer hook, layer 0 is
// shown.
void CMultipleTaskDlg::ShowMemberPreview(int row) {
    if (row >= 1 && row <= static_cast<int>(members_.size())) {
        if (host_.openPreview)
            host_.openPreview(members_[static_cast<std::size_t>(row - 1)]->PreviewPath,
                              host_.previewLayer ? host_.previewLayer() : 0);
        return;
    }
    ClearGridSelection();
    if (host_.openPreview)
        host_.openPreview(kClearPreview, 0);
}

// Gives the preview back to the task selected in the main list and drops the member selection, so
// the move buttons have no row to act on.
void CMultipleTaskDlg::LeaveMembers() {
    if (view_)
        view_->ShowTaskPreview(view_->List().SelectedRow);
    ClearGridSelection();
    selectedRow_ = selectedColumn_ = -1;
    moveUp_->setEnabled(false);
    moveDown_->setEnabled(false);
}

void CMultipleTaskDlg::OnActivate(bool active) {
    if (active)
        return;
    LeaveMembers();
    save_->setEnabled(group_ && !GroupPrinting());
}

void CMultipleTaskDlg::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    // Qt sends this event on gaining and on losing activation, so the window is asked which of the
    // two it was.
    if (event->type() == QEvent::ActivationChange && !isActiveWindow())
        OnActivate(false);
}

// Returns true when the event is used up, which happens only for arrow keys that do not belong to
// the receiving control. Other keys are passed to the jog hook as well but still reach normal Qt
// handling.
bool CMultipleTaskDlg::PreTranslateMessage(QKeyEvent* event, const QObject* receiver) {
    const int key = event->key();
    auto run = [this](int command) {
        // Cleared before the command runs: if the command moves the focus to another window, the
        // release of Ctrl may not arrive here and later letters would act as commands.
        CtrlKeyHeld = false;
        if (host_.runCommand)
            host_.runCommand(command);
    };
    if (event->type() == QEvent::KeyPress) {
        if (key == Qt::Key_Control) {
            CtrlKeyHeld = true;
        } else if (CtrlKeyHeld) {
            for (const auto& [letter, command] : ui::kCtrlCommands)
                if (key == letter)
                    run(command);
        }
        // Where the control needs the arrows itself, they neither jog nor get swallowed.
        if (ui::IsArrowKey(key) && ui::ArrowKeysBelongToControl(receiver))
            return false;
        if (host_.jogKey)
            host_.jogKey(key, true);
    } else if (event->type() == QEvent::KeyRelease) {
        if (key == Qt::Key_Control)
            CtrlKeyHeld = false;
        if (ui::IsArrowKey(key) && ui::ArrowKeysBelongToControl(receiver))
            return false;
        // a held key's auto-repeat releases are not the key going up
        if (host_.jogKey && !event->isAutoRepeat())
            host_.jogKey(key, false);
    } else {
        return false;
    }
    return ui::IsArrowKey(key);
}

bool CMultipleTaskDlg::eventFilter(QObject* watched, QEvent* event) {
    if (watched == grid_ && (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease))
        return PreTranslateMessage(static_cast<QKeyEvent*>(event), watched);
    return QDialog::eventFilter(watched, event);
}

void CMultipleTaskDlg::keyPressEvent(QKeyEvent* event) {
    // Keys not used up go on to QDialog, which keeps its standard handling such as Escape closing
    // the dialog.
    if (!PreTranslateMessage(event, this))
        QDialog::keyPressEvent(event);
}

void CMultipleTaskDlg::keyReleaseEvent(QKeyEvent* event) {
    if (!PreTranslateMessage(event, this))
        QDialog::keyReleaseEvent(event);
}

} // namespace taskswin
