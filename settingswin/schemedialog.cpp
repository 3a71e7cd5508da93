/*
 * Lets the operator pick, edit, add and remove print schemes held in the shared store. The
 * constructor builds and connects the controls and ends with OnInitDialog, which fills the
 * printer's lists and shows the default scheme. ShowProject carries a scheme from the store to the
 * controls, and OnSave reads the controls back into a new scheme for the same index. Both rely on
 * row i of the scheme list being scheme i of the store. A change goes into the store first, and
 * SaveStore then writes the store out.
 */
#include "settingswin/schemedialog.h"

#include "params/printparam.h"
#include "platform/profile.h"
#include "res/strings.h"
#include "settings/printschemes.h"
#include "ui/controls.h"
#include "ui/dialoginputconfirm.h"
#include "ui/messagebox.h"
#include "ui/text.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace settingswin {

namespace {

// Static texts of the template.
enum SchemeText {
    // The values are offsets added to res::kStaticTexts. A First entry opens a run of consecutive
    // texts: the six shutter modes take 1 to 6, so the next run starts at 7. Moving one entry
    // shifts what the runs show.
    kSettingsGroup = 0,
    kFirstShutterMode = 1,      // six
    kSchemeFirstDirection = 7,  // forward, reverse
    kFirstDataSource = 9,       // generated, from the RIP file
    kSchemeFirstWhiteMode = 11, // six
    kDeleteFormat = 17,         // "%s：%s": the delete prompt and the scheme's name
    kSaveFailed = 18,
    kNameControlCharacter = 19,
    kNameTooLong = 20,
};

QString Text(int control) {
    return ui::DialogText(CDiaologSetProject::IDD, control);
}

// Gives a std::string for ui::MessageBox, while the widgets take the QString of ui::StaticText.
std::string StaticString(int n) {
    return res::LoadString(res::DialogTextId(CDiaologSetProject::IDD, res::kStaticTexts + n));
}

// Appends without clearing, so it suits a freshly made combo; calling it again would double the
// entries.
void AddStaticItems(QComboBox* combo, int first, int count) {
    for (int i = 0; i < count; ++i)
        combo->addItem(ui::StaticText(CDiaologSetProject::IDD, first + i));
}

// Clears first, so OnInitDialog can fill the same combo again without doubling its entries.
void AddListItems(QComboBox* combo, const StringList& list) {
    combo->clear();
    for (const auto& entry : list)
        combo->addItem(ui::ToQString(entry));
}

// The print-parameter panel reads this same store, which is why it refills its own scheme list
// after the dialog closes.
settings::CPrintSetProjects& Store() {
    return *settings::GetPrintSetProjects();
}

// Tells the operator why a name cannot be kept; false then.
bool NameAccepted(const std::string& name) {
    switch (settings::CheckSchemeName(name)) {
    case settings::SchemeNameCheck::Ok:
        return true;
    case settings::SchemeNameCheck::ControlCharacter:
        ui::MessageBox(StaticString(kNameControlCharacter));
        return false;
    case settings::SchemeNameCheck::TooLong:
        // This text is a format that takes the longest permitted name length as its argument.
        ui::MessageBox(
            res::FormatString(res::DialogTextId(CDiaologSetProject::IDD, res::kStaticTexts + kNameTooLong),
                              settings::kMaxSchemeNameChars));
        return false;
    }
    // A check result that the switch does not name counts as a refusal.
    return false;
}

} // namespace

