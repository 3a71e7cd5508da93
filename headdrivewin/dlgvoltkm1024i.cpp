/*
 * Lets the operator view, change and send the drive voltages of one pair of heads. The left side
 * shows the stored settings and the right side what the board reports, both for the pair chosen in
 * the list. A choice of pair or ink type reloads the fields; Apply checks them, stores them, sends
 * them and saves the settings. One index f from 0 to 5 links kFields, spins_, fields_, reported_
 * and the voltage arrays, so their order must stay the same. KM1024a heads use the same dialog
 * with two of the six voltages hidden.
 */
#include "headdrivewin/dlgvoltkm1024i.h"

#include "device/deviceinterface.h"
#include "headdrive/voltagelayout.h"
#include "headdrive/voltagepoll.h"
#include "machine/framelink.h"
#include "machine/replies.h"
#include "params/paramsave.h"
#include "params/printparam.h"
#include "params/textutil.h"
#include "res/strings.h"
#include "ui/controls.h"
#include "ui/exchange.h"
#include "ui/messagebox.h"
#include "ui/spinedit.h"
#include "ui/text.h"
#include "ui/wait.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace headdrivewin {

namespace hd = headdrive;

namespace {

// The text of ink type 0, where the operator types the corrections.
constexpr int kCustomInkText = 4168; // "自定义"
constexpr int kFieldWidth = 60;

// Static texts of the template without an identifier of their own, and the dialog's refusals.
enum Km1024iStaticText { kSetGroupTitle, kQueryGroupTitle, kPairLabel, kOutOfByteRange, kListsTooShort };

QString Km1024iText(int control) {
    return ui::DialogText(CDlgVoltKM1024i::IDD, control);
}

QString Km1024iStaticText(int index) {
    return ui::DialogText(CDlgVoltKM1024i::IDD, res::kStaticTexts + index);
}

QLabel* Label(int id, QWidget* parent) {
    return ui::SetControlId(new QLabel(Km1024iText(id), parent), id);
}

// Settings and replies hold tenths of a volt: 185 is shown as 18.5.
QString Volts(int tenths) {
    return ui::ToQString(FormatDouble(tenths / 10.0, 1));
}

// The two fields left out for KM1024a heads. SwitchToTwoVoltages hides them, TakeFields does not
// read them, and QueryBoard(false) leaves them as they are.
bool IsVh1b(int field) {
    return field == hd::kVH1LB || field == hd::kVH1RB;
}

// KM1024a heads: the first row of each side carries the B voltage, the second the A voltage.
constexpr std::array<const char*, 6> kTwoVoltageLabels = {"LB", "LA", "", "RB", "RA", ""};

} // namespace

CDlgVoltKM1024i::CDlgVoltKM1024i(machine::FrameLink& frame, QWidget* parent)
    : QDialog(parent), frame_(frame) {
    ui::SetControlId(this, IDD);
    setWindowTitle(Km1024iText(0));
    auto* groups = new QHBoxLayout;
    groups->addWidget(BuildSetGroup(), 3);
    groups->addWidget(BuildQueryGroup(), 2);
    auto* buttons = new QDialogButtonBox(this);
    auto* ok =
        ui::SetControlId(buttons->addButton(Km1024iText(ui::IDOK), QDialogButtonBox::AcceptRole), ui::IDOK);
    ok->setDefault(true);
    ui::SetControlId(buttons->addButton(Km1024iText(ui::IDCANCEL), QDialogButtonBox::RejectRole),
                     ui::IDCANCEL);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(groups);
    layout->addWidget(buttons);
    // Needs the controls made by both build functions, so it comes after them. It also queries the
    // board, so construction may have to wait for a reply.
    OnInitDialog();
    // activated is emitted for a choice by the user, not for setCurrentIndex, so filling the lists
    // starts no query of its own.
    connect(pairs_, &QComboBox::activated, this, &CDlgVoltKM1024i::OnPairChanged);
    connect(inkTypes_, &QComboBox::activated, this, &CDlgVoltKM1024i::OnInkTypeChanged);
}

