/*
 * Edits the white-head settings on a page and the varnish settings in a small dialog. The page
 * works on a copy, values_: LoadFromParams fills it and Show puts it on the controls, then Read
 * takes the controls back and StoreToParams passes the copy on to the print parameters. Functions
 * in settings decide which controls are enabled, and Apply carries that out by control id. The
 * varnish dialog bypasses values_ and stores and saves at its own OK, whatever the page's buttons
 * do later. RunWhiteHeadDialog hosts the page outside the sheet with buttons of its own.
 */
#include "settingswin/whiteheadsetup.h"

#include "params/paramsave.h"
#include "params/printparam.h"
#include "ui/controls.h"
#include "ui/exchange.h"
#include "ui/text.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace settingswin {

namespace {

// Static texts of the page: the groups, the note, the lists' items.
enum WhiteText {
    // The values are indexes for StaticText. A list's items follow on from its first index, so the
    // modes run from 10 to 19 and the sources are 20 and 21.
    kWhitePageGroup = 0,
    kWhiteAdvancedGroup = 1,
    kSuperNote = 2,
    kShrinkGroup = 3,
    kHeadGroup = 4,
    kBaseGroup = 5,
    kHalfItems = 6,   // 2 items
    kModeItems = 10,  // 10 items
    kSourceItems = 20 // 2 items
};
// Position i here pairs with values_.base[i], so the order must not change. Positions 4 and 5
// (1654 and 1655) are usable only with the special layout.
constexpr int kColourBoxes[] = {1650, 1651, 1652, 1653, 1654, 1655};

// The page exchanges list indexes, not the numbers shown: "3" is index 2 in a list from 1 to 8,
// but index 3 in a list from 0 to 8.
QComboBox* NumberList(QComboBox* box, int from, int to) {
    for (int n = from; n <= to; ++n)
        box->addItem(QString::number(n));
    return box;
}

} // namespace

CWhiteHeadSetup::CWhiteHeadSetup(machine::FrameLink& frame) : CSettingsPage(frame, IDD) {}

// Must run before any method that touches the controls. The maps are read with operator[], which
// would insert a null pointer for an id that was not registered here, so an id used elsewhere in
// the class needs its control created in this method.
void CWhiteHeadSetup::Build() {
    auto* layout = new QGridLayout(this);
    const auto check = [this](int id, QWidget* parent) {
        auto* box = ui::SetControlId(new QCheckBox(Text(id), parent), id);
        checks_[id] = box;
        return box;
    };
    const auto combo = [this](QGridLayout* g, int id, int row) {
        QComboBox* box = AddCombo(g, id, row);
        combos_[id] = box;
        return box;
    };

    auto* white = new QGroupBox(StaticText(kWhitePageGroup), this);
    auto* wg = new QGridLayout(white);
    wg->addWidget(check(1230, white), 0, 0, 1, 2);
    combo(wg, 580, 1);
    combo(wg, 1229, 2)->addItems({StaticText(kSourceItems), StaticText(kSourceItems + 1)});
    NumberList(combo(wg, 1231, 3), 1, 8);
    NumberList(combo(wg, 810, 4), 0, 8);
    edits_[560] = AddEdit(wg, 560, 5);
    edits_[362] = AddEdit(wg, 362, 6);
    QComboBox* half = combo(wg, 1170, 7);
    half->addItems({StaticText(kHalfItems), StaticText(kHalfItems + 1)});
    // Rows 5 to 7 are hidden, label and field alike. The fields 560 and 362 must still exist,
    // because Show and Read carry verPos and forbidHoles through them. itemAtPosition gives null
    // for an empty cell, so both columns have to be filled before this loop.
    for (int row : {5, 6, 7})
        for (int column : {0, 1})
            wg->itemAtPosition(row, column)->widget()->setVisible(false);
    layout->addWidget(white, 0, 0, 2, 1);

    auto* advanced = new QGroupBox(StaticText(kWhiteAdvancedGroup), this);
    auto* ag = new QVBoxLayout(advanced);
    ag->addWidget(check(835, advanced));
    auto* note = new QLabel(StaticText(kSuperNote), advanced);
    note->setWordWrap(true);
    ag->addWidget(note);
    layout->addWidget(advanced, 0, 1);

    auto* shrink = new QGroupBox(StaticText(kShrinkGroup), this);
    auto* sg = new QGridLayout(shrink);
    edits_[1465] = AddEdit(sg, 1465, 0);
    edits_[1076] = AddEdit(sg, 1076, 1);
    layout->addWidget(shrink, 1, 1);

    auto* heads = new QGroupBox(StaticText(kHeadGroup), this);
    auto* hg = new QHBoxLayout(heads);
    for (int id : settings::kWhiteRowBoxes)
        hg->addWidget(check(id, heads));
    hg->addWidget(check(1529, heads));
    layout->addWidget(heads, 2, 0, 1, 2);

    auto* base = new QGroupBox(StaticText(kBaseGroup), this);
    auto* bg = new QHBoxLayout(base);
    bg->addWidget(check(settings::kAllBox, base));
    for (int id : kColourBoxes)
        bg->addWidget(check(id, base));
    layout->addWidget(base, 3, 0, 1, 2);

    // The "#" target leads nowhere; it only makes the text a link, so that linkActivated fires and
    // opens the varnish dialog.
    auto* link = ui::MakeLinkLabel("<a href=\"#\">" + Text(1915) + "</a>", 1915, this);
    layout->addWidget(link, 4, 0);
    layout->setRowStretch(5, 1);

    // The signals clicked, activated and textEdited come from user actions only. Their
    // counterparts toggled, currentIndexChanged and textChanged would also fire while Show sets
    // the controls, and would mark a freshly loaded page as modified.
    connect(checks_[1230], &QCheckBox::clicked, this, &CWhiteHeadSetup::OnPrintWhite);
    connect(combos_[1229], &QComboBox::activated, this, &CWhiteHeadSetup::OnDataSource);
    connect(checks_[settings::kAllBox], &QCheckBox::clicked, this, &CWhiteHeadSetup::OnAllColours);
    connect(link, &QLabel::linkActivated, this, &CWhiteHeadSetup::OnVarnishLink);
    for (int id : {560, 1465, 1076})
        connect(edits_[id], &QLineEdit::textEdited, this, [this] { SetModified(); });
    for (int id : {1231, 580, 810, 1170})
        connect(combos_[id], &QComboBox::activated, this, [this] { SetModified(); });
    for (int id : {1519, 1520, 1521, 1522, 835, 1650, 1651, 1652, 1653, 1654, 1655})
        connect(checks_[id], &QCheckBox::clicked, this, [this] { SetModified(); });
}

