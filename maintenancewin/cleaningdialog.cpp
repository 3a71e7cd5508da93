/*
 * Builds the cleaning options dialog and drives its rules object from the buttons. Four Build
 * methods create the groups; the constructor places them, connects the buttons by control id, then
 * loads Values from the print parameters and shows them. DoDataExchange moves settings between the
 * controls and Values in both directions, and the apply, purge and OK handlers stop if a field was
 * refused. The belt's direction and speed stay outside Values and are read from their lists when
 * the belt starts. While it runs, OnBelt keeps the buttons in kBeltLocked disabled until the same
 * button stops it.
 */
#include "maintenancewin/cleaningdialog.h"

#include "machine/framelink.h"
#include "machine/machinestate.h"
#include "maintenancewin/dialogkit.h"
#include "params/printparam.h"
#include "ui/controls.h"
#include "ui/dialogcontrols.h"
#include "ui/exchange.h"
#include "ui/text.h"
#include "ui/wait.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <initializer_list>

namespace maintenancewin {

namespace mt = maintenance;

namespace {

const ui::DialogControls kCleaningControls(CScrapeTarselSetup::IDD);

// Positions among the template's static texts, so the order must match that list. The mode names
// take three places: kModeItems is 10, which makes kForwardItem 13 and kBackwardItem 14.
enum CleaningStaticText {
    kTimingGroup,
    kAutomaticGroup,
    kWiperGroup,
    kCarriageGroup,
    kBeltGroup,
    kWasherGroup,
    kStop,
    kTimesUnit,
    kMsUnit,
    kSecondsUnit,
    kModeItems, // three
    kForwardItem = kModeItems + 3,
    kBackwardItem,
};

// Labels of the belt controls, enabled with them.
constexpr int kBeltLabels[] = {1736, 1737, 1740, 1741, 1742, 1743};

// Items keep the order given, which matters because the dialog works with list positions, not item
// texts.
QComboBox* MakeCombo(int id, QWidget* parent, std::initializer_list<QString> items) {
    auto* combo = ui::SetControlId(new QComboBox(parent), id);
    for (const QString& item : items)
        combo->addItem(item);
    return combo;
}

// A hidden control is disabled too but remains a child of the dialog, so lookups by id and the
// data exchange still reach it.
void Hide(QWidget* control) {
    control->hide();
    control->setEnabled(false);
}

// Gives the list position, not the number shown: with "40" chosen in a flash list the result is 2.
// Qt returns -1 when nothing is selected.
int Selection(const QComboBox* combo) {
    return combo->currentIndex();
}

// Only hooks the caller left empty are filled. The device and the gate are asked from `frame` at
// each call, not once here, so `frame` must outlive the rules that keep these hooks.
mt::CleaningHooks WindowCleaningHooks(machine::FrameLink& frame, mt::CleaningHooks given) {
    if (!given.device)
        given.device = [&frame] { return frame.Device(); };
    if (!given.wait)
        given.wait = [](platform::AutoResetEvent& event, int ms) { return ui::WaitPumping(event, ms); };
    if (!given.sleep)
        given.sleep = [](int ms) { ui::WaitPumpingUntil([] { return false; }, ms); };
    if (!given.requestOperation)
        given.requestOperation = [&frame](std::uint8_t type) { return frame.Gate().RequestOperation(type); };
    return given;
}

} // namespace

CScrapeTarselSetup::CScrapeTarselSetup(machine::FrameLink& frame, QWidget* parent, mt::CleaningHooks hooks)
    : QDialog(parent) {
    ui::SetControlId(this, IDD);
    setWindowTitle(kCleaningControls.Text(0));
    rules_ = std::make_unique<mt::CleaningOptionsRules>(Param(), frame.Gate(),
                                                        WindowCleaningHooks(frame, std::move(hooks)));

    // The Build methods must run before the connections and the opening values below, since both
    // use the controls they create.
    auto* columns = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    left->addWidget(BuildAutomatic());
    left->addWidget(BuildTimings());
    auto* right = new QVBoxLayout;
    right->addWidget(BuildManual());
    right->addWidget(BuildBelt());
    right->addStretch(1);
    columns->addLayout(left);
    columns->addLayout(right);

    auto* hiddenEdit = kCleaningControls.Edit(IDC_HIDDEN_EDIT, this);
    Hide(hiddenEdit);
    auto* buttons = new QHBoxLayout;
    // Kept out of sight, yet these buttons must exist because their clicks are connected by id
    // below.
    for (int id : {IDC_MOISTURISE, IDC_MOISTURE_RETURN}) {
        auto* button = kCleaningControls.Button(id, this);
        Hide(button);
        buttons->addWidget(button);
    }
    buttons->addWidget(hiddenEdit);
    buttons->addStretch(1);
    auto* ok = kCleaningControls.Button(IDC_OK, this);
    ok->setDefault(true);
    buttons->addWidget(ok);
    buttons->addWidget(kCleaningControls.Button(IDC_CANCEL, this));
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(columns);
    layout->addLayout(buttons);

    connect(Button(IDC_TIMINGS_APPLY), &QPushButton::clicked, this, &CScrapeTarselSetup::OnTimingsApply);
    connect(Button(IDC_WASHER_APPLY), &QPushButton::clicked, this, &CScrapeTarselSetup::OnWasherApply);
    connect(Button(IDC_PURGE), &QPushButton::clicked, this, &CScrapeTarselSetup::OnPurge);
    connect(Button(IDC_BELT_RUN), &QPushButton::clicked, this, &CScrapeTarselSetup::OnBelt);
    connect(Button(IDC_WIPER_FORWARD), &QPushButton::clicked, this, [this] { rules_->WiperForward(); });
    connect(Button(IDC_WIPER_BACKWARD), &QPushButton::clicked, this, [this] { rules_->WiperBackward(); });
    connect(Button(IDC_LEFT), &QPushButton::clicked, this, [this] { rules_->CarriageLeft(); });
    connect(Button(IDC_RIGHT), &QPushButton::clicked, this, [this] { rules_->CarriageRight(); });
    connect(Button(IDC_TOP), &QPushButton::clicked, this, [this] { rules_->LiftTop(); });
    connect(Button(IDC_BOTTOM), &QPushButton::clicked, this, [this] { rules_->LiftBottom(); });
    connect(Button(IDC_MOISTURISE), &QPushButton::clicked, this, [this] { rules_->Moisturise(); });
    connect(Button(IDC_MOISTURE_RETURN), &QPushButton::clicked, this,
            [this] { rules_->ReturnFromMoisture(); });
    connect(ok, &QPushButton::clicked, this, &CScrapeTarselSetup::accept);
    connect(Button(IDC_CANCEL), &QPushButton::clicked, this, &CScrapeTarselSetup::reject);

    // opening
    Values = mt::CleaningValuesOf(Param());
    // Direction and speed are not part of Values, so they get fixed starting positions. Left
    // untouched, they make the first press of the run button call BeltRun(2, false), which is
    // speed 2 and the backward item.
    direction_->setCurrentIndex(1);
    speed_->setCurrentIndex(2);
    const std::string family = mt::ModelFamily(Param().MachineSettings.CurrentPrinter.Name);
    const bool belt = mt::HasBelt(family);
    // Belt and washer go together: a model family without a belt has both groups greyed, and their
    // labels in the next loop.
    for (int id : {int(IDC_BELT_GROUP), int(IDC_WASHER_GROUP), int(IDC_BELT_DIRECTION), int(IDC_BELT_SPEED),
                   int(IDC_BELT_RUN), int(IDC_WASHER_ON), int(IDC_WASHER_OFF), int(IDC_WASHER_APPLY)})
        ui::FindControl<QWidget>(this, id)->setEnabled(belt);
    for (int id : kBeltLabels)
        ui::FindControl<QWidget>(this, id)->setEnabled(belt);
    Button(IDC_TOP)->setEnabled(mt::HasLiftEnds(family));
    Button(IDC_BOTTOM)->setEnabled(mt::HasLiftEnds(family));
    // The loaded timings are sent on opening, before the operator has changed or applied anything.
    rules_->SendTimings(Values.timings);
    UpdateData(false);
}

CScrapeTarselSetup::~CScrapeTarselSetup() = default;

QPushButton* CScrapeTarselSetup::Button(int id) const {
    return ui::FindControl<QPushButton>(this, id);
}

QWidget* CScrapeTarselSetup::BuildAutomatic() {
    auto* group = new QGroupBox(kCleaningControls.StaticText(kAutomaticGroup), this);
    auto* grid = new QGridLayout(group);
    const QString modes[] = {kCleaningControls.StaticText(kModeItems),
                             kCleaningControls.StaticText(kModeItems + 1),
                             kCleaningControls.StaticText(kModeItems + 2)};
    cleanMode_ = MakeCombo(IDC_CLEAN_MODE, group, {modes[0], modes[1], modes[2]});
    flashIdle_ = MakeCombo(IDC_FLASH_IDLE, group, {"10", "20", "40", "60", "80"});
    flashPrinting_ = MakeCombo(IDC_FLASH_PRINTING, group, {"10", "20", "40", "60", "80"});
    // The mode and the flash frequencies are not offered to the operator, but the exchange still
    // loads them and reads them back.
    for (QComboBox* combo : {cleanMode_, flashIdle_, flashPrinting_})
        Hide(combo);
    // checks_ takes this order, and the flags array in DoDataExchange must follow it. Changing one
    // alone would tie a check box to the wrong setting.
    const int checkIds[] = {IDC_AT_HOME,        IDC_BEFORE, IDC_DURING,
                            IDC_FLASH_CLEANING, IDC_AFTER,  IDC_JETTING_AT_HOME};
    for (std::size_t i = 0; i < checks_.size(); ++i)
        checks_[i] = ui::SetControlId(new QCheckBox(kCleaningControls.Text(checkIds[i]), group), checkIds[i]);
    // The at-home and jetting boxes get no place in the grid. They still take part in the
    // exchange, so OK keeps the values that were loaded.
    Hide(checks_[0]);
    Hide(checks_[5]);
    duringFreq_ = kCleaningControls.Edit(IDC_DURING_FREQ, group);
    duringTimes_ = kCleaningControls.Edit(IDC_DURING_TIMES, group);
    grid->addWidget(checks_[1], 0, 0, 1, 4);
    grid->addWidget(checks_[2], 1, 0, 1, 4);
    grid->addWidget(new QLabel(kCleaningControls.Text(IDC_DURING_FREQ), group), 2, 0);
    grid->addWidget(duringFreq_, 2, 1);
    grid->addWidget(new QLabel(kCleaningControls.Text(IDC_DURING_TIMES), group), 2, 2);
    grid->addWidget(duringTimes_, 2, 3);
    grid->addWidget(checks_[3], 3, 0, 1, 4);
    grid->addWidget(checks_[4], 4, 0, 1, 4);
    grid->addWidget(kCleaningControls.Button(IDC_PURGE, group), 5, 3);
    return group;
}

QWidget* CScrapeTarselSetup::BuildTimings() {
    auto* group = new QGroupBox(kCleaningControls.StaticText(kTimingGroup), this);
    auto* grid = new QGridLayout(group);
    // Row i belongs to kTimingEdits[i] and Values.timings[i]. Rows 0 to 2 are labelled as a number
    // of times and those from row 3 on as milliseconds.
    for (std::size_t i = 0; i < timings_.size(); ++i) {
        const int row = static_cast<int>(i);
        timings_[i] = kCleaningControls.Edit(kTimingEdits[i], group);
        grid->addWidget(new QLabel(kCleaningControls.Text(kTimingEdits[i]), group), row, 0);
        grid->addWidget(timings_[i], row, 1);
        grid->addWidget(new QLabel(kCleaningControls.StaticText(i < 3 ? kTimesUnit : kMsUnit), group), row,
                        2);
    }
    // The timing count is also the first free row, which puts the button below the last edit.
    grid->addWidget(kCleaningControls.Button(IDC_TIMINGS_APPLY, group), static_cast<int>(timings_.size()), 1);
    return group;
}

QWidget* CScrapeTarselSetup::BuildManual() {
    auto* box = new QWidget(this);
    auto* layout = new QVBoxLayout(box);
    // The wrapper's own margins would indent these groups against those in the left column, which
    // are placed without a wrapper.
    layout->setContentsMargins(0, 0, 0, 0);
    auto* wiper = new QGroupBox(kCleaningControls.StaticText(kWiperGroup), box);
    auto* wiperRow = new QHBoxLayout(wiper);
    wiperRow->addWidget(kCleaningControls.Button(IDC_WIPER_FORWARD, wiper));
    wiperRow->addWidget(kCleaningControls.Button(IDC_WIPER_BACKWARD, wiper));
    auto* carriage = new QGroupBox(kCleaningControls.StaticText(kCarriageGroup), box);
    auto* carriageGrid = new QGridLayout(carriage);
    carriageGrid->addWidget(kCleaningControls.Button(IDC_LEFT, carriage), 0, 0);
    carriageGrid->addWidget(kCleaningControls.Button(IDC_RIGHT, carriage), 0, 1);
    carriageGrid->addWidget(kCleaningControls.Button(IDC_TOP, carriage), 1, 0);
    carriageGrid->addWidget(kCleaningControls.Button(IDC_BOTTOM, carriage), 1, 1);
    layout->addWidget(wiper);
    layout->addWidget(carriage);
    return box;
}

// The two groups and their labels get control ids so that the constructor can find them and
// disable them on a machine without a belt.
QWidget* CScrapeTarselSetup::BuildBelt() {
    auto* box = new QWidget(this);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* belt =
        ui::SetControlId(new QGroupBox(kCleaningControls.StaticText(kBeltGroup), box), IDC_BELT_GROUP);
    auto* beltGrid = new QGridLayout(belt);
    direction_ =
        MakeCombo(IDC_BELT_DIRECTION, belt,
                  {kCleaningControls.StaticText(kForwardItem), kCleaningControls.StaticText(kBackwardItem)});
    speed_ = MakeCombo(IDC_BELT_SPEED, belt, {});
    // Both ends are included, giving 16 entries whose position equals the speed level. That is why
    // OnBelt can pass the selection to BeltRun as it is.
    for (int level = 0; level <= 15; ++level)
        speed_->addItem(QString::number(level));
    beltGrid->addWidget(
        ui::SetControlId(new QLabel(kCleaningControls.Text(IDC_BELT_DIRECTION), belt), kBeltLabels[0]), 0, 0);
    beltGrid->addWidget(direction_, 0, 1);
    beltGrid->addWidget(
        ui::SetControlId(new QLabel(kCleaningControls.Text(IDC_BELT_SPEED), belt), kBeltLabels[1]), 1, 0);
    beltGrid->addWidget(speed_, 1, 1);
    beltGrid->addWidget(kCleaningControls.Button(IDC_BELT_RUN, belt), 2, 1);
    auto* washer =
        ui::SetControlId(new QGroupBox(kCleaningControls.StaticText(kWasherGroup), box), IDC_WASHER_GROUP);
    auto* washerGrid = new QGridLayout(washer);
    washerOn_ = kCleaningControls.Edit(IDC_WASHER_ON, washer);
    washerOff_ = kCleaningControls.Edit(IDC_WASHER_OFF, washer);
    washerGrid->addWidget(
        ui::SetControlId(new QLabel(kCleaningControls.Text(IDC_WASHER_ON), washer), kBeltLabels[2]), 0, 0);
    washerGrid->addWidget(washerOn_, 0, 1);
    washerGrid->addWidget(
        ui::SetControlId(new QLabel(kCleaningControls.StaticText(kSecondsUnit), washer), kBeltLabels[3]), 0,
        2);
    washerGrid->addWidget(
        ui::SetControlId(new QLabel(kCleaningControls.Text(IDC_WASHER_OFF), washer), kBeltLabels[4]), 1, 0);
    washerGrid->addWidget(washerOff_, 1, 1);
    washerGrid->addWidget(
        ui::SetControlId(new QLabel(kCleaningControls.StaticText(kSecondsUnit), washer), kBeltLabels[5]), 1,
        2);
    washerGrid->addWidget(kCleaningControls.Button(IDC_WASHER_APPLY, washer), 2, 1);
    layout->addWidget(belt);
    layout->addWidget(washer);
    return box;
}

// The numbers go first. A refused one ends the exchange before the check boxes and lists, so on
// storing, those settings in Values stay as they were.
void CScrapeTarselSetup::DoDataExchange(ui::DataExchange& dx) {
    dx.Int(duringFreq_, Values.duringFreq).Int(duringTimes_, Values.duringTimes);
    for (std::size_t i = 0; i < timings_.size(); ++i)
        dx.Int(timings_[i], Values.timings[i]);
    dx.Int(washerOn_, Values.washerOnSeconds).Int(washerOff_, Values.washerOffSeconds);
    if (!dx.Ok())
        return;
    // Same order as checks_: entry 3, for instance, pairs the IDC_FLASH_CLEANING box with
    // Values.flashDuringCleaning.
    bool* flags[] = {&Values.cleaningAtHome,      &Values.beforePrinting, &Values.duringPrinting,
                     &Values.flashDuringCleaning, &Values.afterPrinting,  &Values.flashJettingAtHome};
    if (dx.Storing()) {
        for (std::size_t i = 0; i < checks_.size(); ++i)
            *flags[i] = checks_[i]->isChecked();
        Values.cleanMode = Selection(cleanMode_);
        Values.flashFreqIdle = Selection(flashIdle_);
        Values.flashFreqPrinting = Selection(flashPrinting_);
    } else {
        for (std::size_t i = 0; i < checks_.size(); ++i)
            checks_[i]->setChecked(*flags[i]);
        cleanMode_->setCurrentIndex(Values.cleanMode);
        flashIdle_->setCurrentIndex(Values.flashFreqIdle);
        flashPrinting_->setCurrentIndex(Values.flashFreqPrinting);
    }
}

bool CScrapeTarselSetup::UpdateData(bool store) {
    return ui::UpdateData(store, [this](ui::DataExchange& dx) { DoDataExchange(dx); });
}

bool CScrapeTarselSetup::TakeValues() {
    return UpdateData(true);
}

// Reads the whole dialog and not just the timings, so a refused entry elsewhere, such as a washer
// time, stops this too.
void CScrapeTarselSetup::OnTimingsApply() {
    if (TakeValues())
        rules_->Apply(Param(), Values);
}

void CScrapeTarselSetup::OnWasherApply() {
    if (!TakeValues())
        return;
    // WasherApply gets a separate copy for the seconds to display. When it returns true, the two
    // edits are rewritten from that copy, and the next exchange carries the figures into Values.
    mt::CleaningValues shown = Values;
    if (rules_->WasherApply(Param(), Values, shown)) {
        washerOn_->setText(QString::number(shown.washerOnSeconds));
        washerOff_->setText(QString::number(shown.washerOffSeconds));
    }
}

void CScrapeTarselSetup::OnPurge() {
    if (TakeValues())
        rules_->Purge(Param(), Values);
}

// One button starts and stops the belt, depending on BeltRunning. If the start fails, the method
// returns before any caption or lock changes, so the button still offers a start.
void CScrapeTarselSetup::OnBelt() {
    auto* run = Button(IDC_BELT_RUN);
    if (!rules_->BeltRunning()) {
        // Direction position 0 is the forward item, so the flag is true for forward and false for
        // backward. Both lists stay usable while the belt runs, but a change counts only at the
        // next start.
        if (!rules_->BeltRun(Selection(speed_), Selection(direction_) == 0))
            return;
        run->setText(kCleaningControls.StaticText(kStop));
        // OK and Cancel are among the locked buttons, so the operator has to stop the belt before
        // closing the dialog.
        for (int id : kBeltLocked)
            Button(id)->setEnabled(false);
        return;
    }
    rules_->BeltStop();
    run->setText(kCleaningControls.Text(IDC_BELT_RUN));
    for (int id : kBeltLocked)
        Button(id)->setEnabled(true);
    // The loop above enables the lift end buttons as well, even on a model without lift ends, so
    // these two are set from the model family again. IDC_WASHER_APPLY needs no such step: the run
    // button is enabled only where there is a belt, and there the washer is enabled too.
    const bool liftEnds = mt::HasLiftEnds(mt::ModelFamily(Param().MachineSettings.CurrentPrinter.Name));
    Button(IDC_TOP)->setEnabled(liftEnds);
    Button(IDC_BOTTOM)->setEnabled(liftEnds);
}

void CScrapeTarselSetup::accept() {
    if (!TakeValues())
        return;
    // Stored before the purge check, so OK during a purge saves the settings but leaves the dialog
    // open.
    mt::StoreCleaningValues(Param(), Values);
    if (!rules_->Purging())
        QDialog::accept();
}

void CScrapeTarselSetup::reject() {
    // Leaving this way drops what is only in the fields. Whatever an apply button has already
    // passed to the rules is not undone here.
    if (!rules_->BeltRunning())
        QDialog::reject();
}

} // namespace maintenancewin
