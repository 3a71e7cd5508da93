/*
 * Two dialogs for the roller settings: the main one, and a small one for a single side's base
 * value. The main dialog builds its groups, loads an RvFields copy of the parameters and moves it
 * to and from the controls through one exchange function used in both directions. Base values
 * travel separately: the small dialog writes them straight to the parameters, and the main one
 * shows them in labels that it reads back on OK. The unit buttons act at once through RvUnitRules,
 * which can also hold the window open.
 */
#include "maintenancewin/rollerdialogs.h"

#include "maintenancewin/boardhooks.h"
#include "params/printparam.h"
#include "ui/dialogcontrols.h"
#include "ui/exchange.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include <initializer_list>

namespace maintenancewin {

namespace mt = maintenance;

namespace {

const ui::DialogControls kRollerControls(CDlgRvSetup::IDD);

// Static texts of 1025.
enum {
    kSettingsGroup,
    kBeforeGroup,
    kDuringGroup,
    kAfterGroup,
    kUnitRows, // three: locating bar, front roller, rear roller
    kRearItem = 7,
    kFrontItem,
};

// The check boxes and the fields they show.
constexpr struct {
    int id;
    bool mt::RvFields::*value;
} kChecks[] = {
    {CDlgRvSetup::IDC_MOVE_BEFORE_PRINT, &mt::RvFields::moveBeforePrint},
    {CDlgRvSetup::IDC_FRONT_BAR_BEFORE, &mt::RvFields::autoFrontBarBfPrint},
    {CDlgRvSetup::IDC_REAR_BAR_DOWN_BEFORE, &mt::RvFields::autoDownRearBarBfPrint},
    {CDlgRvSetup::IDC_USE_MARGIN, &mt::RvFields::ifUseMargin},
    {CDlgRvSetup::IDC_FRONT_BEAM_USE, &mt::RvFields::frontBeamIfUse},
    {CDlgRvSetup::IDC_FRONT_BAR_AFTER, &mt::RvFields::autoFrontBarAfterPrint},
    {CDlgRvSetup::IDC_USE_POSITION_BAR, &mt::RvFields::ifUsePositionBar},
};

// Connects Cancel only. Each caller finds the OK button by its id afterwards and connects its own
// handler, so this has to run before that lookup.
void AddRollerButtons(QDialog* dialog, const ui::DialogControls& controls, QVBoxLayout* layout) {
    auto* ok = controls.Button(ui::IDOK, dialog);
    auto* cancel = controls.Button(ui::IDCANCEL, dialog);
    ok->setDefault(true);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(ok);
    row->addWidget(cancel);
    layout->addLayout(row);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
}

} // namespace

// ---- 1029 ----

CDlgRVYMoveSetup::CDlgRVYMoveSetup(int side, QWidget* parent) : QDialog(parent), side_(side) {
    const ui::DialogControls controls(IDD);
    ui::SetControlId(this, IDD);
    setWindowTitle(controls.Text(res::kCaption));
    base_ = controls.Edit(IDC_BASE, this);
    auto* row = new QHBoxLayout;
    row->addWidget(controls.Label(IDC_BASE, this));
    row->addWidget(base_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    AddRollerButtons(this, controls, layout);
    connect(ui::FindControl<QPushButton>(this, ui::IDOK), &QPushButton::clicked, this,
            &CDlgRVYMoveSetup::OnOK);
    // Works on a local copy, so the parameter itself changes only in OnOK().
    double base = mt::RvBase(*GetPrintParam(), side_);
    ui::UpdateData(false, [&](ui::DataExchange& dx) { dx.Real(base_, base); });
}

void CDlgRVYMoveSetup::OnOK() {
    double base = 0;
    // A refused number returns before the store, leaving the dialog open and the base unchanged.
    if (!ui::UpdateData(true, [&](ui::DataExchange& dx) { dx.Real(base_, base); }))
        return;
    mt::StoreRvBase(*GetPrintParam(), side_, base);
    accept();
}

// ---- 1025 ----

CDlgRvSetup::CDlgRvSetup(machine::FrameLink& frame, QWidget* parent, mt::BoardHooks hooks) : QDialog(parent) {
    ui::SetControlId(this, IDD);
    setWindowTitle(kRollerControls.Text(res::kCaption));
    units_ = std::make_unique<mt::RvUnitRules>(WindowBoardHooks(frame, std::move(hooks)));

    // The Build functions create the controls that the exchange and ShowBase() use, so all four
    // have to run before the values are loaded below.
    auto* top = new QHBoxLayout;
    top->addWidget(BuildSettings());
    top->addWidget(BuildUnits());
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(BuildBeforePrint());
    layout->addWidget(BuildDuringAndAfter());
    AddRollerButtons(this, kRollerControls, layout);
    connect(ui::FindControl<QPushButton>(this, ui::IDOK), &QPushButton::clicked, this, &CDlgRvSetup::OnOK);

    fields_ = mt::OpenRvSetup(*GetPrintParam());
    ui::UpdateData(false, [this](ui::DataExchange& dx) { DoDataExchange(dx); });
    // The base labels are not part of the exchange, so they are filled separately, once for each
    // side.
    ShowBase(mt::kRvRear);
    ShowBase(mt::kRvFront);
}

CDlgRvSetup::~CDlgRvSetup() = default;

QWidget* CDlgRvSetup::BuildSettings() {
    auto* group = new QGroupBox(kRollerControls.StaticText(kSettingsGroup), this);
    auto* grid = new QGridLayout(group);
    posBarWidth_ = kRollerControls.Edit(IDC_POS_BAR_WIDTH, group);
    mediaDir_ = ui::SetControlId(new QComboBox(group), IDC_MEDIA_DIR);
    // The order matters: index 0 is the rear and index 1 the front, the same numbers mediaDir
    // holds.
    mediaDir_->addItem(kRollerControls.StaticText(kRearItem));
    mediaDir_->addItem(kRollerControls.StaticText(kFrontItem));
    mediaLength_ = kRollerControls.Edit(IDC_MEDIA_LENGTH, group);
    int row = 0;
    // The object name holds the control id as decimal text, so each field can look up its own
    // caption without a second list of ids.
    for (QWidget* control : std::initializer_list<QWidget*>{posBarWidth_, mediaDir_, mediaLength_}) {
        grid->addWidget(kRollerControls.Label(control->objectName().toInt(), group), row, 0);
        grid->addWidget(control, row++, 1);
    }
    return group;
}

QWidget* CDlgRvSetup::BuildBeforePrint() {
    auto* group = new QGroupBox(kRollerControls.StaticText(kBeforeGroup), this);
    auto* grid = new QGridLayout(group);
    grid->addWidget(kRollerControls.Check(IDC_MOVE_BEFORE_PRINT, group), 0, 0, 1, 2);
    grid->addWidget(kRollerControls.Check(IDC_FRONT_BAR_BEFORE, group), 0, 2, 1, 2);
    grid->addWidget(kRollerControls.Check(IDC_REAR_BAR_DOWN_BEFORE, group), 1, 0, 1, 2);
    rearFeed_ = kRollerControls.Edit(IDC_REAR_FEED, group);
    frontFeed_ = kRollerControls.Edit(IDC_FRONT_FEED, group);
    const struct {
        QLineEdit* feed;
        int setBase;
    } sides[] = {{rearFeed_, IDC_SET_REAR_BASE}, {frontFeed_, IDC_SET_FRONT_BASE}};
    // The side number serves as index into sides and bases_ and also picks the grid row, so rear
    // and front have to be 0 and 1. They land in rows 2 and 3, between the check boxes above and
    // the margin row 4.
    for (int side : {mt::kRvRear, mt::kRvFront}) {
        const int row = 2 + side;
        grid->addWidget(kRollerControls.Label(sides[side].feed->objectName().toInt(), group), row, 0);
        grid->addWidget(sides[side].feed, row, 1);
        bases_[side] = ui::MarkDataText(
            ui::SetControlId(new QLabel(group), side == mt::kRvRear ? IDC_REAR_BASE : IDC_FRONT_BASE));
        grid->addWidget(bases_[side], row, 2);
        auto* setBase = kRollerControls.Button(sides[side].setBase, group);
        grid->addWidget(setBase, row, 3);
        // side is captured by value because the loop variable is gone by the time the button is
        // clicked.
        connect(setBase, &QPushButton::clicked, this, [this, side] { OnSetBase(side); });
    }
    grid->addWidget(kRollerControls.Check(IDC_USE_MARGIN, group), 4, 0);
    marginX_ = kRollerControls.Edit(IDC_MARGIN_X, group);
    marginY_ = kRollerControls.Edit(IDC_MARGIN_Y, group);
    auto* margins = new QHBoxLayout;
    for (QLineEdit* margin : {marginX_, marginY_}) {
        margins->addWidget(kRollerControls.Label(margin->objectName().toInt(), group));
        margins->addWidget(margin);
    }
    grid->addLayout(margins, 4, 1, 1, 3);
    return group;
}

QWidget* CDlgRvSetup::BuildDuringAndAfter() {
    auto* box = new QWidget(this);
    auto* row = new QHBoxLayout(box);
    // The wrapper's own margins are removed so that its two groups line up with the groups above.
    row->setContentsMargins(0, 0, 0, 0);
    auto* during = new QGroupBox(kRollerControls.StaticText(kDuringGroup), box);
    auto* grid = new QGridLayout(during);
    frontBeamDis_ = kRollerControls.Edit(IDC_FRONT_BEAM_DIS, during);
    grid->addWidget(kRollerControls.Check(IDC_FRONT_BEAM_USE, during), 0, 0, 1, 2);
    grid->addWidget(kRollerControls.Label(IDC_FRONT_BEAM_DIS, during), 1, 0);
    grid->addWidget(frontBeamDis_, 1, 1);
    grid->addWidget(kRollerControls.Check(IDC_USE_POSITION_BAR, during), 2, 0, 1, 2);
    auto* after = new QGroupBox(kRollerControls.StaticText(kAfterGroup), box);
    auto* afterLayout = new QVBoxLayout(after);
    afterLayout->addWidget(kRollerControls.Check(IDC_FRONT_BAR_AFTER, after));
    afterLayout->addStretch(1);
    row->addWidget(during);
    row->addWidget(after);
    return box;
}

QWidget* CDlgRvSetup::BuildUnits() {
    auto* box = new QWidget(this);
    auto* grid = new QGridLayout(box);
    // The buttons come in pairs, two to a unit, with the caption added at the first of each pair.
    // Index 3, for example, gives row 3 / 2 = 1 and column 1 + 3 % 2 = 2, beside the caption
    // placed at index 2.
    for (std::size_t i = 0; i < mt::kRvUnitButtons.size(); ++i) {
        const int row = static_cast<int>(i / 2);
        if (i % 2 == 0)
            grid->addWidget(new QLabel(kRollerControls.StaticText(kUnitRows + row), box), row, 0);
        const int id = mt::kRvUnitButtons[i].button;
        auto* button = kRollerControls.Button(id, box);
        grid->addWidget(button, row, 1 + static_cast<int>(i % 2));
        connect(button, &QPushButton::clicked, this, [this, id] { units_->Drive(id); });
    }
    return box;
}

// Runs both ways: with dx storing, the controls go into fields_, otherwise fields_ goes into the
// controls. Numbers come first, so a refused one returns before any check box or the media
// direction is copied.
void CDlgRvSetup::DoDataExchange(ui::DataExchange& dx) {
    auto& f = fields_;
    dx.Real(posBarWidth_, f.posBarWidth)
        .Real(mediaLength_, f.mediaLength)
        .Real(rearFeed_, f.rearFeed)
        .Real(frontFeed_, f.frontFeed)
        .Real(marginX_, f.marginX)
        .Real(marginY_, f.marginY)
        .Real(frontBeamDis_, f.frontBeamDis);
    if (!dx.Ok())
        return;
    for (const auto& check : kChecks) {
        auto* box = ui::FindControl<QCheckBox>(this, check.id);
        if (dx.Storing())
            f.*check.value = box->isChecked();
        else
            box->setChecked(f.*check.value);
    }
    // Folded to 0 or 1 in both directions: only 1 means front. A saved 3 is shown as rear, and
    // goes back as 0 if the user leaves the selection alone.
    if (dx.Storing())
        f.mediaDir = mediaDir_->currentIndex() == 1 ? 1 : 0;
    else
        mediaDir_->setCurrentIndex(f.mediaDir == 1 ? 1 : 0);
}

// Reads the parameters and not fields_, because the base dialog writes its result there.
void CDlgRvSetup::ShowBase(int side) {
    bases_[side]->setText(QString::fromStdString(mt::RvBaseText(mt::RvBase(*GetPrintParam(), side))));
}

// The child stores the base itself on OK, so a new base stays even if this dialog is then
// cancelled. The label is refreshed however the child was closed; after a cancel it simply shows
// the same value again.
void CDlgRvSetup::OnSetBase(int side) {
    CDlgRVYMoveSetup child(side, this);
    child.exec();
    ShowBase(side);
}

void CDlgRvSetup::OnOK() {
    if (!ui::UpdateData(true, [this](ui::DataExchange& dx) { DoDataExchange(dx); }))
        return;
    // the bases as the labels show them, to one decimal
    const auto& p = *GetPrintParam();
    const double rear =
        mt::RvBaseFromText(bases_[mt::kRvRear]->text().toStdString(), mt::RvBase(p, mt::kRvRear));
    const double front =
        mt::RvBaseFromText(bases_[mt::kRvFront]->text().toStdString(), mt::RvBase(p, mt::kRvFront));
    // The bases are passed beside fields_ because the exchange does not read them from the labels.
    mt::StoreRvSetup(*GetPrintParam(), fields_, rear, front);
    accept();
}

// QDialog's accept() and reject() both end here, so this one check covers OK, Cancel, Escape and
// the close box. OnOK() has already stored by then: while a unit is busy, OK writes the settings
// but the window stays until it is pressed again.
void CDlgRvSetup::done(int result) {
    if (units_->Busy())
        return; // a unit's answer is still awaited within this window
    QDialog::done(result);
}

} // namespace maintenancewin