bool CWhiteHeadSetup::OnInitDialog() {
    Build();
    LoadFromParams();
    return true;
}

// Can be called again to drop unsaved edits, since values_ and the mode list are both rebuilt from
// the parameters.
void CWhiteHeadSetup::LoadFromParams() {
    const PrintParam& param = *GetPrintParam();
    values_ = settings::LoadWhitePage(param);
    std::vector<std::string> modes;
    for (int i = 0; i < settings::kPrintModes; ++i)
        modes.push_back(StaticText(kModeItems + i).toStdString());
    // The rows have to be in place before Show runs: clear drops the selection, and
    // setCurrentIndex cannot select a row that does not exist yet.
    combos_[580]->clear();
    for (const std::string& text : settings::PrintModeItems(param, modes))
        combos_[580]->addItem(ui::ToQString(text));
    const bool special = settings::WhiteLayoutOf(param).special;
    checks_[1654]->setEnabled(special);
    checks_[1655]->setEnabled(special);
    Show();
    // Comes after Show and before Apply, so if the states passed to Apply name control 580 as
    // well, they have the last word.
    if (values_.verPos < 0)
        combos_[580]->setEnabled(false);
    LabelVarnishRows(true);
    Apply(settings::WhiteControlStates(param, values_));
}

void CWhiteHeadSetup::Show() {
    checks_[1230]->setChecked(values_.printWhite);
    combos_[580]->setCurrentIndex(values_.printMode);
    combos_[1229]->setCurrentIndex(values_.dataSource);
    combos_[1231]->setCurrentIndex(values_.density);
    combos_[810]->setCurrentIndex(values_.groupsInUse);
    checks_[835]->setChecked(values_.superColor);
    for (std::size_t k = 0; k < settings::kWhiteRowBoxes.size(); ++k)
        checks_[settings::kWhiteRowBoxes[k]]->setChecked(values_.whiteRows[k]);
    checks_[1529]->setChecked(values_.colourHeads);
    checks_[settings::kAllBox]->setChecked(values_.all);
    for (std::size_t i = 0; i < std::size(kColourBoxes); ++i)
        checks_[kColourBoxes[i]]->setChecked(values_.base[i]);
    ui::ShowValues dx;
    dx.Int(edits_[560], values_.verPos).Int(edits_[362], values_.forbidHoles);
    dx.Real(edits_[1465], values_.shrinkLeft).Real(edits_[1076], values_.shrinkRight);
}

