/*
 * Lets the operator edit where printing starts and which media positions are used, with values_ as
 * the working copy between the print parameters and the controls. LoadFromParams fills values_ and
 * Show writes it to the controls; Read brings the controls back, and StoreToParams passes the
 * result to the settings rules. The board commands work on values_ through hooks_ and then refresh
 * what they changed. ApplyStates recomputes what is enabled or visible whenever the origin type,
 * the media count or the pins change. Build has to run before any of this, since it creates the
 * controls. The correction and reverse-offset dialogs write to the parameters themselves, without
 * waiting for the page's store.
 */
#include "settingswin/originpage.h"

#include "calibrationwin/reddotdialog.h"
#include "machine/framelink.h"
#include "maintenancewin/origindialogs.h"
#include "params/paramsave.h"
#include "params/printparam.h"
#include "platform/messagebox.h"
#include "res/strings.h"
#include "settings/pagemessages.h"
#include "settingswin/pagekit.h"
#include "ui/controls.h"
#include "ui/exchange.h"
#include "ui/spinedit.h"
#include "ui/text.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QEventLoop>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace settingswin {

namespace st = settings;

namespace {

// The three tables run in parallel: index k holds the position edit, width edit and correction
// link of slot k + 1. Slot 2, for example, is index 1 and has controls 1587, 1588 and 1598.
// Reordering one table alone would pair a link with another slot's edits.
constexpr int kPositionIds[st::kMediaSlots] = {1131, 1587, 1076, 1220, 838, 1335};
constexpr int kWidthIds[st::kMediaSlots] = {1085, 1588, 1589, 1590, 1591, 1592};
constexpr int kLinkIds[st::kMediaSlots] = {1508, 1598, 1599, 1600, 1601, 1602};
// Controls the origin types enable in turn (the twelve edits and the links aside).
constexpr int kCarriageControls[] = {1126, 1133, 354, 1372, 1371, 1370};
// The measure button 1118 and the right margin 1502 are left out because ApplyStates switches them
// by flags of their own.
constexpr int kMediaControls[] = {1509, 1193, 1192, 1188, 1501};
// Shown only on machines with `PrintVer` 5.
constexpr int kYGroup[] = {1370, 1373, 354, 1372, 1481};
// In the template, never shown.
constexpr int kHiddenControls[] = {1132, 556, 1367, 1193, 1192, 1501, 1879};
// These are indexes into the page's static texts, so the numbers matter: the placement words are 0
// to 2, and kMediaGroup follows kOriginPageGroup as 6.
enum OriginText { kEdge, kCentred, kCustom, kOriginPageGroup = 5, kMediaGroup };

using settings::Message;

} // namespace

// The device is asked for at each use, so a command gets the one the frame has at that moment. The
// gate is kept as an address inside the frame, so the frame must outlive the page.
CPrintSettingOrigin::CPrintSettingOrigin(machine::FrameLink& frame) : CSettingsPage(frame, IDD) {
    hooks_.device = [this] { return Frame().Device(); };
    hooks_.gate = &Frame().Gate();
    // the window paints and runs its timers while the boards measure; the operator's clicks wait
    hooks_.between = [] { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); };
}

// The order matters: Build creates the controls, and the count list must have its entries before
// LoadFromParams selects one, because Qt ignores a selection in an empty combo box.
bool CPrintSettingOrigin::OnInitDialog() {
    Build();
    ui::FindControl<QLabel>(this, 1509)->setText(ui::ToQString(res::LoadString(st::kMeasureReminderText)));
    // The bound is inclusive so that an entry's index equals the count it shows. With six slots
    // there are seven entries, 0 to 6, and index 3 means three media.
    for (int n = 0; n <= st::kMediaSlots; ++n)
        count_->addItem(QString::number(n));
    count_->setCurrentIndex(0);
    LoadFromParams();
    ForwardKeysToFrame();
    return true;
}

