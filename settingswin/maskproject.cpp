/*
 * Shows one mask of the shared mask list in a dialog and writes the operator's changes back to it.
 * Build creates the controls, then ShowMask fills them and ends in OnPerColour, which makes the
 * mask chosen in combo 1170 the list's default and shows either its common values or those of one
 * colour. Saving reads the controls, lets the settings rules work out the mask to store, and puts
 * that into the list before applying and saving it. The chosen index of combo 1170 links the
 * dialog to the list, so the combo has to be refilled whenever masks are added or removed.
 */
#include "settingswin/maskproject.h"

#include "platform/messagebox.h"
#include "res/strings.h"
#include "ui/controls.h"
#include "ui/dialoginputconfirm.h"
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
#include <QVBoxLayout>

namespace settingswin {

namespace st = settings;

namespace {

// The position in this array becomes the button's id in the group, and so the colour number that
// Colour() and OnColour pass on: button 2026 stands for colour 2.
constexpr int kColourButtons[kMaskChannels] = {2024, 2025, 2026, 2027, 2028};
// The advanced edits: start density, dot-removal ratio, big-dot width, length and noise.
constexpr int kValueEdits[] = {1992, 1996, 1993, 1994, 1995};
// Offsets into the dialog's static texts. The lists take consecutive runs from their first offset:
// three from 2, five from 5, four from 10 and six from 14, so the last kind is text 19, just
// before kInvalidName.
enum MaskText {
    kBasicGroup = 0,
    kAdvancedGroup = 1,
    kFeatherModes = 2,
    kFine = 5,
    kSolid = 10,
    kKinds = 14,
    kInvalidName = 20
};

QString DialogText(int control) {
    return ui::ToQString(res::LoadString(res::DialogTextId(st::kMaskEditorId, control)));
}
QString Static(int n) {
    return DialogText(res::kStaticTexts + n);
}

CMaskConfigList& List() {
    return *GetMaskConfigList();
}

// A plain decimal conversion: the leading digits (with their sign), 0 when there are none.
int LeadingNumber(const QString& text) {
    const std::string s = text.trimmed().toStdString();
    long long value = 0;
    std::size_t i = 0;
    const bool negative = !s.empty() && s[0] == '-';
    if (!s.empty() && (s[0] == '-' || s[0] == '+'))
        ++i;
    // For "-12.5" the sign has moved i to 1, value becomes 1 and then 12, the point ends the loop
    // and the result is -12.
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9' && value < 1'000'000'000; ++i)
        value = value * 10 + (s[i] - '0');
    return static_cast<int>(negative ? -value : value);
}

} // namespace

CDialogMaskProject::CDialogMaskProject(QWidget* parent) : QDialog(parent) {
    setWindowTitle(DialogText(res::kCaption));
    Build();
    // Needs the widgets that Build has filed in combos_ and edits_, so it can't come earlier.
    ShowMask(List().GetDefaultMaskIndex(), true);
}

