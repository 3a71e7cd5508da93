/*
 * Keeps a grid of print tasks in step with the task list behind it and turns clicks, edits, menu
 * commands and job reports into changes of both. Grid row r, counted from 1 here, is list_.Tasks[r
 * - 1], so code that adds or removes a record does the same to the grid. Edits are read back from
 * the cells by matching their texts with the option lists. The list's lock is not recursive, so
 * helpers such as RefreshTaskRow leave it to their callers. Work from other threads comes in
 * through PostToGui.
 */
#include "taskswin/taskview.h"

#include "params/logwriter.h"
#include "params/printmodes.h"
#include "params/printparam.h"
#include "platform/messagebox.h"
#include "res/stringids.h"
#include "res/strings.h"
#include "tasks/history.h"
#include "taskswin/multipletaskdlg.h"
#include "ui/observe.h"
#include "ui/text.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollBar>
#include <QStringList>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QThread>
#include <QTimer>

#include <chrono>
#include <filesystem>

namespace fs = std::filesystem;

namespace taskswin {

namespace {

// Indexed by column; 0 stands for a column without a title, here the row number.
constexpr int kHeaderIds[kTaskColumns] = {0,   157, 158, 159, 163, 224,   160,  186,  168,
                                          165, 171, 173, 18,  19,  33000, 4173, 62031};
constexpr int kMirrorTextIds[] = {4120, 4121};
constexpr int kMenuTextBase = 0x10000;
constexpr int kPrintingState = 10;
// The states a job reports into its row (ready, printing, stopped, paused), kept by id in the cell so that
// a language switch shows them again.
constexpr int kReportedStateIds[] = {res::kTaskReady, res::kTaskPrinting, res::kTaskHeld, res::kStatePaused};
// The cell keeps the string id beside its text; 0 or no value means that no known state was
// reported.
constexpr int kStateIdRole = Qt::UserRole + 1;

using ui::StringText;

// Returns a reference, so the empty result has to outlive the call; an index below 0 or past the
// end gives it.
const std::string& Entry(const std::vector<std::string>& list, int index) {
    static const std::string empty;
    if (index < 0 || static_cast<std::size_t>(index) >= list.size())
        return empty;
    return list[index];
}

// atoi reads a leading number only; an entry that is missing or starts with no number gives 0.
int EntryNumber(const std::vector<std::string>& list, int index) {
    return std::atoi(Entry(list, index).c_str());
}

// The columns that FillRow fills from lists: print type, speed, direction, mirror and
// interpolation.
bool IsDropDownColumn(int column) {
    return column == 6 || column == 7 || column == 8 || column == 13 || column == 14;
}

bool IsCopiesColumn(int column) {
    return column == 11 || column == 12;
}

std::string Resolution(int x, int y) {
    return std::to_string(x) + " * " + std::to_string(y);
}

// Drop-down lists for the option columns, plain text for the copies.
class TaskCellDelegate : public QStyledItemDelegate {
public:
    explicit TaskCellDelegate(CTaskView* view) : QStyledItemDelegate(view), view_(view) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override {
        if (!IsDropDownColumn(index.column()))
            return QStyledItemDelegate::createEditor(parent, option, index);
        auto* box = new QComboBox(parent);
        box->setObjectName("CellList");
        for (const auto& text : view_->OptionsOfColumn(index.column()))
            box->addItem(ui::ToQString(text));
        return box;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        if (auto* box = qobject_cast<QComboBox*>(editor))
            box->setCurrentText(index.data().toString());
        else
            QStyledItemDelegate::setEditorData(editor, index);
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
        if (auto* box = qobject_cast<QComboBox*>(editor))
            model->setData(index, box->currentText());
        else
            QStyledItemDelegate::setModelData(editor, model, index);
        // The grid counts rows from 0, the view from 1. Row, column and text are copied into the
        // closure, since the queued call runs after this method has returned.
        const int row = index.row() + 1;
        const int column = index.column();
        const std::string text = index.data().toString().toStdString();
        // the grid finishes its edit first; then the list reads the row back
        QMetaObject::invokeMethod(
            view_,
            [view = view_, row, column, text] {
                // The print type goes first: it changes resolution and passes, and OnNotify then
                // refreshes the row from them.
                if (column == 6)
                    view->OnPrintTypeChosen(row, column, text);
                view->OnNotify(row, column);
            },
            Qt::QueuedConnection);
    }

private:
    CTaskView* view_;
};

} // namespace

// SetupColumns fills the option lists before a row can exist, because FillRow and ReadRowIntoTask
// look texts up in them.
CTaskView::CTaskView(const PrintParam& settings, TaskViewHost host, QWidget* parent)
    : QWidget(parent), settings_(settings), host_(std::move(host)), list_(settings, this) {
    setObjectName("TaskView");
    grid_ = new QTableWidget(0, kTaskColumns, this);
    grid_->setObjectName(QString::number(kGridId));
    grid_->verticalHeader()->hide();
    grid_->horizontalHeader()->setFixedHeight(30);
    grid_->horizontalHeader()->setSectionsClickable(false);
    grid_->horizontalHeader()->setMinimumSectionSize(1);
    grid_->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    grid_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::DoubleClicked |
                           QAbstractItemView::EditKeyPressed);
    grid_->setDragEnabled(false);
    // Sorting would break the rule that a grid row and the record at the same place in Tasks
    // belong together.
    grid_->setSortingEnabled(false);
    grid_->setStyleSheet("QTableWidget { background: rgb(250,250,250); }");
    grid_->setWordWrap(false);
    grid_->setItemDelegate(new TaskCellDelegate(this));
    grid_->setColumnWidth(0, kFixedColumnWidth);
    // Both are watched: key presses reach the grid, mouse presses its viewport.
    grid_->installEventFilter(this);
    grid_->viewport()->installEventFilter(this);
    connect(grid_, &QTableWidget::cellClicked, this, [this](int r, int c) { OnGridClick(r + 1, c); });
    connect(grid_, &QTableWidget::itemSelectionChanged, this, &CTaskView::OnGridItemChanged);
    connect(grid_, &QTableWidget::cellDoubleClicked, this,
            [this](int r, int c) { OnGridDblClick(r + 1, c); });
    SetupColumns();
    SetupColWidth(0);
    UpdateSelectionMode();
    timer_ = new QTimer(this);
    timer_->setObjectName("TaskTimer6");
    connect(timer_, &QTimer::timeout, this, &CTaskView::OnTimer);
    timer_->start(kTimerMs);
}