// Controls are created as children of the page, and the group box layouts then take them over as
// children of the boxes; Qt deletes them with their parents. Lookups by id therefore have to start
// from the page and reach down into the boxes.
void CPrintSettingOrigin::Build() {
    auto button = [this](int id) { return ui::SetControlId(new QPushButton(Text(id), this), id); };
    auto check = [this](int id) { return ui::SetControlId(new QCheckBox(Text(id), this), id); };
    auto label = [this](int id, const QString& text) { return ui::SetControlId(new QLabel(text, this), id); };

    auto* origin = new QGroupBox(StaticText(kOriginPageGroup), this);
    auto* og = new QGridLayout(origin);
    type_ = ui::SetControlId(new QComboBox(this), 1130);
    og->addWidget(new QLabel(Text(1130), this), 0, 0, 1, 2);
    og->addWidget(type_, 0, 2, 1, 3);
    originX_ = check(1371);
    x_ = ui::SetControlId(new QLineEdit(this), 1133);
    xMinimum_ = label(1480, Text(1480));
    og->addWidget(originX_, 1, 0);
    og->addWidget(new QLabel(Text(1133), this), 1, 1);
    og->addWidget(x_, 1, 2);
    og->addWidget(xMinimum_, 1, 3);
    // the reading buttons keep room around their words, which run long in some languages
    const auto roomy = [](QPushButton* b) {
        // The margin is two average characters on top of the natural width: a hint of 80 pixels
        // and an average of 7 give 94.
        b->setMinimumWidth(b->sizeHint().width() + 2 * b->fontMetrics().averageCharWidth());
        return b;
    };
    og->addWidget(roomy(button(1126)), 1, 4);
    originY_ = check(1370);
    y_ = ui::SetControlId(new QLineEdit(this), 354);
    yMinimum_ = label(1481, Text(1481));
    og->addWidget(originY_, 2, 0);
    og->addWidget(label(1373, Text(1373)), 2, 1);
    og->addWidget(y_, 2, 2);
    og->addWidget(yMinimum_, 2, 3);
    og->addWidget(roomy(button(1372)), 2, 4);
    redDot_ = check(821);
    og->addWidget(redDot_, 3, 0, 1, 2);
    og->addWidget(button(1604), 3, 2);
    pins_ = check(1521);
    og->addWidget(pins_, 4, 0, 1, 2);
    og->addWidget(button(1693), 4, 2);
    og->addWidget(ui::MakeLinkLabel(Text(1752), 1752, this), 4, 4);
    og->addWidget(ui::MakeLinkLabel(Text(1879), 1879, this), 5, 4);

    auto* media = new QGroupBox(StaticText(kMediaGroup), this);
    auto* mg = new QGridLayout(media);
    count_ = ui::SetControlId(new QComboBox(this), 848);
    mg->addWidget(new QLabel(Text(848), this), 0, 0, 1, 2);
    mg->addWidget(count_, 0, 2);
    mg->addWidget(button(1118), 0, 3);
    mg->addWidget(button(1193), 0, 4);
    auto* note = label(1509, Text(1509));
    note->setWordWrap(true);
    // room for the reminder on two lines, as it wraps in the longer languages
    note->setMinimumHeight(2 * note->fontMetrics().lineSpacing() + 4);
    mg->addWidget(note, 1, 0, 1, 5);
    // Rows 0 and 1 hold the count and the reminder, so slot rows start at 2. Six slots fill rows 2
    // to 7, just above the placement in row 8; more slots would run into it.
    for (int k = 0; k < st::kMediaSlots; ++k) {
        positions_[k] = ui::SetControlId(new QLineEdit(this), kPositionIds[k]);
        widths_[k] = ui::SetControlId(new QLineEdit(this), kWidthIds[k]);
        links_[k] = ui::MakeLinkLabel(Text(kLinkIds[k]), kLinkIds[k], this);
        mg->addWidget(new QLabel(Text(kPositionIds[k]), this), 2 + k, 0);
        mg->addWidget(positions_[k], 2 + k, 1);
        mg->addWidget(new QLabel(Text(kWidthIds[k]), this), 2 + k, 2);
        mg->addWidget(widths_[k], 2 + k, 3);
        mg->addWidget(links_[k], 2 + k, 4);
        // Slots are numbered from 1 in the correction code, so the first link passes 1. The lambda
        // captures this constant by value, as k has moved on by the time the link is clicked.
        const int slot = k + 1;
        connect(links_[k], &QLabel::linkActivated, this, [this, slot] { OnCorrection(slot); });
    }
    placement_ = ui::SetControlId(new QComboBox(this), 1188);
    // The order of the entries is the meaning of values_.placement, which stores the index as it
    // is.
    placement_->addItems({StaticText(kEdge), StaticText(kCentred), StaticText(kCustom)});
    rightMargin_ = ui::SetControlId(new QLineEdit(this), 1502);
    mg->addWidget(new QLabel(Text(1188), this), 8, 0);
    mg->addWidget(placement_, 8, 1);
    mg->addWidget(new QLabel(Text(1502), this), 8, 2);
    mg->addWidget(rightMargin_, 8, 3);
    mg->addWidget(button(1192), 8, 4);
    mediaLimit_ = check(1132);
    length_ = ui::SetControlId(new QLineEdit(this), 556);
    mg->addWidget(mediaLimit_, 9, 0);
    mg->addWidget(label(1367, Text(1367)), 9, 1);
    mg->addWidget(length_, 9, 2);
    mg->addWidget(button(1501), 9, 3);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(origin);
    layout->addWidget(media);
    layout->addStretch();
    // Hidden controls are still created, because the connections and ApplyStates look some of them
    // up by id. ApplyStates may enable them, but none of the ids it shows is in this list, so they
    // stay out of sight.
    for (int id : kHiddenControls)
        ui::FindControl<QWidget>(this, id)->setVisible(false);

    // The handlers take no arguments, so the lambda drops the checked flag that the clicked signal
    // carries.
    auto clicked = [this](int id, void (CPrintSettingOrigin::*handler)()) {
        connect(ui::FindControl<QPushButton>(this, id), &QPushButton::clicked, this,
                [this, handler] { (this->*handler)(); });
    };
    clicked(1118, &CPrintSettingOrigin::OnMeasure);
    clicked(1126, &CPrintSettingOrigin::OnGetX);
    clicked(1372, &CPrintSettingOrigin::OnGetY);
    clicked(1193, &CPrintSettingOrigin::OnSkewCheck);
    clicked(1604, &CPrintSettingOrigin::OnRedDotCalibration);
    clicked(1693, &CPrintSettingOrigin::OnLocatPinsOrigin);
    clicked(1192, &CPrintSettingOrigin::OnEdgeSetting);
    connect(ui::FindControl<QLabel>(this, 1752), &QLabel::linkActivated, this, [this] { OnMultiOrigin(); });
    connect(ui::FindControl<QLabel>(this, 1879), &QLabel::linkActivated, this, [this] { OnReverseOffset(); });
    connect(pins_, &QCheckBox::clicked, this, [this] { OnPinsClicked(); });
    // The connections here and below use clicked, textEdited and activated, which Qt sends for the
    // operator's actions and not for setChecked, setText or setCurrentIndex. Filling the page from
    // Show therefore does not mark it as modified; toggled or textChanged would.
    for (QCheckBox* box : {originX_, originY_, redDot_})
        connect(box, &QCheckBox::clicked, this, [this] { SetModified(); });
    for (QLineEdit* edit : {positions_[0], widths_[0], x_, y_})
        connect(edit, &QLineEdit::textEdited, this, [this] { SetModified(); });
    connect(type_, &QComboBox::activated, this, [this](int index) {
        // The new index goes into values_ first, because ApplyStates decides from values_ and not
        // from the combo box.
        values_.originType = index;
        ApplyStates();
        SetModified();
    });
    connect(count_, &QComboBox::activated, this, [this](int index) {
        values_.mediaCount = index;
        ApplyStates();
        SetModified();
    });
    connect(placement_, &QComboBox::activated, this, [this](int index) {
        values_.placement = index;
        // The margin follows the placement directly here, without a full ApplyStates: choosing
        // custom opens the edit and the other two choices close it.
        rightMargin_->setEnabled(index == st::kPlaceCustom);
        SetModified();
    });
}