// Fetches the settings anew at each call instead of keeping a pointer; GetPrintParam must not
// return null here.
PrintParam& CDlgVoltKM1024i::Param() const {
    return *GetPrintParam();
}

QWidget* CDlgVoltKM1024i::BuildSetGroup() {
    auto* group = new QGroupBox(Km1024iStaticText(kSetGroupTitle), this);
    auto* grid = new QGridLayout(group);
    grid->addWidget(ui::SetControlId(new QLabel(Km1024iStaticText(kPairLabel), group), IDC_PAIR_LABEL), 0, 0);
    // the pairs name the settings' heads, the ink types are the settings' own list
    pairs_ = ui::MarkDataText(ui::SetControlId(new QComboBox(group), IDC_PAIR));
    grid->addWidget(pairs_, 0, 1, 1, 3);
    grid->addWidget(Label(IDC_HINT, group), 1, 0, 1, 4);
    grid->addWidget(ui::MarkDataText(ui::SetControlId(new QLabel(group), IDC_SET_LEFT)), 2, 1,
                    Qt::AlignHCenter);
    grid->addWidget(ui::MarkDataText(ui::SetControlId(new QLabel(group), IDC_SET_RIGHT)), 2, 3,
                    Qt::AlignHCenter);
    for (std::size_t f = 0; f < kFields.size(); ++f) {
        // Fields 0 to 2 go down the left side and 3 to 5 down the right: f = 4 gives row 3 + 1 = 4
        // and column 2, with its spin in column 3.
        const int row = 3 + static_cast<int>(f % 3);
        const int column = f < 3 ? 0 : 2;
        auto* spin = new ui::SpinEdit(kFields[f].edit, kFields[f].spin, group);
        spin->Edit()->setFixedWidth(kFieldWidth);
        // f is captured by value because the handler runs long after the loop has ended.
        spin->SetStepHandler([this, f](int delta) { OnFieldStep(static_cast<int>(f), delta); });
        spins_[f] = spin;
        fields_[f] = spin->Edit();
        grid->addWidget(Label(kFields[f].label, group), row, column);
        grid->addWidget(spin, row, column + 1);
    }
    leftCorrection_ = ui::SetControlId(new QLineEdit(group), IDC_LEFT_CORRECTION);
    rightCorrection_ = ui::SetControlId(new QLineEdit(group), IDC_RIGHT_CORRECTION);
    grid->addWidget(Label(IDC_LEFT_CORRECTION_LABEL, group), 6, 0);
    grid->addWidget(leftCorrection_, 6, 1);
    grid->addWidget(Label(IDC_RIGHT_CORRECTION_LABEL, group), 6, 2);
    grid->addWidget(rightCorrection_, 6, 3);
    inkTypes_ = ui::MarkDataText(ui::SetControlId(new QComboBox(group), IDC_INK_TYPE));
    grid->addWidget(Label(IDC_INK_TYPE_LABEL, group), 7, 0);
    grid->addWidget(inkTypes_, 7, 1, 1, 3);
    auto* apply = ui::SetControlId(new QPushButton(Km1024iText(IDC_APPLY), group), IDC_APPLY);
    // Drops OnApply's result, since Apply leaves the dialog open either way; accept() is what uses
    // it.
    connect(apply, &QPushButton::clicked, this, [this] { OnApply(); });
    grid->addWidget(apply, 8, 3);
    return group;
}