void CDialogMaskProject::Build() {
    auto* layout = new QVBoxLayout(this);
    // Puts caption and list side by side and files the list under its id; the box is returned so
    // that the caller can add its items.
    const auto combo = [this](QGridLayout* g, int id, int row) {
        auto* box = ui::SetControlId(new QComboBox(this), id);
        g->addWidget(new QLabel(DialogText(id), this), row, 0);
        g->addWidget(box, row, 1);
        combos_[id] = box;
        return box;
    };
    const auto edit = [this](QGridLayout* g, int id, int row) {
        auto* box = ui::SetControlId(new QLineEdit(this), id);
        g->addWidget(new QLabel(DialogText(id), this), row, 0);
        g->addWidget(box, row, 1);
        edits_[id] = box;
        return box;
    };

    auto* top = new QGridLayout;
    combo(top, 1170, 0);
    auto* add = ui::SetControlId(new QPushButton(DialogText(1984), this), 1984);
    auto* remove = ui::SetControlId(new QPushButton(DialogText(1985), this), 1985);
    top->addWidget(add, 0, 2);
    top->addWidget(remove, 0, 3);
    layout->addLayout(top);

    auto* basic = new QGroupBox(Static(kBasicGroup), this);
    auto* bg = new QGridLayout(basic);
    QComboBox* mode = combo(bg, 1986, 0);
    for (int i = 0; i < 3; ++i)
        mode->addItem(Static(kFeatherModes + i));
    QComboBox* fine = combo(bg, 1987, 1);
    for (int i = 0; i < 5; ++i)
        fine->addItem(Static(kFine + i));
    edit(bg, 1988, 2);
    // Text 1989 is the caption in front of this label; the number itself is written by ShowMask.
    rowLimit_ = ui::SetControlId(new QLabel(this), 1989);
    auto* maxRow = new QHBoxLayout;
    maxRow->addWidget(new QLabel(DialogText(1989), this));
    maxRow->addWidget(rowLimit_);
    bg->addLayout(maxRow, 2, 2);
    QComboBox* solid = combo(bg, 1990, 3);
    for (int i = 0; i < 4; ++i)
        solid->addItem(Static(kSolid + i));
    layout->addWidget(basic);

    auto* colourRow = new QHBoxLayout;
    perColour_ = ui::SetControlId(new QCheckBox(DialogText(853), this), 853);
    colourRow->addWidget(perColour_);
    colours_ = new QButtonGroup(this);
    for (int c = 0; c < kMaskChannels; ++c) {
        auto* radio =
            ui::SetControlId(new QRadioButton(DialogText(kColourButtons[c]), this), kColourButtons[c]);
        colours_->addButton(radio, c);
        colourRow->addWidget(radio);
    }
    layout->addLayout(colourRow);

    auto* advanced = new QGroupBox(Static(kAdvancedGroup), this);
    auto* ag = new QGridLayout(advanced);
    QComboBox* kind = combo(ag, 1991, 0);
    for (int i = 0; i < 6; ++i)
        kind->addItem(Static(kKinds + i));
    // This is the order on the screen. kValueEdits names the same edits in the order of the mask
    // values, where 1996 comes second.
    for (int row = 1; int id : {1992, 1993, 1994, 1995, 1996})
        edit(ag, id, row++);
    layout->addWidget(advanced);

    auto* buttons = new QHBoxLayout;
    save_ = ui::SetControlId(new QPushButton(DialogText(1), this), 1);
    auto* cancel = ui::SetControlId(new QPushButton(DialogText(2), this), 2);
    buttons->addStretch();
    buttons->addWidget(save_);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);

    ui::MarkDataText(combos_[1170]); // mask names
    // activated, clicked and idClicked are raised by the user's actions, not by setCurrentIndex or
    // setChecked. ShowMask can therefore set the controls without running these handlers, and has
    // to call OnPerColour itself.
    connect(combos_[1170], &QComboBox::activated, this, [this](int index) { ShowMask(index, false); });
    connect(perColour_, &QCheckBox::clicked, this, &CDialogMaskProject::OnPerColour);
    connect(colours_, &QButtonGroup::idClicked, this, &CDialogMaskProject::OnColour);
    connect(save_, &QPushButton::clicked, this, &CDialogMaskProject::OnSave);
    connect(add, &QPushButton::clicked, this, &CDialogMaskProject::OnAdd);
    connect(remove, &QPushButton::clicked, this, &CDialogMaskProject::OnRemove);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void CDialogMaskProject::ShowValues(const st::MaskValues& v) {
    combos_[1991]->setCurrentIndex(v.kind >= 0 && v.kind < combos_[1991]->count() ? v.kind : -1);
    // Same order as kValueEdits, since the loop pairs the two by position.
    const int numbers[] = {v.startPercent, v.addScale, v.bigX, v.bigY, v.noise};
    for (int i = 0; i < 5; ++i)
        edits_[kValueEdits[i]]->setText(QString::number(numbers[i]));
}

// With `refill` the name list is rebuilt, which is needed after an add or a removal; without it
// the combo must already stand on `index`, because OnPerColour at the end takes the mask from the
// combo and not from this argument.
void CDialogMaskProject::ShowMask(int index, bool refill) {
    const OneMaskConfig mask = List().GetMask(index);
    if (refill) {
        combos_[1170]->clear();
        for (int i = 0; i < List().GetCount(); ++i) {
            std::string name;
            List().GetMaskName(i, name);
            combos_[1170]->addItem(ui::ToQString(name));
        }
        combos_[1170]->setCurrentIndex(index >= 0 && index < combos_[1170]->count() ? index : -1);
        save_->setEnabled(true);
    }
    ShowValues(st::ShownMaskValues(mask, false, 0));
    const auto select = [](QComboBox* box, int i) {
        box->setCurrentIndex(i >= 0 && i < box->count() ? i : -1);
    };
    select(combos_[1986], mask.nFeatherMode);
    select(combos_[1987], mask.nFeatherBoost);
    rowLimit_->setText(QString::number(GetMaskRowLimit()));
    edits_[1988]->setText(QString::number(mask.nFeatherLine));
    select(combos_[1990], mask.nSCMode);
    // Selects colour 0 before OnPerColour asks Colour(), so a newly shown mask starts with its
    // first colour.
    colours_->button(0)->setChecked(true);
    perColour_->setChecked(mask.nSpColorMode == 1);
    OnPerColour();
}

// The group gives -1 when no button is checked; OnSave tests for that.
int CDialogMaskProject::Colour() const {
    return colours_->checkedId();
}

