/*
 * Shows the layers of a lamination print job and lets the operator edit, add, delete, save and
 * start them. The job owns the layers: the table model reads each cell from it, and edits go back
 * through SetLayerValue. Cells are edited in a combo box or line edit laid over the list, one at a
 * time, and committed when focus, a click, Enter or closing ends them. A timer copies the running
 * flag into locked_, which blocks changes to layers and schemes during a print. The event filter
 * ties together focus, resizing and the keys passed on to the frame.
 */
#include "taskswin/laminationdialog.h"

#include "control/laminationjob.h"
#include "machine/flags.h"
#include "params/printparam.h"
#include "platform/messagebox.h"
#include "res/stringids.h"
#include "res/strings.h"
#include "tasks/taskrecord.h"
#include "ui/controls.h"
#include "ui/dialoginputconfirm.h"
#include "ui/keys.h"
#include "ui/text.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QStyle>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>

namespace taskswin {

namespace {

constexpr int kColumns = 14;
// Titles by string id (0: the white rows, numbered) and widths as divisors of the list's width.
struct ColumnSpec {
    int title;
    int divisor;
};
// The position in this table is the column number, so its order has to agree with the column
// constants below and with the columns the job uses.
constexpr std::array<ColumnSpec, kColumns> kColumnSpecs{{{62001, 19},
                                                         {62002, 19},
                                                         {0, 19},
                                                         {0, 19},
                                                         {0, 19},
                                                         {0, 19},
                                                         {62013, 11},
                                                         {160, 7},
                                                         {168, 16},
                                                         {62007, 16},
                                                         {186, 16},
                                                         {62005, 16},
                                                         {62006, 12},
                                                         {171, 7}}};
constexpr int kWhiteTitle = 62003;
// Columns 1 to 11 are chosen from a list and column 12 is typed as a number. Columns 0 and 13 open
// no editor.
constexpr int kFirstChoiceColumn = 1;
constexpr int kLastChoiceColumn = 11;
constexpr int kTypedColumn = 12;
constexpr int kDeleteQuestion = 57632;
constexpr int kSwitchQuestion = 62010;
constexpr int kSchemeNamePrompt = 62012;
// Labels of the dialog that have no control of their own.
constexpr int kTaskGroup = 1, kSaveFailedText = 2;
// The list's text buffer, as the cells are copied into it.
constexpr int kCellTextBuffer = 259;

using ui::StringText;

void Refuse() {
    platform::ShowMessageBox("", res::LoadString(res::kPromptNotAllowed));
}

} // namespace

// The list asks the job for every cell when it is drawn; it holds nothing of its own.
class CDialogLaminationPrint::LayerModel : public QAbstractTableModel {
public:
    // The model keeps a reference, so the job must outlive the dialog that owns the model.
    explicit LayerModel(control::LaminationJob& job, QObject* parent)
        : QAbstractTableModel(parent), job_(job) {}

    int rowCount(const QModelIndex& parent) const override {
        // A table has no child rows, so a valid parent reports none, as Qt expects of flat models.
        return parent.isValid() ? 0 : static_cast<int>(job_.Layers().size());
    }
    int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : kColumns; }
    QVariant data(const QModelIndex& index, int role) const override {
        if (role != Qt::DisplayRole || !index.isValid())
            return {};
        std::string text = CellText(index.row(), index.column());
        if (text.size() > kCellTextBuffer)
            text.resize(kCellTextBuffer);
        return ui::ToQString(text);
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (role != Qt::DisplayRole || orientation != Qt::Horizontal || section < 0 || section >= kColumns)
            return {};
        const int title = kColumnSpecs[static_cast<std::size_t>(section)].title;
        // The four untitled columns share one title with a number added: section 2 shows 1 and
        // section 5 shows 4.
        return title != 0 ? StringText(title) : StringText(kWhiteTitle) + QString::number(section - 1);
    }
    // Layers are added and removed directly in the job, without row notices to the view. A full
    // reset makes the view read everything again, and it also drops the selection.
    void Reset() {
        beginResetModel();
        endResetModel();
    }

private:
    // Row numbers are shown from 1. The status text appears only in the row of the layer being
    // printed, and only while the running flag is set; the other columns come from the job.
    std::string CellText(int row, int column) const {
        if (column == 0)
            return std::to_string(row + 1);
        if (column == control::kLayerStatusColumn)
            return machine::LaminationRunningFlag != 0 && job_.CurrentLayer() == row ? job_.StatusText()
                                                                                     : std::string();
        return job_.GetCellText(row, column);
    }