QWidget* CDlgVoltKM1024i::BuildQueryGroup() {
    auto* group = new QGroupBox(Km1024iStaticText(kQueryGroupTitle), this);
    auto* grid = new QGridLayout(group);
    slot_ = ui::SetControlId(new QLineEdit(group), IDC_SLOT);
    slot_->setReadOnly(true);
    slot_->setFixedWidth(kFieldWidth);
    grid->addWidget(Label(IDC_SLOT_LABEL, group), 0, 0);
    grid->addWidget(slot_, 0, 1);
    grid->addWidget(ui::MarkDataText(ui::SetControlId(new QLabel(group), IDC_QUERY_LEFT)), 1, 1,
                    Qt::AlignHCenter);
    grid->addWidget(ui::MarkDataText(ui::SetControlId(new QLabel(group), IDC_QUERY_RIGHT)), 1, 3,
                    Qt::AlignHCenter);
    for (std::size_t f = 0; f < kFields.size(); ++f) {
        // The same arrangement as in the set group, but one row higher: f = 4 gives row 3 and
        // column 2.
        const int row = 2 + static_cast<int>(f % 3);
        const int column = f < 3 ? 0 : 2;
        auto* edit = ui::SetControlId(new QLineEdit(group), kFields[f].reported);
        edit->setReadOnly(true);
        edit->setFixedWidth(kFieldWidth);
        reported_[f] = edit;
        grid->addWidget(Label(kFields[f].reportedLabel, group), row, column);
        grid->addWidget(edit, row, column + 1);
    }
    auto* refresh = ui::SetControlId(new QPushButton(Km1024iText(IDC_REFRESH), group), IDC_REFRESH);
    // The head type is looked up at the click; for KM1024a heads the two hidden fields are not
    // refreshed.
    connect(refresh, &QPushButton::clicked, this, [this] { QueryBoard(!hd::IsKm1024a(Param())); });
    grid->addWidget(refresh, 5, 3);
    grid->setRowStretch(6, 1);
    return group;
}

bool CDlgVoltKM1024i::OnInitDialog() {
    const PrintParam& param = Param();
    for (int pair = 0; pair < hd::VoltagePairCount(param); ++pair)
        pairs_->addItem(ui::ToQString(hd::VoltagePairText(param, pair)));
    // The custom entry takes index 0, so a name at position i of InkTypeList is ink type i + 1:
    // type 2 is InkTypeList[1].
    inkTypes_->addItem(ui::ToQString(res::LoadString(kCustomInkText)));
    for (const std::string& name : param.MachineSettings.VoltageAndInk.InkTypeList)
        inkTypes_->addItem(ui::ToQString(name));
    // Keeps the stored number even when the list cannot show it; loading and applying use this
    // member, not the list's selection.
    selectedInkType_ = param.MachineSettings.VoltageAndInk.InkType;
    // an ink type the list does not hold shows no selection
    inkTypes_->setCurrentIndex(selectedInkType_ < inkTypes_->count() ? selectedInkType_ : -1);
    EnableCorrectionFields();
    // With no pairs the index is -1, on which the functions working on a pair return early or show
    // blanks.
    pairs_->setCurrentIndex(pairs_->count() > 0 ? 0 : -1);
    ShowPairLabels();
    // Needs the pair selected above, because it takes the slot from it.
    QueryBoard(true);
    LoadStoredSettings();
    if (hd::IsKm1024a(param))
        SwitchToTwoVoltages();
    return true;
}

// Turns the finished dialog into its KM1024a form, so all labels and fields must exist already.
// With the ink list hidden, selectedInkType_ keeps the value it was loaded with.
void CDlgVoltKM1024i::SwitchToTwoVoltages() {
    for (std::size_t f = 0; f < kFields.size(); ++f) {
        if (IsVh1b(static_cast<int>(f))) {
            spins_[f]->hide();
            reported_[f]->hide();
            ui::FindControl<QLabel>(this, kFields[f].label)->hide();
            ui::FindControl<QLabel>(this, kFields[f].reportedLabel)->hide();
        } else {
            // The texts are looked up with the field index: field 0 becomes "LB" and field 4 "RA".
            ui::FindControl<QLabel>(this, kFields[f].label)->setText(kTwoVoltageLabels[f]);
            ui::FindControl<QLabel>(this, kFields[f].reportedLabel)->setText(kTwoVoltageLabels[f]);
        }
    }
    inkTypes_->hide();
    for (int id : {int(IDC_HINT), int(IDC_INK_TYPE_LABEL)})
        ui::FindControl<QLabel>(this, id)->hide();
    // Affects visibility alone; whether the corrections can be edited still follows from
    // EnableCorrectionFields.
    for (QWidget* shown : std::initializer_list<QWidget*>{
             leftCorrection_, rightCorrection_, ui::FindControl<QLabel>(this, IDC_LEFT_CORRECTION_LABEL),
             ui::FindControl<QLabel>(this, IDC_RIGHT_CORRECTION_LABEL)})
        shown->show();
}

