/*
 * Runs the upgrade window and hands the transfer to a worker. Send stores the path and target in
 * the shared Upgrade() state and checks the file name; for the FPGA target it also checks the
 * card, the file and the operator's consent. UpgradeBusy is raised before the worker starts and
 * lowered by the worker. A timer polls that state to show the progress and, once the flag has
 * dropped, to unlock the controls. The window refuses to be dismissed while the flag is up, and
 * the destructor joins the workers.
 */
#include "devicewin/dialogupgradehardware.h"

#include "ui/text.h"

#include "devicewin/servicetexts.h"
#include "ui/controls.h"
#include "ui/filedialog.h"
#include "ui/messagebox.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

namespace devicewin {

namespace {

// The dialog's texts that belong to no control: the note and the target boards' names in list order.
constexpr int kUpgradeDialog = 1053;
constexpr int kIdleNote = 1, kFirstTargetText = 10;
constexpr std::string_view kNameMismatch = "Bin File not match Destination Board!";
constexpr std::string_view kConfirmClear =
    "The FPGA of the PCIe card will be cleared and loaded with this file. Continue?";

} // namespace

CDialogUpgradeHardware::CDialogUpgradeHardware(QWidget* parent, device::CPcieDeviceList& cards,
                                               FpgaUploadTiming timing,
                                               std::chrono::milliseconds displayPeriod)
    : QDialog(parent), cards_(cards), timing_(timing), displayPeriod_(displayPeriod) {
    // The order matters: DoDataExchange looks up the controls made here, and the connections and
    // OnInitDialog use the pointers it fills.
    CreateControls();
    DoDataExchange();
    // Single shot, because OnTimer starts it again at its end; the period runs from the end of one
    // refresh to the next.
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &CDialogUpgradeHardware::OnTimer);
    connect(open_, &QPushButton::clicked, this, &CDialogUpgradeHardware::OnOpenFile);
    connect(send_, &QPushButton::clicked, this, &CDialogUpgradeHardware::OnSend);
    connect(cancel_, &QPushButton::clicked, this, &CDialogUpgradeHardware::reject);
    OnInitDialog();
}

CDialogUpgradeHardware::~CDialogUpgradeHardware() {
    // An upload holds a pointer to closing_ and a callback that captures this, so it must be over
    // before the members go.
    workers_.StopAndJoin();
}

void CDialogUpgradeHardware::CreateControls() {
    setWindowTitle(ui::DialogText(kUpgradeDialog, res::kCaption));
    auto* grid = new QGridLayout(this);
    auto* targets = ui::SetControlId(new QComboBox(this), IDC_TARGET);
    // Rows follow kUpgradeTargets, so the row index is the target number that OnSend stores. Row 0
    // takes text 10, row 8 text 18.
    for (std::size_t i = 0; i < kUpgradeTargets.size(); ++i)
        targets->addItem(ui::StaticText(kUpgradeDialog, kFirstTargetText + static_cast<int>(i)));
    grid->addWidget(new QLabel(ui::DialogText(kUpgradeDialog, IDC_TARGET), this), 0, 0);
    grid->addWidget(targets, 0, 1, 1, 2);
    grid->addWidget(new QLabel(ui::DialogText(kUpgradeDialog, IDC_FILE_PATH), this), 1, 0);
    grid->addWidget(ui::SetControlId(new QLineEdit(this), IDC_FILE_PATH), 1, 1);
    grid->addWidget(
        ui::SetControlId(new QPushButton(ui::DialogText(kUpgradeDialog, IDC_OPEN), this), IDC_OPEN), 1, 2);
    auto* bar = ui::SetControlId(new QProgressBar(this), IDC_PROGRESS);
    bar->setRange(0, 100);
    bar->setTextVisible(false);
    grid->addWidget(bar, 2, 0, 1, 2);
    grid->addWidget(ui::SetControlId(new QLabel("0%", this), IDC_PERCENT), 2, 2);
    grid->addWidget(new QLabel(ui::StaticText(kUpgradeDialog, kIdleNote), this), 3, 0, 1, 3);
    grid->addWidget(
        ui::SetControlId(new QPushButton(ui::DialogText(kUpgradeDialog, IDC_SEND), this), IDC_SEND), 4, 1);
    grid->addWidget(
        ui::SetControlId(new QPushButton(ui::DialogText(kUpgradeDialog, IDCANCEL), this), IDCANCEL), 4, 2);
}

