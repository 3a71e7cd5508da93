/*
 * Runs the two windows for double-sided printing. In the set-up dialog, Create stores the mark
 * settings, hands a new builder to a worker thread and locks the controls; progress and the result
 * are posted back to the GUI thread, which joins the worker and then announces the front and rear
 * files. A non-null builder pointer is the sign that a build is running. In the adjust window the
 * arrows collect pending offsets, which Apply adds to the totals in the shared settings and then
 * resets to zero.
 */
#include "taskswin/dbsidedlgs.h"

#include "params/paramsave.h"
#include "params/printparam.h"
#include "taskswin/dbsiderules.h"
#include "taskswin/ripfilefilter.h"
#include "ui/controls.h"
#include "ui/filedialog.h"
#include "ui/messagebox.h"
#include "ui/text.h"
#include "ui/wait.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>

namespace taskswin {

namespace {

QString Number(int32_t value) {
    return QString::number(value);
}

// Labels of the set-up dialog that have no control of their own.
constexpr int kFolderGroup = 1, kRegionGroup = 2, kMmLabel = 3, kBuildFailedText = 7;
// The fine adjustment's two groups.
constexpr int kShiftGroup = 1, kRotateGroup = 2;

} // namespace

CDbSidePrintSetupDlg::CDbSidePrintSetupDlg(const std::string& rasterPath, PrintParam& settings,
                                           FrameNotify notify, QWidget* parent)
    : QDialog(parent), settings_(settings), notify_(std::move(notify)) {
    setWindowTitle(ui::DialogText(IDD, res::kCaption));
    auto* layout = new QGridLayout(this);
    auto* folder = new QGroupBox(ui::StaticText(IDD, kFolderGroup), this);
    auto* folderGrid = new QGridLayout(folder);
    input_ = ui::SetControlId(new QLineEdit(ui::ToQString(rasterPath), folder), IDC_INPUT);
    browse_ =
        ui::SetControlId(new QPushButton(ui::DialogText(IDD, IDC_BROWSE_INPUT), folder), IDC_BROWSE_INPUT);
    auto* output = ui::SetControlId(new QLineEdit(folder), IDC_OUTPUT);
    auto* browseOutput =
        ui::SetControlId(new QPushButton(ui::DialogText(IDD, IDC_BROWSE_OUTPUT), folder), IDC_BROWSE_OUTPUT);
    auto* outputLabel = new QLabel(ui::DialogText(IDD, IDC_OUTPUT), folder);
    // The output row is built with its control ids but stays hidden, and no handler here reads it.
    for (QWidget* hidden : std::initializer_list<QWidget*>{output, browseOutput, outputLabel})
        hidden->setVisible(false);
    folderGrid->addWidget(new QLabel(ui::DialogText(IDD, IDC_INPUT), folder), 0, 0);
    folderGrid->addWidget(input_, 0, 1);
    folderGrid->addWidget(browse_, 0, 2);
    folderGrid->addWidget(outputLabel, 1, 0);
    folderGrid->addWidget(output, 1, 1);
    folderGrid->addWidget(browseOutput, 1, 2);
    layout->addWidget(folder, 0, 0, 1, 3);

    auto* region = new QGroupBox(ui::StaticText(IDD, kRegionGroup), this);
    auto* regionGrid = new QGridLayout(region);
    height_ = ui::SetControlId(new QLineEdit(region), IDC_HEIGHT);
    sideExtend_ = ui::SetControlId(new QLineEdit(region), IDC_SIDE_EXTEND);
    count_ = ui::SetControlId(new QLineEdit(region), IDC_COUNT);
    regionGrid->addWidget(new QLabel(ui::DialogText(IDD, IDC_HEIGHT), region), 0, 0);
    regionGrid->addWidget(height_, 0, 1);
    regionGrid->addWidget(new QLabel(ui::StaticText(IDD, kMmLabel), region), 0, 2);
    regionGrid->addWidget(new QLabel(ui::DialogText(IDD, IDC_SIDE_EXTEND), region), 1, 0);
    regionGrid->addWidget(sideExtend_, 1, 1);
    regionGrid->addWidget(new QLabel(ui::StaticText(IDD, kMmLabel), region), 1, 2);
    regionGrid->addWidget(new QLabel(ui::DialogText(IDD, IDC_COUNT), region), 2, 0);
    regionGrid->addWidget(count_, 2, 1);
    auto* beside = ui::SetControlId(new QCheckBox(ui::DialogText(IDD, IDC_BESIDE), region), IDC_BESIDE);
    beside->setVisible(false);
    create_ = ui::SetControlId(new QPushButton(ui::DialogText(IDD, IDC_CREATE), region), IDC_CREATE);
    regionGrid->addWidget(create_, 3, 1);
    layout->addWidget(region, 1, 0, 1, 3);

    progressText_ =
        ui::SetControlId(new QLabel(ui::DialogText(IDD, IDC_PROGRESS_TEXT), this), IDC_PROGRESS_TEXT);
    progress_ = ui::SetControlId(new QProgressBar(this), IDC_PROGRESS);
    layout->addWidget(progressText_, 2, 0, 1, 3);
    layout->addWidget(progress_, 3, 0, 1, 3);
    ok_ = ui::SetControlId(new QPushButton(ui::DialogText(IDD, IDOK), this), IDOK);
    cancel_ = ui::SetControlId(new QPushButton(ui::DialogText(IDD, IDCANCEL), this), IDCANCEL);
    ok_->setDefault(true);
    layout->addWidget(ok_, 4, 1);
    layout->addWidget(cancel_, 4, 2);

    connect(browse_, &QPushButton::clicked, this, &CDbSidePrintSetupDlg::OnBrowse);
    connect(create_, &QPushButton::clicked, this, &CDbSidePrintSetupDlg::OnCreateFiles);
    connect(ok_, &QPushButton::clicked, this, &CDbSidePrintSetupDlg::accept);
    connect(cancel_, &QPushButton::clicked, this, &CDbSidePrintSetupDlg::reject);

    progress_->setRange(0, 100);
    progress_->setValue(0);
    // The bar stays out of sight until OnCreateFiles starts the first build.
    progress_->setVisible(false);
    const auto& m = settings_.MachineSettings;
    height_->setText(Number(m.DBPrtMPHeight));
    sideExtend_->setText(Number(m.DBPrtMPSideExtend));
    count_->setText(Number(m.DBPrtMPCount));
    create_->setEnabled(true);
}

// The flag is raised before the join, so a finish message handled from then on returns at once and
// leaves the builder and widgets alone.
CDbSidePrintSetupDlg::~CDbSidePrintSetupDlg() {
    closing_ = true;
    workers_.StopAndJoin();
}

// Both Create and OK come through here, so values typed before Cancel are stored only if a build
// was started with them. Text that is no number is stored as 0.
void CDbSidePrintSetupDlg::SaveMarkSettings() {
    auto& m = settings_.MachineSettings;
    m.DBPrtMPHeight = ParseMarkSetting(height_->text().toStdString());
    m.DBPrtMPSideExtend = ParseMarkSetting(sideExtend_->text().toStdString());
    m.DBPrtMPCount = ParseMarkSetting(count_->text().toStdString());
    SaveParam();
}

void CDbSidePrintSetupDlg::OnBrowse() {
    // No chosen file leaves the path in the field as it was.
    if (auto chosen = ui::GetOpenFileName(this, kRipFilesFilter, input_->text().toStdString()))
        input_->setText(ui::ToQString(*chosen));
}

// Cancel is locked too, so the dialog cannot be left in the middle of a build. The three number
// fields stay editable, but what is typed there reaches the settings only at the next
// SaveMarkSettings.
void CDbSidePrintSetupDlg::EnableControls(bool idle) {
    for (QWidget* w : std::initializer_list<QWidget*>{create_, browse_, ok_, cancel_, input_})
        w->setEnabled(idle);
}

void CDbSidePrintSetupDlg::OnCreateFiles() {
    const std::string input = input_->text().toStdString();
    // A second build would replace the builder that the running worker still uses through a raw
    // pointer.
    if (input.empty() || Building())
        return;
    // This must come before the builder is made, because its mark settings are taken from
    // settings_ and not from the edit fields.
    SaveMarkSettings();
    auto progress = [this](int kind, int percent) {
        // Qt widgets may be touched only on the GUI thread, so progress is posted there instead of
        // being shown from the builder's callback.
        ui::PostToGui(this, [this, kind, percent] { OnBuildProgress(kind, percent); });
    };
    ActiveDuplexBuilder = std::make_unique<tasks::CDbSideFileBuilder>(
        input, progress, tasks::DuplexStorage::File, tasks::DuplexMarkSettingsOf(settings_));
    progress_->setValue(0);
    progress_->setVisible(true);
    EnableControls(false);
    // The worker borrows the builder; the dialog keeps ownership until OnBuildFinished has joined
    // the thread.
    workers_.Start([this, builder = ActiveDuplexBuilder.get()] { DuplexBuildProc(builder); });
}

// Runs on the worker. It passes on only success or failure; the paths and the error text stay in
// the builder and are read after the join.
void CDbSidePrintSetupDlg::DuplexBuildProc(tasks::CDbSideFileBuilder* builder) {
    bool ok = builder->Build(1);
    ui::PostToGui(this, [this, ok] { OnBuildFinished(ok); });
}

void CDbSidePrintSetupDlg::OnBuildFinished(bool ok) {
    if (!ActiveDuplexBuilder || closing_)
        return;
    // The message is posted from inside the worker's function, which may not have returned yet.
    // Joining first makes sure that nobody uses the builder when it is taken over and destroyed
    // below.
    workers_.Join();
    // Moving the pointer out makes Building() false, which lets accept, reject and a new build
    // through again. The local owner keeps the builder alive until its paths or error have been
    // read.
    std::unique_ptr<tasks::CDbSideFileBuilder> builder = std::move(ActiveDuplexBuilder);
    EnableControls(true);
    if (ok) {
        // Calling an empty std::function would throw, so a dialog without a listener skips this.
        // The front file is announced before the rear one.
        if (notify_) {
            notify_(kOpenDuplexOutput, builder->FrontPath().string());
            notify_(kOpenDuplexOutput, builder->RearPath().string());
        }
        return;
    }
    const std::string text =
        ui::Format(res::DialogTextId(IDD, res::kStaticTexts + kBuildFailedText), builder->Error().c_str())
            .toStdString();
    // The label keeps the error readable after the message box has been closed.
    progressText_->setText(ui::ToQString(text));
    ui::MessageBox(text);
}

// A kind outside 0 to 2 gives an empty text, but the bar still moves.
void CDbSidePrintSetupDlg::OnBuildProgress(int kind, int percent) {
    progressText_->setText(ui::ToQString(BuildProgressText(kind, percent)));
    progress_->setValue(percent);
}

void CDbSidePrintSetupDlg::accept() {
    // The OK button is disabled during a build; this test also stops a call that reaches accept
    // some other way.
    if (Building())
        return;
    SaveMarkSettings();
    QDialog::accept();
}

void CDbSidePrintSetupDlg::reject() {
    if (!Building())
        QDialog::reject();
}

// The arrows only report +1 or -1 and do not move the position themselves. The owner knows the
// step size, so it works out the new position and writes it back with SetPosition.
AdjustSpin::AdjustSpin(int id, bool horizontal, QWidget* parent) : QWidget(parent) {
    ui::SetControlId(this, id);
    auto* layout = horizontal ? static_cast<QBoxLayout*>(new QHBoxLayout(this)) : new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* up = new QToolButton(this);
    auto* down = new QToolButton(this);
    up->setObjectName("up");
    down->setObjectName("down");
    up->setArrowType(horizontal ? Qt::RightArrow : Qt::UpArrow);
    down->setArrowType(horizontal ? Qt::LeftArrow : Qt::DownArrow);
    // The decreasing arrow comes first in a row, so left is on the left; in a column the
    // increasing arrow is on top.
    layout->addWidget(horizontal ? down : up);
    layout->addWidget(horizontal ? up : down);
    connect(up, &QToolButton::clicked, this, [this] { emit Clicked(1); });
    connect(down, &QToolButton::clicked, this, [this] { emit Clicked(-1); });
}

// Builds the window from a table of four rows and fills it through OnInitDialog at the end, when
// all the widgets it writes to exist.
CDbPrintingAdjust::CDbPrintingAdjust(PrintParam& settings, QWidget* parent)
    : QDialog(parent), settings_(settings) {
    setWindowTitle(ui::DialogText(IDD, res::kCaption));
    auto* layout = new QVBoxLayout(this);
    struct Row {
        int edit, spin;
        bool horizontal;
    };
    // The order is a contract: OnApply reads spins 0 to 3 as x, y, left and right. The first two
    // rows go into the shift group and the last two into the rotate group.
    const Row rows[4] = {{IDC_X_EDIT, IDC_X_SPIN, true},
                         {IDC_Y_EDIT, IDC_Y_SPIN, false},
                         {IDC_L_EDIT, IDC_L_SPIN, false},
                         {IDC_R_EDIT, IDC_R_SPIN, false}};
    auto* shift = new QGroupBox(ui::StaticText(IDD, kShiftGroup), this);
    auto* rotate = new QGroupBox(ui::StaticText(IDD, kRotateGroup), this);
    auto* shiftGrid = new QGridLayout(shift);
    auto* rotateGrid = new QGridLayout(rotate);
    for (int i = 0; i < 4; ++i) {
        QGroupBox* group = i < 2 ? shift : rotate;
        QGridLayout* grid = i < 2 ? shiftGrid : rotateGrid;
        edits_[i] = ui::SetControlId(new QLineEdit(group), rows[i].edit);
        edits_[i]->setReadOnly(true);
        spins_[i] = new AdjustSpin(rows[i].spin, rows[i].horizontal, group);
        // The remainder restarts the rows in each group, so i = 3 lands in row 1 of the rotate
        // group.
        grid->addWidget(new QLabel(ui::DialogText(IDD, rows[i].edit), group), i % 2, 0);
        grid->addWidget(edits_[i], i % 2, 1);
        grid->addWidget(spins_[i], i % 2, 2);
        connect(spins_[i], &AdjustSpin::Clicked, this, [this, i](int delta) { OnSpinClick(i, delta); });
    }
    steps_ = ui::SetControlId(new QComboBox(shift), IDC_STEP);
    shiftGrid->addWidget(new QLabel(ui::DialogText(IDD, IDC_STEP), shift), 2, 0);
    shiftGrid->addWidget(steps_, 2, 1);
    shiftStatus_ = ui::SetControlId(new QLabel(shift), IDC_SHIFT_STATUS);
    shiftGrid->addWidget(new QLabel(ui::DialogText(IDD, IDC_SHIFT_STATUS), shift), 3, 0);
    shiftGrid->addWidget(shiftStatus_, 3, 1, 1, 2);
    rotateStatus_ = ui::SetControlId(new QLabel(rotate), IDC_ROTATE_STATUS);
    rotateGrid->addWidget(new QLabel(ui::DialogText(IDD, IDC_ROTATE_STATUS), rotate), 2, 0);
    rotateGrid->addWidget(rotateStatus_, 2, 1, 1, 2);
    layout->addWidget(shift);
    layout->addWidget(rotate);
    auto* buttons = new QHBoxLayout;
    auto* apply = ui::SetControlId(new QPushButton(ui::DialogText(IDD, IDC_APPLY), this), IDC_APPLY);
    auto* clear = ui::SetControlId(new QPushButton(ui::DialogText(IDD, IDC_CLEAR), this), IDC_CLEAR);
    auto* close = ui::SetControlId(new QPushButton(ui::DialogText(IDD, IDOK), this), IDOK);
    auto* cancel = ui::SetControlId(new QPushButton(ui::DialogText(IDD, IDCANCEL), this), IDCANCEL);
    // Clear and Cancel exist with their ids but are not shown; OnClear is still used by
    // OnInitDialog and OnApply.
    clear->setVisible(false);
    cancel->setVisible(false);
    close->setDefault(true);
    for (auto* b : {apply, clear, close, cancel})
        buttons->addWidget(b);
    layout->addLayout(buttons);
    connect(apply, &QPushButton::clicked, this, &CDbPrintingAdjust::OnApply);
    connect(clear, &QPushButton::clicked, this, &CDbPrintingAdjust::OnClear);
    connect(close, &QPushButton::clicked, this, &CDbPrintingAdjust::accept);
    connect(steps_, &QComboBox::currentIndexChanged, this, &CDbPrintingAdjust::OnStepChanged);
    OnInitDialog();
}

void CDbPrintingAdjust::OnInitDialog() {
    OnClear();
    // Clearing and filling the list changes its current index, and each change would call
    // OnStepChanged. With signals blocked, step_ has to be set by hand below to match entry 1,
    // "0.5".
    steps_->blockSignals(true);
    steps_->clear();
    // The order must match the table in AdjustStep, which is looked up by index and not by this
    // text.
    steps_->addItems({"1", "0.5", "0.1", "0.05", "0.01"});
    steps_->setCurrentIndex(1);
    steps_->blockSignals(false);
    step_ = 500;
    RefreshStatus();
}

void CDbPrintingAdjust::OnStepChanged(int index) {
    step_ = AdjustStep(index);
}

// Moves one spin by the current step and shows the result in millimetres. With step 500, one up
// click from 0 gives position 500 and the text "0.50". The settings stay untouched until Apply.
void CDbPrintingAdjust::OnSpinClick(int spin, int delta) {
    if (spin < 0 || spin >= int(spins_.size()))
        return;
    spins_[spin]->SetPosition(SpinClick(spins_[spin]->Position(), step_, delta));
    edits_[spin]->setText(ui::ToQString(AdjustMmText(spins_[spin]->Position())));
}

// The offsets are added to the totals first, so the status shows the new sums. Clearing afterwards
// keeps a second press from adding the same offsets again.
void CDbPrintingAdjust::OnApply() {
    ApplyDbAdjust(settings_.MachineSettings, spins_[0]->Position(), spins_[1]->Position(),
                  spins_[2]->Position(), spins_[3]->Position());
    RefreshStatus();
    OnClear();
}

// Shows the accumulated totals from the settings, not the offsets still waiting in the spins.
void CDbPrintingAdjust::RefreshStatus() {
    shiftStatus_->setText(ui::ToQString(ShiftStatusText(settings_.MachineSettings)));
    rotateStatus_->setText(ui::ToQString(RotateStatusText(settings_.MachineSettings)));
}

void CDbPrintingAdjust::OnClear() {
    for (int i = 0; i < 4; ++i) {
        spins_[i]->SetPosition(0);
        // The same text AdjustMmText gives for 0, so a cleared field looks like one clicked back
        // to zero.
        edits_[i]->setText("0.00");
    }
}

} // namespace taskswin
