/*
 * Builds the front beam window from string-table texts and ties its buttons to a rules object,
 * which does the moving, checking and storing. A beam state returned by the rules goes to a single
 * label. The edits are filled from the settings record at construction; ReadFields takes them back
 * into fields_, and OK hands that copy to the rules to store. The opening state query has to wait
 * for the event loop of exec(), and closing is refused while the rules are busy.
 */
#include "maintenancewin/frontbeamdialog.h"

#include "machine/framelink.h"
#include "maintenancewin/boardhooks.h"
#include "params/printparam.h"
#include "ui/dialogcontrols.h"
#include "ui/exchange.h"
#include "ui/updownbtn.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QTimer>
#include <QVBoxLayout>

namespace maintenancewin {

namespace mt = maintenance;

namespace {

const ui::DialogControls kFrontBeamControls(CFrontBeamAutoControl::IDD);

// Static texts of 259 besides those of the rules.
enum {
    // The values count on from 1: the units are 1 and 2, the groups 3 and 4, the media place items
    // 5 and 6. kStateLabel is set outright because it does not follow on, so a new entry before
    // kMediaPlaceItems would shift the texts behind it.
    kLowerAfterUnit = 1,
    kStepBeforeUnit,
    kAutoGroup,
    kManualGroup,
    kMediaPlaceItems, // two
    kStateLabel = 9,
};

constexpr int kManualPositionText = 262;
// Upper bound for the thickness as typed; ReadFields applies it while parsing, before
// CheckFrontBeam judges the value.
constexpr int kThicknessFieldMax = 1000;

} // namespace

CFrontBeamAutoControl::CFrontBeamAutoControl(machine::FrameLink& frame, QWidget* parent,
                                             mt::FrontBeamHooks hooks)
    : QDialog(parent) {
    ui::SetControlId(this, IDD);
    setWindowTitle(kFrontBeamControls.Text(res::kCaption));
    hooks.board = WindowBoardHooks(frame, std::move(hooks.board));
    // Made before the widgets, because the button handlers connected below call into rules_.
    // `hooks` is moved from here and must not be used further down.
    rules_ = std::make_unique<mt::FrontBeamRules>(*GetPrintParam(), std::move(hooks));

    auto* ok = kFrontBeamControls.Button(ui::IDOK, this);
    auto* cancel = kFrontBeamControls.Button(ui::IDCANCEL, this);
    ok->setDefault(true);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(ok);
    bottom->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(BuildMoves());
    layout->addWidget(BuildPositioning());
    layout->addWidget(BuildPrintRoad());
    layout->addLayout(bottom);
    connect(ok, &QPushButton::clicked, this, &CFrontBeamAutoControl::OnOK);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    PassKeysToFrame(this, frame);

    // Loaded last, since the Build methods must have created the edits first. From here on fields_
    // is the dialog's working copy, which ReadFields overwrites.
    fields_ = mt::LoadFrontBeam(*GetPrintParam());
    thickness_->setText(QString::number(fields_.mediaPly));
    autoControl_->setChecked(fields_.ifAutoControl);
    lowerAfter_->setText(QString::number(fields_.disBetweenBeamAndMedia));
    stepBefore_->setText(QString::number(fields_.disBeforePrint));
}

// The callbacks in holds_ call rules_, which goes with the members before the QDialog base deletes
// its child objects. Closing holds_ here happens while rules_ still exists.
CFrontBeamAutoControl::~CFrontBeamAutoControl() {
    holds_->Close();
}

QWidget* CFrontBeamAutoControl::BuildMoves() {
    auto* box = new QWidget(this);
    auto* grid = new QGridLayout(box);
    state_ =
        ui::MarkDataText(ui::SetControlId(new QLabel(kFrontBeamControls.Text(IDC_STATE), box), IDC_STATE));
    grid->addWidget(new QLabel(kFrontBeamControls.StaticText(kStateLabel), box), 0, 0);
    grid->addWidget(state_, 0, 1, 1, 3);
    // The pressed button's id reaches HoldDown, so one pair of callbacks serves both arrows;
    // Release needs no id.
    holds_ = new ui::HoldButtons(
        this, [this](int controlId) { rules_->HoldDown(controlId); }, [this](int) { rules_->Release(); });
    int column = 0;
    for (int id : {IDC_UP, IDC_DOWN}) {
        auto* button = new ui::CUpDownBtn(id, kFrontBeamControls.Text(id), box);
        holds_->Add(button);
        grid->addWidget(button, 1, column++);
    }
    auto* raise = kFrontBeamControls.Button(IDC_RAISE, box);
    auto* lower = kFrontBeamControls.Button(IDC_LOWER, box);
    // The arrows took columns 0 and 1, so raise lands in 2 and lower in 3, below the state text
    // that spans columns 1 to 3.
    grid->addWidget(raise, 1, column++);
    grid->addWidget(lower, 1, column);
    connect(raise, &QPushButton::clicked, this, [this] { ShowState(rules_->Raise()); });
    connect(lower, &QPushButton::clicked, this, [this] { ShowState(rules_->Lower()); });
    return box;
}

QWidget* CFrontBeamAutoControl::BuildPositioning() {
    auto* box = new QWidget(this);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    auto* automatic = new QGroupBox(kFrontBeamControls.StaticText(kAutoGroup), box);
    auto* autoGrid = new QGridLayout(automatic);
    thickness_ = kFrontBeamControls.Edit(IDC_THICKNESS, automatic);
    auto* position = kFrontBeamControls.Button(IDC_AUTO_POSITION, automatic);
    autoGrid->addWidget(kFrontBeamControls.Label(IDC_THICKNESS, automatic), 0, 0);
    autoGrid->addWidget(thickness_, 0, 1);
    autoGrid->addWidget(position, 1, 1);
    connect(position, &QPushButton::clicked, this, &CFrontBeamAutoControl::OnAutoPosition);

    auto* manual = new QGroupBox(kFrontBeamControls.StaticText(kManualGroup), box);
    auto* manualLayout = new QVBoxLayout(manual);
    auto* hint = new QLabel(ui::ToQString(res::LoadString(kManualPositionText)), manual);
    hint->setWordWrap(true);
    auto* manualPosition = kFrontBeamControls.Button(IDC_MANUAL_POSITION, manual);
    manualLayout->addWidget(hint);
    manualLayout->addWidget(manualPosition);
    connect(manualPosition, &QPushButton::clicked, this, [this] { ShowState(rules_->ManualPosition()); });
    row->addWidget(automatic);
    row->addWidget(manual);
    return box;
}

QWidget* CFrontBeamAutoControl::BuildPrintRoad() {
    auto* box = new QWidget(this);
    auto* grid = new QGridLayout(box);
    autoControl_ = kFrontBeamControls.Check(IDC_AUTO_CONTROL, box);
    lowerAfter_ = kFrontBeamControls.Edit(IDC_LOWER_AFTER, box);
    stepBefore_ = kFrontBeamControls.Edit(IDC_STEP_BEFORE, box);
    grid->addWidget(autoControl_, 0, 0, 1, 3);
    grid->addWidget(kFrontBeamControls.Label(IDC_LOWER_AFTER, box), 1, 0);
    grid->addWidget(lowerAfter_, 1, 1);
    grid->addWidget(new QLabel(kFrontBeamControls.StaticText(kLowerAfterUnit), box), 1, 2);
    grid->addWidget(kFrontBeamControls.Label(IDC_STEP_BEFORE, box), 2, 0);
    grid->addWidget(stepBefore_, 2, 1);
    grid->addWidget(new QLabel(kFrontBeamControls.StaticText(kStepBeforeUnit), box), 2, 2);

    // the template's pressing force and media place: hidden, neither stored nor sent
    auto* force = kFrontBeamControls.Edit(IDC_FORCE, box);
    auto* place = ui::SetControlId(new QComboBox(box), IDC_MEDIA_PLACE);
    place->addItem(kFrontBeamControls.StaticText(kMediaPlaceItems));
    place->addItem(kFrontBeamControls.StaticText(kMediaPlaceItems + 1));
    place->setEnabled(false);
    force->hide();
    place->hide();
    return box;
}

void CFrontBeamAutoControl::QueryState() {
    ShowState(rules_->QueryState());
}

void CFrontBeamAutoControl::ShowState(mt::BeamState state) {
    state_->setText(ui::ToQString(res::LoadString(mt::BeamStateStringId(state))));
}

// accept() and reject() both end here, so this one override covers OK, Cancel and Escape.
// Returning without QDialog::done keeps exec() running and the window open; the user has to close
// it again once the query is over.
void CFrontBeamAutoControl::done(int result) {
    // the window may close (Escape, the frame) while a button is held
    holds_->Close();
    if (rules_->Busy())
        return; // a state query still waits within this window
    QDialog::done(result);
}

// Works in two stages: the edits are parsed into fields_, then CheckFrontBeam judges the values
// together. Parsing writes straight into fields_, so after a failed check it already holds the
// rejected values; callers may use it only when this returns true.
bool CFrontBeamAutoControl::ReadFields() {
    auto& f = fields_;
    if (!ui::UpdateData(true, [&](ui::DataExchange& dx) {
            dx.Int(thickness_, f.mediaPly, 0, kThicknessFieldMax)
                .Int(lowerAfter_, f.disBetweenBeamAndMedia)
                .Int(stepBefore_, f.disBeforePrint);
        }))
        return false;
    f.ifAutoControl = autoControl_->isChecked();
    const auto bad = mt::CheckFrontBeam(f);
    if (!bad)
        return true;
    // The step distance is the fallback branch: a further BeamField value would put the focus
    // there until it gets its own case.
    QLineEdit* field = *bad == mt::BeamField::Thickness       ? thickness_
                       : *bad == mt::BeamField::LowerDistance ? lowerAfter_
                                                              : stepBefore_;
    field->setFocus();
    field->selectAll();
    return false;
}

// Reads the whole form and not just the thickness, so a bad distance stops the positioning too.
// The settings are not stored here. When the rules return no state, the label keeps its text.
void CFrontBeamAutoControl::OnAutoPosition() {
    if (!ReadFields())
        return;
    if (auto state = rules_->AutoPosition(fields_.mediaPly))
        ShowState(*state);
}

void CFrontBeamAutoControl::OnOK() {
    if (!ReadFields())
        return;
    rules_->Store(fields_);
    accept();
}

bool OpenFrontBeamDialog(machine::FrameLink& frame, QWidget* parent) {
    CFrontBeamAutoControl dialog(frame, parent);
    // A zero timer started before exec() fires once its event loop runs; a direct call would come
    // before the window is shown. The dialog is the timer's context, so the call is dropped if the
    // dialog is gone by then.
    QTimer::singleShot(0, &dialog, &CFrontBeamAutoControl::QueryState);
    return dialog.exec() == QDialog::Accepted;
}

} // namespace maintenancewin
