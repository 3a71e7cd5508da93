/*
 * Calibrates the millimetres per pulse of both motors. Values is the working copy between the
 * edits and the settings: UpdateData moves it to and from the edits, and StoreValues writes it to
 * the settings and saves them. The machine sequences run in rules_, which reaches the dialog, the
 * frame and the event loop through the hooks set in the constructor. A calibrated or computed
 * result changes only Values and the edits until Apply or OK. Because events are handled during a
 * sequence, OK, Cancel and closing first ask Busy.
 */
#include "calibrationwin/xymotordialog.h"

#include "calibrationwin/dialogkit.h"
#include "machine/framelink.h"
#include "params/paramsave.h"
#include "params/printparam.h"
#include "platform/messagebox.h"
#include "testprint/testprintjob.h"
#include "ui/controls.h"
#include "ui/exchange.h"
#include "ui/text.h"
#include "ui/wait.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QVBoxLayout>

namespace calibrationwin {

namespace cal = calibration;

namespace {

// Static texts of the template after the three refusals.
constexpr int kMoveDirectionLabel = 3, kXGroupTitle = 4, kYGroupTitle = 5;
constexpr int kIconSize = 32;

QString XyText(int control) {
    return ui::DialogText(CXyMotorCaliDlg::IDD, control);
}

QLineEdit* Edit(int id, QWidget* parent) {
    return ui::MarkDataText(ui::SetControlId(new QLineEdit(parent), id));
}

QPushButton* XyButton(int id, QWidget* parent) {
    return ui::SetControlId(new QPushButton(XyText(id), parent), id);
}

// OK, Cancel and Apply carry icons and turn green under the mouse.
QPushButton* XyIconButton(int id, QStyle::StandardPixmap icon, QWidget* parent) {
    auto* button = XyButton(id, parent);
    button->setIcon(QApplication::style()->standardIcon(icon));
    button->setIconSize(QSize(kIconSize, kIconSize));
    button->setStyleSheet("QPushButton:hover { color: rgb(0,128,0); }");
    return button;
}

// The id serves as the key of the label text, which is stored under the id of the control itself.
// The label gets the control's parent, so both sit in the same group box. Without `after`, column
// 2 stays empty.
void XyAddRow(QGridLayout* grid, int row, int id, QWidget* control, QWidget* after = nullptr) {
    grid->addWidget(new QLabel(XyText(id), control->parentWidget()), row, 0);
    grid->addWidget(control, row, 1);
    if (after)
        grid->addWidget(after, row, 2);
}

} // namespace

// The frame must outlive the dialog: the hooks keep a reference to it and the address of its gate.
// The launch functions are moved into the hooks, and an empty one stays empty there.
CXyMotorCaliDlg::CXyMotorCaliDlg(machine::FrameLink& frame, QWidget* parent, TestPrintLaunch launch)
    : QDialog(parent), frame_(frame) {
    SetUpFrameDialog(this, IDD, frame, ctrlHeld_);

    auto* xBox = new QGroupBox(ui::StaticText(IDD, kXGroupTitle), this);
    leftward_ = ui::SetControlId(new QRadioButton(XyText(IDC_LEFTWARD), xBox), IDC_LEFTWARD);
    rightward_ = ui::SetControlId(new QRadioButton(XyText(IDC_RIGHTWARD), xBox), IDC_RIGHTWARD);
    xMove_ = Edit(IDC_X_MOVE_LENGTH, xBox);
    xPulse_ = Edit(IDC_X_PULSE, xBox);
    auto* calibrate = XyButton(IDC_X_CALIBRATE, xBox);
    auto* xGrid = new QGridLayout(xBox);
    auto* direction = new QHBoxLayout;
    direction->addWidget(leftward_);
    direction->addWidget(rightward_);
    xGrid->addWidget(new QLabel(ui::StaticText(IDD, kMoveDirectionLabel), xBox), 0, 0);
    xGrid->addLayout(direction, 0, 1);
    XyAddRow(xGrid, 1, IDC_X_MOVE_LENGTH, xMove_, calibrate);
    XyAddRow(xGrid, 2, IDC_X_PULSE, xPulse_);

    auto* yBox = new QGroupBox(ui::StaticText(IDD, kYGroupTitle), this);
    yStep_ = Edit(IDC_Y_STEP_LENGTH, yBox);
    yActual_ = Edit(IDC_Y_ACTUAL_LENGTH, yBox);
    yPulse_ = Edit(IDC_Y_PULSE, yBox);
    auto* move = XyButton(IDC_Y_MOVE, yBox);
    compute_ = XyButton(IDC_COMPUTE, yBox);
    auto* yGrid = new QGridLayout(yBox);
    XyAddRow(yGrid, 0, IDC_Y_STEP_LENGTH, yStep_, move);
    XyAddRow(yGrid, 1, IDC_Y_ACTUAL_LENGTH, yActual_, compute_);
    XyAddRow(yGrid, 2, IDC_Y_PULSE, yPulse_);

    auto* ok = XyIconButton(ui::IDOK, QStyle::SP_DialogOkButton, this);
    auto* cancel = XyIconButton(ui::IDCANCEL, QStyle::SP_DialogCancelButton, this);
    apply_ = XyIconButton(IDC_APPLY, QStyle::SP_DialogApplyButton, this);
    // Enter in an edit then clicks OK, as QDialog presses its default button.
    ok->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    buttons->addWidget(apply_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(xBox);
    layout->addWidget(yBox);
    layout->addLayout(buttons);

    // textEdited comes from typing only, so the values UpdateData writes into the edits don't
    // enable Apply. OnXCalibration has to enable it itself for that reason.
    for (QLineEdit* edit : {xMove_, yStep_, xPulse_, yPulse_})
        connect(edit, &QLineEdit::textEdited, this, &CXyMotorCaliDlg::EnableApply);
    for (QRadioButton* radio : {leftward_, rightward_})
        connect(radio, &QRadioButton::clicked, this, &CXyMotorCaliDlg::EnableApply);
    // A newly typed feed length is a new measurement, so it also makes Compute available again.
    connect(yActual_, &QLineEdit::textEdited, this, [this] {
        EnableApply();
        compute_->setEnabled(true);
    });
    connect(calibrate, &QPushButton::clicked, this, &CXyMotorCaliDlg::OnXCalibration);
    connect(move, &QPushButton::clicked, this, &CXyMotorCaliDlg::OnYMove);
    connect(compute_, &QPushButton::clicked, this, &CXyMotorCaliDlg::OnCompute);
    connect(apply_, &QPushButton::clicked, this, &CXyMotorCaliDlg::OnApply);
    connect(ok, &QPushButton::clicked, this, &CXyMotorCaliDlg::OnOK);
    connect(cancel, &QPushButton::clicked, this, &CXyMotorCaliDlg::reject);

    cal::XyMotorHooks hooks;
    // Gives the rules their access to what the operator typed: OnXCalibration and OnYMove don't
    // read the edits themselves before they start a run.
    hooks.readValues = [this] { return UpdateData(true); };
    // Looks the device up at each call instead of keeping the one present when the dialog opened.
    hooks.device = [&frame] { return frame.Device(); };
    hooks.gate = &frame.Gate();
    // The wait keeps handling events, so slots of this dialog can run in the middle of a sequence;
    // Busy exists to hold them off.
    hooks.replyWait = [](platform::AutoResetEvent& event, int ms) { return ui::WaitPumping(event, ms); };
    // the window answers the operator while the carriage moves; OK, Cancel and closing wait for the end
    hooks.between = [] { QApplication::processEvents(QEventLoop::AllEvents); };
    // The condition is never true, so the wait lasts the full time while the window goes on
    // handling events. A plain thread sleep would freeze it.
    hooks.sleep = [](int ms) { ui::WaitPumpingUntil([] { return false; }, ms); };
    hooks.cleanFlashReturn = std::move(launch.cleanFlashReturn);
    hooks.startTestPrint = std::move(launch.startTestPrint);
    // Busy dereferences rules_ without a test, so it must exist before the dialog can receive a
    // close or an OK.
    rules_ = std::make_unique<cal::XyMotorCalibration>(std::move(hooks));

    OnInitDialog();
}

CXyMotorCaliDlg::~CXyMotorCaliDlg() = default;

// The direction is put on the radio buttons here, because DoDataExchange handles it only when
// storing. 0 selects leftward, anything else rightward. Compute starts disabled until a pattern
// print has started or a measured length is typed.
bool CXyMotorCaliDlg::OnInitDialog() {
    Values = cal::LoadXyMotorValues(*GetPrintParam());
    (Values.xMoveDir == 0 ? leftward_ : rightward_)->setChecked(true);
    apply_->setEnabled(false);
    compute_->setEnabled(false);
    UpdateData(false);
    return true;
}

void CXyMotorCaliDlg::DoDataExchange(ui::DataExchange& dx) {
    dx.Real(xPulse_, Values.mmPerPulseX)
        .Real(yPulse_, Values.mmPerPulseY)
        .Real(xMove_, Values.xMoveLength)
        .Real(yStep_, Values.yStepLength)
        .Real(yActual_, Values.yActualLength);
    // The direction is taken over only when all five numbers were accepted; a refused edit leaves
    // the old one in Values.
    if (dx.Storing() && dx.Ok())
        Values.xMoveDir = leftward_->isChecked() ? 0 : 1;
}

bool CXyMotorCaliDlg::UpdateData(bool store) {
    return ui::UpdateData(store, [this](ui::DataExchange& dx) { DoDataExchange(dx); });
}

bool CXyMotorCaliDlg::Busy() const {
    return rules_->Busy();
}

// Returns once the run has ended. Any end other than Calibrated leaves the edits and the Apply
// button untouched; a good result is shown but not yet stored.
void CXyMotorCaliDlg::OnXCalibration() {
    if (rules_->RunXCalibration(*GetPrintParam(), Values) != cal::XCalibrationEnd::Calibrated)
        return;
    UpdateData(false);
    apply_->setEnabled(true);
}

// Compute becomes available as soon as the print has started, since the operator measures the feed
// on that pattern.
void CXyMotorCaliDlg::OnYMove() {
    if (rules_->RunYPrint(*GetPrintParam(), Values) == cal::YPrintEnd::Started)
        compute_->setEnabled(true);
}

// Reads all the edits first, so a refused number anywhere stops the computation. When no value can
// be derived, a message appears and the Y pulse value stays.
void CXyMotorCaliDlg::OnCompute() {
    if (!UpdateData(true))
        return;
    const auto corrected = cal::CorrectedMmPerPulseY(Values);
    if (!corrected) {
        platform::ShowMessageBox("", cal::RefusalText(cal::XyRefusal::YValues));
        return;
    }
    Values.mmPerPulseY = *corrected;
    UpdateData(false);
    // One measurement gives one correction: the button stays off until another length is typed or
    // another print starts.
    compute_->setEnabled(false);
}

// Returns before the settings are touched when an edit is refused. Otherwise the settings in
// memory are updated first, as both saves come after it.
bool CXyMotorCaliDlg::StoreValues() {
    if (!UpdateData(true))
        return false;
    cal::StoreXyMotorValues(*GetPrintParam(), Values);
    SaveMachineParam();
    SaveParam();
    return true;
}

void CXyMotorCaliDlg::OnApply() {
    apply_->setEnabled(false);
    StoreValues();
}

// The qualified call matters: this class overrides accept() to call OnOK, so a plain accept() here
// would recurse without end.
void CXyMotorCaliDlg::OnOK() {
    if (Busy())
        return;
    if (StoreValues())
        QDialog::accept();
}

void CXyMotorCaliDlg::EnableApply() {
    apply_->setEnabled(true);
}

// Sends acceptance that comes through QDialog itself down the same path as the OK button, so the
// dialog can't close as accepted without storing.
void CXyMotorCaliDlg::accept() {
    OnOK();
}

// Cancel and the Escape key both arrive here.
void CXyMotorCaliDlg::reject() {
    // the carriage is moving for the X calibration: the dialog stays until its wait ends
    if (Busy())
        return;
    QDialog::reject();
}

// An ignored event keeps the window open. Otherwise the base class carries on and calls reject().
void CXyMotorCaliDlg::closeEvent(QCloseEvent* event) {
    if (Busy()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

// The dialog lives on the stack and is destroyed on return, so the caller gets nothing but the
// result code.
int RunXyMotorCalibrationDialog(machine::FrameLink& frame, QWidget* parent, TestPrintLaunch launch) {
    CXyMotorCaliDlg dialog(frame, parent, std::move(launch));
    return dialog.exec();
}

} // namespace calibrationwin