CDiaologSetProject::CDiaologSetProject(QWidget* parent) : QDialog(parent), param_(GetPrintParam()) {
    ui::SetControlId(this, IDD);
    setWindowTitle(Text(0));

    scheme_ = ui::MarkDataText(ui::SetControlId(new QComboBox(this), IDC_SCHEME));
    scheme_->setMinimumWidth(200);
    auto* top = new QHBoxLayout;
    top->addWidget(scheme_, 1);
    for (int id : {IDC_ADD, IDC_REMOVE}) {
        auto* button = ui::SetControlId(new QPushButton(Text(id), this), id);
        button->setFixedWidth(32);
        // Dialog buttons are auto-default in Qt, so without this a focused add or remove button
        // would take Enter away from the save button.
        button->setAutoDefault(false);
        top->addWidget(button);
    }

    auto* group = new QGroupBox(ui::StaticText(IDD, kSettingsGroup), this);
    auto* grid = new QGridLayout(group);
    int row = 0;
    // Label and control share one row; the increment comes with the second cell, so the next call
    // starts one row lower. The two check boxes span both columns and advance the row themselves.
    auto addRow = [&](int labelId, QWidget* control) {
        grid->addWidget(new QLabel(Text(labelId), group), row, 0);
        grid->addWidget(control, row++, 1);
    };
    auto combo = [&](int id) { return ui::SetControlId(new QComboBox(group), id); };
    addRow(IDC_PRINT_TYPE, ui::MarkDataText(combo(IDC_PRINT_TYPE)));
    auto* shutter = combo(IDC_SHUTTER);
    // OnSave stores the index of the chosen item, so the order of these texts is part of what a
    // saved scheme means. The same holds for the other lists.
    AddStaticItems(shutter, kFirstShutterMode, settings::kSchemeShutterModes);
    addRow(IDC_SHUTTER, shutter);
    addRow(IDC_DIRECTION, combo(IDC_DIRECTION));
    auto* negative = combo(IDC_NEGATIVE);
    AddStaticItems(negative, kSchemeFirstDirection, 2);
    addRow(IDC_NEGATIVE, negative);
    addRow(IDC_SPEED, combo(IDC_SPEED));
    feather_ = ui::SetControlId(new QCheckBox(Text(IDC_FEATHER), group), IDC_FEATHER);
    grid->addWidget(feather_, row++, 0, 1, 2);
    featherLines_ = ui::SetControlId(new QLineEdit(group), IDC_FEATHER_LINES);
    addRow(IDC_FEATHER_LINES, featherLines_);
    white_ = ui::SetControlId(new QCheckBox(Text(IDC_WHITE), group), IDC_WHITE);
    grid->addWidget(white_, row++, 0, 1, 2);
    auto* source = combo(IDC_WHITE_SOURCE);
    AddStaticItems(source, kFirstDataSource, 2);
    addRow(IDC_WHITE_SOURCE, source);
    auto* whiteMode = combo(IDC_WHITE_MODE);
    AddStaticItems(whiteMode, kSchemeFirstWhiteMode, settings::kSchemeWhitePrintModes);
    addRow(IDC_WHITE_MODE, whiteMode);

    auto* save = ui::SetControlId(new QPushButton(Text(IDC_SAVE), this), IDC_SAVE);
    auto* cancel = ui::SetControlId(new QPushButton(Text(IDC_CANCEL), this), IDC_CANCEL);
    save->setDefault(true);
    cancel->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(save);
    buttons->addWidget(cancel);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(group);
    layout->addLayout(buttons);

    connect(save, &QPushButton::clicked, this, &CDiaologSetProject::OnSave);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui::FindControl<QPushButton>(this, IDC_ADD), &QPushButton::clicked, this,
            &CDiaologSetProject::OnAdd);
    connect(ui::FindControl<QPushButton>(this, IDC_REMOVE), &QPushButton::clicked, this,
            &CDiaologSetProject::OnRemove);
    // This signal also fires when code changes the selection, so ShowProject has to block it while
    // it refills the list.
    connect(scheme_, &QComboBox::currentIndexChanged, this, &CDiaologSetProject::OnSchemeChange);
    // The clicked signal comes from the operator and not from setChecked, so ShowProject has to
    // update the dependent controls itself.
    connect(feather_, &QCheckBox::clicked, this, &CDiaologSetProject::OnFeatherClicked);
    connect(white_, &QCheckBox::clicked, this, &CDiaologSetProject::OnWhiteClicked);
    OnInitDialog();
}

QComboBox* CDiaologSetProject::Combo(int id) const {
    return ui::FindControl<QComboBox>(this, id);
}

void CDiaologSetProject::OnInitDialog() {
    const auto& lists = param_->PrintModeLists;
    AddListItems(Combo(IDC_PRINT_TYPE), lists.PrintTypeDisplayList);
    AddListItems(Combo(IDC_DIRECTION), res::ListEntryTexts(lists.DirectionList));
    AddListItems(Combo(IDC_SPEED), res::ListEntryTexts(lists.SpeedDisplayList));
    // The lists have to be filled before this call, because ShowProject clears the selection of a
    // list that has no item for the value.
    ShowProject(Store().GetDefaultProjectIndex(), true);
}

void CDiaologSetProject::ShowProject(int index, bool refill) {
    auto& store = Store();
    if (refill) {
        // Clearing and refilling moves the current index; unblocked, that would call
        // OnSchemeChange, which would enter ShowProject again with a half-filled list.
        const QSignalBlocker quiet(scheme_);
        scheme_->clear();
        for (int i = 0; i < store.GetCount(); ++i) {
            std::string name;
            store.GetProjectName(i, name);
            scheme_->addItem(ui::ToQString(name));
        }
        scheme_->setCurrentIndex(index >= 0 && index < scheme_->count() ? index : -1);
    }
    const settings::OnePrintSet s = store.GetProject(index);
    // a value that is no item leaves its list without a selection
    auto select = [this](int id, int value) {
        // With six shutter modes the valid values are 0 to 5, so a stored 6 gives -1 and shows
        // nothing selected.
        QComboBox* combo = Combo(id);
        combo->setCurrentIndex(value >= 0 && value < combo->count() ? value : -1);
    };
    select(IDC_PRINT_TYPE, s.PrintResolution);
    select(IDC_SHUTTER, s.UVlight);
    select(IDC_DIRECTION, s.WetherSingleWay);
    select(IDC_NEGATIVE, s.WetherNegtive);
    select(IDC_SPEED, s.PrintSpeed);
    feather_->setChecked(s.WetherFeather != 0);
    featherLines_->setText(QString::number(s.FeatherLineNum));
    white_->setChecked(s.PrintWhite != 0);
    select(IDC_WHITE_SOURCE, s.WhiteDataSource);
    select(IDC_WHITE_MODE, s.WhitePrintMode);
    EnableDependents();
}