// The state of the "all" box is not read, because OnAllColours already keeps values_.all in step
// with it. The text fields come last and decide the result, so on false values_ may already hold
// the new box and list states, while the print parameters are still untouched.
bool CWhiteHeadSetup::Read() {
    values_.printWhite = checks_[1230]->isChecked();
    values_.printMode = combos_[580]->currentIndex();
    values_.dataSource = combos_[1229]->currentIndex();
    values_.density = combos_[1231]->currentIndex();
    values_.groupsInUse = combos_[810]->currentIndex();
    values_.superColor = checks_[835]->isChecked();
    for (std::size_t k = 0; k < settings::kWhiteRowBoxes.size(); ++k)
        values_.whiteRows[k] = checks_[settings::kWhiteRowBoxes[k]]->isChecked();
    values_.colourHeads = checks_[1529]->isChecked();
    for (std::size_t i = 0; i < std::size(kColourBoxes); ++i)
        values_.base[i] = checks_[kColourBoxes[i]]->isChecked();
    return ui::UpdateData(true, [this](ui::DataExchange& dx) {
        dx.Int(edits_[560], values_.verPos).Int(edits_[362], values_.forbidHoles);
        dx.Real(edits_[1465], values_.shrinkLeft).Real(edits_[1076], values_.shrinkRight);
    });
}

bool CWhiteHeadSetup::StoreToParams() {
    // The controls exist only once OnInitDialog has run Build. Before that there is nothing to
    // read, and the parameters stay as they are.
    if (!Created())
        return true;
    if (!Read())
        return false;
    settings::StoreWhitePage(*GetPrintParam(), values_);
    return true;
}

// On false neither file is written, and RunWhiteHeadDialog keeps its dialog open.
bool CWhiteHeadSetup::OnStandAloneOk() {
    if (!StoreToParams())
        return false;
    // the heads' print list is kept with the job set-up, not with the daily settings
    SaveParam();
    SavePrintSetupParam();
    return true;
}

// Ids with no control on this page are skipped, and controls that the list does not name keep
// their present state.
void CWhiteHeadSetup::Apply(const std::vector<std::pair<int, bool>>& states) {
    for (const auto& [id, on] : states)
        if (auto* w = ui::FindControl<QWidget>(this, id))
            w->setEnabled(on);
}

// At load the labels start from the resource texts; later they start from what the boxes show now.
// WhiteRowTexts gets the flag too, so it can tell a fresh text from one it has already worked on.
void CWhiteHeadSetup::LabelVarnishRows(bool atLoad) {
    std::array<std::string, 4> texts;
    for (std::size_t k = 0; k < texts.size(); ++k)
        texts[k] = (atLoad ? Text(settings::kWhiteRowBoxes[k]) : checks_[settings::kWhiteRowBoxes[k]]->text())
                       .toStdString();
    texts = settings::WhiteRowTexts(*GetPrintParam(), texts, atLoad);
    for (std::size_t k = 0; k < texts.size(); ++k)
        checks_[settings::kWhiteRowBoxes[k]]->setText(ui::ToQString(texts[k]));
}

// Only the two values that this handler takes from the controls are refreshed. The rest of values_
// stays as last loaded or read, since a full Read happens only when storing.
void CWhiteHeadSetup::OnPrintWhite() {
    values_.printWhite = checks_[1230]->isChecked();
    values_.dataSource = combos_[1229]->currentIndex();
    Apply(settings::WhiteControlStates(*GetPrintParam(), values_));
    SetModified();
}

void CWhiteHeadSetup::OnDataSource() {
    values_.dataSource = combos_[1229]->currentIndex();
    Apply(settings::DataSourceStates(*GetPrintParam(), values_.dataSource));
    SetModified();
}

// Works from values_ rather than from the check mark Qt has just changed: after the toggle, the
// boxes are set from values_, the "all" box included.
void CWhiteHeadSetup::OnAllColours() {
    settings::ToggleAllColours(settings::WhiteLayoutOf(*GetPrintParam()), values_);
    const bool special = settings::WhiteLayoutOf(*GetPrintParam()).special;
    for (std::size_t i = 0; i < std::size(kColourBoxes); ++i) {
        // Without the special layout the loop changes only 1650 to 1653; 1654 and 1655 stay
        // disabled, as LoadFromParams left them.
        if (i >= 4 && !special)
            continue;
        checks_[kColourBoxes[i]]->setChecked(values_.base[i]);
        // The single colours are locked while "all" is on and released when it goes off.
        checks_[kColourBoxes[i]]->setEnabled(!values_.all);
    }
    checks_[settings::kAllBox]->setChecked(values_.all);
    SetModified();
}