    control::LaminationJob& job_;
};

// The widgets must exist before the task, the schemes and the layers are shown, so BuildLayout
// runs first. The timer starts last, when everything its handler touches is ready.
CDialogLaminationPrint::CDialogLaminationPrint(control::LaminationJob& job, const PrintParam& params,
                                               LaminationDialogHooks hooks, QWidget* parent)
    : QDialog(parent), job_(job), params_(params), hooks_(std::move(hooks)) {
    setObjectName(ui::ControlName(IDD));
    setWindowTitle(ui::DialogText(IDD, res::kCaption));
    BuildLayout();
    ShowTask();
    // The remembered scheme is brought back into range before it selects an entry and loads
    // layers.
    if (LastLayerSchemeIndex < 0 || LastLayerSchemeIndex >= control::kLayerSchemeCount)
        LastLayerSchemeIndex = 0;
    FillSchemes(LastLayerSchemeIndex);
    job_.LoadLayers(LastLayerSchemeIndex);
    RefreshList();
    timer_ = new QTimer(this);
    connect(timer_, &QTimer::timeout, this, &CDialogLaminationPrint::OnTimer);
    timer_->start(kTimerMs);
    // This reaches the widgets that exist now; the cell editors are made later and are registered
    // when they open.
    for (QWidget* child : findChildren<QWidget*>())
        WatchKeys(child);
}

CDialogLaminationPrint::~CDialogLaminationPrint() = default;

void CDialogLaminationPrint::BuildLayout() {
    auto label = [this](int id, const QString& text) {
        auto* l = ui::SetControlId(new QLabel(text, this), id);
        return l;
    };
    auto* taskBox = new QGroupBox(ui::StaticText(IDD, kTaskGroup), this);
    auto* taskGrid = new QGridLayout(taskBox);
    auto* name = ui::MarkDataText(label(IDC_TASK_NAME, ui::DialogText(IDD, IDC_TASK_NAME)));
    name->setAlignment(Qt::AlignCenter);
    // the name, then the state beside it in the row's other half
    taskGrid->addWidget(name, 0, 0, 1, 2);
    const int fields[] = {IDC_STATE,  IDC_COLORS,   IDC_RESOLUTION, IDC_GREY,
                          IDC_MIRROR, IDC_VERTICAL, IDC_HORIZONTAL};
    // Cells are counted in a grid four wide, two for each field. The name takes cells 0 and 1, so
    // the state starts at 2 and the seventh field, at 14, lands in row 3, column 2.
    int at = 2;
    for (int id : fields) {
        taskGrid->addWidget(new QLabel(ui::DialogText(IDD, id), taskBox), at / 4, at % 4);
        taskGrid->addWidget(label(id, {}), at / 4, at % 4 + 1);
        at += 2;
    }
    // Kept as a member because the timer rewrites this label on each tick.
    state_ = findChild<QLabel*>(ui::ControlName(IDC_STATE));

    schemes_ = ui::MarkDataText(ui::SetControlId(new QComboBox(this), IDC_SCHEMES));
    auto* save = ui::SetControlId(new QPushButton(ui::DialogText(IDD, IDC_SAVE), this), IDC_SAVE);
    auto* add = ui::SetControlId(
        new QPushButton(style()->standardIcon(QStyle::SP_FileDialogNewFolder), {}, this), IDC_ADD);
    auto* remove =
        ui::SetControlId(new QPushButton(style()->standardIcon(QStyle::SP_TrashIcon), {}, this), IDC_DELETE);
    add->setToolTip(ui::DialogText(IDD, IDC_ADD));
    remove->setToolTip(ui::DialogText(IDD, IDC_DELETE));
    auto* schemeRow = new QHBoxLayout;
    schemeRow->addWidget(new QLabel(ui::DialogText(IDD, IDC_SCHEMES), this));
    schemeRow->addWidget(schemes_, 1);
    schemeRow->addWidget(save);
    schemeRow->addWidget(add);
    schemeRow->addWidget(remove);

    model_ = new LayerModel(job_, this);
    list_ = ui::SetControlId(new QTableView(this), IDC_LAYERS);
    list_->setModel(model_);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    // The view's own editing is off because clicks open the dialog's overlay editors instead.
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setShowGrid(true);
    list_->verticalHeader()->hide();
    list_->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft);
    list_->setMinimumSize(900, 240);
    // A table view receives mouse presses and size changes on its viewport, not on the view
    // itself, so the filter has to sit there.
    list_->viewport()->installEventFilter(this);

    running_ = label(IDC_RUNNING, StringText(res::kTextNo));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(new QLabel(ui::DialogText(IDD, IDC_RUNNING), this));
    buttons->addWidget(running_);
    buttons->addStretch(1);
    for (int id : {IDC_PRINT, IDC_PAUSE, IDC_CONTINUE, IDC_CANCEL_LAYER, IDC_CANCEL_PRINT})
        buttons->addWidget(ui::SetControlId(new QPushButton(ui::DialogText(IDD, id), this), id));
    // Buttons in a QDialog are auto-default and take Enter while focused. With that off, the key
    // reaches keyPressEvent, which commits the open cell.
    for (QPushButton* b : findChildren<QPushButton*>())
        b->setAutoDefault(false);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(taskBox);
    layout->addLayout(schemeRow);
    layout->addWidget(list_, 1);
    layout->addLayout(buttons);

    // The buttons were made in a loop without keeping pointers, so they are found again by control
    // id.
    auto button = [this](int id) { return findChild<QPushButton*>(ui::ControlName(id)); };
    connect(button(IDC_PRINT), &QPushButton::clicked, this, [this] { job_.StartThread(); });
    connect(button(IDC_PAUSE), &QPushButton::clicked, this, [this] { job_.Pause(); });
    connect(button(IDC_CONTINUE), &QPushButton::clicked, this, [this] { job_.Continue(); });
    connect(button(IDC_CANCEL_LAYER), &QPushButton::clicked, this, [this] { job_.CancelLayer(); });
    connect(button(IDC_CANCEL_PRINT), &QPushButton::clicked, this, [this] { job_.CancelPrint(); });
    connect(add, &QPushButton::clicked, this, &CDialogLaminationPrint::OnAddLayer);
    connect(remove, &QPushButton::clicked, this, &CDialogLaminationPrint::OnDeleteLayer);
    connect(save, &QPushButton::clicked, this, &CDialogLaminationPrint::OnSaveScheme);
    connect(schemes_, &QComboBox::currentIndexChanged, this, &CDialogLaminationPrint::OnSchemeChanged);
    connect(list_, &QTableView::clicked, this, &CDialogLaminationPrint::OnListClick);
    connect(list_, &QTableView::doubleClicked, this, &CDialogLaminationPrint::OnListDoubleClick);
}