// The list does not exist until Build has run, so a call before then does nothing.
void CPrintSettingOrigin::ClearOriginTypeList() {
    if (type_)
        type_->clear();
}

// Needs the controls from Build. The type list is refilled before Show, which checks the stored
// type against the number of entries; with the old list the wrong name could be selected or a
// valid one dropped. Edits not yet stored are replaced.
void CPrintSettingOrigin::LoadFromParams() {
    PrintParam& p = Param();
    values_ = st::LoadFromParams(p);
    type_->clear();
    // the names come from the settings file, in the installed language where they are the known words
    for (const auto& name : p.PrintModeLists.OriginPrintStyleList)
        type_->addItem(ui::ToQString(res::ListEntryText(name)));
    Show();
    ApplyStates();
}

void CPrintSettingOrigin::Show() {
    // A stored type beyond the list leaves the box without a selection: type 4 in a list of three
    // gives -1. Read skips a negative index, so the stored type survives instead of turning into
    // 0.
    type_->setCurrentIndex(values_.originType < type_->count() ? values_.originType : -1);
    count_->setCurrentIndex(values_.mediaCount);
    placement_->setCurrentIndex(values_.placement);
    ui::ShowValues dx;
    for (int k = 0; k < st::kMediaSlots; ++k) {
        dx.Int(positions_[k], values_.position[k]).Int(widths_[k], values_.width[k]);
        links_[k]->setEnabled(values_.linkEnabled[k]);
    }
    dx.Real(x_, values_.x).Real(y_, values_.y).Int(rightMargin_, values_.rightMargin);
    dx.Int(length_, values_.mediaLength);
    originX_->setChecked(values_.originX);
    originY_->setChecked(values_.originY);
    mediaLimit_->setChecked(values_.mediaLimit);
    redDot_->setChecked(values_.redDot);
    pins_->setChecked(values_.pins);
}