CTaskView::~CTaskView() {
    // The preview thread uses this view and its list, so it has to end before either is taken
    // down.
    if (groupPreview_.joinable())
        groupPreview_.join();
    auto lock = list_.LockRecords();
    // Tasks in the saved list keep their preview files; those of the others are removed with the
    // view.
    for (const auto& task : list_.Tasks)
        if (!task->SavedInList)
            task->DeletePreviews();
    list_.PrintingTask = nullptr;
    list_.CurrentTask = nullptr;
}

// ---- grid set-up ----

const std::vector<std::string>& CTaskView::OptionsOfColumn(int column) const {
    static const std::vector<std::string> none;
    const auto& lists = settings_.PrintModeLists;
    switch (column) {
    case 6:
        return lists.PrintTypeDisplayList;
    case 7:
        return SpeedOptions;
    case 8:
        return DirectionOptions;
    case 13:
        return MirrorOptions;
    case 14:
        return InterpolationOptions;
    default:
        return none;
    }
}

// Sets the titles and option texts, at the start and again for a new language. With tasks present
// the rows are built anew, and what the user and a running job put into the cells is carried
// across. It gives false, with the option lists left alone, when grid and list differ in length.
bool CTaskView::SetupColumns() {
    QStringList headers;
    for (int id : kHeaderIds)
        headers << (id == 0 ? QString() : StringText(id));
    grid_->setHorizontalHeaderLabels(headers);
    FitColumns();
    auto refillOptions = [this] {
        MirrorOptions.clear();
        for (int id : kMirrorTextIds)
            MirrorOptions.push_back(res::LoadString(id));
        InterpolationOptions = {"NO", "YES"};
        SpeedOptions = res::ListEntryTexts(settings_.PrintModeLists.SpeedDisplayList);
        DirectionOptions = res::ListEntryTexts(settings_.PrintModeLists.DirectionList);
    };
    auto lock = list_.LockRecords();
    if (list_.Tasks.empty()) {
        refillOptions();
        return true;
    }
    if (grid_->rowCount() != TaskCount())
        return false;
    // What a job reported into its row stays, in the new language: the state by its text's id, the
    // time left as it was.
    std::vector<std::pair<int, std::string>> reported;
    // The rows are read while the option lists still hold the old texts. After refillOptions a
    // mirror text in the old language might match no entry, and the user's choice would be lost.
    for (int i = 0; i < TaskCount(); ++i) {
        ReadRowIntoTask(i);
        const QTableWidgetItem* state = grid_->item(i, 2);
        reported.emplace_back(state ? state->data(kStateIdRole).toInt() : 0, CellText(i + 1, 10));
    }
    refillOptions();
    grid_->setRowCount(0);
    for (auto& task : list_.Tasks)
        AddTaskRow(*task);
    // AddTaskRow wrote the state and time stored in the record, so a reported state and the time
    // left are put back over them.
    for (int i = 0; i < TaskCount(); ++i) {
        if (reported[i].first != 0)
            SetStateCell(i + 1, reported[i].first);
        SetCell(i + 1, 10, reported[i].second);
    }
    NumberRows();
    return true;
}

bool CTaskView::SetupColWidth(int cx) {
    if (grid_->columnCount() != kTaskColumns) {
        platform::ShowMessageBox("", "TaskView SetupColWidth() Error! \n");
        return false;
    }
    const auto widths = ColumnWidths(ColumnWidthBase(cx, grid_->columnWidth(0), width()));
    for (int i = 0; i < kTaskColumns; ++i)
        grid_->setColumnWidth(i, widths[i]);
    return true;
}

void CTaskView::UpdateSelectionMode() {
    // Extended selection is what lets two or more rows be chosen, and so the multi-selection menu
    // be reached.
    grid_->setSelectionMode(MultiRowSelection(settings_) ? QAbstractItemView::ExtendedSelection
                                                         : QAbstractItemView::SingleSelection);
}

void CTaskView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    OnSize(width(), height());
}

void CTaskView::OnSize(int cx, int cy) {
    // Leaves a 2 pixel margin at left and top and keeps the size from going negative in a tiny
    // window: a width of 3 gives 0.
    grid_->setGeometry(2, 2, std::max(cx - 4, 0), std::max(cy - 6, 0));
    // The shares of the width come first, and FitColumns then widens columns whose texts need
    // more; in the other order the shares could cut them again.
    SetupColWidth(cx);
    FitColumns();
}

void CTaskView::OnGridItemChanged() {
    // A press that changes the selection must not open an editor; OnGridClick, which comes with
    // the release, gives the triggers back once it knows the cell.
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
}

// ---- rows ----

void CTaskView::SetCell(int row, int column, const std::string& text) {
    // Creates a missing item, which the grid then owns, as selectable but not editable;
    // OnGridClick opens single cells for editing. An existing item keeps its flags.
    QTableWidgetItem* item = grid_->item(row - 1, column);
    if (!item) {
        item = new QTableWidgetItem;
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        grid_->setItem(row - 1, column, item);
    }
    item->setText(ui::ToQString(text));
    WidenColumnFor(column, item->text());
}

// A column is never narrower than its title and its texts: the share of the width it gets is the least.
void CTaskView::WidenColumnFor(int column, const QString& text, int padding) {
    const int needed = grid_->fontMetrics().horizontalAdvance(text) + padding;
    if (grid_->columnWidth(column) < needed)
        grid_->setColumnWidth(column, needed);
}

void CTaskView::FitColumns() {
    for (int c = 0; c < grid_->columnCount(); ++c) {
        if (const QTableWidgetItem* header = grid_->horizontalHeaderItem(c))
            WidenColumnFor(c, header->text(), kHeaderPadding);
        for (int r = 0; r < grid_->rowCount(); ++r) {
            if (const QTableWidgetItem* item = grid_->item(r, c))
                WidenColumnFor(c, item->text());
        }
    }
}

// The 6 matches what OnSize takes off the height. With rows of 24 pixels, 3 rows count 30 + 72
// before frame, scroll bar and margin.
int CTaskView::HeightForRows(int rows) const {
    return grid_->horizontalHeader()->height() + rows * grid_->verticalHeader()->defaultSectionSize() +
           2 * grid_->frameWidth() + grid_->horizontalScrollBar()->sizeHint().height() + 6;
}

std::string CTaskView::CellText(int row, int column) const {
    const QTableWidgetItem* item = grid_->item(row - 1, column);
    return item ? item->text().toStdString() : std::string();
}

TaskRecord* CTaskView::TaskAtRow(int row) const {
    // Rows run from 1, so 0, -1 and a row past the end give null. The list owns the record, and
    // the pointer is void once the task is deleted or removed.
    if (row < 1 || row > TaskCount())
        return nullptr;
    return list_.Tasks[row - 1].get();
}

