/*
 * Edits one vertical offset per colour row and launches the vertical print and check. Loading runs
 * from the settings through HeadOffsets, the per-head working array, into Offsets and then into
 * the edits; storing runs the same path backwards and ends in SaveParam. LoadRows and StoreRows do
 * that work for both colour layouts. Modified links the edits to the Apply button: the first edit
 * after a load or an Apply enables the button, and a successful Apply disables it again.
 */
#include "calibrationwin/testvertdialog.h"

#include "calibration/testlaunch.h"
#include "calibrationwin/dialogkit.h"
#include "params/paramsave.h"
#include "params/printmodes.h"
#include "params/printparam.h"
#include "res/strings.h"
#include "ui/controls.h"
#include "ui/exchange.h"
#include "ui/spinedit.h"
#include "ui/text.h"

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

bool CTestVertDlg::CtrlDown = false;

namespace {

constexpr int kTestGroup = 0; // "打印测试图"
// The Turkish speed names are the calibration dialog's texts.
constexpr int kSpeedNamesDialog = 1047;

QString VertText(int control) {
    return ui::DialogText(CTestVertDlg::IDD, control);
}

// The slot must not be negative: the cast would turn it into a huge index.
std::size_t At(int slot) {
    return static_cast<std::size_t>(slot);
}

} // namespace

// BuildControls has to run before OnInitDialog, which fills the widgets through pointers that are
// null until then.
CTestVertDlg::CTestVertDlg(machine::FrameLink& frame, calibration::TestPrintStarter& tests, QWidget* parent)
    : QDialog(parent), frame_(frame), tests_(tests) {
    SetUpFrameDialog(this, IDD, frame_, CtrlDown);
    BuildControls();
    OnInitDialog();
}

CTestVertDlg::~CTestVertDlg() = default;

// Asks for the settings on every call instead of keeping a reference. The pointer is dereferenced
// unchecked, so the settings must exist for as long as the dialog does.
PrintParam& CTestVertDlg::Param() const {
    return *GetPrintParam();
}

