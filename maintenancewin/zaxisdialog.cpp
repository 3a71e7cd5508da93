/*
 * Builds the window that moves the Z axis and turns its buttons into calls on rules_. The two jog
 * buttons go through holds_, which reports press and release, while the distance and thickness
 * buttons act only if Read gets a number from their field. Homing and height detection can still
 * be waiting inside their handlers when the user tries to close the window, so done asks rules_
 * first. holds_ calls into rules_ and must be closed before rules_ is destroyed.
 */
#include "maintenancewin/zaxisdialog.h"

#include "machine/framelink.h"
#include "machine/machinestate.h"
#include "maintenancewin/boardhooks.h"
#include "params/printparam.h"
#include "ui/controls.h"
#include "ui/dialogcontrols.h"
#include "ui/exchange.h"
#include "ui/text.h"
#include "ui/updownbtn.h"

#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace maintenancewin {

namespace mt = maintenance;

const ui::DialogControls kZAxisControls(CZxisControl::IDD);

CZxisControl::CZxisControl(machine::FrameLink& frame, QWidget* parent, mt::BoardHooks hooks)
    : QDialog(parent) {
    ui::SetControlId(this, IDD);
    setWindowTitle(kZAxisControls.Text(res::kCaption));
    // The rules name an operation by a plain int, and the lambda turns it into the machine's enum
    // before asking the gate. It keeps a reference to `frame`, which therefore has to outlive the
    // dialog.
    rules_ = std::make_unique<mt::ZAxisRules>(
        *GetPrintParam(), WindowBoardHooks(frame, std::move(hooks)), [&frame](int type) {
            return frame.Gate().RequestOperation(static_cast<machine::OperationType>(type));
        });

    // A press passes on the button's id, so the rules know the direction. Release needs no id, as
    // it ends whichever jog is running.
    holds_ = new ui::HoldButtons(
        this, [this](int controlId) { rules_->HoldDown(controlId); }, [this](int) { rules_->Release(); });
    auto* manual = new QGroupBox(kZAxisControls.StaticText(mt::kManualGroupText), this);
    auto* manualRow = new QHBoxLayout(manual);
    // These ids are defined from the rules' own constants, which is why HoldDown can be given the
    // control id unchanged.
    for (int id : {IDC_UP, IDC_DOWN}) {
        auto* button = new ui::CUpDownBtn(id, kZAxisControls.Text(id), manual);
        holds_->Add(button);
        manualRow->addWidget(button);
    }
    auto* home = kZAxisControls.Button(IDC_HOME, manual);
    manualRow->addWidget(home);

    auto* byDistance = new QGroupBox(kZAxisControls.StaticText(mt::kDistanceGroupText), this);
    auto* distanceRow = new QHBoxLayout(byDistance);
    // Starting at 0 gives Read a valid number even if nothing has been typed.
    distance_ = ui::SetControlId(new QLineEdit(QStringLiteral("0"), byDistance), IDC_DISTANCE);
    distanceRow->addWidget(kZAxisControls.Label(IDC_DISTANCE, byDistance));
    distanceRow->addWidget(distance_);
    auto* moveUp = kZAxisControls.Button(IDC_MOVE_UP, byDistance);
    auto* moveDown = kZAxisControls.Button(IDC_MOVE_DOWN, byDistance);
    distanceRow->addWidget(moveUp);
    distanceRow->addWidget(moveDown);

    auto* automatic = new QGroupBox(kZAxisControls.StaticText(mt::kAutoGroupText), this);
    auto* autoRow = new QHBoxLayout(automatic);
    thickness_ = ui::SetControlId(new QLineEdit(QStringLiteral("0"), automatic), IDC_THICKNESS);
    autoRow->addWidget(kZAxisControls.Label(IDC_THICKNESS, automatic));
    autoRow->addWidget(thickness_);
    auto* apply = kZAxisControls.Button(IDC_APPLY, automatic);
    detect_ = kZAxisControls.Button(IDC_DETECT, automatic);
    autoRow->addWidget(apply);
    autoRow->addWidget(detect_);

    auto* ok = kZAxisControls.Button(ui::IDOK, this);
    ok->setDefault(true);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(ok);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(manual);
    layout->addWidget(byDistance);
    layout->addWidget(automatic);
    layout->addLayout(bottom);

    // Both move buttons share one field, and the flag alone sets the direction: true is up, false
    // is down.
    connect(moveUp, &QPushButton::clicked, this, [this] {
        if (double mm = 0; Read(distance_, mm))
            rules_->MoveBy(true, mm);
    });
    connect(moveDown, &QPushButton::clicked, this, [this] {
        if (double mm = 0; Read(distance_, mm))
            rules_->MoveBy(false, mm);
    });
    connect(apply, &QPushButton::clicked, this, [this] {
        if (double mm = 0; Read(thickness_, mm))
            rules_->SetForThickness(mm);
    });
    connect(home, &QPushButton::clicked, this, &CZxisControl::OnHome);
    connect(detect_, &QPushButton::clicked, this, &CZxisControl::OnDetect);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    PassKeysToFrame(this, frame);
}

// The callbacks in holds_ use rules_, which is destroyed right after this body, so holds_ has to
// be closed here. On the usual way out done has closed it already, so Close must bear a second
// call.
CZxisControl::~CZxisControl() {
    holds_->Close();
}

// accept, reject and Escape all end up here, which makes it the one place to stop a jog and to
// hold the window open.
void CZxisControl::done(int result) {
    // the window may close (Escape, the frame) while a button is held
    holds_->Close();
    // Closing now would end exec and destroy the dialog while OnHome or OnDetect is still running
    // in it.
    if (rules_->Busy())
        return; // a home or a measurement still waits within this window
    QDialog::done(result);
}

// Sets no limits, so the only check made here is that the text is a number. `value` is meant to be
// used only when the result is true.
bool CZxisControl::Read(QLineEdit* edit, double& value) {
    return ui::UpdateData(true, [&](ui::DataExchange& dx) { dx.Real(edit, value); });
}

// The whole window is disabled until Home returns, so no other move can be started from it
// meanwhile.
void CZxisControl::OnHome() {
    setEnabled(false);
    rules_->Home();
    setEnabled(true);
}

// Only this button is disabled, which keeps a second measurement from starting inside the first.
// OK stays clickable, but done turns it away while the rules are busy.
void CZxisControl::OnDetect() {
    detect_->setEnabled(false);
    rules_->DetectHeight();
    detect_->setEnabled(true);
}

void OpenZAxisDialog(machine::FrameLink& frame, QWidget* parent, mt::BoardHooks hooks) {
    CZxisControl dialog(frame, parent, std::move(hooks));
    dialog.exec();
}

} // namespace maintenancewin
