/*
 * Opens the purge panel and governs how it may be left. OpenPurgePanel() claims the cleaning
 * operation, asks the boards for purge mode and waits; only after an answer does it set the
 * cleaning state and run the dialog. Within the dialog, PurgePanelRules decides whether colours
 * can be pressed and whether the panel may close, while a timer keeps the buttons in step with the
 * machine.
 */
#include "maintenancewin/purgedialog.h"

#include "device/deviceinterface.h"
#include "machine/events.h"
#include "machine/framelink.h"
#include "machine/machinestate.h"
#include "params/logwriter.h"
#include "params/printparam.h"
#include "ui/controls.h"
#include "ui/dialogcontrols.h"
#include "ui/text.h"
#include "ui/wait.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

namespace maintenancewin {

namespace mt = maintenance;

namespace {

const ui::DialogControls kPurgeControls(CPurgeDlg::IDD);

constexpr int kPurgeStateText = 196;

// The swatches of colour indexes 0-5: black, blue, red, yellow, light blue, pink.
QIcon Swatch(int colour) {
    static const QColor kColours[] = {
        Qt::black, Qt::blue, Qt::red, Qt::yellow, QColor(128, 200, 255), QColor(255, 150, 200)};
    QPixmap pixmap(16, 16);
    pixmap.fill(kColours[colour]);
    return QIcon(pixmap);
}

} // namespace

CPurgeDlg::CPurgeDlg(machine::FrameLink& frame, QWidget* parent) : QDialog(parent) {
    ui::SetControlId(this, IDD);
    setWindowTitle(kPurgeControls.Text(0));
    // The device is looked up on each use through the lambda, so no pointer is held that could go
    // stale. The frame is captured by reference and must outlive the dialog.
    rules_ = std::make_unique<mt::PurgePanelRules>(frame.Gate(), [&frame] { return frame.Device(); });

    auto* grid = new QGridLayout;
    const auto visible = mt::VisiblePurgeColours(GetPrintParam()->MachineSettings.HeadArrangement.ColorNo);
    for (int k = 0; k < mt::kPurgeColours; ++k) {
        auto* button = ui::SetControlId(new QPushButton(this), kColourButtons[k]);
        // Swatch() has six colours, for indexes 0 to 5, so the last button goes without an icon
        // rather than reading past that table.
        if (k < mt::kPurgeColours - 1)
            button->setIcon(Swatch(k));
        button->setEnabled(false);
        button->setVisible(visible[k]);
        colours_[k] = button;
        grid->addWidget(button, k / 4, k % 4);
        connect(button, &QPushButton::clicked, this, [this, k] { OnColour(k); });
    }
    long_ = ui::SetControlId(new QRadioButton(kPurgeControls.Text(IDC_LONG), this), IDC_LONG);
    short_ = ui::SetControlId(new QRadioButton(kPurgeControls.Text(IDC_SHORT), this), IDC_SHORT);
    long_->setChecked(true);
    auto* returnButton = ui::SetControlId(new QPushButton(kPurgeControls.Text(IDC_RETURN), this), IDC_RETURN);
    returnButton->setDefault(true);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(long_);
    bottom->addWidget(short_);
    bottom->addStretch(1);
    bottom->addWidget(returnButton);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(bottom);
    connect(returnButton, &QPushButton::clicked, this, &CPurgeDlg::OnReturn);

    poll_ = new QTimer(this);
    connect(poll_, &QTimer::timeout, this, &CPurgeDlg::UpdateColours);
    poll_->start(kStatePollMs);
    // Sets the buttons at once; otherwise they would stay disabled until the first timer tick, 200
    // ms later.
    UpdateColours();
}

CPurgeDlg::~CPurgeDlg() = default;

void CPurgeDlg::UpdateColours() {
    const bool usable = rules_->ColoursUsable();
    for (QPushButton* button : colours_)
        button->setEnabled(usable);
}

void CPurgeDlg::OnColour(int colour) {
    // neither radio selected: the short purge
    rules_->Press(colour, long_->isChecked());
}

// The QDialog:: qualifiers are essential: this class's own accept() and reject() call back into
// OnReturn(), so an unqualified call would recurse without end. PleaseWait leaves the panel open.
void CPurgeDlg::OnReturn() {
    switch (rules_->Return()) {
    case mt::PurgeReturn::Left:
        QDialog::accept();
        break;
    case mt::PurgeReturn::LinkLost:
        QDialog::reject();
        break;
    case mt::PurgeReturn::PleaseWait:
        break;
    }
}

void CPurgeDlg::accept() {
    OnReturn();
}

// Escape and the window's close box arrive here, so they too have to go through the rules for
// leaving purge mode.
void CPurgeDlg::reject() {
    OnReturn();
}

void OpenPurgePanel(machine::FrameLink& frame, QWidget* parent, std::function<bool(int ms)> waitAnswer) {
    machine::MachineGate& gate = frame.Gate();
    // Taken before the operation is requested, so that a missing answer can put back both the
    // state and its text.
    const std::uint8_t before = gate.MachineState();
    const std::uint16_t beforeText = gate.GetShownStateText();
    if (!gate.RequestOperation(machine::op::kAutoClean))
        return;
    // Reset before sending: an earlier signal must not count as this answer, and a reset after
    // sending could wipe out a quick reply.
    machine::CleanPositionEvent.Reset();
    if (auto* device = frame.Device())
        device->SendCommand(mt::kEnterPurgeMode, -1, -1, -1, -1, 0);
    const bool answered = waitAnswer ? waitAnswer(kPurgeModeAnswerMs)
                                     : ui::WaitPumping(machine::CleanPositionEvent, kPurgeModeAnswerMs);
    if (!answered) {
        params::WriteLog(params::kCommandLog, "Single-colour purge: no purge-mode answer within " +
                                                  std::to_string(kPurgeModeAnswerMs) + " ms");
        gate.SetMachineState(before, beforeText);
        return;
    }
    // Set before the dialog is built, because its constructor already asks the rules whether the
    // colours are usable.
    gate.SetMachineState(machine::state::kCleaning, kPurgeStateText);
    CPurgeDlg dialog(frame, parent);
    dialog.exec();
}

} // namespace maintenancewin