// Corrections can be typed for the custom ink type, index 0; for any other type they are shown but
// locked.
void CDlgVoltKM1024i::EnableCorrectionFields() {
    leftCorrection_->setEnabled(selectedInkType_ == 0);
    rightCorrection_->setEnabled(selectedInkType_ == 0);
}

int CDlgVoltKM1024i::SelectedPair() const {
    return pairs_->currentIndex();
}

// Asks the board for the pair's slot and shows the voltages it reports. With allSix false the two
// KM1024a-hidden fields keep their text. Stored settings and the fields on the left are not
// touched.
void CDlgVoltKM1024i::QueryBoard(bool allSix) {
    const int pair = SelectedPair();
    const hd::VoltagePair heads = hd::VoltagePairOf(Param(), pair);
    if (pair < 0 || heads.slot < 0)
        return;
    slot_->setText(QString::number(heads.slot));
    std::optional<device::BoardReplyState> answer;
    device::CZorVanDeviceInterface* device = frame_.Device();
    // The reply record has room for kHeads slots, so a higher slot is not asked for.
    const bool reported = static_cast<std::size_t>(heads.slot) < device::BoardReplyState::kHeads;
    if (device && reported) {
        hd::ReplyWaiting waiting;
        // Keeps the window painting during the wait but holds back clicks and keys, so the
        // operator cannot start a second query or close the dialog meanwhile.
        waiting.pump = [] { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); };
        answer = hd::QueryVoltages(*device, heads.slot, 0, hd::kVoltageReplyTimeoutMs, waiting);
    }
    // without an answer the fields show what the reply tables hold
    const auto values =
        hd::ReportedPairVoltages(answer ? *answer : machine::BoardReplies().Latest(), heads.slot);
    for (std::size_t f = 0; f < reported_.size(); ++f) {
        if (!allSix && IsVh1b(static_cast<int>(f)))
            continue;
        // Without values for the slot the fields go blank, so that numbers of the pair shown
        // before do not stay.
        reported_[f]->setText(values ? Volts((*values)[f]) : QString());
    }
}

// Writes the same two head labels into both groups; without a selected pair they become empty.
void CDlgVoltKM1024i::ShowPairLabels() {
    const hd::VoltagePair heads = hd::VoltagePairOf(Param(), SelectedPair());
    const QString left =
        SelectedPair() < 0 ? QString() : ui::ToQString(hd::HeadColourLabel(Param(), heads.left));
    const QString right =
        SelectedPair() < 0 ? QString() : ui::ToQString(hd::HeadColourLabel(Param(), heads.right));
    for (int id : {int(IDC_SET_LEFT), int(IDC_QUERY_LEFT)})
        ui::FindControl<QLabel>(this, id)->setText(left);
    for (int id : {int(IDC_SET_RIGHT), int(IDC_QUERY_RIGHT)})
        ui::FindControl<QLabel>(this, id)->setText(right);
}

// Replaces whatever stands in the fields with the stored values for the pair and ink type, so
// typed values that were not applied are lost.
void CDlgVoltKM1024i::LoadStoredSettings() {
    const int pair = SelectedPair();
    if (pair < 0)
        return;
    const hd::PairVoltages v = hd::StoredPairVoltages(Param(), pair, selectedInkType_);
    for (std::size_t f = 0; f < fields_.size(); ++f)
        fields_[f]->setText(Volts(v.tenths[f]));
    leftCorrection_->setText(ui::ToQString(FormatDouble(v.leftCorrection, 2)));
    rightCorrection_->setText(ui::ToQString(FormatDouble(v.rightCorrection, 2)));
}

// The labels change first, as the query may wait for the board. Choosing the same pair again also
// runs this, which reloads the fields.
void CDlgVoltKM1024i::OnPairChanged() {
    ShowPairLabels();
    QueryBoard(true);
    LoadStoredSettings();
}