void CTaskView::AppendRow() {
    const int row = grid_->rowCount();
    grid_->insertRow(row);
    for (int c = 0; c < kTaskColumns; ++c)
        SetCell(row + 1, c, "");
}

void CTaskView::FillRow(int row, const TaskRecord& task) {
    const auto& lists = settings_.PrintModeLists;
    SetCell(row, 1, TaskDisplayName(task));
    SetCell(row, 2, res::LoadString(task.StateTextId));
    SetCell(row, 3, std::to_string(task.ColorCount));
    SetCell(row, 4,
            SizeText(OneImageSizeMm(task.PixelWidth, task.LineCount, task.PrintXResolution,
                                    task.PrintYResolution, settings_)));
    SetCell(row, 5, Resolution(task.FileXResolution, task.FileYResolution));
    // The cast turns a negative index into a huge one, so both ends are caught and the first print
    // type is shown; the record keeps its index.
    const int printType = static_cast<std::size_t>(task.PrintTypeIndex) < lists.PrintTypeDisplayList.size()
                              ? task.PrintTypeIndex
                              : 0;
    SetCell(row, 6, Entry(lists.PrintTypeDisplayList, printType));
    SetCell(row, 7, Entry(SpeedOptions, task.SpeedIndex));
    SetCell(row, 8, Entry(DirectionOptions, task.DirectionIndex));
    SetCell(row, 9, std::to_string(EntryNumber(lists.ToTalPassList, task.TotalPassIndex)));
    SetCell(row, 10, task.RemainingTimeText);
    SetCell(row, 11, std::to_string(task.VerticalCopies));
    SetCell(row, 12, std::to_string(task.HorizontalCopies));
    SetCell(row, 13, Entry(MirrorOptions, task.MirrorIndex));
    SetCell(row, 14, Entry(InterpolationOptions, task.InterpolationIndex));
    SetCell(row, 15, std::to_string(task.GreyBits));
    SetCell(row, 16, std::to_string(task.PrintedCount));
}

void CTaskView::AddTaskRow(TaskRecord& task) {
    AppendRow();
    // Writes the resolution into the record before FillRow, which needs it for the size text. The
    // number in column 0 is left to NumberRows.
    PrintResolutionOf(task.ResolutionIndex, settings_, task.PrintXResolution, task.PrintYResolution);
    FillRow(grid_->rowCount(), task);
    ObserveRow(grid_->rowCount());
}

void CTaskView::ObserveRow(int row) const {
    QStringList cells;
    for (int c = 0; c < kTaskColumns; ++c)
        cells << ui::ToQString(CellText(row, c));
    ui::Observe("task", cells.join('|'));
}

bool CTaskView::ReadRowIntoTask(int index) {
    // -1 stands for the selected row; a SelectedRow of -1 makes that -2, which is refused below.
    if (index == -1)
        index = list_.SelectedRow - 1;
    if (index < 0 || index >= TaskCount() || index >= grid_->rowCount())
        return false;
    TaskRecord& task = *list_.Tasks[index];
    const int row = index + 1;
    // A text found in no list leaves the index as it was, and ParseCopies gets the present value
    // to fall back on. The caller holds the records lock, since the record is written here.
    OptionIndex(7, CellText(row, 7), task.SpeedIndex);
    OptionIndex(8, CellText(row, 8), task.DirectionIndex);
    task.VerticalCopies = ParseCopies(CellText(row, 11), task.VerticalCopies);
    task.HorizontalCopies = ParseCopies(CellText(row, 12), task.HorizontalCopies);
    OptionIndex(13, CellText(row, 13), task.MirrorIndex);
    OptionIndex(14, CellText(row, 14), task.InterpolationIndex);
    return true;
}

bool CTaskView::OptionIndex(int column, const std::string& text, int& index) const {
    const auto& options = OptionsOfColumn(column);
    auto it = std::find(options.begin(), options.end(), text);
    if (it == options.end())
        return false;
    index = static_cast<int>(it - options.begin());
    return true;
}

void CTaskView::RemoveTaskRows() {
    grid_->setRowCount(0);
}

void CTaskView::NumberRows() {
    // The numbers are plain cell texts, so they need rewriting after a row is added or removed.
    for (int r = 1; r <= grid_->rowCount(); ++r)
        SetCell(r, 0, std::to_string(r));
}

// Goes from cells to record and back: edits are read in, then the size and the printed count are
// shown from the record. Column 4 now holds the total size, where FillRow showed that of one
// image.
void CTaskView::RefreshTaskRow(int index) {
    if (!ReadRowIntoTask(index))
        return;
    TaskRecord& task = *list_.Tasks[index];
    const auto& resolutions = settings_.PrintModeLists.ResolutionList;
    // An index outside the list moves to the last entry: with 3 resolutions, 5 becomes 2. The cast
    // catches a negative index too.
    if (!resolutions.empty() && static_cast<std::size_t>(task.ResolutionIndex) >= resolutions.size())
        task.ResolutionIndex = static_cast<int32_t>(resolutions.size()) - 1;
    SetCell(index + 1, 4, SizeText(TotalSizeMm(task, settings_)));
    SetCell(index + 1, 16, std::to_string(task.PrintedCount));
    ObserveRow(index + 1);
}

void CTaskView::RefreshAllTasks() {
    // Cells belong to the user-interface thread, so a call from elsewhere is posted and returns
    // without waiting for the refresh.
    if (QThread::currentThread() != thread()) {
        PostToGui([this] { RefreshAllTasks(); });
        return;
    }
    // the list calls in with its records lock held; every other caller takes it here
    std::unique_lock<std::mutex> lock;
    if (!inListCall_)
        lock = list_.LockRecords();
    for (int i = 0; i < TaskCount(); ++i)
        RefreshTaskRow(i);
}

// Reports the selection and prepares it for use: the row's edits go into the record, and
// CurrentTask is set. The result counts from 0 and is the top of the selected block that holds
// SelectedRow, so SelectedRow 3 inside grid rows 1 to 4 gives 1. Without such a block it is -1 and
// nothing changes.
int CTaskView::GetSelectedTask() {
    const int row = list_.SelectedRow;
    if (!TaskAtRow(row))
        return -1;
    int first = -1;
    for (const auto& range : grid_->selectedRanges()) {
        // A block counts only if it reaches from column 1 or earlier to the last one, so single
        // selected cells are not a task selection.
        if (range.topRow() <= row - 1 && row - 1 <= range.bottomRow() && range.leftColumn() <= 1 &&
            range.rightColumn() >= kTaskColumns - 1)
            first = first < 0 ? range.topRow() : std::min(first, range.topRow());
    }
    if (first < 0)
        return -1;
    auto lock = list_.LockRecords();
    ReadRowIntoTask(row - 1);
    list_.CurrentTask = TaskAtRow(row);
    return first;
}

