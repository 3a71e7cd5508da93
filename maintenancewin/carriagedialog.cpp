/*
 * Builds the lift dialog and passes its buttons on to the lift rules object. The constructor lays
 * out the controls, connects them by control id, then loads the opening values into Fields and
 * shows them. A move, a go-to or a new maintenance height first reads the controls into Fields
 * through UpdateData and reaches the rules only if that succeeds. Travel and height come from the
 * rules instead and are shown by ShowPositions. OK stores Fields in the print parameters, and both
 * OK and Cancel ask MayClose first.
 */
#include "maintenancewin/carriagedialog.h"

#include "maintenancewin/boardhooks.h"

#include "machine/framelink.h"
#include "maintenancewin/dialogkit.h"
#include "params/printparam.h"
#include "ui/controls.h"
#include "ui/dialogcontrols.h"
#include "ui/exchange.h"
#include "ui/text.h"
#include "ui/updownbtn.h"
#include "ui/wait.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace maintenancewin {

namespace mt = maintenance;

namespace {

const ui::DialogControls kCarriageControls(CCarriageCtrl::IDD);

// The values are positions among the template's static texts, so their order must match that list.
enum CarriageStaticText { kCarriageManualGroup, kCarriageAutoGroup, kPositionGroup };

// Each default goes in only where the caller left the hook empty, so a caller can replace some and
// keep the rest. The defaults refer to `frame`, which must outlive the rules holding them.
mt::LiftHooks WindowLiftHooks(machine::FrameLink& frame, mt::LiftHooks given) {
    if (!given.device)
        given.device = [&frame] { return frame.Device(); };
    if (!given.wait)
        given.wait = [](platform::AutoResetEvent& event, int ms) { return ui::WaitPumping(event, ms); };
    if (!given.sleep)
        given.sleep = [](int ms) { ui::WaitPumpingUntil([] { return false; }, ms); };
    if (!given.gate)
        given.gate = &frame.Gate();
    return given;
}

} // namespace