// Creates the widgets of all slots, even those the present layout doesn't show; OnInitDialog hides
// them afterwards. Loops elsewhere can therefore use slots_ and labels_ without null tests.
void CTestVertDlg::BuildControls() {
    const cal::VertSlotLayout layout = cal::VertTestSlots(Param());
    auto* offsets = new QGridLayout;
    for (int slot = 0; slot < cal::kVertSlots; ++slot) {
        const auto [edit, spin, label] = kSlotControls[At(slot)];
        // colour row names, the same in every language
        labels_[At(slot)] = ui::MarkDataText(new QLabel(ui::ToQString(layout.labels[At(slot)]), this));
        if (label)
            ui::SetControlId(labels_[At(slot)], label);
        slots_[At(slot)] = new ui::SpinEdit(edit, spin, this);
        // Four slots share a grid line, each taking a label column and an edit column: slot 5
        // lands in row 1, columns 2 and 3.
        offsets->addWidget(labels_[At(slot)], slot / 4, (slot % 4) * 2);
        offsets->addWidget(slots_[At(slot)], slot / 4, (slot % 4) * 2 + 1);
        // K can't be edited, so it has no part in the Modified tracking. For the others,
        // textEdited reports typing but not text set by the program, and Stepped covers the spin
        // buttons.
        if (slot != cal::kSlotK) {
            connect(slots_[At(slot)]->Edit(), &QLineEdit::textEdited, this, &CTestVertDlg::OnEdited);
            connect(slots_[At(slot)], &ui::SpinEdit::Stepped, this, &CTestVertDlg::OnEdited);
        }
    }
    auto* group = new QGroupBox(ui::DialogText(IDD, res::kStaticTexts + kTestGroup), this);
    auto* groupGrid = new QGridLayout(group);
    resolution_ = ui::SetControlId(new QComboBox(group), IDC_RESOLUTION);
    speed_ = ui::SetControlId(new QComboBox(group), IDC_SPEED);
    groupGrid->addWidget(new QLabel(VertText(IDC_RESOLUTION), group), 0, 0);
    groupGrid->addWidget(resolution_, 0, 1);
    groupGrid->addWidget(new QLabel(VertText(IDC_SPEED), group), 1, 0);
    groupGrid->addWidget(speed_, 1, 1);
    const TestButtonRow tests = MakeTestButtons(IDD, IDC_PRINT, IDC_EFFECT, IDC_CHECK, group);
    // the effect pattern has no vertical form: its button stays hidden and does nothing
    tests.effect->hide();
    groupGrid->addLayout(tests.row, 2, 0, 1, 2);

    const CloseButtonRow buttons = MakeCloseButtons(IDD, IDC_APPLY, this);
    apply_ = buttons.apply;
    auto* main = new QVBoxLayout(this);
    main->addLayout(offsets);
    main->addWidget(group);
    main->addLayout(buttons.row);

    connect(tests.print, &QPushButton::clicked, this, &CTestVertDlg::OnPrint);
    connect(tests.check, &QPushButton::clicked, this, &CTestVertDlg::OnCheck);
    connect(buttons.ok, &QPushButton::clicked, this, &CTestVertDlg::OnOK);
    connect(buttons.cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(apply_, &QPushButton::clicked, this, &CTestVertDlg::OnApply);
}

void CTestVertDlg::OnInitDialog() {
    const PrintParam& param = Param();
    const cal::VertSlotLayout layout = cal::VertTestSlots(param);
    for (int slot = 0; slot < cal::kVertSlots; ++slot) {
        ui::SpinEdit* s = slots_[At(slot)];
        s->SetRange(-cal::kVertOffsetLimit, cal::kVertOffsetLimit);
        const bool shown = layout.shown[At(slot)];
        s->setVisible(shown);
        labels_[At(slot)]->setVisible(shown);
    }
    // K is the reference row
    slots_[cal::kSlotK]->Edit()->setEnabled(false);
    slots_[cal::kSlotK]->Spin()->setEnabled(false);
    // A negative result means the list has no such entry. Without the test for it, a Language of
    // the same negative value would pass as a match.
    const int turkish = FindStringInList(param.LanguageList, "TUR");
    if (turkish >= 0 && param.SystemSettings.Language == turkish) {
        for (int speed = 0; speed < kTurkishSpeeds; ++speed)
            speed_->addItem(
                ui::DialogText(kSpeedNamesDialog, res::kStaticTexts + kFirstTurkishSpeed + speed));
    } else {
        for (const std::string& speed : param.PrintModeLists.SpeedDisplayList)
            speed_->addItem(ui::ToQString(res::ListEntryText(speed)));
    }
    // The lists are filled first, since an index set on an empty combo box selects nothing. The
    // positions matter later too: OnPrint and OnCheck pass the current index on as the speed and
    // the resolution entry.
    speed_->setCurrentIndex(param.MachineSettings.Speed);
    for (const std::string& resolution : param.PrintModeLists.HoriPrintResolutionList)
        resolution_->addItem(ui::ToQString(resolution));
    // A negative index, meaning no current resolution, falls back to the first entry.
    resolution_->setCurrentIndex(std::max(GetCurHoriResolutionIndex(), 0));
    LoadOffsets();
    // Cleared last: Modified starts out true, so OnEdited ignores whatever happens while the
    // dialog is being filled.
    Modified = false;
    apply_->setEnabled(false);
}

// Edit and offset share the slot index. Hidden slots and K are exchanged too, under the same
// symmetric limits as the spin ranges.
void CTestVertDlg::DoDataExchange(ui::DataExchange& dx) {
    for (std::size_t slot = 0; slot < slots_.size(); ++slot)
        dx.Int(slots_[slot]->Edit(), Offsets[slot], -cal::kVertOffsetLimit, cal::kVertOffsetLimit);
}

bool CTestVertDlg::UpdateData(bool store) {
    return ui::UpdateData(store, [this](ui::DataExchange& dx) { DoDataExchange(dx); });
}

void CTestVertDlg::LoadOffsets() {
    if (cal::IsEightColourLayout(Param()))
        LoadOffsetsEightColor();
    else
        LoadRows();
}

void CTestVertDlg::LoadOffsetsEightColor() {
    // every slot drives its own row: the table's eight-colour row
    LoadRows();
}

// HeadOffsets is refreshed first because the row values are worked out from it. The old Offsets go
// in as an argument as well. The closing UpdateData overwrites anything typed but not stored.
void CTestVertDlg::LoadRows() {
    HeadOffsets = cal::VertWorkList(Param());
    Offsets = cal::LoadVerticalValues(Param(), cal::VertTestLinks(Param()), HeadOffsets, Offsets);
    UpdateData(false);
}

// The edits are read before the settings are touched, so a refused value leaves both the settings
// and the saved file as they were.
bool CTestVertDlg::StoreRows() {
    if (!UpdateData(true))
        return false;
    // The work list may have become longer since the last load. The missing entries are added as
    // zeros, and the array is never shortened: 6 entries against a list of 8 gain two zeros.
    if (HeadOffsets.size() < cal::VertWorkList(Param()).size())
        HeadOffsets.resize(cal::VertWorkList(Param()).size(), 0);
    cal::StoreVerticalValues(Param(), cal::VertTestLinks(Param()), HeadOffsets, Offsets);
    SaveParam();
    return true;
}

bool CTestVertDlg::StoreOffsets() {
    if (cal::IsEightColourLayout(Param()))
        return StoreOffsetsEightColor();
    return StoreRows();
}

bool CTestVertDlg::StoreOffsetsEightColor() {
    return StoreRows();
}

// After a refusal Modified and the button stay as they are, so the operator can correct the value
// and apply again.
void CTestVertDlg::OnApply() {
    if (!StoreOffsets())
        return;
    Modified = false;
    apply_->setEnabled(false);
}

// Stores whether or not anything was edited, and a refused value keeps the dialog open.
void CTestVertDlg::OnOK() {
    if (StoreOffsets())
        accept();
}

// Reading the edits serves here as a check: a refused value stops the launch, while accepted ones
// are replaced when the callback reloads the stored offsets.
void CTestVertDlg::OnPrint() {
    if (!UpdateData(true))
        return;
    // the stored offsets print: edits not yet applied give way to them; the white print mode stays as
    // the operator set it (see LaunchDialogTest)
    cal::LaunchDialogTest(tests_, cal::DialogTest::VertPrint,
                          {.speed = speed_->currentIndex(), .resolutionEntry = resolution_->currentIndex()},
                          [this] {
                              LoadOffsets();
                              SaveParam();
                          });
}

// Neither reads the edits nor passes a callback, so values not yet applied stay on screen and a
// refused one doesn't stop the check.
void CTestVertDlg::OnCheck() {
    cal::LaunchDialogTest(tests_, cal::DialogTest::VertCheck,
                          {.speed = speed_->currentIndex(), .resolutionEntry = resolution_->currentIndex()});
}

// Only the first edit after a load or an Apply gets past the test; later ones find the button
// enabled already.
void CTestVertDlg::OnEdited() {
    if (Modified)
        return;
    apply_->setEnabled(true);
    Modified = true;
}

// The return keeps the base class from handling the same Enter again through its default button.
// Other keys, such as Escape, go on to QDialog.
void CTestVertDlg::keyPressEvent(QKeyEvent* event) {
    if (IsEnterForOk(event, this)) {
        OnOK();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace calibrationwin