void CDiaologSetProject::EnableDependents() {
    OnFeatherClicked();
    OnWhiteClicked();
}

// The edit keeps its text while disabled and OnSave stores the number anyway, so switching
// feathering off and on again loses nothing.
void CDiaologSetProject::OnFeatherClicked() {
    featherLines_->setEnabled(feather_->isChecked());
}

void CDiaologSetProject::OnWhiteClicked() {
    Combo(IDC_WHITE_SOURCE)->setEnabled(white_->isChecked());
    Combo(IDC_WHITE_MODE)->setEnabled(white_->isChecked());
}

// The rows themselves are unchanged here, so the values are shown without a refill.
void CDiaologSetProject::OnSchemeChange() {
    ShowProject(scheme_->currentIndex(), false);
}

bool CDiaologSetProject::SaveStore() {
    if (Store().Save())
        return true;
    ui::MessageBox(StaticString(kSaveFailed));
    return false;
}

void CDiaologSetProject::OnSave() {
    auto& store = Store();
    const int selected = scheme_->currentIndex();
    // Without a selected scheme there is no index to update, so nothing is stored.
    if (store.GetCount() == 0 || selected < 0)
        return;
    settings::OnePrintSet s;
    // The name comes from the list entry, so saving changes the values of a scheme but not its
    // name.
    s.Name = scheme_->currentText().toStdString();
    s.UVlight = Combo(IDC_SHUTTER)->currentIndex();
    s.PrintResolution = Combo(IDC_PRINT_TYPE)->currentIndex();
    s.WetherSingleWay = Combo(IDC_DIRECTION)->currentIndex();
    s.WetherNegtive = Combo(IDC_NEGATIVE)->currentIndex();
    s.PrintSpeed = Combo(IDC_SPEED)->currentIndex();
    s.WetherFeather = feather_->isChecked() ? 1 : 0;
    s.FeatherLineNum = platform::profile::ParseDecimalInt(featherLines_->text().toStdString());
    s.PrintWhite = white_->isChecked() ? 1 : 0;
    s.WhiteDataSource = Combo(IDC_WHITE_SOURCE)->currentIndex();
    s.WhitePrintMode = Combo(IDC_WHITE_MODE)->currentIndex();
    // a name the file gave with a control character cannot be written back
    if (!NameAccepted(s.Name) || !store.UpdateProject(selected, s))
        return;
    // After a failed write the scheme becomes neither the default nor the applied one, though the
    // store in memory already holds its new values.
    if (!SaveStore())
        return;
    store.SetDefaultProjectIndex(selected);
    store.ApplyProject(selected);
    ui::MessageBox(res::LoadString(kSavedMessage), {}, platform::MessageButtons::OkCancel);
}

void CDiaologSetProject::OnAdd() {
    const int count = scheme_->count();
    // The count taken before the addition serves twice: with three schemes the prompt proposes
    // "4", and 3 is the index at which the new scheme is then shown.
    const auto name = ui::AskName(res::LoadString(kNamePrompt), std::to_string(count + 1), this);
    if (!name || !NameAccepted(*name))
        return;
    auto& store = Store();
    // The new scheme starts from the values of the default scheme, not from edits still standing
    // in the controls.
    settings::OnePrintSet s = store.GetProject(store.GetDefaultProjectIndex());
    s.Name = *name;
    store.AddProject(s);
    ShowProject(count, true);
    SaveStore();
}

void CDiaologSetProject::OnRemove() {
    auto& store = Store();
    const int selected = scheme_->currentIndex();
    if (store.GetCount() == 0 || selected < 0)
        return;
    // The name is fetched before the removal, since the prompt has to show it.
    std::string name;
    store.GetProjectName(selected, name);
    const std::string prompt = res::FormatString(res::DialogTextId(IDD, res::kStaticTexts + kDeleteFormat),
                                                 res::LoadString(kDeletePrompt).c_str(), name.c_str());
    if (ui::MessageBox(prompt, {}, platform::MessageButtons::OkCancel) == platform::MessageAnswer::Ok) {
        store.RemoveProject(selected);
        // The default index is read anew, after the removal, because the indices may have moved.
        ShowProject(store.GetDefaultProjectIndex(), true);
    }
    // The write follows either answer; after a declined prompt it stores the list as it was.
    SaveStore();
}

} // namespace settingswin