// Combo boxes and ticks are copied even when an edit holds a bad value, so after false values_ is
// partly updated and callers must stop. The media length and media limit are shown but not read
// back; values_ keeps what was loaded for them.
bool CPrintSettingOrigin::Read() {
    ui::StoreValues dx;
    for (int k = 0; k < st::kMediaSlots; ++k)
        dx.Int(positions_[k], values_.position[k]).Int(widths_[k], values_.width[k]);
    dx.Real(x_, values_.x).Real(y_, values_.y).Int(rightMargin_, values_.rightMargin);
    if (type_->currentIndex() >= 0)
        values_.originType = type_->currentIndex();
    // A combo box without a selection reports -1, which becomes 0 here: no media, and below it the
    // first placement.
    values_.mediaCount = std::max(0, count_->currentIndex());
    values_.placement = std::max(0, placement_->currentIndex());
    values_.originX = originX_->isChecked();
    values_.originY = originY_->isChecked();
    values_.redDot = redDot_->isChecked();
    values_.pins = pins_->isChecked();
    return dx.Ok();
}

// Works from values_ and the parameters, so callers update values_ first. An id that is not found
// is passed over.
void CPrintSettingOrigin::ApplyStates() {
    const st::OriginControlStates s = st::ControlStates(Param(), values_);
    auto enable = [this](int id, bool on) {
        if (auto* w = ui::FindControl<QWidget>(this, id))
            w->setEnabled(on);
    };
    auto show = [this](int id, bool on) {
        if (auto* w = ui::FindControl<QWidget>(this, id))
            w->setVisible(on);
    };
    // The mode part is optional. When the rules give none, the controls inside this block keep the
    // state they had, while the visibility and minimum texts below are still refreshed.
    if (s.mode) {
        for (int id : kCarriageControls)
            enable(id, s.mode->carriage);
        for (int id : kMediaControls)
            enable(id, s.mode->media);
        for (int k = 0; k < st::kMediaSlots; ++k) {
            positions_[k]->setEnabled(s.mode->media);
            widths_[k]->setEnabled(s.mode->media);
            // Links are hidden rather than disabled, which leaves their enabled state to Show; a
            // slot's link comes back with the state it had.
            links_[k]->setVisible(s.mode->media);
        }
        enable(1118, s.mode->measure);
        enable(1502, s.mode->rightMargin);
    }
    show(821, s.redDotShown);
    show(1604, s.redDotShown);
    for (int id : kYGroup)
        show(id, s.yGroupShown);
    type_->setEnabled(s.typeEnabled);
    show(1752, s.multiOriginShown);
    xMinimum_->setText(ui::ToQString(s.xMinimum));
    yMinimum_->setText(ui::ToQString(s.yMinimum));
}