void CDialogUpgradeHardware::DoDataExchange() {
    target_ = ui::FindControl<QComboBox>(this, IDC_TARGET);
    filePath_ = ui::FindControl<QLineEdit>(this, IDC_FILE_PATH);
    open_ = ui::FindControl<QPushButton>(this, IDC_OPEN);
    send_ = ui::FindControl<QPushButton>(this, IDC_SEND);
    progress_ = ui::FindControl<QProgressBar>(this, IDC_PROGRESS);
    percent_ = ui::FindControl<QLabel>(this, IDC_PERCENT);
    cancel_ = ui::FindControl<QPushButton>(this, IDCANCEL);
}

bool CDialogUpgradeHardware::OnInitDialog() {
    EnableControls(true);
    // The state outlives the dialog, so what an earlier opening left is cleared before the first
    // timer tick reads it.
    auto& state = Upgrade();
    state.UpgradeFilePath.clear();
    state.UpgradeProgress = 0;
    state.UpgradeBusy = false;
    state.UpgradeTarget = 0;
    target_->setCurrentIndex(0);
    timer_.start(displayPeriod_);
    return true;
}

void CDialogUpgradeHardware::OnOpenFile() {
    auto chosen = ui::GetOpenFileName(this, {"Bin Files(*.bin)", "*.bin"});
    // Without a choice, the stored path and the edit both keep what they had.
    if (!chosen)
        return;
    Upgrade().UpgradeFilePath = *chosen;
    filePath_->setText(QString::fromStdString(*chosen));
}

bool CDialogUpgradeHardware::IsFileForTarget() const {
    const auto& state = Upgrade();
    return devicewin::IsFileForTarget(state.UpgradeFilePath, state.UpgradeTarget);
}

void CDialogUpgradeHardware::OnSend() {
    auto& state = Upgrade();
    // The edit is the source, so a path typed by hand replaces the one Open stored. Both values
    // must be stored before IsFileForTarget, which reads them from the state.
    state.UpgradeFilePath = filePath_->text().toStdString();
    state.UpgradeTarget = target_->currentIndex();
    if (!IsFileForTarget())
        return Message(kNameMismatch);
    device::CPcieCard* card = nullptr;
    if (state.UpgradeTarget == kFpgaTarget) {
        card = cards_.GetDevice(0);
        if (!FpgaUploadMayStart(card))
            return;
    }
    EnableControls(false);
    // Raised before Start: a worker that ended first would have its cleared flag overwritten, and
    // the window would stay locked.
    state.UpgradeBusy = true;
    if (state.UpgradeTarget != kFpgaTarget)
        return workers_.Start(BoardUploadProc);
    // The lambda copies this record, since the local one ends with OnSend while the worker still
    // reads it.
    FpgaUpload upload{card, state.UpgradeFilePath, timing_, &closing_,
                      [this](std::string_view text) { ui::MessageBoxOnGui(this, text); }};
    workers_.Start([upload] { FpgaUploadProc(upload); });
}

// Runs before the controls are locked, so each refusal leaves the window ready for another try.
// The question comes last, when card and file have passed.
bool CDialogUpgradeHardware::FpgaUploadMayStart(device::CPcieCard* card) {
    if (!card) {
        Message(NoDeviceFoundText());
        return false;
    }
    switch (CheckFpgaImageFile(Upgrade().UpgradeFilePath)) {
    case FpgaImageCheck::CannotOpen:
        Message(kOpenFpgaFileError);
        return false;
    case FpgaImageCheck::Empty:
    case FpgaImageCheck::TooLarge:
        Message(kFpgaFileSizeError);
        return false;
    case FpgaImageCheck::Ok:
        break;
    }
    return ui::MessageBox(kConfirmClear, {}, platform::MessageButtons::YesNo) == platform::MessageAnswer::Yes;
}

void CDialogUpgradeHardware::OnTimer() {
    timer_.stop();
    const auto& state = Upgrade();
    // Not busy with the target list still disabled means a worker has ended since the last tick;
    // the disabled list serves as that marker.
    if (state.UpgradeBusy) {
        progress_->setValue(state.UpgradeProgress);
        percent_->setText(QString::number(state.UpgradeProgress.load()) + "%");
    } else if (!target_->isEnabled()) {
        EnableControls(true);
    }
    timer_.start(displayPeriod_);
}

void CDialogUpgradeHardware::EnableControls(bool idle) {
    for (QWidget* w : std::initializer_list<QWidget*>{target_, filePath_, open_, send_, cancel_})
        w->setEnabled(idle);
    progress_->setVisible(!idle);
    percent_->setVisible(!idle);
}

void CDialogUpgradeHardware::reject() {
    if (Upgrade().UpgradeBusy)
        return;
    QDialog::reject();
}

void CDialogUpgradeHardware::Message(std::string_view text) {
    ui::MessageBox(text);
}

} // namespace devicewin
