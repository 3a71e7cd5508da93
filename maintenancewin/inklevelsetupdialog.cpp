/*
 * Shows the display choices for ink levels next to the ink board's timing parameters, and passes
 * the user's input to a rules object that applies it. The choices come from the settings record,
 * the parameters from the board through talk_. Each parameter has an edit for the new value and a
 * label for the value last read; reading again refreshes the labels and leaves typed text alone.
 * Applying and OK both send the edit texts through the rules and show them again afterwards. OK
 * closes the window only if the rules report success.
 */
#include "maintenancewin/inklevelsetupdialog.h"

#include "maintenancewin/boardhooks.h"
#include "maintenancewin/dialogkit.h"
#include "params/printparam.h"
#include "ui/controls.h"
#include "ui/text.h"

#include <QCheckBox>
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

QString InkLevelText(int control) {
    return ui::DialogText(CDlgInkLevelSetup::IDD, control);
}

QPushButton* InkLevelButton(int id, QWidget* parent) {
    return ui::SetControlId(new QPushButton(InkLevelText(id), parent), id);
}

} // namespace

CDlgInkLevelSetup::CDlgInkLevelSetup(machine::FrameLink& frame, std::function<void()> refreshTaskPreview,
                                     QWidget* parent, mt::BoardHooks hooks)
    : QDialog(parent), refreshTaskPreview_(std::move(refreshTaskPreview)) {
    ui::SetControlId(this, IDD);
    setWindowTitle(InkLevelText(0));
    // rules_ is built on *talk_, so talk_ must come first here. It is also declared first in the
    // class, which makes it the last of the two to be destroyed.
    talk_ = std::make_unique<mt::BoardTalk>(WindowBoardHooks(frame, std::move(hooks)));
    rules_ = std::make_unique<mt::InkSupplyRules>(*talk_);

    auto* ok = InkLevelButton(ui::IDOK, this);
    ok->setDefault(true);
    auto* cancel = InkLevelButton(ui::IDCANCEL, this);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(InkLevelButton(IDC_CLEAR_ERRORS, this));
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(BuildColourGroup());
    layout->addWidget(BuildParameterGroup());
    layout->addLayout(buttons);

    connect(showLevels_, &QCheckBox::toggled, this, &CDlgInkLevelSetup::OnShowLevelsChanged);
    // These buttons are found by id because they are created without a member to hold them; the
    // lookups therefore have to follow the Build calls and the layout code above.
    connect(ui::FindControl<QPushButton>(this, IDC_CLEAR_ERRORS), &QPushButton::clicked, this,
            &CDlgInkLevelSetup::OnClearErrors);
    connect(ui::FindControl<QPushButton>(this, IDC_READ_PARAMETERS), &QPushButton::clicked, this,
            &CDlgInkLevelSetup::OnReadParameters);
    connect(ui::FindControl<QPushButton>(this, IDC_APPLY_PARAMETERS), &QPushButton::clicked, this,
            &CDlgInkLevelSetup::OnApplyParameters);
    connect(ok, &QPushButton::clicked, this, &CDlgInkLevelSetup::OnOk);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    // opening: the stored choices, then the parameters as the board reports them, into the edits too
    const PrintParam& p = Param();
    showLevels_->setChecked(p.MachineSettings.IfQueryMainTankInkLevel != 0);
    const auto selected = mt::SelectedInkColours(p);
    for (std::size_t i = 0; i < colours_.size(); ++i)
        colours_[i]->setChecked(selected[i]);
    // Called outright because a new check box is unticked: if the stored choice is off,
    // setChecked(false) changes nothing, toggled is not sent and the colour boxes would stay
    // enabled.
    OnShowLevelsChanged(showLevels_->isChecked());
    mirror_->setChecked(p.SystemSettings.PreviewDir != 0);
    // Must run before the loop below, which copies the labels it fills into the edits. That copy
    // is made once at opening; a later reading does not overwrite what the user typed.
    OnReadParameters();
    for (std::size_t i = 0; i < edits_.size(); ++i)
        edits_[i]->setText(current_[i]->text());
}

CDlgInkLevelSetup::~CDlgInkLevelSetup() = default;

QWidget* CDlgInkLevelSetup::BuildColourGroup() {
    auto* group = new QGroupBox(this);
    auto* grid = new QGridLayout(group);
    showLevels_ = ui::SetControlId(new QCheckBox(InkLevelText(IDC_SHOW_LEVELS), group), IDC_SHOW_LEVELS);
    grid->addWidget(showLevels_, 0, 0, 1, 5);
    const bool special = mt::SpecialEightColours(Param());
    for (std::size_t i = 0; i < colours_.size(); ++i) {
        const auto& box = mt::kInkColours[i];
        // the colour names are the ink names in every language; the cleaning fluid has its text
        auto* check = box.id == IDC_CLEANING_FLUID
                          ? new QCheckBox(InkLevelText(box.id), group)
                          : ui::MarkDataText(
                                new QCheckBox(QString::fromLatin1(mt::InkColourName(box, special)), group));
        colours_[i] = ui::SetControlId(check, box.id);
        // Five boxes to a row, starting under the switch: box 7 goes to row 2, column 2. Rows 1
        // and 2 have room for ten; an eleventh would collide with the mirror box in row 3.
        grid->addWidget(check, 1 + static_cast<int>(i / 5), static_cast<int>(i % 5));
    }
    mirror_ = ui::SetControlId(new QCheckBox(InkLevelText(IDC_MIRROR_PREVIEW), group), IDC_MIRROR_PREVIEW);
    grid->addWidget(mirror_, 3, 0, 1, 5);
    return group;
}

