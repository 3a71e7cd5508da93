/*
 * Edits the segments of two UV lamps, a switch and a power for each of up to thirty rows per lamp,
 * plus the lengths that decide how many rows are usable. Refill copies the settings record to the
 * widgets and Read collects them again. OnApply joins the two: read, store, refill, then have the
 * frame send the segments to the boards. Two shortcuts change the form alone: the switch for a
 * whole lamp, and a click on the background, which completes an entry in a lamp's common power or
 * in the length.
 */
#include "maintenancewin/lampsegmentdialog.h"

#include "machine/framelink.h"
#include "machine/services.h"
#include "maintenancewin/dialogkit.h"
#include "params/printparam.h"
#include "ui/controls.h"
#include "ui/exchange.h"
#include "ui/spinedit.h"
#include "ui/text.h"
#include "ui/wait.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace maintenancewin {

namespace mt = maintenance;

namespace {

// Offsets from res::kStaticTexts, so the order has to match the string table. kRowLabel is a
// format that takes the segment number.
enum SegmentStaticText { kLeftGroup, kRightGroup, kRowLabel };

QString SegmentText(int control) {
    return ui::DialogText(CDialogSetLightSegment::IDD, control);
}

QString SegmentStaticText(int index) {
    return ui::DialogText(CDialogSetLightSegment::IDD, res::kStaticTexts + index);
}

// The template's irregular rows: segments 1-5 of both lamps; rows 6-30 follow the rule of RowControls.
constexpr CDialogSetLightSegment::RowIds kFirstRows[] = {{854, 1997, 1138, 885, 1201, 1202},
                                                         {855, 1170, 1139, 886, 1203, 1204},
                                                         {856, 1171, 1140, 887, 1205, 1206},
                                                         {857, 1172, 1998, 888, 1207, 1208},
                                                         {858, 1173, 1142, 889, 1209, 1210}};

// One power cell: an edit with its spin buttons, limited to the segment percent range and moving
// in steps of 5.
ui::SpinEdit* MakePower(int edit, int spin, QWidget* parent) {
    auto* cell = new ui::SpinEdit(edit, spin, parent);
    cell->SetRange(mt::kMinSegmentPercent, mt::kMaxSegmentPercent);
    cell->SetStep(5);
    cell->Edit()->setFixedWidth(44);
    return cell;
}

} // namespace

// Takes a row counted from 0. The table covers the first five rows because two of its ids break
// the rule: 1997 stands where 1169 would be, and 1998 where 1141 would be. From there the ids are
// computed: row 5 gives n = 6 and thus 859, 1174, 1143, 890, 1211 and 1212.
CDialogSetLightSegment::RowIds CDialogSetLightSegment::RowControls(int row) {
    if (row < static_cast<int>(std::size(kFirstRows)))
        return kFirstRows[row];
    const int n = row + 1;
    return {853 + n, 1168 + n, 1137 + n, 884 + n, 1199 + 2 * n, 1200 + 2 * n};
}