// A page that was never opened has no controls to read, so it reports success and does not hold up
// the sheet. Otherwise a bad edit stops the store before the rules see it.
bool CPrintSettingOrigin::StoreToParams() {
    if (!Created())
        return true;
    if (!Read())
        return false;
    const auto refused = st::StoreToParams(Param(), values_);
    // X and Y are shown again before the refusal is looked at, so the edits match values_
    // whichever way the store ended.
    ui::ShowValues().Real(x_, values_.x).Real(y_, values_.y);
    if (refused) {
        Message(*refused);
        return false;
    }
    return true;
}

bool CPrintSettingOrigin::OnApply() {
    // a refused value keeps the sheet open on this page, with nothing stored
    return StoreToParams();
}

// Takes just the media count from the controls, so a half-typed number elsewhere does not block
// measuring. Any end but Refused refills the whole page from values_.
void CPrintSettingOrigin::OnMeasure() {
    values_.mediaCount = std::max(0, count_->currentIndex());
    if (st::MeasureMedia(Param(), values_, hooks_) == st::MeasureEnd::Refused)
        return;
    Show();
}

// Rewrites the X edit alone, and only when a position was taken, so text typed in other edits
// stays. OnGetY does the same for Y.
void CPrintSettingOrigin::OnGetX() {
    if (st::GetXPosition(Param(), values_, hooks_) == st::PositionEnd::Taken)
        ui::ShowValues().Real(x_, values_.x);
}

void CPrintSettingOrigin::OnGetY() {
    if (st::GetYPosition(Param(), values_, hooks_) == st::PositionEnd::Taken)
        ui::ShowValues().Real(y_, values_.y);
}

void CPrintSettingOrigin::OnSkewCheck() {
    if (st::SkewCheck(Param(), values_, hooks_) == st::SkewEnd::Measured)
        Show();
}

// The slot goes into the shared CorrectionSlot before the dialog is built, because the dialog's
// constructor already reads it. Read comes first so that the final Show does not wipe out typed
// values.
void CPrintSettingOrigin::OnCorrection(int slot) {
    st::CorrectionSlot = slot;
    if (!Read())
        return;
    PrintParam& p = Param();
    // The old corrections are copied before the dialog runs, because its OK button overwrites them
    // in the parameters. If left was 5 and the operator enters 8, ApplyCorrection gets 5 here and
    // finds 8 stored. After a cancel old and stored are equal, so the dialog's result need not be
    // checked. The slot must be one that AdjustLeft and AdjustRight know, as both pointers are
    // followed unchecked.
    const int oldLeft = *st::AdjustLeft(p, slot), oldRight = *st::AdjustRight(p, slot);
    CMeasureAdjust dialog(this);
    runDialog(dialog);
    if (st::ApplyCorrection(p, values_, slot, oldLeft, oldRight))
        Message(st::kMediaClippedText);
    Show();
}

// The tick is passed on separately as the operator's request. Toggling may change other values
// too, so both the states and the controls are refreshed from values_ afterwards.
void CPrintSettingOrigin::OnPinsClicked() {
    const bool ticked = pins_->isChecked();
    if (!Read())
        return;
    st::ToggleLocatingPins(Param(), values_, ticked);
    ApplyStates();
    Show();
    SetModified();
}

// The dialog lives on the stack, as in the other handlers, so runDialog must not return before the
// dialog is finished.
void CPrintSettingOrigin::OnRedDotCalibration() {
    calibrationwin::CReddotCalibration dialog;
    runDialog(dialog);
}

void CPrintSettingOrigin::OnLocatPinsOrigin() {
    maintenancewin::CLocatPinsOrigin dialog;
    runDialog(dialog);
}

// Reads the page first so that the dialog starts from the X and Y just typed. On acceptance its
// first origin replaces them in values_ and in the edits; a cancel leaves both alone.
void CPrintSettingOrigin::OnMultiOrigin() {
    if (!Read())
        return;
    maintenancewin::CDlgMultiOriginSetup dialog(Frame(), pins_->isChecked(), values_.x, values_.y, this);
    if (runDialog(dialog) != QDialog::Accepted)
        return;
    values_.x = dialog.Origin1X();
    values_.y = dialog.Origin1Y();
    Show();
}

void CPrintSettingOrigin::OnEdgeSetting() {
    maintenancewin::CEdgeSetting dialog(this);
    runDialog(dialog);
}

