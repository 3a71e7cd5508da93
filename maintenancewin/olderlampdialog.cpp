/*
 * Builds and runs the older UV lamp dialog. The constructor creates the session and the rules
 * first, then the controls, then the connections, and last loads the settings and reads the lamps'
 * state. From there the handlers follow one path: TakeMembers moves the controls into Values, the
 * rules act on Values and the print parameters, and UpdateData(false) writes members back to the
 * edits. The session gets the dialog as its view, through which read-outs and warm-up progress
 * come back. The lists and checkboxes stay outside the exchange function and are read and set by
 * hand.
 */
#include "maintenancewin/olderlampdialog.h"

#include "machine/framelink.h"
#include "maintenance/uvlamptables.h"
#include "maintenancewin/dialogkit.h"
#include "maintenancewin/lampsegmentdialog.h"
#include "maintenancewin/lampwindow.h"
#include "params/paramsave.h"
#include "params/printparam.h"
#include "res/stringids.h"
#include "res/strings.h"
#include "ui/controls.h"
#include "ui/exchange.h"
#include "ui/spinedit.h"
#include "ui/text.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <initializer_list>

namespace maintenancewin {

namespace mt = maintenance;

namespace {

// Static texts of the template.
enum OlderLampStaticText {
    // The enumerators are offsets from res::kStaticTexts, so their order has to match the stored
    // texts; one inserted in the middle shifts every label after it. BuildLampStateGroup counts on
    // from kOlderLeftLampLabel (1), so field 5, the auxiliary mode, takes text 6.
    kOlderStatusGroup,
    kOlderLeftLampLabel, // the six state labels in the order of the state fields
    kOlderRightLampLabel,
    kOlderShutterStateLabel,
    kAuxLeftLabel,
    kAuxRightLabel,
    kOlderAuxModeStateLabel,
    kOlderSettingsGroup,
    kLampTypeLabel,
    kProtectionLabel,
    kProtectionUnit,
    kIdleGroup,
    kOlderLampWidthLabel,
    kOlderPlateWidthLabel,
    kMarginLeftLabel,  // "UV灯右边距", over edit 1077
    kMarginRightLabel, // "UV灯左边距", over edit 1078
    kFineAdjustLabel,
    kSwitchOnAdjustLabel,
    kAdjustSenseLabel,
    kSwitchOffAdjustLabel,
    kNote,
};

// Looks up a text by its control id; id 0 gives the window title.
QString OlderLampText(int control) {
    return ui::DialogText(CUVlampContral::IDD, control);
}

QString OlderLampStaticText(int index) {
    return ui::DialogText(CUVlampContral::IDD, res::kStaticTexts + index);
}

QPushButton* OlderLampButton(int id, QWidget* parent) {
    return ui::SetControlId(new QPushButton(OlderLampText(id), parent), id);
}

QLineEdit* MakeEdit(int id, QWidget* parent) {
    return ui::SetControlId(new QLineEdit(parent), id);
}

// A percentage field: one control with two ids, for the edit and its spin buttons, limited to
// 0-100 in steps of 10.
ui::SpinEdit* OlderLampSpin(int edit, int spin, QWidget* parent) {
    auto* cell = new ui::SpinEdit(edit, spin, parent);
    cell->SetRange(0, 100);
    cell->SetStep(10);
    return cell;
}

} // namespace

CUVlampContral::CUVlampContral(machine::FrameLink& frame, QWidget* parent, maintenance::LampBoardHooks hooks)
    : QDialog(parent), frame_(frame) {
    ui::SetControlId(this, IDD);
    setWindowTitle(OlderLampText(0));
    setAttribute(Qt::WA_AlwaysShowToolTips);
    mt::OlderLampRules::Selected(Param());
    // The session works on memory_ and reports to this dialog, so both must live as long as it
    // does. LampDialogView is a private base, which is why the cast stands here: make_unique could
    // not do that conversion from outside the class.
    session_ = std::make_unique<mt::UvLampSession>(mt::LampDialogForm::Older, memory_,
                                                   WindowLampHooks(frame, std::move(hooks)),
                                                   static_cast<mt::LampDialogView&>(*this));
    // Made from the session and therefore after it; as rules_ is declared later than session_, it
    // is also destroyed first.
    rules_ = std::make_unique<mt::OlderLampRules>(*session_);

    auto* note = new QLabel(OlderLampStaticText(kNote), this);
    note->setWordWrap(true);
    auto* explanation = ui::MakeLinkLabel(OlderLampText(IDC_EXPLANATION), IDC_EXPLANATION, this);
    explanation->hide();
    explanation->setEnabled(false);
    auto* uvTime = ui::SetControlId(new QLabel(OlderLampText(IDC_UV_TIME), this), IDC_UV_TIME);
    uvTime->hide();
    uvTime->setEnabled(false);
    auto* returnButton = OlderLampButton(IDC_RETURN, this);
    // Enter pressed in a line edit triggers Return, so it goes through the same check and storing
    // as a click.
    returnButton->setDefault(true);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(note, 1);
    bottom->addWidget(explanation);
    bottom->addWidget(uvTime);
    bottom->addWidget(returnButton, 0, Qt::AlignBottom);
    auto* layout = new QVBoxLayout(this);
    // The three groups create the buttons and inputs that the connections below look up or use, so
    // they have to be built first.
    layout->addWidget(BuildStatusGroup());
    layout->addWidget(BuildLampGroup());
    layout->addWidget(BuildWidthGroup());
    layout->addLayout(bottom);

    connect(Button(IDC_REFRESH), &QPushButton::clicked, this, &CUVlampContral::OnRefresh);
    connect(Button(IDC_APPLY), &QPushButton::clicked, this, &CUVlampContral::OnApply);
    connect(Button(IDC_WIDTHS_APPLY), &QPushButton::clicked, this, &CUVlampContral::OnWidthsApply);
    connect(returnButton, &QPushButton::clicked, this, &CUVlampContral::OnReturn);
    // One handler serves four buttons; the id is captured by value because the loop variable is
    // gone by the time of a click.
    for (int id : {IDC_PLATE_WIDER, IDC_PLATE_NARROWER, IDC_FINE_UP, IDC_FINE_DOWN})
        connect(Button(id), &QPushButton::clicked, this, [this, id] { OnAdjust(id); });
    connect(Button(IDC_SWITCH_NEWER), &QPushButton::clicked, this, &CUVlampContral::OnSwitchToNewer);
    connect(Button(IDC_SEGMENTS), &QPushButton::clicked, this, &CUVlampContral::OnSegments);
    connect(autoClose_, &QCheckBox::toggled, idleTime_, &QWidget::setEnabled);
    connect(lampType_, &QComboBox::currentIndexChanged, this, &CUVlampContral::OnLampTypeChanged);
    ConnectShowWarning(showWarning_);
    // Comes last since it fills every control and starts a read-out, whose view callbacks need the
    // finished controls. The connections are already active here, so whatever it sets can fire
    // them.
    OnInitDialog();
}

CUVlampContral::~CUVlampContral() = default;

// Finds a button by its id among the dialog's children instead of keeping a pointer for each.
// Callers use the result unchecked, so an id passed here must belong to a button already built.
QPushButton* CUVlampContral::Button(int id) const {
    return ui::FindControl<QPushButton>(this, id);
}

QWidget* CUVlampContral::BuildStatusGroup() {
    static constexpr std::array<int, kLampStateFields> kIds = {IDC_LEFT_STATE,      IDC_RIGHT_STATE,
                                                               IDC_SHUTTER_STATE,   IDC_AUX_LEFT_STATE,
                                                               IDC_AUX_RIGHT_STATE, IDC_AUX_MODE_STATE};
    // The counter is captured by reference and relies on BuildLampStateGroup calling the builder
    // once per id, in order, before it returns. That gives states_ the same order as StateTexts
    // and the fields of a read-out.
    std::size_t field = 0;
    return BuildLampStateGroup(this, IDD, kOlderStatusGroup, kOlderLeftLampLabel, kIds,
                               OlderLampButton(IDC_REFRESH, this), [&](int id, QWidget* group) {
                                   auto* state = MakeEdit(id, group);
                                   state->setReadOnly(true);
                                   states_[field++] = state;
                                   return state;
                               });
}

QWidget* CUVlampContral::BuildLampGroup() {
    auto* group = new QGroupBox(OlderLampStaticText(kOlderSettingsGroup), this);
    auto* grid = new QGridLayout(group);
    // the level lists and the power edits share their places: the lamp type shows one of them
    leftLevel_ = MakeCombo(IDC_LEFT_LEVEL, group);
    rightLevel_ = MakeCombo(IDC_RIGHT_LEVEL, group);
    leftPower_ = OlderLampSpin(IDC_LEFT_POWER, IDC_LEFT_POWER_SPIN, group);
    rightPower_ = OlderLampSpin(IDC_RIGHT_POWER, IDC_RIGHT_POWER_SPIN, group);
    grid->addWidget(new QLabel(OlderLampStaticText(kOlderLeftLampLabel), group), 0, 0);
    grid->addWidget(leftLevel_, 0, 1);
    grid->addWidget(leftPower_, 0, 1);
    grid->addWidget(new QLabel(OlderLampStaticText(kOlderRightLampLabel), group), 0, 2);
    grid->addWidget(rightLevel_, 0, 3);
    grid->addWidget(rightPower_, 0, 3);
    shutterLabel_ = ui::SetControlId(new QLabel(OlderLampText(IDC_SHUTTER_LABEL), group), IDC_SHUTTER_LABEL);
    shutter_ = MakeCombo(IDC_SHUTTER, group);
    // Items go in by number here and in the lists below, so an item's index is the value that is
    // stored; reordering them would change the meaning of saved settings.
    for (int mode = 0; mode < mt::kShutterModes; ++mode)
        shutter_->addItem(ui::ToQString(mt::ShutterModeText(mode)));
    auxMode_ = MakeCombo(IDC_AUX_MODE, group);
    for (int mode = 0; mode < mt::kAuxModes; ++mode)
        auxMode_->addItem(ui::ToQString(mt::AuxModeText(mode)));
    grid->addWidget(shutterLabel_, 1, 0);
    grid->addWidget(shutter_, 1, 1);
    grid->addWidget(
        ui::SetControlId(new QLabel(OlderLampText(IDC_AUX_MODE_LABEL), group), IDC_AUX_MODE_LABEL), 1, 2);
    grid->addWidget(auxMode_, 1, 3);
    auxLeft_ = OlderLampSpin(IDC_AUX_LEFT_POWER, IDC_AUX_LEFT_SPIN, group);
    auxRight_ = OlderLampSpin(IDC_AUX_RIGHT_POWER, IDC_AUX_RIGHT_SPIN, group);
    grid->addWidget(new QLabel(OlderLampStaticText(kAuxLeftLabel), group), 2, 0);
    grid->addWidget(auxLeft_, 2, 1);
    grid->addWidget(new QLabel(OlderLampStaticText(kAuxRightLabel), group), 2, 2);
    grid->addWidget(auxRight_, 2, 3);
    lampType_ = MakeCombo(IDC_LAMP_TYPE, group);
    for (int type = 0; type < mt::kLampTypes; ++type)
        lampType_->addItem(ui::ToQString(mt::LampTypeText(type)));
    grid->addWidget(new QLabel(OlderLampStaticText(kLampTypeLabel), group), 3, 0);
    grid->addWidget(lampType_, 3, 1);
    protection_ = MakeEdit(IDC_PROTECTION, group);
    protection_->setToolTip(StringText(res::kLampProtectionTip));
    grid->addWidget(new QLabel(OlderLampStaticText(kProtectionLabel), group), 4, 0);
    grid->addWidget(protection_, 4, 1);
    grid->addWidget(new QLabel(OlderLampStaticText(kProtectionUnit), group), 4, 2);
    auto* buttons = new QHBoxLayout;
    for (int id : {IDC_APPLY, IDC_SEGMENTS, IDC_SWITCH_NEWER})
        buttons->addWidget(OlderLampButton(id, group));
    progress_ = MakeWarmUpBar(IDC_PROGRESS, group);
    buttons->addWidget(progress_, 1);
    // The button row and the idle group each span all four columns, so their width does not push
    // the label and field pairs apart.
    grid->addLayout(buttons, 5, 0, 1, 4);
    auto* idle = new QGroupBox(OlderLampStaticText(kIdleGroup), group);
    auto* idleRow = new QHBoxLayout(idle);
    autoClose_ = ui::SetControlId(new QCheckBox(OlderLampText(IDC_AUTO_CLOSE), idle), IDC_AUTO_CLOSE);
    idleTime_ = MakeCombo(IDC_IDLE_TIME, idle);
    for (int index = 0; index < mt::kIdleTimes; ++index)
        idleTime_->addItem(ui::ToQString(mt::IdleTimeText(index)));
    idleRow->addWidget(autoClose_);
    idleRow->addWidget(idleTime_, 1);
    grid->addWidget(idle, 6, 0, 1, 4);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    return group;
}

QWidget* CUVlampContral::BuildWidthGroup() {
    auto* box = new QWidget(this);
    auto* grid = new QGridLayout(box);
    grid->setContentsMargins(0, 0, 0, 0);
    lampWidth_ = MakeEdit(IDC_LAMP_WIDTH, box);
    plateWidth_ = MakeEdit(IDC_PLATE_WIDTH, box);
    marginLeft_ = MakeEdit(IDC_MARGIN_LEFT, box);
    marginRight_ = MakeEdit(IDC_MARGIN_RIGHT, box);
    // The position in this table is the column: each label goes in row 0 with its edit below it in
    // row 1, which leaves column 4 for the button that applies the widths.
    const std::pair<int, QLineEdit*> edits[] = {{kOlderLampWidthLabel, lampWidth_},
                                                {kOlderPlateWidthLabel, plateWidth_},
                                                {kMarginLeftLabel, marginLeft_},
                                                {kMarginRightLabel, marginRight_}};
    for (int i = 0; i < 4; ++i) {
        grid->addWidget(new QLabel(OlderLampStaticText(edits[i].first), box), 0, i);
        grid->addWidget(edits[i].second, 1, i);
    }
    grid->addWidget(OlderLampButton(IDC_WIDTHS_APPLY, box), 1, 4);
    fineAdjust_ = new ui::SpinEdit(IDC_FINE_ADJUST, IDC_FINE_ADJUST_SPIN, box);
    fineAdjust_->SetRange(0, 100);
    grid->addWidget(new QLabel(OlderLampStaticText(kFineAdjustLabel), box), 2, 0);
    grid->addWidget(fineAdjust_, 3, 0);
    // Places a plus and a minus button side by side under one label, both with the same tip; the
    // first id given becomes the left button.
    auto adjustPair = [&](int label, int plus, int minus, int tip, int column) {
        auto* pair = new QHBoxLayout;
        for (int id : {plus, minus}) {
            auto* button = OlderLampButton(id, box);
            button->setToolTip(StringText(tip));
            button->setFixedWidth(32);
            pair->addWidget(button);
        }
        grid->addWidget(new QLabel(OlderLampStaticText(label), box), 2, column);
        grid->addLayout(pair, 3, column);
    };
    adjustPair(kSwitchOnAdjustLabel, IDC_PLATE_WIDER, IDC_PLATE_NARROWER, res::kLampSwitchOnTip, 1);
    adjustPair(kSwitchOffAdjustLabel, IDC_FINE_UP, IDC_FINE_DOWN, res::kLampSwitchOffTip, 2);
    grid->addWidget(new QLabel(OlderLampStaticText(kAdjustSenseLabel), box), 3, 3);
    showWarning_ = ui::SetControlId(new QCheckBox(OlderLampText(IDC_SHOW_WARNING), box), IDC_SHOW_WARNING);
    grid->addWidget(showWarning_, 3, 4);
    return box;
}

void CUVlampContral::OnInitDialog() {
    const auto& m = Param().MachineSettings;
    // Has to be filled before the first exchange, and before the read-out as well, because
    // ShowStatus writes all the members to the edits.
    Values = mt::OlderLampRules::ValuesOf(Param());
    FillLevelLists(m.UVVersion, leftLevel_, rightLevel_);
    progress_->hide();
    shutter_->setCurrentIndex(m.UvLightDoor);
    auxMode_->setCurrentIndex(m.UvLightDoor2);
    lampType_->setCurrentIndex(m.UvLampType);
    // Called directly because the list signals only a change: a stored type of 0 is already the
    // current item after filling, and the level lists and the shutter label would otherwise not be
    // set up.
    OnLampTypeChanged(m.UvLampType);
    progress_->setRange(0, mt::UvLampSession::kWarmUpSteps);
    autoClose_->setChecked(m.UvLampAutoClose != 0);
    // Set by hand for the same reason: with a stored 0 the checkbox does not change and sends no
    // signal, and the list would stay enabled.
    idleTime_->setEnabled(m.UvLampAutoClose != 0);
    idleTime_->setCurrentIndex(m.UVLampDelayTime);
    // Decided once, on opening. Choosing another lamp type later enables or disables the level
    // lists and changes the shutter label, but does not swap lists and power edits.
    const bool powers = Values.powerEditsShown;
    const bool auxiliary = m.UvLampType == 1 && m.UVLedCtrlType == 2;
    leftLevel_->setVisible(!powers);
    rightLevel_->setVisible(!powers);
    leftPower_->setVisible(powers);
    rightPower_->setVisible(powers);
    // Disabling affects input only: both auxiliary power edits remain part of the exchange, and
    // the mode is still read in TakeMembers.
    for (QWidget* w : std::initializer_list<QWidget*>{auxLeft_, auxRight_, auxMode_})
        w->setEnabled(auxiliary);
    Button(IDC_SEGMENTS)->setVisible(m.UvLampType == 1 && m.UVLedCtrlType == 4);
    // Without the block, a stored 1 would toggle the fresh box and so save the parameters just by
    // opening the dialog.
    showWarning_->blockSignals(true);
    showWarning_->setChecked(m.UVIfShowWarning != 0);
    showWarning_->blockSignals(false);
    // Shows the stored values before the read-out starts, as that may have to wait for the board;
    // the second call afterwards brings the edits in line with the members whatever the read-out
    // delivered.
    UpdateData(false);
    session_->ReadStatus(Param(), ListSelection(lampType_, m.UvLampType), true);
    UpdateData(false);
}

// Lists each edit with its member once, for both directions; dx knows which way to copy. A new
// edit needs its line here or it is neither shown nor taken. Those with a power spin pass their
// inner edit.
void CUVlampContral::DoDataExchange(ui::DataExchange& dx) {
    for (std::size_t i = 0; i < states_.size(); ++i)
        dx.Text(states_[i], StateTexts[i]);
    mt::LampChoice& c = Values.choice;
    dx.Real(lampWidth_, Values.lampWidth)
        .Real(plateWidth_, Values.plateWidth)
        .Real(marginLeft_, Values.marginLeft)
        .Real(marginRight_, Values.marginRight)
        .Int(fineAdjust_->Edit(), Values.fineAdjust)
        .Int(leftPower_->Edit(), c.leftPercent)
        .Int(rightPower_->Edit(), c.rightPercent)
        .Int(auxLeft_->Edit(), c.auxLeftPercent)
        .Int(auxRight_->Edit(), c.auxRightPercent)
        // last: a refused protection time leaves every other member taken
        .Int(protection_, Values.protectionSeconds, 0, 127);
}

// With true the controls go into the members, and false comes back when a value was refused; with
// false the members overwrite the text of every exchanged edit.
bool CUVlampContral::UpdateData(bool store) {
    return ui::UpdateData(store, [this](ui::DataExchange& dx) { DoDataExchange(dx); });
}

void CUVlampContral::TakeMembers() {
    const auto& m = Param().MachineSettings;
    // A refused protection time is parsed again without the range: 200 fails the limit of 127 but
    // still ends up in Values, while text that is no number, or an empty field, keeps the earlier
    // value.
    if (!UpdateData(true)) {
        bool isNumber = false;
        const int typed = protection_->text().trimmed().toInt(&isNumber);
        if (isNumber)
            Values.protectionSeconds = typed;
    }
    mt::LampChoice& c = Values.choice;
    // A list without a selection falls back to the stored setting, so taking the members does not
    // change it unnoticed; the two levels have no such setting here and fall back to 0, which is
    // "OFF".
    c.lampType = ListSelection(lampType_, m.UvLampType);
    c.left = ListSelection(leftLevel_, 0);
    c.right = ListSelection(rightLevel_, 0);
    c.shutterMode = ListSelection(shutter_, m.UvLightDoor);
    c.auxMode = ListSelection(auxMode_, m.UvLightDoor2);
    Values.autoClose = autoClose_->isChecked();
    Values.idleTime = ListSelection(idleTime_, m.UVLampDelayTime);
}

// Type 1 is the LED lamp: it has no use for the level lists, and the shutter list gets the LED
// mode label. Runs on the list's signal and once directly on opening; an index of -1 counts as not
// LED.
void CUVlampContral::OnLampTypeChanged(int type) {
    const bool led = type == 1;
    leftLevel_->setEnabled(!led);
    rightLevel_->setEnabled(!led);
    shutterLabel_->setText(StringText(led ? res::kLedModeLabel : res::kShutterModeLabel));
}

// ---- handlers ----

void CUVlampContral::OnRefresh() {
    // Asks with the type selected in the list, which need not be stored yet.
    session_->ReadStatus(Param(), ListSelection(lampType_, Param().MachineSettings.UvLampType), true);
}

void CUVlampContral::OnApply() {
    // The members must be taken first, as the rules see only Values and the parameters, not the
    // controls.
    TakeMembers();
    rules_->Apply(Param(), Values);
}

void CUVlampContral::OnWidthsApply() {
    TakeMembers();
    rules_->WidthsApply(Param(), Values);
}

void CUVlampContral::OnReturn() {
    // a refused value keeps the dialog open and nothing is stored
    if (!UpdateData(true))
        return;
    // The check above covers the edits alone; this adds the lists and checkboxes. The edits have
    // already passed, so a protection time of 200, which Apply would take, does not get this far.
    TakeMembers();
    mt::OlderLampRules::StoreOnReturn(Param(), Values);
    accept();
}

// Takes the members first so that the step starts from what is typed, and so that the exchange at
// the end does not overwrite other unsaved edits. The result is only displayed; it is neither
// stored nor sent from here.
void CUVlampContral::OnAdjust(int button) {
    TakeMembers();
    if (button == IDC_PLATE_WIDER || button == IDC_PLATE_NARROWER)
        Values.plateWidth =
            mt::OlderLampRules::StepPlateWidth(Values.plateWidth, button == IDC_PLATE_WIDER ? 1 : -1);
    else
        Values.fineAdjust =
            mt::OlderLampRules::StepFineAdjust(Values.fineAdjust, button == IDC_FINE_UP ? 1 : -1);
    UpdateData(false);
}

void CUVlampContral::OnSwitchToNewer() {
    // The parameters are changed before the dialog closes because OpenUvLampDialog reads them
    // again to choose the next one. Values typed here are not taken over.
    mt::OlderLampRules::SwitchToNewer(Param());
    switchRequested_ = true;
    reject();
}

void CUVlampContral::OnSegments() {
    // Runs modally on top of this dialog, which waits until it is closed.
    CDialogSetLightSegment dialog(frame_, this);
    dialog.exec();
}

// ---- what the read-outs and the warm-up show ----

void CUVlampContral::ShowStatus(const mt::LampStatusView& status) {
    // Texts go into StateTexts and reach the edits through the exchange below, while the lists are
    // set directly because the exchange does not cover them. A field without a new text keeps its
    // last one.
    ShowLampStatus(
        status, [this](std::size_t field, const std::string& text) { StateTexts[field] = text; }, leftLevel_,
        rightLevel_, shutter_);
    UpdateData(false);
}

void CUVlampContral::StatusReadFailed() {
    // Blocks Apply alone, so that the operator can still refresh or leave.
    Button(IDC_APPLY)->setEnabled(false);
}

void CUVlampContral::WarmUpBegin() {
    // WarmUpEnd enables the same three buttons again; the two lists must stay equal, or a button
    // remains disabled after the warm-up.
    for (int id : {IDC_APPLY, IDC_RETURN, IDC_REFRESH})
        Button(id)->setEnabled(false);
    progress_->show();
}

void CUVlampContral::WarmUpStep(int step) {
    // Steps count within the range set on opening, 0 to kWarmUpSteps; QProgressBar ignores a value
    // outside it.
    progress_->setValue(step);
}

void CUVlampContral::WarmUpEnd() {
    // Reset before hiding, so that the next warm-up does not start with a full bar.
    progress_->setValue(0);
    for (int id : {IDC_APPLY, IDC_RETURN, IDC_REFRESH})
        Button(id)->setEnabled(true);
    progress_->hide();
}

} // namespace maintenancewin