// Moves the highlight in the grid and leaves SelectedRow and CurrentTask alone; MakeRowCurrent
// does the reverse.
void CTaskView::SelectRow(int row) {
    if (row >= 1 && row <= grid_->rowCount())
        grid_->selectRow(row - 1);
}

void CTaskView::MakeRowCurrent(int row) {
    list_.SelectedRow = row;
    list_.CurrentTask = TaskAtRow(row);
}

void CTaskView::SelectTask(int row) {
    TaskRecord* task = TaskAtRow(row);
    if (!task)
        return;
    SelectRow(row);
    MakeRowCurrent(row);
    // When the load fails it has removed the group and made its own selection, so task must not be
    // touched and this row not be announced.
    if (task->IsGroup && !LoadGroupSubTasks(task, true))
        return;
    emit SelectionChanged(row);
}

// The reverse of TaskAtRow: a row from 1, or 0 when the task is not in the list. Addresses alone
// are compared, so a stale pointer is not followed.
int CTaskView::IndexOfTask(const TaskRecord* task) const {
    for (int i = TaskCount(); i >= 1; --i)
        if (list_.Tasks[i - 1].get() == task)
            return i;
    return 0;
}

bool CTaskView::ShowTaskPreview(int row) {
    TaskRecord* task = TaskAtRow(row);
    if (row > 0 && task) {
        if (host_.openPreview)
            host_.openPreview(task->PreviewPath, host_.previewLayer ? host_.previewLayer() : 0);
        return true;
    }
    // No task in the row: the highlight goes too, and the frame is told to clear its preview.
    grid_->clearSelection();
    grid_->setCurrentItem(nullptr);
    if (host_.openPreview)
        host_.openPreview(kClearPreview, 0);
    return true;
}

void CTaskView::OnRefreshPreview() {
    if (list_.SelectedRow > 0)
        ShowTaskPreview(list_.SelectedRow);
}

bool CTaskView::ContainsTaskFile(const std::string& path) const {
    for (const auto& task : list_.Tasks)
        if (task->FilePath == path)
            return true;
    return false;
}

// ---- saved list ----

bool CTaskView::ListCall(bool (tasks::TaskList::*operation)()) {
    // While the flag is up, a RefreshAllTasks called back by the list skips its own lock. It has
    // to fall again afterwards, or later refreshes would run unlocked.
    inListCall_ = true;
    const bool ok = (list_.*operation)();
    inListCall_ = false;
    return ok;
}

bool CTaskView::LoadTasks() {
    return ListCall(&tasks::TaskList::LoadTasks);
}

bool CTaskView::SaveTasks() {
    return ListCall(&tasks::TaskList::SaveTasks);
}

bool CTaskView::SaveAllTasks() {
    return ListCall(&tasks::TaskList::SaveAllTasks);
}

// ---- what the grid shows of a running job ----

void CTaskView::PostToGui(std::function<void()> work) {
    // On the view's own thread the work runs at once, before the call returns; from another it is
    // queued and the caller does not wait.
    if (QThread::currentThread() == thread()) {
        work();
        return;
    }
    // a view that is gone drops the call
    QMetaObject::invokeMethod(this, std::move(work), Qt::QueuedConnection);
}

TaskRecord* CTaskView::PrintingTask() {
    auto lock = list_.LockRecords();
    return list_.PrintingTask;
}

int CTaskView::RowOfPrintingOrSelected() const {
    // A printing task that has left the list gives 0, which callers take as no row; it does not
    // fall back to the selected one.
    return list_.PrintingTask ? IndexOfTask(list_.PrintingTask) : list_.SelectedRow;
}

bool CTaskView::SetTaskStateTextNow(const std::string& text) {
    const int row = RowOfPrintingOrSelected();
    if (!TaskAtRow(row))
        return false;
    SetCell(row, 2, text);
    int id = 0;
    // Finds the id behind the reported text. A text that fits none stores 0, and SetupColumns then
    // shows the record's own state after a language change.
    for (int known : kReportedStateIds)
        if (res::LoadString(known) == text)
            id = known;
    grid_->item(row - 1, 2)->setData(kStateIdRole, id);
    return true;
}

void CTaskView::SetStateCell(int row, int textId) {
    SetCell(row, 2, res::LoadString(textId));
    grid_->item(row - 1, 2)->setData(kStateIdRole, textId);
}

bool CTaskView::SetRemainingTimeTextNow(const std::string& text) {
    // Unlike the state text, the time left is not written to the selected row when no job prints.
    const int row = list_.PrintingTask ? IndexOfTask(list_.PrintingTask) : 0;
    if (row <= 0)
        return false;
    SetCell(row, 10, text);
    return true;
}

bool CTaskView::SetTaskCopiesTextNow(const TaskRecord* task, const std::string& text) {
    const int row = IndexOfTask(task);
    if (row <= 0)
        return false;
    // Changes the cell alone; SetTaskCopies also changes the record.
    SetCell(row, 11, text);
    return true;
}

bool CTaskView::SetTaskCopies(TaskRecord* task, int copies) {
    const int row = IndexOfTask(task);
    if (row <= 0)
        return false;
    {
        auto lock = list_.LockRecords();
        task->VerticalCopies = copies;
    }
    SetCell(row, 11, std::to_string(copies));
    return true;
}

control::PrintTaskLinkHooks CTaskView::GridHooks() {
    control::PrintTaskLinkHooks hooks;
    // A guarded pointer, null once the view is destroyed. Apart from post the hooks use it
    // untested, so they have to be called from work that went through post.
    QPointer<CTaskView> view(this);
    hooks.post = [view](std::function<void()> work) {
        if (view)
            view->PostToGui(std::move(work));
    };
    // The work runs on the user-interface thread, while the view still exists.
    hooks.refreshAllTasks = [view] { view->RefreshAllTasks(); };
    hooks.taskStateText = [view](const std::string& text) { view->SetTaskStateTextNow(text); };
    hooks.remainingTimeText = [view](const std::string& text) { view->SetRemainingTimeTextNow(text); };
    hooks.taskCopiesText = [view](const TaskRecord* task, const std::string& text) {
        view->SetTaskCopiesTextNow(task, text);
    };
    hooks.printProgress = [view](double fraction) { view->ShowPrintProgress(fraction); };
    return hooks;
}