// Fills the task labels from the selected task; without a task they keep what BuildLayout gave
// them. The state text comes from a hook and is refreshed later by the timer.
void CDialogLaminationPrint::ShowTask() {
    const TaskRecord* task = job_.SelectedTask;
    if (!task)
        return;
    auto set = [this](int id, const QString& text) {
        if (auto* l = findChild<QLabel*>(ui::ControlName(id)))
            l->setText(text);
    };
    set(IDC_TASK_NAME, ui::ToQString(task->FilePath));
    set(IDC_COLORS, QString::number(task->ColorCount));
    set(IDC_RESOLUTION, QString("%1*%2").arg(task->FileXResolution).arg(task->FileYResolution));
    set(IDC_GREY, QString::number(task->GreyBits));
    set(IDC_MIRROR, StringText(task->MirrorIndex == 0 ? 4120 : 4121));
    set(IDC_VERTICAL, QString::number(task->VerticalCopies));
    set(IDC_HORIZONTAL, QString::number(task->HorizontalCopies));
    if (hooks_.stateText)
        state_->setText(ui::ToQString(hooks_.stateText()));
}

void CDialogLaminationPrint::FillSchemes(int select) {
    // Clearing and refilling changes the current index. Unblocked, that would run OnSchemeChanged
    // and ask the operator about a switch nobody made.
    const QSignalBlocker block(schemes_);
    schemes_->clear();
    for (int i = 0; i < control::kLayerSchemeCount; ++i)
        schemes_->addItem(ui::ToQString(job_.GetSchemeName(i)));
    schemes_->setCurrentIndex(select);
}

void CDialogLaminationPrint::RefreshList() {
    // The reset comes first so that the widths are set on the renewed table.
    model_->Reset();
    ResizeColumns();
}

void CDialogLaminationPrint::ResizeColumns() {
    // each column its share of the width, but never narrower than its title
    constexpr int kTitlePadding = 16;
    const int width = list_->viewport()->width();
    const QFontMetrics metrics(list_->horizontalHeader()->font());
    for (int c = 0; c < kColumns; ++c) {
        const QString title = model_->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        // In a viewport 950 pixels wide, column 0 gets 50 and column 7 gets 135, unless the title
        // plus padding needs more.
        list_->setColumnWidth(c, std::max(width / kColumnSpecs[static_cast<std::size_t>(c)].divisor,
                                          metrics.horizontalAdvance(title) + kTitlePadding));
    }
}