CCarriageCtrl::CCarriageCtrl(machine::FrameLink& frame, QWidget* parent, mt::LiftHooks hooks)
    : QDialog(parent), frame_(frame) {
    ui::SetControlId(this, IDD);
    setWindowTitle(kCarriageControls.Text(0));
    // Created before any control is connected, because the handlers use rules_ without checking
    // it.
    rules_ = std::make_unique<mt::CarriageLiftRules>(Param(), WindowLiftHooks(frame, std::move(hooks)));

    auto* manual = new QGroupBox(kCarriageControls.StaticText(kCarriageManualGroup), this);
    auto* manualRow = new QHBoxLayout(manual);
    // All five buttons report through Notify, but OnHoldNotice acts only on the two hold buttons.
    // The other three work through their clicked signals, connected further down.
    for (int id : {IDC_HOLD_UP, IDC_HOLD_DOWN, IDC_MAINTAIN, IDC_RETURN, IDC_RESET}) {
        auto* button = new ui::CUpDownBtn(id, kCarriageControls.Text(id), manual);
        manualRow->addWidget(button);
        connect(button, &ui::CUpDownBtn::Notify, this,
                [this](int message, int controlId, int) { OnHoldNotice(message, controlId); });
    }

    auto* automatic = new QGroupBox(kCarriageControls.StaticText(kCarriageAutoGroup), this);
    auto* autoGrid = new QGridLayout(automatic);
    moveDistance_ = kCarriageControls.Edit(IDC_MOVE_DISTANCE, automatic);
    goToHeight_ = kCarriageControls.Edit(IDC_GOTO_HEIGHT, automatic);
    autoGrid->addWidget(kCarriageControls.Label(IDC_MOVE_DISTANCE, automatic), 0, 0);
    autoGrid->addWidget(moveDistance_, 0, 1);
    autoGrid->addWidget(kCarriageControls.Button(IDC_MOVE_UP, automatic), 0, 2);
    autoGrid->addWidget(kCarriageControls.Button(IDC_MOVE_DOWN, automatic), 0, 3);
    autoGrid->addWidget(kCarriageControls.Label(IDC_GOTO_HEIGHT, automatic), 1, 0);
    autoGrid->addWidget(goToHeight_, 1, 1);
    autoGrid->addWidget(kCarriageControls.Button(IDC_GOTO, automatic), 1, 2);

    auto* position = new QGroupBox(kCarriageControls.StaticText(kPositionGroup), this);
    auto* positionGrid = new QGridLayout(position);
    travel_ = kCarriageControls.Edit(IDC_TRAVEL, position);
    // Travel and height are output only: ShowPositions fills them and DoDataExchange leaves them
    // out.
    travel_->setReadOnly(true);
    height_ = kCarriageControls.Edit(IDC_HEIGHT, position);
    height_->setReadOnly(true);
    maintenanceHeight_ = kCarriageControls.Edit(IDC_MAINTENANCE_HEIGHT, position);
    positionGrid->addWidget(kCarriageControls.Label(IDC_TRAVEL, position), 0, 0);
    positionGrid->addWidget(travel_, 0, 1);
    positionGrid->addWidget(kCarriageControls.Button(IDC_DETECT_TRAVEL, position), 0, 2);
    positionGrid->addWidget(kCarriageControls.Label(IDC_HEIGHT, position), 1, 0);
    positionGrid->addWidget(height_, 1, 1);
    positionGrid->addWidget(kCarriageControls.Button(IDC_QUERY_POSITION, position), 1, 2);
    positionGrid->addWidget(kCarriageControls.Label(IDC_MAINTENANCE_HEIGHT, position), 2, 0);
    positionGrid->addWidget(maintenanceHeight_, 2, 1);
    positionGrid->addWidget(kCarriageControls.Button(IDC_SET_MAINTENANCE, position), 2, 2);
    positionGrid->addWidget(kCarriageControls.Button(IDC_DETECT_HEIGHT, position), 3, 2);
    detectBeforePrint_ = ui::SetControlId(
        new QCheckBox(kCarriageControls.Text(IDC_DETECT_BEFORE_PRINT), position), IDC_DETECT_BEFORE_PRINT);
    positionGrid->addWidget(detectBeforePrint_, 3, 0, 1, 2);

    // hidden roll and flat mode controls of the template
    auto* hidden = new QHBoxLayout;
    // These controls are built although hidden, because the connections below look them up by id
    // and DoDataExchange includes rollY_.
    rollY_ = kCarriageControls.Edit(IDC_ROLL_Y, this);
    for (QWidget* control : std::initializer_list<QWidget*>{kCarriageControls.Button(IDC_ROLL, this),
                                                            kCarriageControls.Button(IDC_FLAT, this), rollY_,
                                                            kCarriageControls.Button(IDC_TEST, this)}) {
        control->hide();
        control->setEnabled(false);
        hidden->addWidget(control);
    }

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* ok = kCarriageControls.Button(IDC_OK, this);
    ok->setDefault(true);
    buttons->addWidget(ok);
    buttons->addWidget(kCarriageControls.Button(IDC_CANCEL, this));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(manual);
    layout->addWidget(automatic);
    layout->addWidget(position);
    layout->addLayout(hidden);
    layout->addLayout(buttons);

    // Button looks controls up by id inside the dialog, so the connections must come after the
    // controls have been created.
    connect(Button(IDC_MOVE_UP), &QPushButton::clicked, this, [this] { OnMove(IDC_MOVE_UP); });
    connect(Button(IDC_MOVE_DOWN), &QPushButton::clicked, this, [this] { OnMove(IDC_MOVE_DOWN); });
    connect(Button(IDC_GOTO), &QPushButton::clicked, this, &CCarriageCtrl::OnGoTo);
    connect(Button(IDC_SET_MAINTENANCE), &QPushButton::clicked, this, &CCarriageCtrl::OnSetMaintenance);
    connect(Button(IDC_QUERY_POSITION), &QPushButton::clicked, this, &CCarriageCtrl::OnQueryPosition);
    connect(Button(IDC_DETECT_TRAVEL), &QPushButton::clicked, this, &CCarriageCtrl::OnDetectTravel);
    connect(Button(IDC_DETECT_HEIGHT), &QPushButton::clicked, this, &CCarriageCtrl::OnDetectHeight);
    connect(Button(IDC_MAINTAIN), &QPushButton::clicked, this, &CCarriageCtrl::OnMaintain);
    connect(Button(IDC_RETURN), &QPushButton::clicked, this, &CCarriageCtrl::OnReturn);
    connect(Button(IDC_RESET), &QPushButton::clicked, this, [this] { rules_->Reset(); });
    connect(Button(IDC_ROLL), &QPushButton::clicked, this, &CCarriageCtrl::OnRoll);
    connect(Button(IDC_FLAT), &QPushButton::clicked, this, &CCarriageCtrl::OnFlat);
    connect(Button(IDC_TEST), &QPushButton::clicked, this, [this] { rules_->Test(); });
    connect(ok, &QPushButton::clicked, this, &CCarriageCtrl::accept);
    connect(Button(IDC_CANCEL), &QPushButton::clicked, this, &CCarriageCtrl::reject);
    PassKeysToFrame(this, frame);

    Fields = rules_->Open();
    // Without lift maintenance the three buttons and the height edit are greyed. The edit still
    // takes part in the data exchange, so its value is shown and read back as usual.
    if (!mt::LiftMaintenanceAvailable(Param()))
        for (QWidget* control : std::initializer_list<QWidget*>{
                 Button(IDC_MAINTAIN), Button(IDC_RETURN), Button(IDC_SET_MAINTENANCE), maintenanceHeight_})
            control->setEnabled(false);
    UpdateData(false);
    ShowPositions();
}

