/*
 * Edits the feed-step value kept for a print type, a feather-line count and a layering mode, and
 * starts the step test prints. The lists pick a table entry through EntryIndex and LayerMode,
 * ShowEntry loads it into StepValue and FineText, and UpdateData moves these and BaseValue to and
 * from the edits. StoreShownStep goes the other way and saves the settings. Modified and the Apply
 * button follow the operator's edits. Two of the links open setup dialogs, while the other two
 * store, close the dialog and notify the frame.
 */
#include "calibrationwin/teststepdialog.h"

#include "calibration/calvalues.h"
#include "calibration/testlaunch.h"
#include "calibrationwin/dialogkit.h"
#include "calibrationwin/stepsetupdialogs.h"
#include "machine/framelink.h"
#include "params/headlayout.h"
#include "params/paramsave.h"
#include "params/printmodes.h"
#include "params/printparam.h"
#include "res/stringids.h"
#include "res/strings.h"
#include "ui/controls.h"
#include "ui/exchange.h"
#include "ui/messagebox.h"
#include "ui/spinedit.h"
#include "ui/text.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace calibrationwin {

namespace cal = calibration;

// One flag for the class, not one per dialog object; SetUpFrameDialog receives it by reference.
bool CTestStepDlg::CtrlDown = false;

namespace {

// The order must match the static texts of the template, since Static adds these numbers to
// res::kStaticTexts. The layering items follow the five other texts, so the four of them are texts
// 5 to 8.
enum StepStaticText { kModeGroup, kNote, kNoteText, kPixels, kMillimetres, kStepFirstLayeringItem };
constexpr int kStepLayeringItems = 4;

QString StepText(int control) {
    return ui::DialogText(CTestStepDlg::IDD, control);
}

QString Static(int n) {
    return ui::DialogText(CTestStepDlg::IDD, res::kStaticTexts + n);
}

} // namespace

CTestStepDlg::CTestStepDlg(machine::FrameLink& frame, calibration::TestPrintStarter& tests, QWidget* parent)
    : QDialog(parent), frame_(frame), tests_(tests) {
    // BuildControls must precede OnInitDialog, which fills the widgets and looks up a link label
    // by its id.
    SetUpFrameDialog(this, IDD, frame_, CtrlDown);
    BuildControls();
    OnInitDialog();
}

CTestStepDlg::~CTestStepDlg() = default;

PrintParam& CTestStepDlg::Param() const {
    return *GetPrintParam();
}