void CDialogLaminationPrint::OnTimer() {
    // Tests the value from the previous tick, before it is updated. The list is therefore redrawn
    // once more after the print has ended, which removes the last status text.
    if (locked_)
        RefreshList();
    locked_ = machine::LaminationRunningFlag != 0;
    running_->setText(StringText(locked_ ? res::kTextYes : res::kTextNo));
    if (hooks_.stateText)
        state_->setText(ui::ToQString(hooks_.stateText()));
}

// Tells the operator why nothing happens and returns true, so a handler can simply leave.
bool CDialogLaminationPrint::RefuseWhileLocked() {
    if (!locked_)
        return false;
    Refuse();
    return true;
}

void CDialogLaminationPrint::OnAddLayer() {
    if (RefuseWhileLocked())
        return;
    auto& layers = job_.Layers();
    const QModelIndexList rows = list_->selectionModel()->selectedRows();
    // Without a selection the mark is -1, which fails the range test below and leads to the
    // defaults from the task.
    const int mark = rows.isEmpty() ? -1 : rows.front().row();
    control::OneLayerConfig layer;
    if (mark >= 0 && mark < static_cast<int>(layers.size())) {
        // A selected layer serves as the template, but its copy goes to the end of the list and
        // not beside it.
        layer = layers[static_cast<std::size_t>(mark)];
    } else if (const TaskRecord* task = job_.SelectedTask) {
        const auto& feather = params_.MachineSettings.FeatherSetting;
        layer.PrintResolution = task->PrintTypeIndex;
        layer.WetherSingleWay = task->DirectionIndex;
        layer.PrintSpeed = task->SpeedIndex;
        layer.WetherNegtive = params_.MachineSettings.ForcePrintYDir;
        layer.WetherFeather = feather.FeatherMode;
        const int mode = feather.FeatherMode;
        // The line count is looked up by feather mode; a mode outside the list leaves the layer's
        // default in place.
        if (mode >= 0 && mode < static_cast<int>(feather.FeatherLinesList.size()))
            layer.FeatherLineNum = feather.FeatherLinesList[static_cast<std::size_t>(mode)];
    }
    // Cleared for copies too, so a new layer does not inherit the flag of its template.
    layer.GroupTaskFlag = 0;
    layers.push_back(layer);
    // The refresh drops the selection, so pressing Add again without selecting a row starts from
    // the task's values.
    RefreshList();
}

void CDialogLaminationPrint::OnDeleteLayer() {
    if (RefuseWhileLocked())
        return;
    const QModelIndexList rows = list_->selectionModel()->selectedRows();
    if (rows.isEmpty())
        return;
    const int mark = rows.front().row();
    char question[512];
    // The question counts layers from 1, as the first column does, while mark counts from 0.
    std::snprintf(question, sizeof question, "%s：%d", res::LoadString(kDeleteQuestion).c_str(), mark + 1);
    if (platform::ShowMessageBox("", question, platform::MessageButtons::OkCancel) !=
        platform::MessageAnswer::Ok)
        return;
    auto& layers = job_.Layers();
    // Checked after the question has been answered, because the list may have become shorter while
    // the box was open.
    if (mark < static_cast<int>(layers.size()))
        layers.erase(layers.begin() + mark);
    RefreshList();
}

// Asks for a name, stores the layers under the current scheme and rebuilds the scheme list. A hook
// can supply the name in place of the dialog; an empty optional means the operator gave up and
// nothing is saved.
void CDialogLaminationPrint::OnSaveScheme() {
    const int scheme = schemes_->currentIndex();
    const std::string prompt = res::LoadString(kSchemeNamePrompt);
    const std::string initial = job_.GetSchemeName(scheme);
    std::optional<std::string> name;
    if (hooks_.askName)
        name = hooks_.askName(prompt, initial);
    else
        name = ui::AskName(prompt, initial, this);
    if (!name)
        return;
    // SaveLayers is given only the index, so the name has to be in the job beforehand.
    job_.SchemeName = *name;
    if (!job_.SaveLayers(scheme))
        platform::ShowMessageBox("",
                                 ui::StaticText(CDialogLaminationPrint::IDD, kSaveFailedText).toStdString());
    // Refilled after a failure as well, so the list shows the names the job now reports.
    FillSchemes(scheme);
}