CCarriageCtrl::~CCarriageCtrl() = default;

QPushButton* CCarriageCtrl::Button(int id) const {
    return ui::FindControl<QPushButton>(this, id);
}

// Serves both directions: storing reads the controls into Fields, otherwise Fields is written to
// the controls. The check box follows only when no number was refused, so a bad entry leaves
// Fields.detectBeforePrint as it was.
void CCarriageCtrl::DoDataExchange(ui::DataExchange& dx) {
    dx.Real(moveDistance_, Fields.moveMm)
        .Real(goToHeight_, Fields.goToMm)
        .Real(maintenanceHeight_, Fields.maintenanceMm)
        .Int(rollY_, Fields.rollY);
    if (dx.Ok()) {
        if (dx.Storing())
            Fields.detectBeforePrint = detectBeforePrint_->isChecked();
        else
            detectBeforePrint_->setChecked(Fields.detectBeforePrint);
    }
}

bool CCarriageCtrl::UpdateData(bool store) {
    return ui::UpdateData(store, [this](ui::DataExchange& dx) { DoDataExchange(dx); });
}

void CCarriageCtrl::ShowPositions() {
    travel_->setText(QString::number(rules_->TravelMm()));
    height_->setText(QString::number(rules_->HeightMm()));
}

// A press passes true and a release false. Any other message is dropped first, since it would
// otherwise count as a release. For example, kLeftDown from IDC_HOLD_UP becomes HoldUp(true).
void CCarriageCtrl::OnHoldNotice(int message, int controlId) {
    const bool pressed = message == ui::CUpDownBtn::kLeftDown;
    if (!pressed && message != ui::CUpDownBtn::kLeftUp)
        return;
    if (controlId == IDC_HOLD_UP)
        rules_->HoldUp(pressed);
    else if (controlId == IDC_HOLD_DOWN)
        rules_->HoldDown(pressed);
}

void CCarriageCtrl::OnMaintain() {
    rules_->Maintain();
}

void CCarriageCtrl::OnReturn() {
    rules_->ReturnFromMaintenance();
}

// The exchange covers all the number fields, so a refused go-to height also blocks a move by
// distance. With 5 as the distance and the other fields valid, the up button ends in MoveUp(5).
void CCarriageCtrl::OnMove(int button) {
    if (!UpdateData(true))
        return;
    if (button == IDC_MOVE_UP)
        rules_->MoveUp(Fields.moveMm);
    else
        rules_->MoveDown(Fields.moveMm);
}

void CCarriageCtrl::OnGoTo() {
    if (UpdateData(true))
        rules_->GoTo(Fields.goToMm);
}

void CCarriageCtrl::OnSetMaintenance() {
    if (UpdateData(true))
        rules_->SetMaintenanceHeight(Fields.maintenanceMm);
}

void CCarriageCtrl::OnQueryPosition() {
    // The query has to come first: ShowPositions only prints the figures the rules hold, so the
    // other order would show the previous reading.
    rules_->QueryPosition();
    ShowPositions();
}

void CCarriageCtrl::OnDetectTravel() {
    rules_->DetectTravel();
}

void CCarriageCtrl::OnDetectHeight() {
    auto* button = Button(IDC_DETECT_HEIGHT);
    // The button stays greyed while DetectHeight runs inside this call. It is enabled again
    // whatever the outcome, as no result is checked.
    button->setEnabled(false);
    rules_->DetectHeight();
    button->setEnabled(true);
}

void CCarriageCtrl::OnRoll() {
    if (UpdateData(true))
        rules_->RollMode(Param(), Fields.rollY);
}

void CCarriageCtrl::OnFlat() {
    rules_->FlatMode(Param(), Fields.rollY);
}

void CCarriageCtrl::accept() {
    // MayClose is asked first, so the fields are not even read while closing is barred. A refused
    // entry also keeps the dialog open, with nothing stored.
    if (!rules_->MayClose() || !UpdateData(true))
        return;
    rules_->Store(Param(), Fields);
    QDialog::accept();
}

// Qt sends Esc and the window's close box here too, so this one check covers them along with the
// Cancel button.
void CCarriageCtrl::reject() {
    if (rules_->MayClose())
        QDialog::reject();
}

} // namespace maintenancewin