void CTaskView::ShowPrintProgress(double fraction) {
    // Observed only when the whole percent changes: a step from 0.421 to 0.428 stays at 42 and is
    // not reported.
    if (static_cast<int>(fraction * 100) != static_cast<int>(PrintFraction * 100))
        ui::Observe("progress", QString::number(static_cast<int>(fraction * 100)));
    // Kept for OnGridClick, which shows it again when the user returns to the printing row.
    PrintFraction = fraction;
    const int row = list_.PrintingTask ? IndexOfTask(list_.PrintingTask) : 0;
    // The frame's progress goes with the row in view, so it moves only while the printing row is
    // the grid's current one.
    if (row > 0 && grid_->currentRow() == row - 1 && host_.setPrintProgress)
        host_.setPrintProgress(fraction);
}

// ---- grid events ----

void CTaskView::ClearSelection() {
    // The list is cleared before the signal, so that receivers already find no task selected.
    list_.SelectedRow = -1;
    list_.CurrentTask = nullptr;
    emit SelectionChanged(-1);
    ShowTaskPreview(-1);
}

// Makes the clicked row current, sets what the progress shows and opens the clicked cell if its
// column can be edited. A click on the number column or outside the tasks clears the selection.
void CTaskView::OnGridClick(int row, int column) {
    TaskRecord* task = TaskAtRow(row);
    if (!task || column < 1 || column >= kTaskColumns) {
        ClearSelection();
        return;
    }
    // Another click on the same row skips this, so preview and group are not loaded again while
    // the user goes on to edit a cell.
    if (row != list_.SelectedRow) {
        MakeRowCurrent(row);
        task->ResumeRequested = false;
        ShowTaskPreview(row);
        if (task->IsGroup && !LoadGroupSubTasks(task, true))
            return;
        emit SelectionChanged(row);
    }
    const bool printing = host_.machineState && host_.machineState() == kPrintingState;
    // While a job prints, its own row cannot be edited and shows the job's progress; another row
    // shows 0 and stays editable.
    if (printing && list_.PrintingTask) {
        if (task == list_.PrintingTask) {
            grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
            if (host_.setPrintProgress)
                host_.setPrintProgress(PrintFraction);
            return;
        }
        if (host_.setPrintProgress)
            host_.setPrintProgress(0);
    }
    grid_->setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::DoubleClicked |
                           QAbstractItemView::EditKeyPressed);
    // Closes the cell opened last before another is opened. The remembered place may be gone after
    // a removal, hence the test.
    if (auto* last = grid_->item(EditCellRow - 1, EditCellColumn))
        last->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    QTableWidgetItem* item = grid_->item(row - 1, column);
    if (!item)
        return;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (IsDropDownColumn(column)) {
        EditCellRow = row;
        EditCellColumn = column;
        const TaskRecord* current = list_.CurrentTask;
        // Interpolation can be opened only if a task is current and InterpolationAllowed accepts
        // its file resolution; otherwise the cell is remembered but stays closed.
        const bool readOnly =
            column == 14 &&
            !(current && InterpolationAllowed(settings_.MachineSettings.RasterRes, current->FileXResolution));
        if (!readOnly)
            flags |= Qt::ItemIsEditable;
    } else if (IsCopiesColumn(column) && !task->IsGroup) {
        // A group's copies do not get here and stay closed; a double click on its name opens the
        // properties instead.
        EditCellRow = row;
        EditCellColumn = column;
        flags |= Qt::ItemIsEditable;
    }
    item->setFlags(flags);
}

void CTaskView::OnGridDblClick(int row, int column) {
    TaskRecord* task = TaskAtRow(row);
    if (!task || column < 1 || column >= kTaskColumns) {
        ClearSelection();
        return;
    }
    if (column == 1 && task->IsGroup)
        OnTaskProperties();
}

// Applies the new print type to the record and shows what follows from it. The loop does not stop
// at a match, so of equal names the last one stays in force.
void CTaskView::OnPrintTypeChosen(int row, int column, const std::string& text) {
    TaskRecord* task = TaskAtRow(row);
    if (column == 6 && task) {
        const auto& lists = settings_.PrintModeLists;
        auto lock = list_.LockRecords();
        for (std::size_t i = 0; i < lists.PrintTypeDisplayList.size(); ++i) {
            if (lists.PrintTypeDisplayList[i] != text)
                continue;
            FillTaskSettings(*task, static_cast<int>(i));
            SetCell(row, 9, std::to_string(EntryNumber(lists.ToTalPassList, task->TotalPassIndex)));
            PrintResolutionOf(task->ResolutionIndex, settings_, task->PrintXResolution,
                              task->PrintYResolution);
            SetCell(row, 4,
                    SizeText(OneImageSizeMm(task->PixelWidth, task->LineCount, task->PrintXResolution,
                                            task->PrintYResolution, settings_)));
        }
    }
    if (task) {
        // The lock above ended with its block; taking it again while still held would block this
        // thread.
        auto lock = list_.LockRecords();
        RefreshTaskRow(row - 1);
    }
}

void CTaskView::OnNotify(int row, int column) {
    // Looked up again, because the delegate queues this call and the row may have been deleted
    // meanwhile.
    TaskRecord* task = TaskAtRow(row);
    if (!task)
        return;
    auto lock = list_.LockRecords();
    RefreshTaskRow(row - 1);
    // a copies text that was refused shows the copies that stay
    if (IsCopiesColumn(column))
        SetCell(row, column, std::to_string(column == 11 ? task->VerticalCopies : task->HorizontalCopies));
}

