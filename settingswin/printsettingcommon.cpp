/*
 * Runs the page of general print options and switches the program from one printer to another.
 * Values pass from the working record through values_ into the controls and back. The four feather
 * controls have a second source, the mask list: RefreshMaskChoice puts the default mask's values
 * over those loaded from the record, and OnOK writes mask 0 back before the record. A printer
 * change takes effect at once, reloading the parameters and the sibling pages, and OnCancel undoes
 * it unless Apply has kept it.
 */
#include "settingswin/printsettingcommon.h"

#include "params/paramload.h"
#include "params/paramsave.h"
#include "settingswin/maskproject.h"
#include "settingswin/originpage.h"
#include "settingswin/pagekit.h"
#include "settingswin/printsettingadvanced.h"
#include "settingswin/printsettingtemp.h"
#include "settingswin/whiteheadsetup.h"

#include "device/deviceinterface.h"
#include "headdata/masklist.h"
#include "machine/framelink.h"
#include "params/printparam.h"
#include "res/strings.h"
#include "ui/controls.h"
#include "ui/exchange.h"
#include "ui/text.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QEvent>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <chrono>
#include <thread>

namespace settingswin {

namespace st = settings;

namespace {

// Static texts of the page: the lists' items, the hot-folder group and its note.
enum CommonText {
    // Indexes of static texts, with a run of neighbouring indexes for each list: the solid modes
    // take 8 to 11 and the directions start at 12. A list that grows moves the values after it and
    // the loop count in Build.
    kCommonFeatherModes = 0, // 3 items
    kFineFeather = 3,        // 5 items
    kSolidModes = 8,         // 4 items
    kDirections = 12,        // 2 items
    kFolderGroup = 14,
    kFolderNote = 15,
    kTurkishSpeeds = 16, // 3 items
};

// Position of the name in the language list, or -1 when the list lacks it. Callers have to rule
// out -1 before comparing it with a stored language.
int LanguageIndex(const PrintParam& p, const char* name) {
    const auto& list = p.LanguageList;
    const auto it = std::find(list.begin(), list.end(), name);
    return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

void Fill(QComboBox* box, const std::vector<std::string>& items) {
    box->clear();
    for (const std::string& item : items)
        box->addItem(ui::ToQString(item));
}

} // namespace

CPrintSettingCommon::CPrintSettingCommon(machine::FrameLink& frame) : ControlsPage(frame, IDD) {}

bool CPrintSettingCommon::OnInitDialog() {
    Build();
    LoadFromParam();
    // Taken after the load, when the list shows the printer in use; OnCancel compares against it
    // and returns to it.
    openedPrinter_ = combos_[1004]->currentIndex();
    // Has to follow LoadFromParam, which puts the record's feather values into the same four
    // controls that the mask's values take over here.
    RefreshMaskChoice();
    ForwardKeysToFrame();
    return true;
}

void CPrintSettingCommon::Build() {
    auto* layout = new QGridLayout(this);

    auto* print = new QGroupBox(this);
    auto* pg = new QGridLayout(print);
    Combo(pg, 1004, 0)->setEnabled(false);
    Combo(pg, 1007, 1);
    Combo(pg, 1015, 2);
    Combo(pg, 1009, 3);
    Combo(pg, 848, 4)->addItems({StaticText(kDirections), StaticText(kDirections + 1)});
    Edit(pg, 1006, 0, 1);
    Edit(pg, 1010, 1, 1);
    QComboBox* intensity = Combo(pg, 1986, 2, 1);
    // Item i stands for 100 - 10 * i percent, so index 0 is 100%, index 3 is 70% and index 9 is
    // 10%. The stored intensity is this index, not the percentage.
    for (int percent = 100; percent >= 10; percent -= 10)
        intensity->addItem(QString("%1%").arg(percent));
    Edit(pg, 1011, 3, 1);
    Edit(pg, 1012, 4, 1);
    // Hides the label and the edit of 1011 in row 3 and of 1012 in row 4. The edits still exist
    // and are still filled and read, so their numbers go through the page unchanged.
    for (int id : {1011, 1012})
        for (int column : {2, 3})
            pg->itemAtPosition(id == 1011 ? 3 : 4, column)->widget()->setVisible(false);
    layout->addWidget(print, 0, 0, 1, 2);

    auto* feather = new QGroupBox(this);
    auto* fg = new QGridLayout(feather);
    Combo(fg, 579, 0);
    auto* modify = ui::SetControlId(new QPushButton(Text(1826), feather), 1826);
    fg->addWidget(modify, 0, 2);
    QComboBox* mode = Combo(fg, 578, 1);
    for (int i = 0; i < 3; ++i)
        mode->addItem(StaticText(kCommonFeatherModes + i));
    Edit(fg, 359, 2);
    featherMax_ = ui::SetControlId(new QLabel(feather), 1786);
    auto* maxRow = new QHBoxLayout;
    maxRow->addWidget(new QLabel(Text(1786), feather));
    maxRow->addWidget(featherMax_);
    maxRow->addStretch();
    fg->addLayout(maxRow, 2, 2);
    QComboBox* fine = Combo(fg, 1755, 3);
    for (int i = 0; i < 5; ++i)
        fine->addItem(StaticText(kFineFeather + i));
    QComboBox* solid = Combo(fg, 1702, 4);
    for (int i = 0; i < 4; ++i)
        solid->addItem(StaticText(kSolidModes + i));
    QComboBox* wave = Combo(fg, 1993, 5);
    for (int i = 1; i <= 4; ++i)
        wave->addItem(QString("wav_%1").arg(i));
    // The wave list is disabled and its row hidden, yet ShowValues and ReadValues keep using it,
    // so it must stay in the map with its items.
    wave->setEnabled(false);
    for (int column : {0, 1})
        fg->itemAtPosition(5, column)->widget()->setVisible(false);
    layout->addWidget(feather, 1, 0);

    auto* cover = new QGroupBox(this);
    auto* cg = new QGridLayout(cover);
    Combo(cg, 1170, 0);
    cg->addWidget(Check(1754, cover), 1, 0);
    // Made by hand instead of through Combo because it sits beside check box 1754 and needs no
    // label of its own. It has to be entered in combos_ all the same, as the other methods look it
    // up there.
    combos_[1337] = ui::SetControlId(new QComboBox(cover), 1337);
    cg->addWidget(combos_[1337], 1, 1);
    cg->addWidget(Check(853, cover), 2, 0, 1, 2);
    layout->addWidget(cover, 1, 1);

    auto* folder = new QGroupBox(StaticText(kFolderGroup), this);
    ui::SetControlId(folder, 1824);
    auto* hg = new QGridLayout(folder);
    hg->addWidget(Check(1823, folder), 0, 0);
    hg->addWidget(Check(1827, folder), 0, 1);
    hg->addWidget(Check(1973, folder), 0, 2);
    hg->addWidget(Check(1974, folder), 0, 3);
    edits_[1821] = ui::SetControlId(new QLineEdit(folder), 1821);
    hg->addWidget(edits_[1821], 1, 0, 1, 3);
    auto* browse = ui::SetControlId(new QPushButton(Text(1822), folder), 1822);
    hg->addWidget(browse, 1, 3);
    auto* note = ui::SetControlId(new QLabel(StaticText(kFolderNote), folder), 1825);
    note->setWordWrap(true);
    hg->addWidget(note, 2, 0, 1, 4);
    layout->addWidget(folder, 2, 0, 1, 2);
    layout->setRowStretch(3, 1);

    ModifiedOnChange(std::array{1007, 1015, 1009, 1170, 1755, 1986, 1702, 1337},
                     std::array{1006, 1010, 1011, 1012, 359});
    // printers, print modes and mask names: the settings' own texts, not the program's (the speeds and
    // directions are the words of res::ListEntryText)
    for (int id : {1004, 1015, 579})
        ui::MarkDataText(combos_[id]);
    // activated is sent only when the operator picks an item, not when code selects one. Refilling
    // the lists therefore does not run OnMaskChosen or OnPrinterChanged again.
    connect(combos_[579], &QComboBox::activated, this, &CPrintSettingCommon::OnMaskChosen);
    connect(combos_[1004], &QComboBox::activated, this, &CPrintSettingCommon::OnPrinterChanged);
    combos_[1004]->installEventFilter(this);
    connect(checks_[1754], &QCheckBox::clicked, this, &CPrintSettingCommon::OnWhiteCoverClicked);
    connect(browse, &QPushButton::clicked, this, &CPrintSettingCommon::OnBrowse);
    connect(modify, &QPushButton::clicked, this, &CPrintSettingCommon::OnModifyMasks);
}

bool CPrintSettingCommon::eventFilter(QObject* watched, QEvent* event) {
    // a wheel turned over the printer list would switch the whole program to another printer
    if (watched == combos_[1004] && event->type() == QEvent::Wheel)
        return true;
    return ControlsPage::eventFilter(watched, event);
}

// Covers just the lists that LoadFromParam fills again. The lists with fixed items, such as 578 or
// 1986, get them once in Build and would stay empty if cleared here; 579 belongs to
// RefreshMaskChoice.
void CPrintSettingCommon::ClearChoiceLists() {
    for (int id : {1004, 1007, 1009, 1015, 1170, 1337})
        combos_[id]->clear();
}

// Every list is filled before ShowValues runs, because a selection needs its item to be there
// already.
void CPrintSettingCommon::LoadFromParam() {
    const PrintParam& p = Param();
    values_ = st::LoadCommonPage(p);
    // Both lists count from 1 while the values are indexes from 0: index 0 shows 1 and index 2
    // shows 3.
    for (int id : {1170, 1337}) {
        combos_[id]->clear();
        for (int n = 1; n <= st::kMaxCoverPasses; ++n)
            combos_[id]->addItem(QString::number(n));
    }
    std::vector<std::string> printers;
    for (const std::string& entry : p.PrinterList)
        printers.push_back(entry);
    Fill(combos_[1004], printers);
    const int language = p.SystemSettings.Language;
    // Without the first test, a stored language of -1 would equal the -1 that LanguageIndex gives
    // for a missing "TUR" and pick the Turkish speeds.
    if (language >= 0 && language == LanguageIndex(p, "TUR")) {
        combos_[1007]->clear();
        for (int i = 0; i < 3; ++i)
            combos_[1007]->addItem(StaticText(kTurkishSpeeds + i));
    } else {
        Fill(combos_[1007], res::ListEntryTexts(p.PrintModeLists.SpeedDisplayList));
    }
    Fill(combos_[1015], p.PrintModeLists.PrintTypeDisplayList);
    Fill(combos_[1009], res::ListEntryTexts(p.PrintModeLists.DirectionList));
    featherMax_->setText(QString("%1)").arg(st::FeatherLineMax(p)));
    ShowValues();
}

void CPrintSettingCommon::ShowValues() {
    const auto& v = values_;
    SelectIndex(combos_[1004], v.printer);
    SelectIndex(combos_[1007], v.speed);
    SelectIndex(combos_[1015], v.printType);
    SelectIndex(combos_[1009], v.direction);
    edits_[1006]->setText(ui::ToQString(st::FlashText(v.flashTenths)));
    edits_[1010]->setText(QString::number(v.flashAlternation));
    SelectIndex(combos_[1986], v.flashIntensity);
    edits_[1011]->setText(QString::number(v.purgeFrequency));
    edits_[1012]->setText(QString::number(v.purgeAlternation));
    for (int id : {1011, 1012})
        edits_[id]->setEnabled(v.purgeEnabled);
    SelectIndex(combos_[1170], v.cover);
    // Without white controls the box shows unchecked and the list its first item, whatever values_
    // holds. The next ReadValues then takes that state into values_.
    checks_[1754]->setEnabled(v.whiteControlsEnabled);
    checks_[1754]->setChecked(v.whiteControlsEnabled && v.whiteCoverOn);
    SelectIndex(combos_[1337], v.whiteControlsEnabled ? v.whiteCover : 0);
    combos_[1337]->setEnabled(v.whiteControlsEnabled && v.whiteCoverOn);
    checks_[853]->setChecked(v.improveMask);
    SelectIndex(combos_[578], v.featherMode);
    edits_[359]->setText(QString::number(v.featherLines));
    SelectIndex(combos_[1755], v.featherBoost);
    SelectIndex(combos_[848], v.printYDir);
    checks_[1823]->setChecked(v.autoDetect);
    checks_[1973]->setChecked(v.orderByTime);
    checks_[1974]->setChecked(v.keepWhenCancel);
    edits_[1821]->setText(ui::ToQString(v.hotFolder));
    checks_[1827]->setChecked(v.justOpen);
    SelectIndex(combos_[1702], v.solidColorMode);
    SelectIndex(combos_[1993], v.waveSet);
}

// Lists, boxes and the folder are taken first and cannot fail; the edits come last. A false result
// therefore leaves values_ partly renewed.
bool CPrintSettingCommon::ReadValues() {
    auto& v = values_;
    v.printer = combos_[1004]->currentIndex();
    v.speed = combos_[1007]->currentIndex();
    v.printType = combos_[1015]->currentIndex();
    v.direction = combos_[1009]->currentIndex();
    // A list without a selection gives -1, which is raised to 0 here and for the two cover lists;
    // an index such as 4 stays as it is.
    v.flashIntensity = std::max(combos_[1986]->currentIndex(), 0);
    v.cover = std::max(combos_[1170]->currentIndex(), 0);
    v.whiteCover = std::max(combos_[1337]->currentIndex(), 0);
    v.whiteCoverOn = checks_[1754]->isChecked();
    v.improveMask = checks_[853]->isChecked();
    v.featherMode = combos_[578]->currentIndex();
    v.featherBoost = combos_[1755]->currentIndex();
    v.solidColorMode = combos_[1702]->currentIndex();
    v.waveSet = combos_[1993]->currentIndex();
    v.printYDir = combos_[848]->currentIndex();
    v.autoDetect = checks_[1823]->isChecked();
    v.justOpen = checks_[1827]->isChecked();
    v.orderByTime = checks_[1973]->isChecked();
    v.keepWhenCancel = checks_[1974]->isChecked();
    v.hotFolder = edits_[1821]->text().toStdString();
    // the edits in their exchange order: the first that holds no number stops the rest
    const auto flash = st::ParseFlashText(edits_[1006]->text().toStdString());
    // The flash text is parsed apart from the integer edits because it goes through its own text
    // form. When it is refused, the four integer edits are not read at all.
    if (!flash) {
        ui::StoreValues().Refuse(edits_[1006], ui::kEnterNumber);
        return false;
    }
    v.flashTenths = *flash;
    return ReadIntEdits(std::array{1010, 1011, 1012, 359}, std::array{&v.flashAlternation, &v.purgeFrequency,
                                                                      &v.purgeAlternation, &v.featherLines});
}

bool CPrintSettingCommon::SaveToParam() {
    ReadValues();
    // The record is written in any case. A command goes out only when SaveCommonPage returns one
    // and the frame has a device, so settings can be stored with no machine connected.
    if (const auto command = st::SaveCommonPage(Param(), values_))
        if (auto* device = Frame().Device())
            device->SendCommand(st::kFlashCommand, command->frequency, command->percent, 0, 0, 0);
    return true;
}

// Rebuilds the list from the mask list and takes the selection from its default index, not from
// what the box showed before. Callers that want another mask shown set the default first.
void CPrintSettingCommon::RefreshMaskChoice() {
    CMaskConfigList* list = GetMaskConfigList();
    QComboBox* box = combos_[579];
    box->clear();
    for (int i = 0; i < list->GetCount(); ++i) {
        std::string name;
        list->GetMaskName(i, name);
        box->addItem(ui::ToQString(name));
    }
    const int index = list->GetDefaultMaskIndex();
    SelectIndex(box, index);
    const OneMaskConfig mask = list->GetMask(index);
    SelectIndex(combos_[578], mask.nFeatherMode);
    SelectIndex(combos_[1755], mask.nFeatherBoost);
    edits_[359]->setText(QString::number(mask.nFeatherLine));
    SelectIndex(combos_[1702], mask.nSCMode);
    // With index 2 chosen, the four controls show that mask's values but cannot be changed. This
    // agrees with SaveCustomMask, which writes back to mask 0 and does nothing for other choices.
    for (QWidget* control :
         std::initializer_list<QWidget*>{combos_[578], combos_[1755], edits_[359], combos_[1702]})
        control->setEnabled(index == 0);
}

void CPrintSettingCommon::OnMaskChosen(int index) {
    CMaskConfigList* list = GetMaskConfigList();
    // The default index has to be set before RefreshMaskChoice, which reads it back to select the
    // item. The choice reaches the mask list at once, without waiting for Apply.
    list->SetDefaultMaskIndex(index);
    list->ApplyMask(index);
    RefreshMaskChoice();
    SetModified();
}

void CPrintSettingCommon::SaveCustomMask() {
    if (combos_[579]->currentIndex() != 0)
        return;
    CMaskConfigList* list = GetMaskConfigList();
    // Starts from the present mask 0, so whatever it holds beyond the four values set below is
    // kept.
    OneMaskConfig mask = list->GetMask(0);
    mask.nFeatherMode = combos_[578]->currentIndex();
    mask.nFeatherBoost = combos_[1755]->currentIndex();
    // Text that is no number counts as 0, and the result is held between 0 and the row limit: an
    // entry of -5 is stored as 0.
    mask.nFeatherLine = std::clamp(edits_[359]->text().trimmed().toInt(), 0, GetMaskRowLimit());
    mask.nSCMode = combos_[1702]->currentIndex();
    list->SetMask(0, mask);
    list->ApplyMask(0);
    list->Save();
}

void CPrintSettingCommon::OnModifyMasks() {
    CDialogMaskProject editor(this);
    runEditor(editor);
    // Runs whatever the editor returns, so the list and the feather controls match the mask list
    // even after the dialog was dismissed.
    RefreshMaskChoice();
}

void CPrintSettingCommon::OnWhiteCoverClicked() {
    combos_[1337]->setEnabled(checks_[1754]->isChecked());
    SetModified();
}

void CPrintSettingCommon::OnBrowse() {
    const QString folder = QFileDialog::getExistingDirectory(this, QString(), edits_[1821]->text());
    // The file dialog returns an empty string when it is cancelled, and the folder shown before
    // then stays.
    if (!folder.isEmpty())
        edits_[1821]->setText(folder);
}

bool CPrintSettingCommon::OnApply() {
    // a value that is no number keeps the sheet open on its edit; one held to its range is told
    if (!ReadValues())
        return false;
    // Compares on the values just read and before OnOK writes them to the record.
    machine::TellStoredOtherwise(st::CommonPageStoredOtherwise(Param(), values_));
    // OK runs the same store; only Apply keeps the printer chosen here when the sheet is cancelled
    const bool applying = Sheet() && Sheet()->Applying();
    if (applying)
        applied_ = true;
    OnOK();
    // After Apply the sheet stays open, so the two edits whose text may differ from the stored
    // value are written again. After OK there is no need.
    if (applying)
        ShowStoredEdits();
    return true;
}

void CPrintSettingCommon::ShowStoredEdits() {
    const PrintParam& p = Param();
    edits_[1006]->setText(ui::ToQString(st::FlashText(p.MachineSettings.FlashFrequency)));
    // Holds the typed number to the range from 0 to the printer's maximum, so an entry of -3 turns
    // into 0 on screen.
    edits_[359]->setText(QString::number(std::clamp(values_.featherLines, 0, st::FeatherLineMax(p))));
}

// SaveCustomMask applies mask 0 first, and the page's own values go into the record after it.
void CPrintSettingCommon::OnOK() {
    SaveCustomMask();
    SaveToParam();
}

// Changes the printer without touching the page's controls, which is enough for OnCancel. The
// number has to be in the record and saved before LoadParam, which is not told the printer and
// takes no argument.
void CPrintSettingCommon::ReloadPrinter(int printer) {
    Param().SystemSettings.Printer = printer;
    SaveSystemParam();
    ClearParamLists();
    LoadParam();
}

void CPrintSettingCommon::OnPrinterChanged(int printer) {
    // The new choice has not been kept by Apply yet, so a cancel from here on goes back to the
    // printer the page was opened with.
    applied_ = false;
    // Has to be read before LoadParam replaces the head arrangement; compared with hasWhite below,
    // it tells whether the white head page must come or go.
    const bool hadWhite = Param().MachineSettings.HeadArrangement.WhiteColorNo > 0;
    Param().SystemSettings.Printer = printer;
    SaveSystemParam();
    // the boards and the files settle before the other printer's parameters are read
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ClearChoiceLists();
    ClearParamLists();
    LoadParam();
    LoadFromParam();

    ui::PropertySheet* sheet = Sheet();
    // Outside a sheet the parameters and this page are already renewed, and there are no sibling
    // pages to bring along.
    if (!sheet)
        return;
    const bool hasWhite = Param().MachineSettings.HeadArrangement.WhiteColorNo > 0;
    if (hadWhite && !hasWhite) {
        // Counts down because removing a page moves the later ones forward; counting up would step
        // over the page after a removed one.
        for (int i = sheet->GetPageCount() - 1; i >= 0; --i)
            if (auto* white = dynamic_cast<CWhiteHeadSetup*>(sheet->GetPage(i)))
                sheet->RemovePage(white);
    } else if (!hadWhite && hasWhite) {
        sheet->AddPage(new CWhiteHeadSetup(Frame()));
    }
    // the sibling pages by their type, each made (activated) before it reloads
    for (int i = 1; i < sheet->GetPageCount(); ++i) {
        ui::PropertyPage* page = sheet->GetPage(i);
        if (auto* advanced = dynamic_cast<CPrintSettingAdvanced*>(page)) {
            sheet->SetActivePage(i);
            advanced->ClearChoiceLists();
            advanced->LoadFromParam();
        } else if (auto* temperature = dynamic_cast<CPrintSettingTemp*>(page)) {
            sheet->SetActivePage(i);
            // SetupPage ends the worker but not the poll timer. If the new printer's board type
            // needs no timer, the old one would go on ticking unless it is stopped here.
            temperature->KillPollTimer();
            temperature->SetupPage();
        } else if (auto* origin = dynamic_cast<CPrintSettingOrigin*>(page)) {
            sheet->SetActivePage(i);
            origin->ClearOriginTypeList();
            origin->LoadFromParams();
        }
    }
    // Reloading has brought the other pages to the front one after another, so the first page is
    // shown again.
    sheet->SetActivePage(0);
    SetModified();
}

// Opened on printer 0 and switched to 2, a cancel loads 0 again. With Apply pressed after the
// switch, applied_ is true and printer 2 stays.
void CPrintSettingCommon::OnCancel() {
    const int printer = combos_[1004]->currentIndex();
    if (!applied_ && printer != openedPrinter_)
        ReloadPrinter(openedPrinter_);
}

} // namespace settingswin