// The combo box already shows the new entry when this runs, so a refusal has to put the old one
// back. LastLayerSchemeIndex holds the scheme last accepted and changes only after the operator
// has agreed.
void CDialogLaminationPrint::OnSchemeChanged(int index) {
    if (index == LastLayerSchemeIndex)
        return;
    auto back = [this] {
        // Blocked so that restoring the old entry does not call this handler again.
        const QSignalBlocker block(schemes_);
        schemes_->setCurrentIndex(LastLayerSchemeIndex);
    };
    if (locked_) {
        Refuse();
        back();
        return;
    }
    const std::string question = res::LoadString(kSwitchQuestion) + " " + job_.GetSchemeName(index);
    if (platform::ShowMessageBox("", question, platform::MessageButtons::OkCancel) !=
        platform::MessageAnswer::Ok) {
        back();
        return;
    }
    LastLayerSchemeIndex = index;
    job_.LoadLayers(index);
    RefreshList();
}

// A single click opens the combo box in the choice columns. The typed column is left to the double
// click, and a click on column 0 or 13 just ends an open edit.
void CDialogLaminationPrint::OnListClick(const QModelIndex& index) {
    if (locked_)
        return;
    const int column = index.isValid() ? index.column() : -1;
    if (column == kTypedColumn)
        return;
    if (column < kFirstChoiceColumn || column > kLastChoiceColumn) {
        CommitPendingEdits();
        return;
    }
    // A click on the cell already being edited returns focus to its editor instead of building a
    // new one and losing the choice.
    if (!FocusEditorAt(combo_, index))
        OpenCombo(index.row(), column);
}

// The counterpart for the typed column. Choice columns are skipped because the first click of the
// pair has already dealt with them.
void CDialogLaminationPrint::OnListDoubleClick(const QModelIndex& index) {
    if (locked_)
        return;
    const int column = index.isValid() ? index.column() : -1;
    if (column >= kFirstChoiceColumn && column <= kLastChoiceColumn)
        return;
    if (column != kTypedColumn) {
        CommitPendingEdits();
        return;
    }
    if (!FocusEditorAt(edit_, index))
        OpenEdit(index.row(), column);
}

// True means that this cell is already open and has the focus again. False means that anything
// pending has been committed and the caller may open its own editor.
bool CDialogLaminationPrint::FocusEditorAt(QWidget* editor, const QModelIndex& index) {
    // one editor is open at a time: the other kind, or this kind on another cell, is committed
    if (editor && editRow_ == index.row() && editColumn_ == index.column()) {
        editor->setFocus();
        return true;
    }
    CommitPendingEdits();
    return false;
}

void CDialogLaminationPrint::OpenCombo(int row, int column) {
    // The cell is remembered because CommitPendingEdits writes the value back to this row and
    // column.
    editRow_ = row;
    editColumn_ = column;
    const QRect cell = list_->visualRect(model_->index(row, column));
    // As a child of the viewport the editor uses the same coordinates as visualRect, so the cell's
    // rectangle needs no conversion.
    combo_ = ui::SetControlId(new QComboBox(list_->viewport()), IDC_CELL_COMBO);
    combo_->setEditable(true);
    combo_->setFont(font());
    combo_->setGeometry(cell.left() + 1, cell.top() - 2, cell.width() - 2, cell.height() + 4);
    for (int i = 0; i < job_.GetOptionCount(column); ++i)
        combo_->addItem(ui::ToQString(job_.GetOptionText(column, i)));
    // Adding the first item makes it current, so the selection is taken back. It must happen
    // before the text is set, because changing the index also rewrites the edit text.
    combo_->setCurrentIndex(-1);
    combo_->setEditText(ui::ToQString(job_.GetCellText(row, column)));
    combo_->installEventFilter(this);
    WatchKeys(combo_);
    combo_->show();
    combo_->setFocus();
}

void CDialogLaminationPrint::OpenEdit(int row, int column) {
    editRow_ = row;
    editColumn_ = column;
    const QRect cell = list_->visualRect(model_->index(row, column));
    edit_ = ui::SetControlId(new QLineEdit(list_->viewport()), IDC_CELL_EDIT);
    edit_->setFont(font());
    edit_->setGeometry(cell.left() + 1, cell.top() + 1, cell.width() - 2, cell.height() - 2);
    edit_->setText(ui::ToQString(job_.GetCellText(row, column)));
    // The caret starts at the end, so typing continues the present number.
    edit_->setCursorPosition(static_cast<int>(edit_->text().size()));
    edit_->installEventFilter(this);
    WatchKeys(edit_);
    edit_->show();
    edit_->setFocus();
    list_->scrollTo(model_->index(row, column));
}

