/*
 * Builds the lamp settings dialog from code and links its controls to the stored machine settings
 * and the lamp boards. The constructor creates the session and the rules, builds the groups,
 * connects the buttons and lastly fills the controls and starts a read-out. Most apply handlers
 * follow one path: Collect gathers all controls into a values struct, rules_ acts on it together
 * with the settings, and the edits are rewritten from the struct. In the other direction session_
 * reports read-outs and warm-up progress through the view methods at the end. Controls are found
 * by id, so they have to exist before anything looks them up.
 */
#include "maintenancewin/lampsettingsdialog.h"

#include "machine/framelink.h"
#include "machine/services.h"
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
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <initializer_list>

namespace maintenancewin {

namespace mt = maintenance;

namespace {

// Static texts of the template, after the list items of the lamp dialogs (maintenance/uvlamptables.h).
enum LampStaticText {
    // The enumerators below count on from 12, which makes kNoInformation 30. They are offsets into
    // the template's texts, so inserting or reordering one shifts the text of every label after
    // it.
    kStatusGroup = 12,
    kLeftLampLabel, // the six state labels in the order of the state fields
    kRightLampLabel,
    kShutterStateLabel,
    kAuxLeftStateLabel,
    kAuxRightStateLabel,
    kAuxModeStateLabel,
    kLeftLevelLabel,
    kRightLevelLabel,
    kIntervalLabel,
    kLampWidthLabel,
    kPlateWidthLabel,
    kForwardOnLabel,
    kForwardOffLabel,
    kReverseOnLabel,
    kReverseOffLabel,
    kLeftOffsetsGroup,
    kRightOffsetsGroup,
    kNoInformation,
};

// Control 0 yields the dialog's own title; other values are control ids of the template.
QString LampText(int control) {
    return ui::DialogText(CDialogSetLight::IDD, control);
}

// Texts without a control id of their own are looked up at res::kStaticTexts plus the index, which
// keeps them apart from the ids LampText takes.
QString LampStaticText(int index) {
    return ui::DialogText(CDialogSetLight::IDD, res::kStaticTexts + index);
}

QPushButton* LampButton(int id, QWidget* parent) {
    return ui::SetControlId(new QPushButton(LampText(id), parent), id);
}

QLabel* MakeLabel(int id, const QString& text, QWidget* parent) {
    return ui::SetControlId(new QLabel(text, parent), id);
}

// `edit` and `spin` are the two control ids of one cell. The spin moves in tens, while Collect
// reads whatever number is typed in the edit.
ui::SpinEdit* LampSpin(int edit, int spin, int low, int high, int value, QWidget* parent) {
    auto* cell = new ui::SpinEdit(edit, spin, parent);
    cell->SetRange(low, high);
    cell->SetStep(10);
    cell->Edit()->setText(QString::number(value));
    return cell;
}

} // namespace

// The function-local static is created at the first call and lives until the program ends, so it
// outlasts each dialog. All instances share this one object.
maintenance::LampStatusMemory& CDialogSetLight::RememberedStatus() {
    static maintenance::LampStatusMemory memory;
    return memory;
}

// The order matters: session_ before rules_, which is handed the session; the groups before the
// connects, which look the buttons up; OnInitDialog last, because its read-out reports into
// controls that have to exist by then.
CDialogSetLight::CDialogSetLight(machine::FrameLink& frame, QWidget* parent,
                                 maintenance::LampBoardHooks hooks)
    : QDialog(parent), frame_(frame) {
    ui::SetControlId(this, IDD);
    setWindowTitle(LampText(0));
    setAttribute(Qt::WA_AlwaysShowToolTips);
    mt::LampSettingsRules::Selected(Param());
    // Only this field is cleared at an opening; the rest of the memory stays as the previous
    // dialog left it.
    RememberedStatus().legacyByte = 0;
    // LampDialogView is a private base, so the cast has to be made here inside the class;
    // make_unique could not do the conversion itself. `hooks` is moved from and must not be used
    // after this.
    session_ = std::make_unique<mt::UvLampSession>(mt::LampDialogForm::Settings, RememberedStatus(),
                                                   WindowLampHooks(frame, std::move(hooks)),
                                                   static_cast<mt::LampDialogView&>(*this));
    // rules_ is declared after session_ in the class and is therefore destroyed first, so the
    // session is still there for as long as the rules exist.
    rules_ = std::make_unique<mt::LampSettingsRules>(
        *session_, [this] { frame_.SendUvLampSegments(0, nullptr, machine::kUvLampWithPowers); });

    auto* top = new QHBoxLayout;
    top->addWidget(MakeLabel(IDC_LAMP_TYPE_LABEL, LampText(IDC_LAMP_TYPE_LABEL), this));
    // The items are added in the order of the type numbers, so an item's index is the value kept
    // in UvLampType.
    lampType_ = MakeCombo(IDC_LAMP_TYPE, this);
    for (int type = 0; type < mt::kLampTypes; ++type)
        lampType_->addItem(ui::ToQString(mt::LampTypeText(type)));
    top->addWidget(lampType_);
    top->addWidget(LampButton(IDC_LAMP_TYPE_APPLY, this));
    top->addStretch(1);
    top->addWidget(LampButton(IDC_SWITCH_OLDER, this));

    auto* note = MakeLabel(IDC_NOTE, LampText(IDC_NOTE), this);
    note->setWordWrap(true);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(note, 1);
    bottom->addWidget(LampButton(IDC_RETURN, this), 0, Qt::AlignBottom);

    auto* offsets = new QHBoxLayout;
    offsets->addWidget(BuildOffsetGroup(mt::kLeftLamp));
    offsets->addWidget(BuildOffsetGroup(mt::kRightLamp));
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(BuildStatusGroup());
    layout->addWidget(BuildLampGroup());
    layout->addLayout(offsets);
    layout->addWidget(BuildFurtherGroup());
    layout->addLayout(bottom);

    for (int side : {mt::kLeftLamp, mt::kRightLamp}) {
        // One timer per side, so the two light tests block only their own button. The dialog owns
        // the timers, and they stop with it.
        auto* timer = new QTimer(this);
        timer->setObjectName(QString::number(side == mt::kLeftLamp ? 10186 : 10187));
        timer->setSingleShot(true);
        timer->setInterval(kLightTestMs);
        const int button = side == mt::kLeftLamp ? IDC_LEFT_LIGHT_TEST : IDC_RIGHT_LIGHT_TEST;
        // The id is captured by value because `button` ends with this pass of the loop. The button
        // itself is looked up when the timer fires.
        connect(timer, &QTimer::timeout, this, [this, button] { Button(button)->setEnabled(true); });
        lightTestTimers_[static_cast<std::size_t>(side)] = timer;
    }
    // Button searches the finished dialog by id, so these connects only work after all Build
    // methods have run.
    connect(Button(IDC_REFRESH), &QPushButton::clicked, this, &CDialogSetLight::OnRefresh);
    connect(Button(IDC_LAMP_APPLY), &QPushButton::clicked, this, &CDialogSetLight::OnLampApply);
    connect(Button(IDC_LEFT_OFFSETS_APPLY), &QPushButton::clicked, this,
            [this] { OnOffsetsApply(mt::kLeftLamp); });
    connect(Button(IDC_RIGHT_OFFSETS_APPLY), &QPushButton::clicked, this,
            [this] { OnOffsetsApply(mt::kRightLamp); });
    connect(Button(IDC_FURTHER_APPLY), &QPushButton::clicked, this, &CDialogSetLight::OnFurtherApply);
    connect(Button(IDC_APPLY_ALL), &QPushButton::clicked, this, &CDialogSetLight::OnApplyAll);
    connect(Button(IDC_LAMP_TYPE_APPLY), &QPushButton::clicked, this, &CDialogSetLight::OnLampTypeApply);
    connect(Button(IDC_SWITCH_OLDER), &QPushButton::clicked, this, &CDialogSetLight::OnSwitchToOlder);
    connect(Button(IDC_SEGMENTS), &QPushButton::clicked, this, &CDialogSetLight::OnSegments);
    connect(Button(IDC_LEFT_LIGHT_TEST), &QPushButton::clicked, this, [this] { OnLightTest(mt::kLeftLamp); });
    connect(Button(IDC_RIGHT_LIGHT_TEST), &QPushButton::clicked, this,
            [this] { OnLightTest(mt::kRightLamp); });
    // Return closes the dialog without calling Collect, so edits that were not applied are
    // dropped.
    connect(Button(IDC_RETURN), &QPushButton::clicked, this, &QDialog::reject);
    // This signal and the shutter's below fire only on a change. A stored value equal to the
    // control's initial state raises none, which is why OnInitDialog also sets both enabled states
    // itself.
    connect(autoClose_, &QCheckBox::toggled, idleTime_, &QWidget::setEnabled);
    connect(shutter_, &QComboBox::currentIndexChanged, this,
            [this](int mode) { intervalPass_->setEnabled(mode == mt::kShutterEveryPasses); });
    ConnectShowWarning(showWarning_);
    // Stays last: it fills the controls and then starts the read-out.
    OnInitDialog();
}

CDialogSetLight::~CDialogSetLight() = default;

QPushButton* CDialogSetLight::Button(int id) const {
    return ui::FindControl<QPushButton>(this, id);
}

// The lambda puts the labels into states_ by counting `field` up, so it relies on being called
// once per id in the order of kIds. ShowStatus later addresses the labels by that same index.
// `field` is captured by reference, so the lambda must not be kept beyond this call.
QWidget* CDialogSetLight::BuildStatusGroup() {
    static constexpr std::array<int, kLampStateFields> kIds = {IDC_LEFT_STATE,      IDC_RIGHT_STATE,
                                                               IDC_SHUTTER_STATE,   IDC_AUX_LEFT_STATE,
                                                               IDC_AUX_RIGHT_STATE, IDC_AUX_MODE_STATE};
    std::size_t field = 0;
    return BuildLampStateGroup(this, IDD, kStatusGroup, kLeftLampLabel, kIds, LampButton(IDC_REFRESH, this),
                               [&](int id, QWidget* group) {
                                   auto* state = MakeLabel(id, LampStaticText(kNoInformation), group);
                                   state->setMinimumWidth(90);
                                   state->setFrameShape(QFrame::StyledPanel);
                                   states_[field++] = state;
                                   return state;
                               });
}

// The power edits get their stored values here, because LampSpin writes them at creation. The
// level lists, shutter, auxiliary mode, interval and widths are created without their stored
// values, and OnInitDialog fills them.
QWidget* CDialogSetLight::BuildLampGroup() {
    auto* box = new QWidget(this);
    auto* grid = new QGridLayout(box);
    grid->setContentsMargins(0, 0, 0, 0);
    const auto& m = Param().MachineSettings;
    // the level lists and the power edits share their places: the lamp type shows one of them
    leftLevel_ = MakeCombo(IDC_LEFT_LEVEL, box);
    rightLevel_ = MakeCombo(IDC_RIGHT_LEVEL, box);
    leftPower_ = LampSpin(IDC_LEFT_POWER, IDC_LEFT_POWER_SPIN, 0, 100, m.UVLeftPower, box);
    rightPower_ = LampSpin(IDC_RIGHT_POWER, IDC_RIGHT_POWER_SPIN, 0, 100, m.UVRightPower, box);
    grid->addWidget(new QLabel(LampStaticText(kLeftLevelLabel), box), 0, 0);
    grid->addWidget(leftLevel_, 0, 1);
    grid->addWidget(leftPower_, 0, 1);
    grid->addWidget(new QLabel(LampStaticText(kRightLevelLabel), box), 0, 2);
    grid->addWidget(rightLevel_, 0, 3);
    grid->addWidget(rightPower_, 0, 3);
    shutterLabel_ = MakeLabel(IDC_SHUTTER_LABEL, LampText(IDC_SHUTTER_LABEL), box);
    // An item's index is the shutter mode itself, which the comparison with kShutterEveryPasses
    // and the stored UvLightDoor depend on.
    shutter_ = MakeCombo(IDC_SHUTTER, box);
    for (int mode = 0; mode < mt::kShutterModes; ++mode)
        shutter_->addItem(ui::ToQString(mt::ShutterModeText(mode)));
    intervalPass_ = ui::SetControlId(new QLineEdit(box), IDC_INTERVAL_PASS);
    grid->addWidget(shutterLabel_, 1, 0);
    grid->addWidget(shutter_, 1, 1);
    grid->addWidget(new QLabel(LampStaticText(kIntervalLabel), box), 1, 2);
    grid->addWidget(intervalPass_, 1, 3);
    auxLeftLabel_ = MakeLabel(IDC_AUX_LEFT_LABEL, LampText(IDC_AUX_LEFT_LABEL), box);
    auxRightLabel_ = MakeLabel(IDC_AUX_RIGHT_LABEL, LampText(IDC_AUX_RIGHT_LABEL), box);
    auxModeLabel_ = MakeLabel(IDC_AUX_MODE_LABEL, LampText(IDC_AUX_MODE_LABEL), box);
    auxLeft_ = LampSpin(IDC_AUX_LEFT_POWER, IDC_AUX_LEFT_SPIN, 0, 100, m.UVLeftPower2, box);
    auxRight_ = LampSpin(IDC_AUX_RIGHT_POWER, IDC_AUX_RIGHT_SPIN, 0, 100, m.UVRightPower2, box);
    auxMode_ = MakeCombo(IDC_AUX_MODE, box);
    for (int mode = 0; mode < mt::kAuxModes; ++mode)
        auxMode_->addItem(ui::ToQString(mt::AuxModeText(mode)));
    grid->addWidget(auxLeftLabel_, 2, 0);
    grid->addWidget(auxLeft_, 2, 1);
    grid->addWidget(auxRightLabel_, 2, 2);
    grid->addWidget(auxRight_, 2, 3);
    grid->addWidget(auxModeLabel_, 2, 4);
    grid->addWidget(auxMode_, 2, 5);
    auto* lampApply = LampButton(IDC_LAMP_APPLY, box);
    // The button is hidden but has to exist, because the connect in the constructor and
    // SetApplyButtonsEnabled look it up by id.
    lampApply->hide();
    grid->addWidget(lampApply, 1, 4);
    grid->addWidget(LampButton(IDC_SEGMENTS, box), 1, 5);
    lampWidth_ = ui::SetControlId(new QLineEdit(box), IDC_LAMP_WIDTH);
    plateWidth_ = ui::SetControlId(new QLineEdit(box), IDC_PLATE_WIDTH);
    grid->addWidget(new QLabel(LampStaticText(kLampWidthLabel), box), 3, 0);
    grid->addWidget(lampWidth_, 3, 1);
    grid->addWidget(new QLabel(LampStaticText(kPlateWidthLabel), box), 3, 2);
    grid->addWidget(plateWidth_, 3, 3);
    showWarning_ = ui::SetControlId(new QCheckBox(LampText(IDC_SHOW_WARNING), box), IDC_SHOW_WARNING);
    grid->addWidget(showWarning_, 3, 4);
    grid->addWidget(LampButton(IDC_APPLY_ALL, box), 3, 5);
    progress_ = MakeWarmUpBar(IDC_PROGRESS, box);
    grid->addWidget(progress_, 4, 0, 1, 6);
    for (QWidget* w :
         std::initializer_list<QWidget*>{leftLevel_, rightLevel_, leftPower_, rightPower_, intervalPass_,
                                         auxLeft_, auxRight_, lampWidth_, plateWidth_})
        w->setFixedWidth(130);
    // the shutter modes are longer in words than the numbers beside them
    shutter_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // 130 is the lower bound that lines the list up with the edits: a size hint of 180 gives 180,
    // one of 90 gives 130.
    shutter_->setMinimumWidth(std::max(130, shutter_->sizeHint().width()));
    // Column 6 holds no control and takes the spare width, so columns 0 to 5 stay together on the
    // left when the dialog is widened.
    grid->setColumnStretch(6, 1);
    return box;
}

// `side` has to be 0 or 1, since it selects one half of the eight offsets.
QWidget* CDialogSetLight::BuildOffsetGroup(int side) {
    auto* group =
        new QGroupBox(LampStaticText(side == mt::kLeftLamp ? kLeftOffsetsGroup : kRightOffsetsGroup), this);
    auto* grid = new QGridLayout(group);
    static constexpr int kLabels[] = {kForwardOnLabel, kForwardOffLabel, kReverseOnLabel, kReverseOffLabel};
    for (int i = 0; i < 4; ++i) {
        // Four offsets per side, stored side after side: side 1 with i = 2 gives index 6, the
        // controls 1740 and 1143. The same index is used for LampOffsetKeys and for the offsets in
        // the collected values, so the three orders have to agree.
        const auto index = static_cast<std::size_t>(4 * side + i);
        const auto [edit, spin] = kOffsetControls[index];
        offsets_[index] = LampSpin(edit, spin, -mt::kOffsetLimit, mt::kOffsetLimit, 0, group);
        // Two label and edit pairs per row: i = 3 lands in row 1, with the label in column 2 and
        // the edit in column 3.
        grid->addWidget(new QLabel(LampStaticText(kLabels[i]), group), i / 2, 2 * (i % 2));
        grid->addWidget(offsets_[index], i / 2, 2 * (i % 2) + 1);
    }
    auto* apply = LampButton(side == mt::kLeftLamp ? IDC_LEFT_OFFSETS_APPLY : IDC_RIGHT_OFFSETS_APPLY, group);
    // Hidden for the same reason as the lamp apply button: it is still looked up by id.
    apply->hide();
    grid->addWidget(apply, 2, 2);
    grid->addWidget(LampButton(side == mt::kLeftLamp ? IDC_LEFT_LIGHT_TEST : IDC_RIGHT_LIGHT_TEST, group), 2,
                    3);
    return group;
}

QWidget* CDialogSetLight::BuildFurtherGroup() {
    auto* group = ui::SetControlId(new QGroupBox(LampText(IDC_FURTHER_GROUP), this), IDC_FURTHER_GROUP);
    auto* grid = new QGridLayout(group);
    protection_ = ui::SetControlId(new QLineEdit(group), IDC_PROTECTION);
    protection_->setToolTip(StringText(res::kLampProtectionTip));
    grid->addWidget(MakeLabel(IDC_PROTECTION_LABEL, LampText(IDC_PROTECTION_LABEL), group), 0, 0);
    grid->addWidget(protection_, 0, 1);
    grid->addWidget(MakeLabel(IDC_PROTECTION_UNIT, LampText(IDC_PROTECTION_UNIT), group), 0, 2);
    autoClose_ = ui::SetControlId(new QCheckBox(LampText(IDC_AUTO_CLOSE), group), IDC_AUTO_CLOSE);
    // The index of the chosen item, not its text, is what UVLampDelayTime holds.
    idleTime_ = MakeCombo(IDC_IDLE_TIME, group);
    for (int index = 0; index < mt::kIdleTimes; ++index)
        idleTime_->addItem(ui::ToQString(mt::IdleTimeText(index)));
    grid->addWidget(autoClose_, 1, 0);
    grid->addWidget(idleTime_, 1, 1);
    grid->addWidget(LampButton(IDC_FURTHER_APPLY, group), 0, 3, 2, 1);
    grid->setColumnStretch(1, 1);
    return group;
}

// Runs once, at the end of the constructor, and shows the stored settings before the boards are
// asked.
void CDialogSetLight::OnInitDialog() {
    const auto& m = Param().MachineSettings;
    FillLevelLists(m.UVVersion, leftLevel_, rightLevel_);
    progress_->hide();
    // The range has to be set before the first WarmUpStep, since the bar ignores values outside
    // it.
    progress_->setRange(0, mt::UvLampSession::kWarmUpSteps);
    shutter_->setCurrentIndex(m.UvLightDoor);
    intervalPass_->setText(QString::number(m.UVLightDoorIntervalPass));
    intervalPass_->setEnabled(m.UvLightDoor == mt::kShutterEveryPasses);
    // Lamp type 1 turns the level lists off and gives the shutter list another caption; the list
    // itself and its modes stay the same.
    const bool led = m.UvLampType == 1;
    leftLevel_->setEnabled(!led);
    rightLevel_->setEnabled(!led);
    shutterLabel_->setText(StringText(led ? res::kLedModeLabel : res::kShutterModeLabel));
    lampWidth_->setText(QString::asprintf("%.2f", m.UVlampWidth));
    plateWidth_->setText(QString::asprintf("%.2f", m.UVPlateWidth));
    ShowByLampType();
    // The keys point at the settings' own offset fields, one for each edit in the order of
    // offsets_.
    const auto keys = mt::LampOffsetKeys(Param());
    for (std::size_t i = 0; i < offsets_.size(); ++i)
        offsets_[i]->Edit()->setText(QString::number(*keys[i]));
    auxMode_->setCurrentIndex(m.UvLightDoor2);
    lampType_->setCurrentIndex(m.UvLampType);
    protection_->setText(QString::number(m.UVTimeSet));
    autoClose_->setChecked(m.UvLampAutoClose != 0);
    idleTime_->setEnabled(m.UvLampAutoClose != 0);
    idleTime_->setCurrentIndex(m.UVLampDelayTime);
    // Blocking the signals keeps this fill from reaching what ConnectShowWarning attached, so only
    // a change made by the operator does.
    showWarning_->blockSignals(true);
    showWarning_->setChecked(m.UVIfShowWarning != 0);
    showWarning_->blockSignals(false);
    // Has to come before ReadStatus: a failed read-out turns these buttons off through
    // StatusReadFailed, and enabling them afterwards would undo that.
    SetApplyButtonsEnabled(true);
    session_->ReadStatus(Param(), m.UvLampType, true);
}

// Which of the level lists, power edits, auxiliary controls and the segment button the lamp shows.
void CDialogSetLight::ShowByLampType() {
    // The choice follows the stored settings, not the current selection in the type list. Type 1
    // with control type 2 shows the auxiliary controls and type 1 with control type 4 the segment
    // button, so the two never appear together. Level lists and power edits are always set to
    // opposite states because they lie in the same grid cells.
    const auto& m = Param().MachineSettings;
    const bool powers = mt::PowerEditsShown(m.UvLampType, m.UVLedCtrlType);
    const bool auxiliary = m.UvLampType == 1 && m.UVLedCtrlType == 2;
    const bool segments = m.UvLampType == 1 && m.UVLedCtrlType == 4;
    leftLevel_->setVisible(!powers);
    rightLevel_->setVisible(!powers);
    leftPower_->setVisible(powers);
    rightPower_->setVisible(powers);
    for (QWidget* w : std::initializer_list<QWidget*>{auxLeft_, auxRight_, auxMode_, auxLeftLabel_,
                                                      auxRightLabel_, auxModeLabel_})
        w->setVisible(auxiliary);
    Button(IDC_SEGMENTS)->setVisible(segments);
}

void CDialogSetLight::SetApplyButtonsEnabled(bool enabled) {
    for (int id : kApplyButtons)
        Button(id)->setEnabled(enabled);
}

// All numeric edits are read whichever button was pressed, including hidden ones such as the
// auxiliary powers. A bad number in the protection time therefore also stops an offsets apply.
// After false, `values` may be partly filled, and the handlers drop it.
bool CDialogSetLight::Collect(mt::LampSettingsValues& values) {
    const auto& m = Param().MachineSettings;
    mt::LampChoice& c = values.choice;
    c.lampType = ListSelection(lampType_, m.UvLampType);
    c.left = ListSelection(leftLevel_, 0);
    c.right = ListSelection(rightLevel_, 0);
    c.shutterMode = ListSelection(shutter_, m.UvLightDoor);
    c.auxMode = ListSelection(auxMode_, m.UvLightDoor2);
    values.autoClose = autoClose_->isChecked();
    values.idleTime = ListSelection(idleTime_, m.UVLampDelayTime);
    // Computed from the same stored settings as in ShowByLampType, so the rules learn which of the
    // overlapping controls the operator had in view: levels or powers.
    values.powerEditsShown = mt::PowerEditsShown(m.UvLampType, m.UVLedCtrlType);
    ui::StoreValues dx;
    dx.Int(leftPower_->Edit(), c.leftPercent)
        .Int(rightPower_->Edit(), c.rightPercent)
        .Int(auxLeft_->Edit(), c.auxLeftPercent)
        .Int(auxRight_->Edit(), c.auxRightPercent)
        .Int(intervalPass_, values.intervalPass)
        .Real(lampWidth_, values.lampWidth)
        .Real(plateWidth_, values.plateWidth)
        .Int(protection_, values.protectionSeconds);
    for (std::size_t i = 0; i < offsets_.size(); ++i)
        dx.Int(offsets_[i]->Edit(), values.offsets[i]);
    return dx.Ok();
}

// Called after the rules have run, so the edits show the numbers held in `values` rather than the
// text as typed.
void CDialogSetLight::ShowOffsets(const mt::LampSettingsValues& values) {
    for (std::size_t i = 0; i < offsets_.size(); ++i)
        offsets_[i]->Edit()->setText(QString::number(values.offsets[i]));
}

// ---- handlers ----

void CDialogSetLight::OnRefresh() {
    // Reads for the stored lamp type; a type picked in the list but not applied has no influence.
    session_->ReadStatus(Param(), Param().MachineSettings.UvLampType, true);
}

void CDialogSetLight::OnLampApply() {
    mt::LampSettingsValues values;
    if (!Collect(values))
        return;
    rules_->LampApply(Param(), values);
    intervalPass_->setText(QString::number(values.intervalPass));
}

// `side` only tells the rules which half to apply. Collect reads the offsets of both sides and
// ShowOffsets rewrites both.
void CDialogSetLight::OnOffsetsApply(int side) {
    mt::LampSettingsValues values;
    if (!Collect(values))
        return;
    rules_->OffsetsApply(Param(), values, side);
    ShowOffsets(values);
}

void CDialogSetLight::OnFurtherApply() {
    mt::LampSettingsValues values;
    if (!Collect(values))
        return;
    rules_->FurtherApply(Param(), values);
    intervalPass_->setText(QString::number(values.intervalPass));
}

// Rewrites the interval and all offsets, which the single apply handlers do separately.
void CDialogSetLight::OnApplyAll() {
    mt::LampSettingsValues values;
    if (!Collect(values))
        return;
    rules_->ApplyAll(Param(), values);
    intervalPass_->setText(QString::number(values.intervalPass));
    ShowOffsets(values);
}

// Takes only the list's selection and skips Collect, so a bad number in some edit does not block
// changing the lamp type.
void CDialogSetLight::OnLampTypeApply() {
    rules_->LampTypeApply(Param(), ListSelection(lampType_, Param().MachineSettings.UvLampType));
}

void CDialogSetLight::OnSwitchToOlder() {
    mt::LampSettingsRules::SwitchToOlder(Param());
    // Return also ends in reject, so the dialog result cannot tell the two apart; this flag does.
    // It is set before reject so that it already holds when exec returns to the caller.
    switchRequested_ = true;
    reject();
}

void CDialogSetLight::OnSegments() {
    // The dialog lives on the stack and exec blocks until it is closed, so the borrowed frame_ and
    // parent outlast it.
    CDialogSetLightSegment dialog(frame_, this);
    dialog.exec();
}

void CDialogSetLight::OnLightTest(int side) {
    rules_->LightTest(side);
    // The button stays off for kLightTestMs, 3.5 seconds, and the side's timer turns it on again.
    // Calling this while the timer runs starts the wait anew.
    Button(side == mt::kLeftLamp ? IDC_LEFT_LIGHT_TEST : IDC_RIGHT_LIGHT_TEST)->setEnabled(false);
    lightTestTimers_[static_cast<std::size_t>(side)]->start();
}

// ---- what the read-outs and the warm-up show ----

void CDialogSetLight::ShowStatus(const mt::LampStatusView& status) {
    // `field` indexes states_ without a check, so it has to stay below 6 and follow the order in
    // which BuildStatusGroup stored the labels.
    ShowLampStatus(
        status,
        [this](std::size_t field, const std::string& text) { states_[field]->setText(ui::ToQString(text)); },
        leftLevel_, rightLevel_, shutter_);
}

void CDialogSetLight::StatusReadFailed() {
    // Refresh is not among kApplyButtons and stays usable after a failure. The buttons come back
    // with WarmUpEnd or a new opening.
    SetApplyButtonsEnabled(false);
}

// Has to be paired with WarmUpEnd, the only place that turns Refresh and Return on again.
void CDialogSetLight::WarmUpBegin() {
    Button(IDC_REFRESH)->setEnabled(false);
    SetApplyButtonsEnabled(false);
    Button(IDC_RETURN)->setEnabled(false);
    progress_->show();
}

void CDialogSetLight::WarmUpStep(int step) {
    progress_->setValue(step);
}

void CDialogSetLight::WarmUpEnd() {
    // Back to 0 so that the next warm-up starts with an empty bar.
    progress_->setValue(0);
    Button(IDC_REFRESH)->setEnabled(true);
    SetApplyButtonsEnabled(true);
    Button(IDC_RETURN)->setEnabled(true);
    progress_->hide();
}

} // namespace maintenancewin