void CDlgVoltKM1024i::OnInkTypeChanged(int index) {
    // Set first, because both calls below read it. The board is not asked again: what it reports
    // does not depend on this choice.
    selectedInkType_ = index;
    EnableCorrectionFields();
    LoadStoredSettings();
}

void CDlgVoltKM1024i::OnFieldStep(int field, int delta) {
    QLineEdit* edit = Field(field);
    const double value = TextToDouble(edit->text().toStdString());
    // Only the sign of delta counts, so a delta of 3 moves the field one step just as 1 does. The
    // change stays in the edit until Apply.
    edit->setText(ui::ToQString(FormatDouble(hd::SteppedFieldVoltage(value, delta > 0), 1)));
}

// Reads the fields into voltages and corrections, or gives none when one of them cannot be taken;
// OnApply then stops before it stores or sends anything.
std::optional<hd::PairVoltages> CDlgVoltKM1024i::TakeFields() {
    const bool twoVoltages = hd::IsKm1024a(Param());
    std::array<double, 6> volts{};
    hd::PairVoltages v;
    ui::StoreValues dx;
    // Hidden fields are skipped, so text the operator cannot see does not block Apply; their
    // entries in volts stay 0.
    for (std::size_t f = 0; f < fields_.size(); ++f)
        if (!(twoVoltages && IsVh1b(static_cast<int>(f))))
            dx.Real(fields_[f], volts[f]);
    dx.Real(leftCorrection_, v.leftCorrection).Real(rightCorrection_, v.rightCorrection);
    if (!dx.Ok())
        return std::nullopt;
    for (std::size_t f = 0; f < volts.size(); ++f)
        v.tenths[f] = hd::FieldTenths(volts[f]);
    return v;
}

// Returns false when the dialog should stay open for a correction. Checking comes before storing,
// and storing before sending, so a refusal leaves without a send or a save.
bool CDlgVoltKM1024i::OnApply() {
    const int pair = SelectedPair();
    // With no pair there is nothing to apply, and true lets OK close the dialog.
    if (pair < 0)
        return true;
    const auto v = TakeFields();
    if (!v)
        return false;
    PrintParam& param = Param();
    const hd::VoltagePair heads = hd::VoltagePairOf(param, pair);
    // a pair without a slot the boards have is stored but not sent
    const bool sendable =
        heads.slot >= 0 && static_cast<std::size_t>(heads.slot) < device::BoardReplyState::kHeads;
    std::optional<std::vector<std::uint8_t>> block;
    if (sendable) {
        // Stays -1 when no single field is to blame; the focus is then left where it is.
        int badField = -1;
        // Built before StorePairVoltages, so a value that does not fit is refused while the stored
        // voltages are still the old ones.
        block = hd::BuildVoltageBlock(param, heads.slot, *v, selectedInkType_, &badField);
        if (!block) {
            ui::MessageBox(Km1024iStaticText(kOutOfByteRange).toStdString());
            if (badField >= 0)
                Field(badField)->setFocus();
            return false;
        }
    }
    // Comes before the send, so the board does not get voltages that the settings could not take.
    if (!hd::StorePairVoltages(param, pair, *v, selectedInkType_)) {
        ui::MessageBox(Km1024iStaticText(kListsTooShort).toStdString());
        return false;
    }
    // Without a device or a block the send is skipped, but the settings are still saved below.
    if (device::CZorVanDeviceInterface* device = frame_.Device(); device && block)
        device->SendData(hd::kHeadVoltageCommand, *block);
    SaveMachineParam();
    SaveParam();
    // The condition is never true, so the wait ends by its time limit, kApplyPauseMs; the
    // read-back follows after that pause.
    ui::WaitPumpingUntil([] { return false; }, kApplyPauseMs);
    // KM1024a heads are not read back here; the refresh button does that for them.
    if (!hd::IsKm1024a(param))
        QueryBoard(true);
    return true;
}

// OK is Apply plus closing: a refused value keeps the dialog open with the entries still in place.
void CDlgVoltKM1024i::accept() {
    if (OnApply())
        QDialog::accept();
}

} // namespace headdrivewin