// Lays out one row per parameter: name, edit, value last read. Row 0 holds the column headings, so
// parameter i sits in row 1 + i and the buttons follow the last one. Edit and label share the
// index i with the arrays the rules take and return.
QWidget* CDlgInkLevelSetup::BuildParameterGroup() {
    auto* group = new QGroupBox(ui::StaticText(IDD, 0), this);
    auto* grid = new QGridLayout(group);
    grid->addWidget(new QLabel(ui::StaticText(IDD, 1), group), 0, 1);
    grid->addWidget(new QLabel(ui::StaticText(IDD, 2), group), 0, 2);
    for (std::size_t i = 0; i < edits_.size(); ++i) {
        const auto& control = mt::kInkParameterControls[i];
        const int row = 1 + static_cast<int>(i);
        grid->addWidget(new QLabel(InkLevelText(control.edit), group), row, 0);
        edits_[i] = ui::SetControlId(new QLineEdit(group), control.edit);
        grid->addWidget(edits_[i], row, 1);
        current_[i] = ui::MarkDataText(ui::SetControlId(new QLabel(group), control.current));
        current_[i]->setMinimumWidth(60);
        grid->addWidget(current_[i], row, 2);
    }
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(InkLevelButton(IDC_READ_PARAMETERS, group));
    buttons->addWidget(InkLevelButton(IDC_APPLY_PARAMETERS, group));
    grid->addLayout(buttons, 1 + static_cast<int>(edits_.size()), 0, 1, 3);
    grid->setColumnStretch(1, 1);
    return group;
}

// Switches just the first kShownInkColours boxes; those behind them can be ticked whatever the
// switch says. Disabled boxes keep their ticks, and OnOk passes them on as they are.
void CDlgInkLevelSetup::OnShowLevelsChanged(bool on) {
    for (std::size_t i = 0; i < mt::kShownInkColours; ++i)
        colours_[i]->setEnabled(on);
}

// A parameter the board did not answer for gets its edit disabled, and that is how the failure is
// remembered: EditsEnabled later reports it to the rules. A new reading that is answered enables
// the edit again.
void CDlgInkLevelSetup::OnReadParameters() {
    const auto read = rules_->ReadParameters();
    for (std::size_t i = 0; i < read.size(); ++i) {
        current_[i]->setText(ui::ToQString(read[i].text));
        edits_[i]->setEnabled(read[i].answered);
    }
}

std::array<std::string, mt::kInkParameters> CDlgInkLevelSetup::EditTexts() const {
    std::array<std::string, mt::kInkParameters> texts;
    for (std::size_t i = 0; i < texts.size(); ++i)
        texts[i] = edits_[i]->text().toStdString();
    return texts;
}

// Gives the rules the state left by the last OnReadParameters, index for index with EditTexts.
std::array<bool, mt::kInkParameters> CDlgInkLevelSetup::EditsEnabled() const {
    std::array<bool, mt::kInkParameters> enabled{};
    for (std::size_t i = 0; i < enabled.size(); ++i)
        enabled[i] = edits_[i]->isEnabled();
    return enabled;
}

void CDlgInkLevelSetup::ShowEditTexts(const std::array<std::string, mt::kInkParameters>& texts) {
    for (std::size_t i = 0; i < texts.size(); ++i)
        edits_[i]->setText(ui::ToQString(texts[i]));
}

// The texts go to the rules in a local array that is written back to the edits afterwards, so a
// value adjusted by the rules becomes visible.
void CDlgInkLevelSetup::OnApplyParameters() {
    auto texts = EditTexts();
    rules_->ApplyParameters(texts, EditsEnabled());
    ShowEditTexts(texts);
}

void CDlgInkLevelSetup::OnClearErrors() {
    rules_->ClearInkPathErrors();
}

// The ticks are collected by box index, the same order in which the constructor set them.
// refreshTaskPreview_ may be empty and is passed on unchecked for the rules to deal with.
void CDlgInkLevelSetup::OnOk() {
    std::array<bool, mt::kInkColourBoxes> selected{};
    for (std::size_t i = 0; i < selected.size(); ++i)
        selected[i] = colours_[i]->isChecked();
    auto texts = EditTexts();
    const bool done = rules_->Ok(Param(), selected, showLevels_->isChecked(), mirror_->isChecked(), texts,
                                 EditsEnabled(), refreshTaskPreview_);
    // Done before the result is looked at, so that the edits also show the returned texts when the
    // window stays open.
    ShowEditTexts(texts);
    if (done)
        accept();
}

void OpenInkLevelDialog(machine::FrameLink& frame, std::function<void()> refreshTaskPreview,
                        mt::BoardHooks hooks) {
    CDlgInkLevelSetup dialog(frame, std::move(refreshTaskPreview), nullptr, std::move(hooks));
    // exec() blocks until the window closes, so the frame and whatever the callbacks refer to must
    // last that long. The result is not passed on to the caller.
    dialog.exec();
}

} // namespace maintenancewin