// The colour buttons can be used just while the box is checked. Unchecked, the colour is still
// passed along, but with `on` false.
void CDialogMaskProject::OnPerColour() {
    const bool on = perColour_->isChecked();
    for (QAbstractButton* button : colours_->buttons())
        button->setEnabled(on);
    const int index = combos_[1170]->currentIndex();
    List().SetDefaultMaskIndex(index);
    ShowValues(st::ShownMaskValues(List().GetMask(index), on, Colour()));
}

// Passes true without looking at the box, because the buttons that lead here are enabled just
// while it is checked.
void CDialogMaskProject::OnColour(int colour) {
    const int index = combos_[1170]->currentIndex();
    List().SetDefaultMaskIndex(index);
    ShowValues(st::ShownMaskValues(List().GetMask(index), true, colour));
}

void CDialogMaskProject::OnSave() {
    const int index = combos_[1170]->currentIndex();
    List().SetDefaultMaskIndex(index);
    // Filled by position: kind, start density, dot-removal ratio, then big-dot width, length and
    // noise. A changed order would store numbers in the wrong fields without a compiler error.
    const st::MaskValues values{combos_[1991]->currentIndex(),       LeadingNumber(edits_[1992]->text()),
                                LeadingNumber(edits_[1996]->text()), LeadingNumber(edits_[1993]->text()),
                                LeadingNumber(edits_[1994]->text()), LeadingNumber(edits_[1995]->text())};
    const st::MaskBasics basics{combos_[1986]->currentIndex(), combos_[1987]->currentIndex(),
                                LeadingNumber(edits_[1988]->text()), combos_[1990]->currentIndex()};
    const OneMaskConfig mask = st::StoreMaskValues(List().GetMask(index), perColour_->isChecked(), Colour(),
                                                   values, basics, GetMaskRowLimit());
    // The list gets the new mask first, so that ApplyMask and Save work with the values just
    // stored.
    List().SetMask(index, mask);
    List().ApplyMask(index);
    List().Save();
    // the fields show what is stored, and a value stored otherwise than typed is told
    std::array<std::string, 6> typed;
    // Has to happen before ShowValues and the setText of 1988 overwrite what the operator typed,
    // or there would be nothing left to compare.
    for (std::size_t i = 0; i < typed.size(); ++i)
        typed[i] = edits_[st::kMaskValueEdits[i]]->text().toStdString();
    const auto changed = st::MaskStoredOtherwise(mask, perColour_->isChecked(), Colour(), typed);
    // With separate colours and no colour chosen there are no values to show, so the edits stay as
    // they are.
    if (!perColour_->isChecked() || Colour() >= 0)
        ShowValues(st::ShownMaskValues(mask, perColour_->isChecked(), Colour()));
    edits_[1988]->setText(QString::number(mask.nFeatherLine));
    machine::TellStoredOtherwise(changed);
}

void CDialogMaskProject::OnAdd() {
    const auto name =
        ui::AskName(res::LoadString(st::kMaskNamePrompt), std::to_string(List().GetCount() + 1), this);
    if (!name)
        return;
    // The existing names are collected so that the check can refuse a duplicate.
    std::vector<std::string> names;
    for (int i = 0; i < List().GetCount(); ++i) {
        std::string existing;
        List().GetMaskName(i, existing);
        names.push_back(existing);
    }
    switch (st::CheckNewMaskName(*name, names)) {
    case st::NameRefusal::Exists:
        platform::ShowMessageBox("", st::kNameExists);
        return;
    case st::NameRefusal::Invalid:
        platform::ShowMessageBox("", Static(kInvalidName).toStdString());
        return;
    case st::NameRefusal::None:
        break;
    }
    // The new mask starts as a copy of the default one, which is the mask on show, and differs
    // from it just in its name.
    OneMaskConfig copy = List().GetMask(List().GetDefaultMaskIndex());
    copy.Name = *name;
    if (!List().AddMask(copy))
        return;
    // Shows the last mask of the list, with the names refilled. This also makes it the default
    // before the list is saved.
    ShowMask(List().GetCount() - 1, true);
    List().Save();
}

void CDialogMaskProject::OnRemove() {
    const int index = combos_[1170]->currentIndex();
    // An index of 0 or below covers both the first mask, which can't be removed, and a combo
    // without selection (-1).
    if (List().GetCount() <= 1 || index <= 0)
        return;
    std::string name;
    List().GetMaskName(index, name);
    const std::string question = res::LoadString(st::kDeletePrompt) + "：" + name;
    if (platform::ShowMessageBox("", question, platform::MessageButtons::OkCancel) ==
        platform::MessageAnswer::Ok) {
        List().RemoveMask(index);
        // Asks the list again for its default, since `index` no longer stands for the removed
        // mask, and refills the names to bring the combo back in step.
        ShowMask(List().GetDefaultMaskIndex(), true);
    }
    List().Save();
}

} // namespace settingswin