CDialogSetLightSegment::CDialogSetLightSegment(machine::FrameLink& frame, QWidget* parent)
    : QDialog(parent), frame_(frame) {
    ui::SetControlId(this, IDD);
    setWindowTitle(SegmentText(0));
    auto* lamps = new QHBoxLayout;
    lamps->addWidget(BuildLamp(0));
    lamps->addWidget(BuildLamp(1));
    autoCtrl_ = ui::SetControlId(new QCheckBox(SegmentText(IDC_AUTO_CTRL), this), IDC_AUTO_CTRL);
    length_ = ui::SetControlId(new QLineEdit(this), IDC_LENGTH);
    excess_ = ui::SetControlId(new QLineEdit(this), IDC_EXCESS);
    auto* form = new QGridLayout;
    form->addWidget(autoCtrl_, 0, 0, 1, 2);
    form->addWidget(new QLabel(SegmentText(IDC_LENGTH), this), 1, 0);
    form->addWidget(length_, 1, 1);
    form->addWidget(new QLabel(SegmentText(IDC_EXCESS), this), 2, 0);
    form->addWidget(excess_, 2, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    for (int id : {IDC_APPLY, IDC_OK, IDC_CANCEL})
        buttons->addWidget(ui::SetControlId(new QPushButton(SegmentText(id), this), id));
    ui::FindControl<QPushButton>(this, IDC_OK)->setDefault(true);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(lamps);
    layout->addLayout(form);
    layout->addLayout(buttons);

    connect(ui::FindControl<QPushButton>(this, IDC_APPLY), &QPushButton::clicked, this,
            &CDialogSetLightSegment::OnApply);
    // Both buttons just close the window. Storing and sending are done by OnApply, so changes that
    // were not applied are dropped.
    connect(ui::FindControl<QPushButton>(this, IDC_OK), &QPushButton::clicked, this, &QDialog::reject);
    connect(ui::FindControl<QPushButton>(this, IDC_CANCEL), &QPushButton::clicked, this, &QDialog::reject);
    // clicked, unlike toggled, is not sent when code sets the box, so the rows follow a user's
    // click alone. `side` is captured by value because the loop variable is gone when the handler
    // runs.
    for (int side : {0, 1})
        connect(lamps_[static_cast<std::size_t>(side)].all, &QCheckBox::clicked, this,
                [this, side] { OnAllSwitch(side); });
    // Comes last because it writes to the widgets of both lamps and to the length fields.
    Refill();
}

CDialogSetLightSegment::~CDialogSetLightSegment() = default;

QWidget* CDialogSetLightSegment::BuildLamp(int side) {
    auto* group = new QGroupBox(SegmentStaticText(side == 0 ? kLeftGroup : kRightGroup), this);
    auto* grid = new QGridLayout(group);
    grid->setVerticalSpacing(1);
    LampRows& lamp = lamps_[static_cast<std::size_t>(side)];
    const int allId = side == 0 ? IDC_LEFT_ALL : IDC_RIGHT_ALL;
    lamp.all = ui::SetControlId(new QCheckBox(SegmentText(allId), group), allId);
    lamp.allPower = side == 0 ? MakePower(IDC_LEFT_ALL_POWER, IDC_LEFT_ALL_SPIN, group)
                              : MakePower(IDC_RIGHT_ALL_POWER, IDC_RIGHT_ALL_SPIN, group);
    grid->addWidget(lamp.all, 0, 0);
    grid->addWidget(lamp.allPower, 0, 1);
    // two columns of fifteen rows
    for (int row = 0; row < kRows; ++row) {
        const RowIds ids = RowControls(row);
        const auto r = static_cast<std::size_t>(row);
        lamp.on[r] =
            ui::SetControlId(new QCheckBox(ui::Format(res::DialogTextId(CDialogSetLightSegment::IDD,
                                                                        res::kStaticTexts + kRowLabel),
                                                      row + 1),
                                           group),
                             side == 0 ? ids.leftCheck : ids.rightCheck);
        lamp.power[r] = side == 0 ? MakePower(ids.leftEdit, ids.leftSpin, group)
                                  : MakePower(ids.rightEdit, ids.rightSpin, group);
        // Rows 0 to 14 use grid columns 0 and 1, rows 15 to 29 columns 2 and 3. Row 17, labelled
        // 18, has 17 / 15 = 1 and 17 % 15 = 2, so it goes to column 2, grid row 3. Grid row 0
        // belongs to the switch and power for the whole lamp.
        const int column = 2 * (row / 15);
        grid->addWidget(lamp.on[r], 1 + row % 15, column);
        grid->addWidget(lamp.power[r], 1 + row % 15, column + 1);
    }
    return group;
}

// Discards what was typed and shows the record's values. The lengths are rounded to two decimals
// on screen, and the next Read takes the rounded text.
void CDialogSetLightSegment::Refill() {
    const auto& s = Param().MachineSettings.LampSegments;
    const mt::LampSegmentValues values = mt::LampSegmentValuesOf(Param());
    autoCtrl_->setChecked(values.autoCtrl);
    length_->setText(QString::asprintf("%.2f", values.length));
    excess_->setText(QString::asprintf("%.2f", values.excess));
    const std::array<const std::array<bool, kRows>*, 2> on = {&values.leftOn, &values.rightOn};
    const std::array<const std::array<int, kRows>*, 2> power = {&values.leftPower, &values.rightPower};
    for (std::size_t side = 0; side < 2; ++side) {
        LampRows& lamp = lamps_[side];
        // There is no stored power for the lamp as a whole, so the field starts with that of the
        // first segment. The others may differ; nothing is copied to them until
        // OnBackgroundRelease.
        lamp.allPower->Edit()->setText(QString::number((*power[side])[0]));
        for (std::size_t r = 0; r < static_cast<std::size_t>(kRows); ++r) {
            lamp.on[r]->setChecked((*on[side])[r]);
            lamp.power[r]->Edit()->setText(QString::number((*power[side])[r]));
        }
    }
    EnableRows(mt::SegmentRowCount(s.SegUVLength, s.SegUVOneSegLength));
}

// With a count of 12, rows 0 to 11 are enabled on both lamps; 0 disables them all, and 30 or more
// enables all. Ticks and powers of disabled rows stay and are still collected by Read.
void CDialogSetLightSegment::EnableRows(int count) {
    for (LampRows& lamp : lamps_)
        for (int row = 0; row < kRows; ++row) {
            lamp.on[static_cast<std::size_t>(row)]->setEnabled(row < count);
            lamp.power[static_cast<std::size_t>(row)]->setEnabled(row < count);
        }
}

// Only the two lengths can make this fail. A power goes through LeadingInteger instead, so odd
// text there does not stop the reading; OnApply reports powers that were stored otherwise than
// typed.
std::optional<mt::LampSegmentValues> CDialogSetLightSegment::Read() {
    mt::LampSegmentValues values;
    values.autoCtrl = autoCtrl_->isChecked();
    // a length that is no number would store 0 and switch every segment off
    ui::StoreValues dx;
    dx.Real(length_, values.length).Real(excess_, values.excess);
    if (!dx.Ok())
        return std::nullopt;
    const std::array<std::array<bool, kRows>*, 2> on = {&values.leftOn, &values.rightOn};
    const std::array<std::array<int, kRows>*, 2> power = {&values.leftPower, &values.rightPower};
    for (std::size_t side = 0; side < 2; ++side)
        for (std::size_t r = 0; r < static_cast<std::size_t>(kRows); ++r) {
            (*on[side])[r] = lamps_[side].on[r]->isChecked();
            (*power[side])[r] = mt::LeadingInteger(lamps_[side].power[r]->Edit()->text().toStdString());
        }
    return values;
}

void CDialogSetLightSegment::OnApply() {
    const auto values = Read();
    if (!values)
        return;
    // The power texts must be saved before Refill replaces them with the stored values; the
    // comparison further down needs what the user actually typed.
    std::array<std::array<std::string, kRows>, 2> typed;
    for (std::size_t side = 0; side < 2; ++side)
        for (std::size_t r = 0; r < static_cast<std::size_t>(kRows); ++r)
            typed[side][r] = lamps_[side].power[r]->Edit()->text().toStdString();
    const bool stored = mt::StoreLampSegments(Param(), *values);
    Refill();
    if (stored)
        machine::TellStoredOtherwise(mt::LampPowersStoredOtherwise(Param(), typed[0], typed[1]));
    // The condition is never true, so this waits out the full kSendDelayMs while events keep being
    // handled, and only then is the sending started.
    ui::WaitPumpingUntil([] { return false; }, kSendDelayMs);
    // also after a refusal: the boards get the segments as they were stored before
    frame_.SendUvLampSegments(0, nullptr, machine::kUvLampWithPowers);
}

// Rows beyond the current segment count are disabled and keep their ticks.
void CDialogSetLightSegment::OnAllSwitch(int side) {
    LampRows& lamp = lamps_[static_cast<std::size_t>(side)];
    for (QCheckBox* box : lamp.on)
        if (box->isEnabled())
            box->setChecked(lamp.all->isChecked());
}

// Completes an entry when the user clicks beside the field that has the focus. A lamp's common
// power is copied as text to its enabled rows; a new length changes how many rows are enabled.
// Nothing is stored until OnApply.
void CDialogSetLightSegment::OnBackgroundRelease(const QPoint& point) {
    QWidget* focus = focusWidget();
    // The field sits inside a group box, so its corner is mapped to dialog coordinates before it
    // is compared with the point.
    auto outside = [&](QWidget* w) {
        return !QRect(w->mapTo(this, QPoint(0, 0)), w->size()).contains(point);
    };
    for (LampRows& lamp : lamps_) {
        QLineEdit* all = lamp.allPower->Edit();
        if (focus == all && outside(all)) {
            for (ui::SpinEdit* cell : lamp.power)
                if (cell->isEnabled())
                    cell->Edit()->setText(all->text());
            // Taking the focus away from the field keeps the next background click from copying
            // the power again over rows edited since.
            setFocus();
            return;
        }
    }
    if (focus == length_ && outside(length_)) {
        // Text that is no number counts as 0 here. The typed length is combined with the stored
        // length of one segment, so the rows follow before anything is applied.
        const double length = length_->text().trimmed().toDouble();
        EnableRows(mt::SegmentRowCount(length, Param().MachineSettings.LampSegments.SegUVOneSegLength));
        setFocus();
    }
}

// Qt passes on releases that a child widget leaves unhandled, with the position in this dialog's
// coordinates, so clicks on empty areas inside the group boxes count as background as well.
void CDialogSetLightSegment::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        OnBackgroundRelease(event->position().toPoint());
    QDialog::mouseReleaseEvent(event);
}

} // namespace maintenancewin