void CPrintSettingOrigin::OnReverseOffset() {
    CDlgReverseYOffset dialog;
    runDialog(dialog);
}

// ---- the correction dialog ----

CMeasureAdjust::CMeasureAdjust(QWidget* parent) : QDialog(parent) {
    ui::SetControlId(this, IDD);
    setWindowTitle(ui::DialogText(IDD, 0));
    auto* left = new ui::SpinEdit(1504, 1137, this);
    auto* right = new ui::SpinEdit(1505, 1240, this);
    left_ = left->Edit();
    right_ = right->Edit();
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(ui::DialogText(IDD, 1504), this), 0, 0);
    grid->addWidget(left, 0, 1);
    grid->addWidget(new QLabel(ui::DialogText(IDD, 1505), this), 1, 0);
    grid->addWidget(right, 1, 1);
    auto* ok = ui::SetControlId(new QPushButton(ui::DialogText(IDD, ui::IDOK), this), ui::IDOK);
    auto* cancel = ui::SetControlId(new QPushButton(ui::DialogText(IDD, ui::IDCANCEL), this), ui::IDCANCEL);
    ok->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    grid->addLayout(buttons, 2, 0, 1, 2);
    connect(ok, &QPushButton::clicked, this, [this] { OnOkButton(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // The range is set before OnInitDialog puts the stored values into the edits, and is the same
    // on both sides of zero, so a correction can go either way.
    for (ui::SpinEdit* spin : {left, right})
        spin->SetRange(-st::kCorrectionLimit, st::kCorrectionLimit);
    OnInitDialog();
}

// A null left pointer means the slot has no correction; both values then start at 0 and the right
// one is not looked up. The test on the left stands for the pair.
void CMeasureAdjust::OnInitDialog() {
    PrintParam& p = Param();
    const int* l = st::AdjustLeft(p, st::CorrectionSlot);
    leftValue_ = l ? *l : 0;
    rightValue_ = l ? *st::AdjustRight(p, st::CorrectionSlot) : 0;
    ui::ShowValues().Int(left_, leftValue_).Int(right_, rightValue_);
}

// A bad number leaves the dialog open with nothing stored. Otherwise the parameters are changed
// before accept returns control to OnCorrection, which then compares them with its old copies.
void CMeasureAdjust::OnOkButton() {
    if (!ui::StoreValues().Int(left_, leftValue_).Int(right_, rightValue_).Ok())
        return;
    st::StoreCorrection(Param(), st::CorrectionSlot, leftValue_, rightValue_);
    ui::ShowValues().Int(left_, leftValue_).Int(right_, rightValue_);
    accept();
}

// ---- the reverse-print offset ----

CDlgReverseYOffset::CDlgReverseYOffset(QWidget* parent) : QDialog(parent) {
    ui::SetControlId(this, IDD);
    setWindowTitle(ui::DialogText(IDD, 0));
    offset_ = ui::SetControlId(new QLineEdit(this), 1878);
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(ui::DialogText(IDD, 1878), this), 0, 0);
    grid->addWidget(offset_, 0, 1);
    grid->addWidget(new QLabel(ui::StaticText(IDD, 0), this), 0, 2);
    auto* ok = ui::SetControlId(new QPushButton(ui::DialogText(IDD, ui::IDOK), this), ui::IDOK);
    auto* cancel = ui::SetControlId(new QPushButton(ui::DialogText(IDD, ui::IDCANCEL), this), ui::IDCANCEL);
    ok->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    grid->addLayout(buttons, 1, 0, 1, 3);
    connect(ok, &QPushButton::clicked, this, [this] { OnOkButton(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Called from the constructor once the edit exists, so the offset shown is the one in force
    // when the dialog is created.
    OnInitDialog();
}

void CDlgReverseYOffset::OnInitDialog() {
    value_ = Param().MachineSettings.ReverseYOffset;
    ui::ShowValues().Real(offset_, value_);
}

// The offset is written to the parameters and saved at once, so cancelling the sheet afterwards
// does not undo it. A value that cannot be read keeps the dialog open and changes nothing.
void CDlgReverseYOffset::OnOkButton() {
    if (!ui::StoreValues().Real(offset_, value_).Ok())
        return;
    Param().MachineSettings.ReverseYOffset = value_;
    SaveParam();
    accept();
}

} // namespace settingswin