bool CTaskView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == grid_ && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
        OnDelete(); // the key reached the grid: the list has the focus
        return true;
    }
    // A right press is consumed here, even on an empty area, so the grid does not change its
    // selection and the menu applies to the rows chosen before.
    if (watched == grid_->viewport() && event->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) {
        const QModelIndex index = grid_->indexAt(static_cast<QMouseEvent*>(event)->position().toPoint());
        if (index.isValid())
            OnGridRightClick(index.row() + 1, index.column());
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// ---- task menu ----

std::unique_ptr<QMenu> CTaskView::BuildMenu(const std::vector<MenuItemState>& items) {
    auto menu = std::make_unique<QMenu>(this);
    menu->setObjectName("TaskMenu");
    for (const auto& item : items) {
        if (item.command == 0) {
            menu->addSeparator();
            continue;
        }
        // The text id is 0x10000 plus the command, so command 100 asks for text 65636.
        QAction* action = menu->addAction(StringText(kMenuTextBase + item.command));
        action->setObjectName(QString::number(item.command));
        action->setEnabled(item.enabled);
        // The command is copied, as item ends with the loop while the action lives on in the menu.
        connect(action, &QAction::triggered, this,
                [this, command = item.command] { RunTaskCommand(command); });
    }
    return menu;
}

std::unique_ptr<QMenu> CTaskView::ShowMultiSelectMenu(int row) {
    bool inSelection = false;
    for (const auto& index : grid_->selectionModel()->selectedRows())
        inSelection = inSelection || index.row() == row - 1;
    if (row < 1 || !inSelection)
        return nullptr;
    return BuildMenu(MultiSelectMenuItems(settings_));
}

std::unique_ptr<QMenu> CTaskView::MakeTaskMenu(int row, int column) {
    (void)column;
    // Two or more rows lead to the multi-selection menu. A single one must also be SelectedRow,
    // because commands such as print and resume work on CurrentTask, which goes with that row.
    const auto selected = grid_->selectionModel()->selectedRows();
    if (selected.size() >= 2)
        return ShowMultiSelectMenu(row);
    TaskRecord* task = TaskAtRow(row);
    if (selected.isEmpty() || !task || row != list_.SelectedRow)
        return nullptr;
    return BuildMenu(TaskMenuItems(*task, host_.machineState ? host_.machineState() : 0, settings_));
}

void CTaskView::OnGridRightClick(int row, int column) {
    auto menu = MakeTaskMenu(row, column);
    if (!menu)
        return;
    const QRect cell = grid_->visualRect(grid_->model()->index(row - 1, column));
    menu->exec(grid_->viewport()->mapToGlobal(cell.topLeft()));
}

void CTaskView::RunTaskCommand(int command) {
    switch (command) {
    case kCmdPrintTask:
        return OnPrintTask();
    case kCmdResumeTask:
        return OnResumeTask();
    case kCmdSaveTask:
        return OnSaveTask();
    case kCmdDeleteTask:
        return OnDelete();
    case kCmdLayeredPrint:
        return OnLayeredPrint();
    case kCmdMergeTasks:
        return OnMergeTasks();
    // Commands without a handler here go to the frame unchanged.
    default:
        return RunFeature(command);
    }
}

void CTaskView::RunFeature(int command) {
    if (host_.runFeature)
        host_.runFeature(command);
}

void CTaskView::OnLayeredPrint() {
    // The test also brings the row's edits into the record before the frame gets the command.
    if (GetSelectedTask() != -1)
        RunFeature(kCmdLayeredPrint);
}

void CTaskView::OnPrintTask() {
    {
        // PrintingTask is set before the frame prints, and the lock is dropped in between: a call
        // back into PrintingTask() on this thread would otherwise block.
        auto lock = list_.LockRecords();
        list_.PrintingTask = list_.CurrentTask;
    }
    if (host_.print)
        host_.print();
}

void CTaskView::OnResumeTask() {
    TaskRecord* task = list_.CurrentTask;
    if (!task)
        return;
    // Asked before the lock is taken, since the box waits for the user and other threads may need
    // the records meanwhile.
    const bool powerLost =
        platform::ShowMessageBox("", res::LoadString(29), platform::MessageButtons::YesNo) ==
        platform::MessageAnswer::Yes;
    {
        auto lock = list_.LockRecords();
        task->ResumeRequested = true;
        task->MachinePowerLost = powerLost;
    }
    OnPrintTask();
}

void CTaskView::OnSaveTask() {
    if (!SaveTasks())
        platform::ShowMessageBox("", tasks::kSaveTasksErrorText);
}

// ---- delete ----

void CTaskView::OnDelete() {
    const TaskRecord* task = TaskAtRow(list_.SelectedRow);
    // withFile is true only for a file that HotFolderOwnsFile claims.
    DeleteRow(list_.SelectedRow, task && HotFolderOwnsFile(task->FilePath, settings_));
}

bool CTaskView::OnDeleteKey() {
    if (QApplication::focusWidget() != grid_)
        return false;
    OnDelete();
    return true;
}

void CTaskView::DeleteTaskAt(int row, bool withFile) {
    // -1 means the last row; in an empty list that is 0, which DeleteRow ignores.
    DeleteRow(row == -1 ? TaskCount() : row, withFile);
}

void CTaskView::DeleteTaskByFile(const std::string& path, bool withFile) {
    if (RefuseWhilePrinting())
        return;
    // Stops at the first match, so later tasks with the same path stay.
    for (int row = 1; row <= TaskCount(); ++row) {
        if (list_.Tasks[row - 1]->FilePath == path) {
            DeleteTaskAt(row, withFile);
            return;
        }
    }
}

bool CTaskView::JobRunning() const {
    if (host_.printJobRunning)
        return host_.printJobRunning();
    // Without the frame's word: printing, or paused by the operator or the boards.
    const int state = host_.machineState ? host_.machineState() : 0;
    return state == kPrintingState || state == 11 || state == 22;
}

bool CTaskView::HeldByJob(const TaskRecord* task) const {
    // Without a running job nothing is held, so a PrintingTask left from a finished job does not
    // block a delete.
    if (!task || !list_.PrintingTask || !JobRunning())
        return false;
    // Deleting a group reloads the group's sub-tasks, which a running group job prints from.
    return task == list_.PrintingTask || (task->IsGroup && list_.PrintingTask->IsGroup);
}

bool CTaskView::RefuseWhilePrinting() {
    if (!host_.machineState || host_.machineState() != kPrintingState)
        return false;
    if (host_.showPromptText)
        host_.showPromptText(res::kPromptNotAllowed);
    return true;
}

// Removes record and row in an order that matters: refusals first, then the loading of a group's
// members, then the record, and the grid row only once the list has deleted it. Selection, saving
// and numbering follow on the shorter list.
void CTaskView::DeleteRow(int row, bool withFile) {
    if (RefuseWhilePrinting())
        return;
    TaskRecord* task = TaskAtRow(row);
    if (!task)
        return;
    // a running job (printing, paused, cleaning or skipping blanks) still uses it: it stays until the end
    if (HeldByJob(task)) {
        if (host_.showPromptText)
            host_.showPromptText(res::kPromptNotAllowed);
        return;
    }
    // Read now, because the record is gone after DeleteTask.
    const bool wasSaved = task->SavedInList;
    // a group's members go with it: the list deletes what it holds of them
    if (task->IsGroup && !LoadGroupSubTasks(task, true))
        return;
    if (!list_.DeleteTask(task, withFile))
        return;
    grid_->removeRow(row - 1);
    SelectAfterRemoval(row, true);
    // The saved list is written only if the task was part of it. A failed write goes to the log,
    // and the delete stands.
    if (wasSaved && !SaveTasks())
        params::WriteLog(params::kCommandLog, "Tasks.dat could not be written after a delete");
    NumberRows();
    SelectRow(list_.SelectedRow);
}

void CTaskView::SelectAfterRemoval(int row, bool loadGroup) {
    const int count = TaskCount();
    // The task that moved up takes the place: after removing row 3 of 5 it is row 3 again, after
    // row 5 it is row 4. Removing the only task gives 0 and clears the selection.
    const int next = row <= count ? row : count;
    if (next < 1) {
        MakeRowCurrent(-1);
        emit SelectionChanged(-1);
        ShowTaskPreview(-1);
        return;
    }
    MakeRowCurrent(next);
    TaskRecord* task = list_.CurrentTask;
    // RemoveTask passes loadGroup as false, which keeps one removal from starting the next when
    // several groups have lost their files.
    if (loadGroup && task->IsGroup && !LoadGroupSubTasks(task, true))
        return; // the load removed it and left its own selection
    task->ResumeRequested = false;
    emit SelectionChanged(next);
    ShowTaskPreview(next);
}

// ---- adding tasks and groups ----

void CTaskView::OnUpdate(int hint, const OpenedFileInfo* info) {
    if (!info)
        return;
    // Both hints add a file: 1427 looks for the print type that fits its resolution, 1446 takes
    // the one from the settings.
    if (hint == 1427)
        AddTaskFromFile(*info, false);
    else if (hint == 1446)
        AddTaskFromFile(*info, true);
}

void CTaskView::FillTaskSettings(TaskRecord& task, int printType) {
    const auto& lists = settings_.PrintModeLists;
    task.PrintTypeIndex = printType;
    int passIndex = 0;
    // Fills the resolution index, pass index and feather flag from the print type. passIndex
    // points into PassList, whose entry is then turned into the pass count. The caller holds the
    // lock when the task is already in the list.
    GetPrintTypeParam(printType, task.ResolutionIndex, passIndex, task.FeatherFlag);
    task.PassCount = EntryNumber(lists.PassList, passIndex);
    task.TotalPassIndex = FindTotalPassIndex(printType);
}

namespace {

TaskRecord NewTask(const PrintParam& settings) {
    TaskRecord task;
    task.StateTextId = kTaskReadyTextId;
    task.SpeedIndex = settings.MachineSettings.Speed;
    task.DirectionIndex = settings.MachineSettings.Direction;
    task.VerticalCopies = task.HorizontalCopies = task.GroupCopies = 1;
    return task;
}

FileStatusRecord StatusOf(const std::string& path) {
    FileStatusRecord status = ReadFileStatus(path);
    status.FullName = FileNameOf(path);
    return status;
}

} // namespace

// Builds the whole record first and takes the lock only to add it, so reading the file status does
// not hold up other threads.
void CTaskView::AddTaskFromFile(const OpenedFileInfo& info, bool useDefault) {
    const auto& m = settings_.MachineSettings;
    int printType = m.PrintTypeID;
    if (!useDefault) {
        // No fitting print type gives a negative index and leaves the one from the settings.
        const int found = FindPrintTypeIndex(info.XResolution, info.YResolution);
        if (found >= 0)
            printType = found;
    }
    auto task = std::make_unique<TaskRecord>(NewTask(settings_));
    task->FilePath = info.FileName;
    task->ColorCount = info.Colours;
    task->LineCount = info.Lines;
    task->PixelWidth = info.Width;
    task->BytesPerLine = info.BytesPerLine;
    task->GreyBits = info.BitsPerPixel;
    task->PreviewPath = info.PreviewName;
    task->FileXResolution = info.XResolution;
    task->FileYResolution = info.YResolution;
    FillTaskSettings(*task, printType);
    task->FileStatus = StatusOf(info.FileName);
    auto lock = list_.LockRecords();
    list_.Tasks.push_back(std::move(task));
    AddTaskRow(*list_.Tasks.back());
    const int row = TaskCount();
    ReadRowIntoTask(row - 1);
    MakeRowCurrent(row);
    NumberRows();
    SelectRow(row);
    // Freed before the signal, as receivers may take the lock themselves.
    lock.unlock();
    emit SelectionChanged(row);
}

bool CTaskView::AddRipStreamTask(const RipFileHeader& header) {
    const auto& lists = settings_.PrintModeLists;
    const int printType = settings_.MachineSettings.PrintTypeID;
    auto task = std::make_unique<TaskRecord>(NewTask(settings_));
    task->FilePath = kStreamTaskPath;
    task->BytesPerLine = header.BytesPerLine;
    task->ColorCount = header.Colours;
    task->LineCount = header.Lines;
    task->PixelWidth = header.Width;
    task->GreyBits = header.BitsPerPixel;
    FillTaskSettings(*task, printType);
    // The first two numbers in the print type's name are used as the resolution: 720 and 1440 give
    // x 720 and y 1440.
    const std::vector<int> numbers = PrintTypeNumbers(Entry(lists.PrintTypeDisplayList, printType));
    int x = 0, y = 0;
    if (numbers.size() >= 2) {
        x = numbers[0];
        y = numbers[1];
    } else {
        // a display name without both numbers: the print type's own resolution entry
        PrintResolutionOf(task->ResolutionIndex, settings_, x, y);
    }
    task->PrintXResolution = task->FileXResolution = x;
    task->PrintYResolution = task->FileYResolution = y;
    auto lock = list_.LockRecords();
    TaskRecord& added = *list_.Tasks.emplace_back(std::move(task));
    // The stream becomes the printing task as it is added, without passing through OnPrintTask.
    list_.PrintingTask = &added;
    // Filled cell by cell instead of by FillRow: column 1 shows the path with the row number,
    // column 5 the header's resolution, and columns 10, 15 and 16 stay empty.
    AppendRow();
    const int row = grid_->rowCount();
    SetCell(row, 1, kStreamTaskPath + std::to_string(row));
    SetCell(row, 2, res::LoadString(kTaskReadyTextId));
    SetCell(row, 3, std::to_string(added.ColorCount));
    SetCell(row, 4, SizeText(OneImageSizeMm(added.PixelWidth, added.LineCount, x, y, settings_)));
    SetCell(row, 5, Resolution(header.XResolution, header.YResolution));
    SetCell(row, 6, Entry(lists.PrintTypeDisplayList, printType));
    SetCell(row, 7, Entry(SpeedOptions, added.SpeedIndex));
    SetCell(row, 8, Entry(DirectionOptions, added.DirectionIndex));
    SetCell(row, 9, std::to_string(EntryNumber(lists.ToTalPassList, added.TotalPassIndex)));
    SetCell(row, 11, "1");
    SetCell(row, 12, "1");
    SetCell(row, 13, Entry(MirrorOptions, 0));
    SetCell(row, 14, Entry(InterpolationOptions, 0));
    MakeRowCurrent(row);
    NumberRows();
    return true;
}

// Takes a task out without asking, for a group whose members could not be loaded. Its previews are
// deleted while the record still exists.
void CTaskView::RemoveTask(TaskRecord* task) {
    const int row = IndexOfTask(task);
    if (row <= 0)
        return;
    task->DeletePreviews();
    {
        // The pointers are cleared before erase destroys the record, and the grid row goes under
        // the same lock, so list and grid agree when it ends. The selection follows after the
        // lock, since it emits a signal.
        auto lock = list_.LockRecords();
        if (list_.PrintingTask == task)
            list_.PrintingTask = nullptr;
        list_.CurrentTask = nullptr;
        list_.Tasks.erase(list_.Tasks.begin() + (row - 1));
        grid_->removeRow(row - 1);
    }
    SelectAfterRemoval(row, false);
    NumberRows();
    SelectRow(list_.SelectedRow);
    SaveAllTasks();
}

// Loads a group's members and tells whether the task may still be used. False with
// removeWhenMissing means that the record may be destroyed, so callers return at once.
bool CTaskView::LoadGroupSubTasks(TaskRecord* task, bool removeWhenMissing) {
    if (!task)
        return false;
    const bool printing = JobRunning();
    const tasks::GroupMembers found = list_.LoadGroupMembers(*task, printing);
    if (found == tasks::GroupMembers::Loaded || found == tasks::GroupMembers::Held)
        return true;
    if (found == tasks::GroupMembers::Damaged)
        platform::ShowMessageBox("", tasks::kLoadTasksErrorText);
    // During a job nothing is removed, and the task counts as usable even though its members were
    // not loaded.
    if (printing)
        return true;
    if (removeWhenMissing)
        RemoveTask(task);
    return false;
}

void CTaskView::OnTimer() {
    // Stopped during the work and started after it, so the interval counts from the end of a slow
    // save.
    timer_->stop();
    // One copy serves all the tests, because a loop may move the index on meanwhile. With done 2,
    // credited 1 and 5 copies, PrintedCount grows by 5 and credited becomes 2, so the next tick
    // adds nothing.
    const int done = LoopDoneSubTaskIndex;
    if (done != LoopCreditedSubTaskIndex && done >= 0 &&
        static_cast<std::size_t>(done) < list_.GroupSubTasks.size()) {
        {
            auto lock = list_.LockRecords();
            list_.GroupSubTasks[done]->PrintedCount += LoopDoneSubTaskCopies;
        }
        LoopCreditedSubTaskIndex = done;
        list_.SaveGroupFile(TaskAtRow(list_.SelectedRow));
    }
    timer_->start(kTimerMs);
}

void CTaskView::StartGroupPreview() {
    TaskRecord* group = list_.CurrentTask;
    // The exchange claims the work in one step: if the flag was already false, a preview is still
    // being built and this request is dropped.
    if (!group || !GroupPreviewIdle.exchange(false))
        return;
    // A finished thread still has to be joined, since assigning to a joinable std::thread ends the
    // program.
    if (groupPreview_.joinable())
        groupPreview_.join();
    std::vector<TaskRecord> members;
    {
        // The thread gets copies, so the list can change or reload its members while the picture
        // is drawn.
        auto lock = list_.LockRecords();
        for (const auto& sub : list_.GroupSubTasks)
            members.push_back(CopyTaskRecord(*sub));
    }
    groupPreview_ = std::thread([this, copy = *group, members = std::move(members)]() mutable {
        GroupPreviewProc(std::move(copy), std::move(members));
    });
}

bool CTaskView::WaitGroupPreview(int ms) {
    // Looks every 10 ms until about ms have passed; 0 just reports the present state.
    for (int waited = 0; !GroupPreviewIdle && waited < ms; waited += 10)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return GroupPreviewIdle;
}

void CTaskView::GroupPreviewProc(TaskRecord group, std::vector<TaskRecord> members) {
    // at its end the task list dialog may offer its save again
    struct Idle {
        CTaskView* view;
        // Runs at every return below, so a preview given up half-way still frees the flag for the
        // next one.
        ~Idle() {
            view->GroupPreviewIdle = true;
            view->PostToGui([view = view] {
                if (view->TaskListDialog)
                    view->TaskListDialog->EnableSaveWhenIdle();
            });
        }
    } idle{this};
    // the picture is written only as a preview of the works folder
    const fs::path target = group.PreviewPath;
    if (members.size() < 2 || target.parent_path() != list_.WorksFolder || target.extension() != ".jpg")
        return;
    std::vector<imaging::Image> previews(members.size());
    std::vector<GroupPreviewMember> sizes;
    for (std::size_t k = 0; k < members.size(); ++k) {
        // One preview that does not load ends the work, and the target file stays as it is.
        if (!previews[k].Load(members[k].PreviewPath))
            return;
        sizes.push_back({members[k].PixelWidth, members[k].LineCount});
    }
    std::size_t widest = 0;
    for (std::size_t k = 1; k < members.size(); ++k)
        if (members[k].PixelWidth > members[widest].PixelWidth)
            widest = k;
    const GroupPreviewPlan plan = PlanGroupPreview(group.PixelWidth, group.LineCount, sizes,
                                                   previews[widest].Width(), previews[widest].Height());
    if (plan.sizes.size() != members.size())
        return;
    imaging::Image picture;
    for (std::size_t k = 0; k < members.size(); ++k) {
        imaging::Image part = previews[k];
        // At least 1 pixel each way, so that a planned size of 0 still leaves a picture to stack.
        if (!part.Resample(std::max(plan.sizes[k].width, 1), std::max(plan.sizes[k].height, 1)))
            return;
        if (k == 0) {
            picture = std::move(part);
            continue;
        }
        imaging::Image stacked;
        // The canvas is as wide as the wider picture and as high as both, and white shows where
        // one is narrower: 300 x 100 and 200 x 50 give 300 x 150.
        if (!stacked.Create(std::max(picture.Width(), part.Width()), picture.Height() + part.Height()))
            return;
        stacked.Fill({255, 255, 255});
        stacked.Paste(part, 0, picture.Height());
        stacked.Paste(picture, 0, 0);
        picture = std::move(stacked);
    }
    // The target is written only here, once all members are stacked and the shadow was added.
    if (AddDropShadow(picture, {255, 255, 255}))
        picture.SaveJpeg(target);
}

} // namespace taskswin