void CTestStepDlg::BuildControls() {
    auto* grid = new QGridLayout;
    printType_ = ui::MarkDataText(Combo(IDC_PRINT_TYPE, this)); // the printer's own print mode names
    grid->addWidget(new QLabel(StepText(IDC_PRINT_TYPE), this), 0, 0);
    grid->addWidget(printType_, 0, 1, 1, 2);

    auto* mode = new QGroupBox(Static(kModeGroup), this);
    auto* modeGrid = new QGridLayout(mode);
    improve_ = ui::SetControlId(new QCheckBox(StepText(IDC_IMPROVE), mode), IDC_IMPROVE);
    layering_ = Combo(IDC_LAYERING, mode);
    // Items are added in mode order because LayerMode passes on the bare index of the list.
    for (int item = 0; item < kStepLayeringItems; ++item)
        layering_->addItem(Static(kStepFirstLayeringItem + item));
    featherLines_ = Combo(IDC_FEATHER_LINES, mode);
    modeGrid->addWidget(improve_, 0, 0);
    modeGrid->addWidget(layering_, 0, 1, 1, 2);
    modeGrid->addWidget(new QLabel(StepText(IDC_FEATHER_LINES), mode), 1, 0);
    modeGrid->addWidget(featherLines_, 1, 1);
    modeGrid->addWidget(ui::MakeLinkLabel(StepText(IDC_FEATHER_ADVANCED), IDC_FEATHER_ADVANCED, mode), 1, 2);
    auto* note = new QLabel(Static(kNote) + " " + Static(kNoteText), mode);
    note->setWordWrap(true);
    modeGrid->addWidget(note, 2, 0, 1, 3);
    grid->addWidget(mode, 1, 0, 1, 3);

    base_ = new ui::SpinEdit(IDC_BASE, IDC_BASE_SPIN, this);
    step_ = new ui::SpinEdit(IDC_STEP, IDC_STEP_SPIN, this);
    fine_ = new ui::SpinEdit(IDC_FINE, IDC_FINE_SPIN, this);
    grid->addWidget(new QLabel(StepText(IDC_BASE), this), 2, 0);
    grid->addWidget(base_, 2, 1);
    grid->addWidget(new QLabel(StepText(IDC_STEP), this), 3, 0);
    grid->addWidget(step_, 3, 1);
    grid->addWidget(new QLabel(Static(kPixels), this), 3, 2);
    grid->addWidget(new QLabel(StepText(IDC_FINE), this), 4, 0);
    grid->addWidget(fine_, 4, 1);
    grid->addWidget(new QLabel(Static(kMillimetres), this), 4, 2);

    auto* links = new QHBoxLayout;
    for (int id : {IDC_WHOLE_TABLE, IDC_HORIZONTAL, IDC_CALI_SWITCH})
        links->addWidget(ui::MakeLinkLabel(StepText(id), id, this));
    links->addStretch(1);

    const TestButtonRow tests = MakeTestButtons(IDD, IDC_PRINT, IDC_EFFECT, IDC_CHECK, this);
    const CloseButtonRow buttons = MakeCloseButtons(IDD, IDC_APPLY, this);
    apply_ = buttons.apply;

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(links);
    layout->addLayout(tests.row);
    layout->addLayout(buttons.row);

    connect(tests.print, &QPushButton::clicked, this, &CTestStepDlg::OnPrint);
    connect(tests.effect, &QPushButton::clicked, this, &CTestStepDlg::OnEffect);
    connect(tests.check, &QPushButton::clicked, this, &CTestStepDlg::OnCheck);
    connect(buttons.ok, &QPushButton::clicked, this, &CTestStepDlg::OnOK);
    connect(buttons.cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(apply_, &QPushButton::clicked, this, &CTestStepDlg::OnApply);
    // The signals activated, clicked and textEdited come from the operator's actions only. Values
    // set by code, as in OnInitDialog or ShowEntry, therefore neither reload an entry nor mark the
    // dialog as changed.
    connect(printType_, &QComboBox::activated, this, &CTestStepDlg::OnPrintTypeChange);
    connect(improve_, &QCheckBox::clicked, this, &CTestStepDlg::OnImproveClicked);
    for (QComboBox* list : {layering_, featherLines_})
        connect(list, &QComboBox::activated, this, &CTestStepDlg::OnStepSelectorChange);
    for (ui::SpinEdit* edit : {base_, step_, fine_}) {
        connect(edit->Edit(), &QLineEdit::textEdited, this, &CTestStepDlg::OnEdited);
        connect(edit, &ui::SpinEdit::Stepped, this, &CTestStepDlg::OnEdited);
    }
    // leaving the step or the fine edit takes the edits, with their checks
    for (ui::SpinEdit* edit : {step_, fine_})
        connect(edit->Edit(), &QLineEdit::editingFinished, this, [this] {
            // A refused value brings up a message and moves the focus, which can emit
            // editingFinished again while UpdateData is still running. The flag stops that second
            // call from showing another message.
            if (takingEdits_)
                return;
            takingEdits_ = true;
            UpdateData(true);
            takingEdits_ = false;
        });
    // The fine value is a decimal text that moves by a pulse length rather than by whole numbers,
    // so its stepping is handled by OnFineStep.
    fine_->SetStepHandler([this](int delta) { OnFineStep(delta); });
    const std::pair<int, void (CTestStepDlg::*)()> linkHandlers[] = {
        {IDC_FEATHER_ADVANCED, &CTestStepDlg::OnFeatherAdvanced},
        {IDC_WHOLE_TABLE, &CTestStepDlg::OnWholeTable},
        {IDC_HORIZONTAL, &CTestStepDlg::OnHorizontalLink},
        {IDC_CALI_SWITCH, &CTestStepDlg::OnCaliSwitchLink}};
    // The labels are found by id, so each link must already have been created under this dialog
    // with the id listed above.
    for (const auto& [id, handler] : linkHandlers)
        connect(ui::FindControl<QLabel>(this, id), &QLabel::linkActivated, this, handler);
}

// The order matters: LoadStepValues reads the print type, the feather lines and the layering from
// the controls, so all of them must be filled and selected before it. BaseValue must be set by
// then too, because showing the entry also writes the base edit.
void CTestStepDlg::OnInitDialog() {
    const PrintParam& param = Param();
    const auto& m = param.MachineSettings;
    const bool offered = cal::OffersLayering(param);
    const bool layered = m.Calibration.WhiteStepCheckType > 0;
    improve_->setEnabled(offered);
    improve_->setChecked(offered && layered);
    // The layering list is usable only when layering is offered and switched on; when it is not
    // offered, the box is cleared and the first item stands selected.
    layering_->setEnabled(offered && layered);
    layering_->setCurrentIndex(offered ? cal::FeedStepLayeringEntry(param) : 0);
    RefillFeatherLines();
    featherLines_->setCurrentIndex(cal::FeatherLinesEntry(param));
    step_->SetRange(-cal::kStepValueLimit, cal::kStepValueLimit);
    fine_->SetRange(-99999, 99999);
    base_->SetRange(-2000, 2000);
    BaseValue = m.AjustForMmPerPulseY;
    for (const std::string& type : param.PrintModeLists.PrintTypeDisplayList)
        printType_->addItem(ui::ToQString(type));
    printType_->setCurrentIndex(m.PrintTypeID);
    ResolutionIndex = m.Resolution;
    PassIndex = m.PassID;
    TotalPassIndex = FindTotalPassIndex(param, m.PrintTypeID);
    LoadStepValues(-1);
    // Comes after the values are loaded, so the dialog opens with Apply disabled.
    ClearModified();
    const bool wholeTable = m.PrintVer == 5 || m.PrintVer == 7;
    ui::FindControl<QLabel>(this, IDC_WHOLE_TABLE)->setVisible(wholeTable);
}

void CTestStepDlg::RefillFeatherLines() {
    // The selection is kept before clear() drops it. A shorter list moves it to the last item:
    // index 4 with three items left becomes 2. At the first fill the index is -1 and stays so
    // until OnInitDialog selects an entry.
    const int selection = featherLines_->currentIndex();
    featherLines_->clear();
    for (int lines : Param().MachineSettings.Calibration.StepPass_FeatherLinesList)
        featherLines_->addItem(QString::number(lines));
    featherLines_->setCurrentIndex(std::min(selection, featherLines_->count() - 1));
}

void CTestStepDlg::DoDataExchange(ui::DataExchange& dx) {
    // Only the step is checked against a range here. The fine value travels as text of limited
    // length, so that StoreShownStep and OnFineStep can interpret it themselves.
    dx.Int(step_->Edit(), StepValue, -cal::kStepValueLimit, cal::kStepValueLimit)
        .Text(fine_->Edit(), FineText, kFineTextLimit)
        .Int(base_->Edit(), BaseValue);
}

bool CTestStepDlg::UpdateData(bool store) {
    return ui::UpdateData(store, [this](ui::DataExchange& dx) { DoDataExchange(dx); });
}

int CTestStepDlg::LayerMode() const {
    // Asks the controls and not the settings, so a change of the box or list picks another entry
    // at once, before anything is applied.
    return cal::StepLayerMode(improve_->isEnabled(), improve_->isChecked(), layering_->currentIndex());
}

// A totalPass of -1 stands for the print type selected in the list; EntryIndex resolves it.
void CTestStepDlg::LoadStepValues(int totalPass) {
    if (cal::UsesRollerTables(Param()))
        LoadRollerStepValues(totalPass);
    else
        ShowEntry(totalPass);
}

void CTestStepDlg::LoadRollerStepValues(int totalPass) {
    // LoadStep reads the roller tables and MmPerPulseS while the roller is in force
    ShowEntry(totalPass);
}

// Returns -1 when the print type has no total pass or no feather-line count is selected, as with
// an empty list. Both numbers must be valid before StepTableIndex combines them with the length of
// the total-pass list.
int CTestStepDlg::EntryIndex(int totalPass) const {
    const PrintParam& param = Param();
    const int t = totalPass == -1 ? FindTotalPassIndex(param, printType_->currentIndex()) : totalPass;
    const int passes = static_cast<int>(param.PrintModeLists.ToTalPassList.size());
    const int lines = featherLines_->currentIndex();
    return t < 0 || lines < 0 ? -1 : cal::StepTableIndex(t, lines, passes);
}

void CTestStepDlg::ShowEntry(int totalPass) {
    // an entry the tables do not hold leaves the edits as they are
    if (const cal::StepView shown = cal::LoadStep(Param(), EntryIndex(totalPass), LayerMode());
        shown.loaded) {
        StepValue = shown.value;
        FineText = shown.fineText;
    }
    UpdateData(false);
}

// Returns true only after the values were stored and saved; OnApply and OnOK pass the result on.
// The edits and the pulse length are checked before StoreStep, so a refusal at either point leaves
// the settings untouched.
bool CTestStepDlg::StoreShownStep() {
    if (!UpdateData(true))
        return false;
    PrintParam& param = Param();
    const double pulse = cal::StepPulseLength(param);
    // Written as a negated comparison so that NaN is refused along with zero and negative lengths.
    if (!(pulse > 0)) {
        ui::MessageBox(res::LoadString(res::kStepNotStoredNoPulseLength));
        return false;
    }
    // Resolved anew from the lists, so the values go to the entry selected at this moment.
    const int index = EntryIndex(-1);
    // a fine text that is no number counts as 0
    const std::string fine = cal::ParseMm(FineText) ? FineText : "0";
    if (cal::StoreStep(param, index, LayerMode(), StepValue, fine, BaseValue) ==
        cal::StepStore::BadFineText) {
        ui::MessageBox(res::LoadString(ui::kEnterNumber));
        fine_->Edit()->setFocus();
        return false;
    }
    // Reached only past the refusals above, so Apply stays enabled after a refused text and the
    // operator can try again.
    SaveParam();
    ClearModified();
    return true;
}

bool CTestStepDlg::OnApply() {
    if (cal::UsesRollerTables(Param()))
        return ApplyRollerStep();
    return StoreShownStep();
}

bool CTestStepDlg::ApplyRollerStep() {
    // the roller's fine values count MmPerPulseS and truncate; the base value stays as it is stored
    return StoreShownStep();
}

// The result tells the link handlers whether the dialog was really stored and closed; on false it
// stays open.
bool CTestStepDlg::OnOK() {
    if (!OnApply())
        return false;
    accept();
    return true;
}

void CTestStepDlg::OnPrint() {
    // Nothing is stored before the launch: unlike the whole-table test, this one does not take the
    // edits, and only the total pass goes along.
    cal::LaunchDialogTest(tests_, cal::DialogTest::StepPrint, {.totalPass = TotalPassIndex});
}

void CTestStepDlg::OnEffect() {
    cal::LaunchDialogTest(tests_, cal::DialogTest::StepEffect, {.totalPass = TotalPassIndex});
}

void CTestStepDlg::OnCheck() {
    // The check also needs the feather-line entry and the layer mode, taken from the controls as
    // they stand.
    cal::LaunchDialogTest(tests_, cal::DialogTest::StepCheck,
                          {.totalPass = TotalPassIndex,
                           .featherEntry = featherLines_->currentIndex(),
                           .layerMode = LayerMode()});
}

void CTestStepDlg::OnEdited() {
    // The first edit enables Apply; later ones have nothing to add until ClearModified resets the
    // flag.
    if (Modified)
        return;
    apply_->setEnabled(true);
    Modified = true;
}

void CTestStepDlg::ClearModified() {
    Modified = false;
    apply_->setEnabled(false);
}

void CTestStepDlg::OnPrintTypeChange() {
    const PrintParam& param = Param();
    const int type = printType_->currentIndex();
    // TotalPassIndex is renewed for the test prints, which take it from the member, whereas
    // LoadStepValues(-1) works it out from the list. GetPrintTypeParam fills the resolution and
    // pass indices; third only receives its last output. The print type in the settings is not
    // changed.
    TotalPassIndex = FindTotalPassIndex(param, type);
    int third = 0;
    GetPrintTypeParam(param, type, ResolutionIndex, PassIndex, third);
    LoadStepValues(-1);
}

void CTestStepDlg::OnImproveClicked() {
    layering_->setEnabled(improve_->isChecked());
    OnEdited();
    // The box is part of LayerMode, so another table entry may now apply and has to be loaded.
    LoadStepValues(-1);
}

void CTestStepDlg::OnStepSelectorChange() {
    LoadStepValues(-1);
    // Depends on the stored WhiteStepCheckType, not on the box: at 0, Modified and Apply keep the
    // state they had before the selection.
    if (Param().MachineSettings.Calibration.WhiteStepCheckType > 0)
        ClearModified();
}

void CTestStepDlg::OnFeatherAdvanced() {
    // The result of exec() is not needed: after Cancel the unchanged counts are read back and the
    // selection stays.
    CDlgStepFeatherLineSetup(this).exec();
    RefillFeatherLines();
}

void CTestStepDlg::OnWholeTable() {
    CDlgStepForWholeFlat(tests_, this).exec();
}

void CTestStepDlg::OnHorizontalLink() {
    // The notify is posted only once the values are stored and this dialog is accepted. A refused
    // value keeps the operator here.
    if (OnOK())
        frame_.PostFrameNotify(kShowCalibrationNotify, 0);
}

void CTestStepDlg::OnCaliSwitchLink() {
    if (OnOK())
        frame_.PostFrameNotify(kCalibrationSetNotify, 0);
}

void CTestStepDlg::OnFineStep(int delta) {
    // Takes the typed text first, so the step starts from what the edit shows.
    if (!UpdateData(true))
        return;
    const double pulse = GetAdjustedMmPerPulseY(Param());
    // Only the sign of delta counts: 3 adds one pulse length, not three. With a pulse of 0.005, a
    // text of 0.1 becomes 0.105 upwards and 0.095 downwards.
    const double mm = TextToDouble(FineText) + (delta > 0 ? pulse : -pulse);
    FineText = FormatDouble(mm, 4);
    UpdateData(false);
    apply_->setEnabled(true);
}

void CTestStepDlg::keyPressEvent(QKeyEvent* event) {
    // Returning here keeps QDialog from also pressing a default button for the same key. Other
    // keys go on to QDialog, where Escape rejects the dialog.
    if (IsEnterForOk(event, this)) {
        OnOK();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace calibrationwin