void CWhiteHeadSetup::OnVarnishLink() {
    CVarnishHeadSetup dialog(nullptr);
    runDialog(dialog);
    // The row labels depend on the print parameters, which the dialog's OK may just have changed.
    // After a cancel this simply runs on the same parameters.
    LabelVarnishRows(false);
}

// ---- varnish ----

CVarnishHeadSetup::CVarnishHeadSetup(QWidget* parent) : QDialog(parent) {
    setWindowTitle(ui::DialogText(IDD, 0));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(ui::StaticText(IDD, 0), this));
    auto* boxes = new QHBoxLayout;
    for (int id : settings::kVarnishBoxes) {
        groups_[id] = ui::SetControlId(new QCheckBox(ui::DialogText(IDD, id), this), id);
        boxes->addWidget(groups_[id]);
    }
    layout->addLayout(boxes);
    auto* grid = new QGridLayout;
    density_ = ui::SetControlId(new QComboBox(this), 1914);
    NumberList(density_, 1, 8);
    mode_ = ui::SetControlId(new QComboBox(this), 1170);
    mode_->addItems({ui::StaticText(IDD, 1), ui::StaticText(IDD, 2)});
    grid->addWidget(new QLabel(ui::DialogText(IDD, 1914), this), 0, 0);
    grid->addWidget(density_, 0, 1);
    grid->addWidget(new QLabel(ui::DialogText(IDD, 1170), this), 1, 0);
    grid->addWidget(mode_, 1, 1);
    layout->addLayout(grid);
    auto* buttons = new QDialogButtonBox(this);
    ui::SetControlId(buttons->addButton(ui::DialogText(IDD, 1), QDialogButtonBox::AcceptRole), 1);
    ui::SetControlId(buttons->addButton(ui::DialogText(IDD, 2), QDialogButtonBox::RejectRole), 2);
    connect(buttons, &QDialogButtonBox::accepted, this, &CVarnishHeadSetup::OnOkButton);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    // Has to come last, as it sets the controls created above. The values are those at
    // construction, which is why OnVarnishLink makes a new dialog for each opening.
    OnInitDialog();
}

void CVarnishHeadSetup::OnInitDialog() {
    const settings::VarnishValues v = settings::OpenVarnish(*GetPrintParam());
    density_->setCurrentIndex(v.density);
    mode_->setCurrentIndex(v.mode);
    // Box k belongs to group k; OnOkButton relies on the same pairing when it reads the boxes
    // back.
    for (std::size_t k = 0; k < settings::kVarnishBoxes.size(); ++k)
        groups_[settings::kVarnishBoxes[k]]->setChecked(v.groups[k]);
}

// The class stores its controls only here, so leaving through Cancel discards the edits.
void CVarnishHeadSetup::OnOkButton() {
    settings::VarnishValues v;
    v.density = density_->currentIndex();
    v.mode = mode_->currentIndex();
    for (std::size_t k = 0; k < settings::kVarnishBoxes.size(); ++k)
        v.groups[k] = groups_[settings::kVarnishBoxes[k]]->isChecked();
    settings::StoreVarnish(*GetPrintParam(), v);
    // the group list is machine configuration, which the daily save leaves out
    SaveParam();
    SaveMachineParam();
    accept();
}

// ---- the page on its own ----

int RunWhiteHeadDialog(machine::FrameLink& frame, QWidget* parent,
                       const std::function<void(QDialog&)>& onOpen) {
    QDialog dialog(parent);
    // Created without a parent; adding it to the layout makes the dialog its owner, so it is
    // destroyed with the dialog on return.
    auto* page = new CWhiteHeadSetup(frame);
    dialog.setWindowTitle(page->Caption());
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(page);
    page->Create();
    // the page's own OK and Cancel are hidden: the dialog's buttons are the sheets'
    auto* buttons = new QDialogButtonBox(&dialog);
    ui::SetControlId(
        buttons->addButton(SheetText(res::DialogTextId(kSheetTexts, ui::IDOK)), QDialogButtonBox::AcceptRole),
        ui::IDOK);
    ui::SetControlId(buttons->addButton(SheetText(res::DialogTextId(kSheetTexts, ui::IDCANCEL)),
                                        QDialogButtonBox::RejectRole),
                     ui::IDCANCEL);
    // The dialog closes as accepted only after the page has stored its values; if a field cannot
    // be read, it stays open and the input is kept.
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, [&dialog, page] {
        if (page->OnStandAloneOk())
            dialog.accept();
    });
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    // Runs after the buttons are added, so the hook can find and press them.
    if (onOpen)
        onOpen(dialog);
    return dialog.exec() == QDialog::Accepted ? ui::IDOK : ui::IDCANCEL;
}

} // namespace settingswin