void CDialogLaminationPrint::CloseEditors() {
    // deleted later: a commit may run inside the editor's own focus handling
    for (QWidget* editor : {static_cast<QWidget*>(combo_), static_cast<QWidget*>(edit_)}) {
        if (editor) {
            // Hiding a focused editor makes it lose focus. With the filter still attached, that
            // event would start a second commit in the middle of this one.
            editor->removeEventFilter(this);
            // A dying editor keeps existing until the event loop deletes it; without its name it
            // cannot be found in place of a new editor with the same id.
            editor->setObjectName({});
            editor->hide();
            editor->deleteLater();
        }
    }
    combo_ = nullptr;
    edit_ = nullptr;
}

// Writes the open editor's value into the job and closes it. With no editor open it changes no
// value, so handlers can call it without asking first. A combo box yields the index of its entry,
// not the text shown.
void CDialogLaminationPrint::CommitPendingEdits() {
    if (edit_)
        job_.SetLayerValue(editRow_, editColumn_,
                           static_cast<int>(std::atol(edit_->text().toUtf8().constData())));
    else if (combo_)
        job_.SetLayerValue(editRow_, editColumn_, combo_->currentIndex());
    CloseEditors();
    // The model sends no change notice for the new value, so the list is repainted by hand.
    list_->viewport()->update();
}

// Escape and the window's close button end here too, so a value still in an editor is kept, not
// discarded.
void CDialogLaminationPrint::reject() {
    CommitPendingEdits();
    QDialog::reject();
}

void CDialogLaminationPrint::keyPressEvent(QKeyEvent* event) {
    // Enter finishes a cell and goes no further, so it cannot trigger a button through QDialog.
    // Other keys, such as Escape, keep their usual effect.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        CommitPendingEdits();
        return;
    }
    QDialog::keyPressEvent(event);
}

void CDialogLaminationPrint::WatchKeys(QWidget* widget) {
    // Some widgets already have this filter. Installing it again does not deliver events twice,
    // since Qt only moves it to the front.
    widget->installEventFilter(this);
}

// Sees events before the watched widgets do. Returning true swallows an event, so that is done
// only for keys handled here; focus and mouse events go on to the widget after the commit.
bool CDialogLaminationPrint::eventFilter(QObject* watched, QEvent* event) {
    const auto type = event->type();
    // the columns share the list's width, which it has only once it is laid out
    if (type == QEvent::Resize && watched == list_->viewport())
        ResizeColumns();
    if (type == QEvent::FocusOut && (watched == combo_ || watched == edit_)) {
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        // the drop-down's own list takes the focus while it is open
        if (reason != Qt::PopupFocusReason)
            CommitPendingEdits();
        return false;
    }
    if (type == QEvent::MouseButtonPress && watched == list_->viewport()) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // A press on the empty area below the rows belongs to no cell and gives no clicked signal,
        // so the open edit is ended here.
        if (!list_->indexAt(mouse->position().toPoint()).isValid())
            CommitPendingEdits();
        return false;
    }
    // a key the focus widget leaves goes on to its parents: hand it to the frame once only
    // (arrow keys stay with a list, combo box or edit that moves with them)
    if ((type == QEvent::KeyPress || type == QEvent::KeyRelease) && watched == QApplication::focusWidget()) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // These arrows move a caret or a selection, so the frame is not told about them.
        if (ui::IsArrowKey(key->key()) && ui::ArrowKeysBelongToControl(watched))
            return QDialog::eventFilter(watched, event);
        const bool down = type == QEvent::KeyPress;
        // The frame hears of both press and release, so it can follow a key for as long as it is
        // held.
        if (hooks_.frameKey)
            hooks_.frameKey(key->key(), down, key->count());
        // Ctrl+B acts on the press alone, and only if a hook is set; it is then kept from the
        // focused widget.
        if (down && key->key() == Qt::Key_B && (key->modifiers() & Qt::ControlModifier) &&
            hooks_.returnToOrigin) {
            hooks_.returnToOrigin();
            return true;
        }
        // Arrows already given to the frame stop here, otherwise a focused button would also use
        // them to move the focus.
        if (ui::IsArrowKey(key->key()))
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace taskswin
