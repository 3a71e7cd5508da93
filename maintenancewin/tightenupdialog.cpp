/*
 * Builds the media tension window in code and carries values between its controls and the state
 * held in rules_. Most clicks follow one path: Take copies the controls into the state, a method
 * of rules_ works on it, and Show writes the state back and enables or disables controls by its
 * flags. Run packs that path for rules methods without parameters. Timers started by the rules
 * come back through StartTimer and also end in Show. The constructor has to create talk_, rules_
 * and the widgets before the first Show.
 */
#include "maintenancewin/tightenupdialog.h"

#include "maintenancewin/boardhooks.h"
#include "params/printparam.h"
#include "ui/controls.h"
#include "ui/exchange.h"
#include "ui/filedialog.h"
#include "ui/spinedit.h"
#include "ui/text.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

namespace maintenancewin {

namespace mt = maintenance;

namespace {

// Control 0 stands for the window itself: the constructor uses it for the title.
QString TightenUpText(int control) {
    return ui::DialogText(CTightenUpSetup::IDD, control);
}

QPushButton* TightenUpButton(int id, QWidget* parent) {
    return ui::SetControlId(new QPushButton(TightenUpText(id), parent), id);
}

// Read-only rather than disabled, so the operator can still select and copy the reading.
QLineEdit* MakeReadOnly(int id, QWidget* parent) {
    auto* edit = ui::SetControlId(new QLineEdit(parent), id);
    edit->setReadOnly(true);
    return ui::MarkDataText(edit);
}

// The field and its spin buttons have separate ids, so both are passed. The lower bound is 0 for
// each field made here, which leaves only the upper one to the caller.
ui::SpinEdit* TightenUpSpin(int edit, int spin, int high, QWidget* parent) {
    auto* cell = new ui::SpinEdit(edit, spin, parent);
    cell->SetRange(0, high);
    return cell;
}

// Uses the text stored for control `id` but sets no id on the label, so the id keeps naming the
// field beside it when FindControl looks it up.
QLabel* Label(int id, QWidget* parent) {
    return new QLabel(TightenUpText(id), parent);
}

// A number the operator typed, or `kept` while the text reads as none.
int NumberOr(const QLineEdit* edit, int kept) {
    bool ok = false;
    // " 12 " gives 12. An empty text, "12a" and a number too large for int all leave ok false, so
    // the caller gets `kept` back.
    const int value = edit->text().trimmed().toInt(&ok);
    return ok ? value : kept;
}

} // namespace

CTightenUpSetup::CTightenUpSetup(machine::FrameLink& frame, QWidget* parent, mt::BoardHooks hooks)
    : QDialog(parent) {
    ui::SetControlId(this, IDD);
    setWindowTitle(TightenUpText(0));
    // talk_ comes first because rules_ is built on *talk_. The members are declared in the same
    // order, so on destruction rules_ goes before the object it was given.
    talk_ = std::make_unique<mt::BoardTalk>(WindowBoardHooks(frame, std::move(hooks)));
    // TightenUpView is a private base, so this cast compiles only inside the class. Through it the
    // rules reach StartTimer.
    rules_ = std::make_unique<mt::TightenUpRules>(*GetPrintParam(), *talk_,
                                                  static_cast<mt::TightenUpView&>(*this));

    auto* ok = TightenUpButton(ui::IDOK, this);
    ok->setDefault(true);
    auto* cancel = TightenUpButton(ui::IDCANCEL, this);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(ok);
    bottom->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    // The three builders set the member pointers and create the buttons that the lookups and
    // connects below use, so they have to run before them.
    layout->addWidget(BuildTensionGroup());
    layout->addWidget(BuildMediaGroup());
    layout->addWidget(BuildFanGroup());
    layout->addLayout(bottom);

    auto button = [this](int id) { return ui::FindControl<QPushButton>(this, id); };
    using R = mt::TightenUpRules;
    connect(button(IDC_FRONT_REFRESH), &QPushButton::clicked, this, [this] {
        rules_->ReadTension(mt::kFrontNode);
        Show();
    });
    connect(button(IDC_REAR_REFRESH), &QPushButton::clicked, this, [this] {
        rules_->ReadTension(mt::kRearNode);
        Show();
    });
    // Rules methods that take no arguments and need the fields checked first. A further button of
    // this kind needs only a row here and a button with that id in one of the builders.
    const std::pair<int, void (R::*)()> handlers[] = {{IDC_TORQUE_SET, &R::SetTorque},
                                                      {IDC_APPLY, &R::Apply},
                                                      {IDC_ADD, &R::Add},
                                                      {IDC_EDIT, &R::Edit},
                                                      {IDC_DELETE, &R::Delete},
                                                      {IDC_FANS_OFF, &R::FansOff},
                                                      {IDC_STATE_REFRESH, &R::ReadCurrentState}};
    // The lambda keeps its own copy of the member pointer, because the array is local to the
    // constructor and gone by the time a click arrives.
    for (const auto& [id, handler] : handlers)
        connect(button(id), &QPushButton::clicked, this, [this, handler = handler] { Run(handler); });
    // Tighten takes a direction, false to tighten and true to loosen, so these two buttons can't
    // go through Run and repeat its steps by hand.
    connect(button(IDC_TIGHTEN), &QPushButton::clicked, this, [this] {
        if (Take(true))
            rules_->Tighten(false);
        Show();
    });
    connect(button(IDC_LOOSEN), &QPushButton::clicked, this, [this] {
        if (Take(true))
            rules_->Tighten(true);
        Show();
    });
    // idClicked comes from a user's click and not from setChecked, so Show can set the radio
    // buttons without landing here again. The group already reports the new button as checked, so
    // Take has stored the new type before SelectMediaType runs. The unchecked Take lets the
    // operator switch even while a number is half typed.
    connect(mediaType_, &QButtonGroup::idClicked, this, [this](int type) {
        Take(false);
        rules_->SelectMediaType(type);
        Show();
    });
    // "activated": choosing "Custom..." again prepares a new entry again
    connect(list_, &QComboBox::activated, this, [this](int index) {
        Take(false);
        rules_->SelectItem(index);
        Show();
    });
    // The signal carries the link's text, which Qt drops because the slot takes no parameter.
    connect(ui::FindControl<QLabel>(this, IDC_EXPORT), &QLabel::linkActivated, this,
            &CTightenUpSetup::OnExport);
    connect(ui::FindControl<QLabel>(this, IDC_IMPORT), &QLabel::linkActivated, this,
            &CTightenUpSetup::OnImport);
    // OK has to pass the field check and the rules before the window closes, while Cancel closes
    // it at once without a Take.
    connect(ok, &QPushButton::clicked, this, &CTightenUpSetup::OnOk);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    // Open prepares the state that the first Show copies into the controls, so the two can't
    // change places.
    rules_->Open();
    Show();
}

CTightenUpSetup::~CTightenUpSetup() = default;

QWidget* CTightenUpSetup::BuildTensionGroup() {
    auto* group = new QGroupBox(this);
    auto* grid = new QGridLayout(group);
    front_ = MakeReadOnly(IDC_FRONT_TENSION, group);
    rear_ = MakeReadOnly(IDC_REAR_TENSION, group);
    grid->addWidget(Label(IDC_FRONT_TENSION, group), 0, 0);
    grid->addWidget(front_, 0, 1);
    grid->addWidget(TightenUpButton(IDC_FRONT_REFRESH, group), 0, 2);
    // This label gets an id of its own, unlike the others, because Show enables and disables it
    // together with the rear row.
    grid->addWidget(ui::SetControlId(Label(IDC_REAR_LABEL, group), IDC_REAR_LABEL), 1, 0);
    grid->addWidget(rear_, 1, 1);
    grid->addWidget(TightenUpButton(IDC_REAR_REFRESH, group), 1, 2);
    torque_ = TightenUpSpin(IDC_TORQUE, IDC_TORQUE_SPIN, mt::kPercentMax, group);
    grid->addWidget(torque_, 1, 3);
    grid->addWidget(Label(IDC_TORQUE, group), 1, 4);
    grid->addWidget(TightenUpButton(IDC_TORQUE_SET, group), 1, 5);
    grid->addWidget(TightenUpButton(IDC_TIGHTEN, group), 2, 0);
    grid->addWidget(TightenUpButton(IDC_LOOSEN, group), 2, 1);
    distance_ = TightenUpSpin(IDC_DISTANCE, IDC_DISTANCE_SPIN, mt::kDistanceMax, group);
    grid->addWidget(distance_, 2, 3);
    grid->addWidget(Label(IDC_DISTANCE, group), 2, 4);
    grid->setColumnStretch(1, 1);
    return group;
}

QWidget* CTightenUpSetup::BuildMediaGroup() {
    auto* group = new QGroupBox(this);
    auto* grid = new QGridLayout(group);
    mediaType_ = new QButtonGroup(group);
    auto* radios = new QHBoxLayout;
    // Indexed by media type, so the constants from kSoftMedia to kCustomMedia must run from 0 to 2
    // in this order.
    const int types[] = {IDC_SOFT, IDC_HARD, IDC_CUSTOM};
    for (int type = mt::kSoftMedia; type <= mt::kCustomMedia; ++type) {
        auto* radio = ui::SetControlId(new QRadioButton(TightenUpText(types[type]), group), types[type]);
        // The type doubles as the button's id in the group. Take reads it back with checkedId and
        // Show finds the button by it.
        mediaType_->addButton(radio, type);
        radios->addWidget(radio);
    }
    list_ = ui::MarkDataText(ui::SetControlId(new QComboBox(group), IDC_MEDIA_LIST));
    radios->addWidget(list_, 1);
    grid->addLayout(radios, 0, 0, 1, 4);
    name_ = ui::MarkDataText(ui::SetControlId(new QLineEdit(group), IDC_NAME));
    grid->addWidget(Label(IDC_NAME, group), 1, 0);
    grid->addWidget(name_, 1, 1);
    ratio_ = TightenUpSpin(IDC_RATIO, IDC_RATIO_SPIN, mt::kRatioMax, group);
    grid->addWidget(Label(IDC_RATIO, group), 1, 2);
    grid->addWidget(ratio_, 1, 3);
    // Runs parallel to kFanEdits: entry i of both belongs to fan i, and so do fans[i] and
    // fanEnabled[i] in the state.
    static constexpr std::array<int, 4> kSpins = {IDC_FAN1_SPIN, IDC_FAN2_SPIN, IDC_FAN3_SPIN, IDC_FAN4_SPIN};
    for (std::size_t i = 0; i < fans_.size(); ++i) {
        fans_[i] = TightenUpSpin(kFanEdits[i], kSpins[i], mt::kPercentMax, group);
        fans_[i]->SetStep(5);
        // Two fans share a row, each with a label and a field. For i = 3 the row is 2 + 1 = 3 and
        // the label column 2 * 1 = 2, so the field lands in column 3.
        const int row = 2 + static_cast<int>(i / 2);
        const int column = 2 * static_cast<int>(i % 2);
        grid->addWidget(Label(kFanEdits[i], group), row, column);
        grid->addWidget(fans_[i], row, column + 1);
    }
    auto* buttons = new QHBoxLayout;
    for (int id : {IDC_ADD, IDC_EDIT, IDC_DELETE, IDC_APPLY})
        buttons->addWidget(TightenUpButton(id, group));
    buttons->addStretch(1);
    buttons->addWidget(ui::MakeLinkLabel(TightenUpText(IDC_EXPORT), IDC_EXPORT, group));
    buttons->addWidget(ui::MakeLinkLabel(TightenUpText(IDC_IMPORT), IDC_IMPORT, group));
    // The four fans fill rows 2 and 3, so the buttons start at row 4. More fans would push this
    // row down.
    grid->addLayout(buttons, 4, 0, 1, 4);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    return group;
}

QWidget* CTightenUpSetup::BuildFanGroup() {
    auto* group = new QGroupBox(this);
    auto* grid = new QGridLayout(group);
    fansBeforePrint_ =
        ui::SetControlId(new QCheckBox(TightenUpText(IDC_FANS_BEFORE_PRINT), group), IDC_FANS_BEFORE_PRINT);
    grid->addWidget(fansBeforePrint_, 0, 0, 1, 3);
    grid->addWidget(TightenUpButton(IDC_FANS_OFF, group), 0, 3);
    for (std::size_t i = 0; i < fanStates_.size(); ++i) {
        fanStates_[i] = MakeReadOnly(kFanStates[i], group);
        // The same two-per-row layout as for the fan settings, one row higher: i = 2 gives row 2,
        // column 0. The current ratio follows in row 3.
        const int row = 1 + static_cast<int>(i / 2);
        const int column = 2 * static_cast<int>(i % 2);
        grid->addWidget(Label(kFanStates[i], group), row, column);
        grid->addWidget(fanStates_[i], row, column + 1);
    }
    currentRatio_ = MakeReadOnly(IDC_CURRENT_RATIO, group);
    grid->addWidget(Label(IDC_CURRENT_RATIO, group), 3, 0);
    grid->addWidget(currentRatio_, 3, 1);
    grid->addWidget(TightenUpButton(IDC_STATE_REFRESH, group), 3, 3);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    return group;
}

// The media type, the check box and the list selection are stored in both modes, before any field
// is read, so they reach the state even when a checked call returns false.
bool CTightenUpSetup::Take(bool checked) {
    auto& s = rules_->State();
    auto& f = s.fields;
    // checkedId is -1 while no radio button is checked, and that is stored as type 0.
    f.mediaType = std::max(mediaType_->checkedId(), 0);
    f.fansBeforePrint = fansBeforePrint_->isChecked();
    // An empty list gives -1 here.
    s.selection = list_->currentIndex();
    // an emptied gear ratio (no custom entry yet) reads as 0, not as a refusal
    if (ratio_->Edit()->text().trimmed().isEmpty())
        ratio_->Edit()->setText("0");
    if (!checked) {
        f.name = name_->text().toStdString();
        f.ratio = NumberOr(ratio_->Edit(), f.ratio);
        for (std::size_t i = 0; i < fans_.size(); ++i)
            f.fans[i] = NumberOr(fans_[i]->Edit(), f.fans[i]);
        f.torque = NumberOr(torque_->Edit(), f.torque);
        f.distance = NumberOr(distance_->Edit(), f.distance);
        return true;
    }
    // The exchange returns false when it refuses a value, and that result decides whether the
    // handler runs. A new field has to be added in three places: here, in the unchecked branch
    // above and in Show.
    return ui::UpdateData(true, [&](ui::DataExchange& dx) {
        dx.Text(name_, f.name).Int(ratio_->Edit(), f.ratio, 0, mt::kRatioMax);
        for (std::size_t i = 0; i < fans_.size(); ++i)
            dx.Int(fans_[i]->Edit(), f.fans[i], 0, mt::kPercentMax);
        // the torque's range is the rules' own message; the distance out of range is ignored
        dx.Int(torque_->Edit(), f.torque).Int(distance_->Edit(), f.distance);
    });
}

void CTightenUpSetup::Show() {
    const auto& s = rules_->State();
    // A copy, because the exchange uses the same calls in both directions and so needs variables
    // it could write to, while `s` is const.
    auto f = s.fields;
    ui::UpdateData(false, [&](ui::DataExchange& dx) {
        dx.Text(name_, f.name).Int(ratio_->Edit(), f.ratio);
        for (std::size_t i = 0; i < fans_.size(); ++i)
            dx.Int(fans_[i]->Edit(), f.fans[i]);
        dx.Int(torque_->Edit(), f.torque).Int(distance_->Edit(), f.distance);
    });
    // Has to follow the exchange, which has just written the number into the field. Take turns the
    // blank back into 0.
    if (s.ratioBlank)
        ratio_->Edit()->clear();
    front_->setText(QString::number(s.frontTension));
    rear_->setText(QString::number(s.rearTension));
    currentRatio_->setText(QString::number(s.currentRatio));
    for (std::size_t i = 0; i < fanStates_.size(); ++i) {
        fanStates_[i]->setText(ui::ToQString(s.fanStates[i]));
        fans_[i]->setEnabled(s.fanEnabled[i]);
    }
    fansBeforePrint_->setChecked(f.fansBeforePrint);
    // button returns null for a type without a radio button, and the present choice then stays.
    if (auto* radio = mediaType_->button(f.mediaType))
        radio->setChecked(true);
    // Refilling moves the current index by itself: clear sets it to -1 and the first addItem to 0.
    // With signals blocked, no listener sees these passing values.
    list_->blockSignals(true);
    list_->clear();
    for (const auto& item : s.items)
        list_->addItem(ui::ToQString(item));
    // Possible only once the entries exist. An index of -1 leaves the list without a selection.
    list_->setCurrentIndex(s.selection);
    list_->blockSignals(false);
    list_->setEnabled(s.listEnabled);
    name_->setEnabled(s.nameEnabled);
    ratio_->setEnabled(s.ratioEnabled);
    auto enable = [this](int id, bool on) { ui::FindControl<QWidget>(this, id)->setEnabled(on); };
    enable(IDC_ADD, s.addEnabled);
    enable(IDC_EDIT, s.editEnabled);
    enable(IDC_DELETE, s.deleteEnabled);
    enable(IDC_TIGHTEN, s.tightenEnabled);
    enable(IDC_LOOSEN, s.loosenEnabled);
    // The rear row follows a single flag. Its label and buttons have no member pointer and are
    // found by id, its two fields follow below.
    for (int id : {IDC_REAR_LABEL, IDC_REAR_REFRESH, IDC_TORQUE_SET})
        enable(id, s.rearRowEnabled);
    rear_->setEnabled(s.rearRowEnabled);
    torque_->setEnabled(s.rearRowEnabled);
}

// When Take refuses a value the handler is skipped, but Show still runs and brings the controls
// back in line with the state.
void CTightenUpSetup::Run(void (mt::TightenUpRules::*handler)()) {
    if (Take(true))
        ((*rules_).*handler)();
    Show();
}

void CTightenUpSetup::StartTimer(int id, int ms) {
    // With `this` as context, Qt drops the shot if the dialog is destroyed first, so the lambda
    // can't reach a rules_ that is gone. Each call starts a shot of its own and cancels no earlier
    // one. A length from SetTimerLength applies only to later calls, not to timers started by Open
    // in the constructor.
    QTimer::singleShot(timerMs_.value_or(ms), this, [this, id] {
        rules_->OnTimer(id);
        Show();
    });
}

// Unlike Run, a refusal returns without Show, so the controls are not rewritten.
void CTightenUpSetup::OnOk() {
    if (!Take(true))
        return;
    // The rules decide whether the window may close. Show comes before accept so that a window
    // that stays open displays what Ok changed.
    const bool close = rules_->Ok();
    Show();
    if (close)
        accept();
}

void CTightenUpSetup::OnExport() {
    const std::string filter = mt::TightenText(mt::kIniFilterText);
    // A cancelled file dialog gives no value and nothing is exported. There is no Take here: the
    // export works from what rules_ already holds.
    if (auto file = ui::GetSaveFileName(this, {filter, "*.ini"}, "ini"))
        rules_->Export(*file);
}

void CTightenUpSetup::OnImport() {
    // Stores what has been typed so far, so the Show at the end doesn't replace it with older
    // values.
    Take(false);
    const std::string filter = mt::TightenText(mt::kIniFilterText);
    // The rules ask for the file themselves, through this callback. It holds `filter` by
    // reference, so it is valid only until OnImport returns and must not be kept by the rules.
    rules_->Import([this, &filter] { return ui::GetOpenFileName(this, {filter, "*.ini"}); });
    Show();
}

// Returns only after the window has closed. The result of exec is dropped, so the caller can't
// tell OK from Cancel.
void OpenTightenUpDialog(machine::FrameLink& frame, QWidget* parent, mt::BoardHooks hooks) {
    CTightenUpSetup dialog(frame, parent, std::move(hooks));
    dialog.exec();
}

} // namespace maintenancewin
