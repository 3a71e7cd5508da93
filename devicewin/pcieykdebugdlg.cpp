/*
 * Builds the debug dialog in code and connects its buttons to register access, packet sending and
 * the transfer tests. Handlers run on the dialog's thread, gather field values into a record and
 * pass it to a worker; the worker polls a stop flag of the dialog, and the transfer tests answer
 * through Report, which carries their texts back. The records hold pointers to the dialog's flags,
 * FIFO access and report, so the workers are joined before the dialog closes or is destroyed.
 * Controls are found by id, which is why they must exist before OnInitDialog fills them. Most
 * handlers use the first card, and a second one joins in for resets, the DDR loop and the dual
 * tests.
 */
#include "devicewin/pcieykdebugdlg.h"

#include "ui/text.h"

#include "devicewin/servicetexts.h"
#include "params/paramsave.h"
#include "params/printparam.h"
#include "platform/cardregisters.h"
#include "platform/programfolder.h"
#include "ui/controls.h"
#include "ui/exchange.h"
#include "ui/filedialog.h"
#include "ui/messagebox.h"
#include "ui/wait.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <fstream>

namespace devicewin {

using namespace platform::cardreg;

namespace {

constexpr std::string_view kOutOfRange = "Out of range!";
// The dialog's texts that belong to no control.
constexpr int kDialog = 1001;
// Offsets from res::kStaticTexts in the text table of this dialog. They must agree with the
// numbering there, or labels and messages get each other's text.
constexpr int kSingleTestGroup = 1, kKilobytes = 2, kIncrease = 3, kDecrease = 4, kRandom = 5,
              kDeviceLine = 6, kBarLine = 7, kCannotOpenCommandFile = 8, kNoCommandPackets = 9;

std::string LabelString(int label) {
    return res::LoadString(res::DialogTextId(kDialog, res::kStaticTexts + label));
}
constexpr std::string_view kNotHexadecimal = "Please enter a hexadecimal number.";
constexpr std::uint16_t kDebugTlpSize = 128;

std::string S(const QString& text) {
    return text.toStdString();
}

} // namespace

// The transfer tests' reports, carried to the dialog's thread.
class CPcieYkDebugDlg::Report : public TransferReport {
public:
    // Each readout has its own LatestText, whose callback looks up the label by id when it runs,
    // so progress of one test does not replace the megabytes of the stream.
    explicit Report(CPcieYkDebugDlg* dialog)
        : dialog_(dialog), streamed_(dialog,
                                     [dialog](const QString& t) {
                                         ui::FindControl<QLabel>(dialog, IDC_STREAMED)->setText(t);
                                     }),
          progress_(dialog, [dialog](const QString& t) {
              ui::FindControl<QLabel>(dialog, IDC_DMA_PROGRESS)->setText(t);
          }) {}

    void ShowStreamed(std::string text) override { streamed_.Set(std::move(text)); }
    void ShowProgress(std::string text) override { progress_.Set(std::move(text)); }
    // Returns once the message is dismissed, so a test that reports an error pauses at that point.
    void Message(std::string_view text) override { ui::MessageBoxOnGui(dialog_, text); }
    void RefreshRegisters() override {
        // Reading the registers fills edit fields, which must happen on the dialog's thread. The
        // dialog pointer is captured instead of this, so the posted call does not go through the
        // Report.
        ui::PostToGui(dialog_, [dialog = dialog_] { dialog->OnReadAll(); });
    }

private:
    CPcieYkDebugDlg* dialog_;
    ui::LatestText streamed_;
    ui::LatestText progress_;
};

// Keeps a reference to the card list, which therefore has to outlive the dialog.
CPcieYkDebugDlg::CPcieYkDebugDlg(QWidget* parent, device::CDevicePCIE* device, device::CPcieDeviceList& cards,
                                 DebugTiming timing)
    : QDialog(parent), cards_(cards), timing_(timing), fifos_(device) {
    CreateControls();
    report_ = std::make_unique<Report>(this);
    OnInitDialog();
}

CPcieYkDebugDlg::~CPcieYkDebugDlg() {
    // Workers use flags_, fifos_ and report_ through plain pointers, so they must have ended
    // before the members are destroyed.
    workers_.StopAndJoin();
}

// accept and reject both end up here, so OK, Cancel and closing the window share this clean-up.
void CPcieYkDebugDlg::done(int result) {
    // Must come before the flag is cleared: a block test still running watches closing_ and would
    // otherwise lose its signal to stop.
    workers_.StopAndJoin();
    closing_ = false; // nothing runs any more; the dialog may be shown again
    QDialog::done(result);
}

// --- layout --------------------------------------------------------------------------------------------

template <typename Handler> QPushButton* CPcieYkDebugDlg::AddButton(int id, Handler handler) {
    auto* button = ui::SetControlId(new QPushButton(ui::DialogText(kDialog, id), this), id);
    // A push button in a QDialog is otherwise a candidate for the Enter key, and Enter in an edit
    // field could then send a packet or start a test.
    button->setAutoDefault(false);
    connect(button, &QPushButton::clicked, this, handler);
    return button;
}

void CPcieYkDebugDlg::CreateControls() {
    setWindowTitle(ui::DialogText(kDialog, res::kCaption));
    auto* top = new QVBoxLayout(this);
    auto* devices = new QHBoxLayout;
    devices->addWidget(ui::SetControlId(new QComboBox(this), IDC_DEVICE));
    devices->addWidget(ui::SetControlId(new QComboBox(this), IDC_BARS));
    top->addLayout(devices);
    auto* columns = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    left->addWidget(CreatePacketGroup());
    left->addWidget(CreateTestGroup());
    auto* right = new QVBoxLayout;
    right->addWidget(CreateRegisterGroup());
    right->addWidget(CreatePulseGroup());
    right->addWidget(CreateSettingsGroup());
    columns->addLayout(left);
    columns->addLayout(right);
    top->addLayout(columns);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(AddButton(IDOK, &CPcieYkDebugDlg::OnOK));
    buttons->addWidget(ui::SetControlId(new QPushButton(ui::DialogText(kDialog, IDCANCEL), this), IDCANCEL));
    connect(ui::FindControl<QPushButton>(this, IDCANCEL), &QPushButton::clicked, this, &QDialog::reject);
    top->addLayout(buttons);
    // Choosing another card reads its registers at once. The connection exists before the list is
    // filled, which is why BindCards blocks the list's signals.
    connect(ui::FindControl<QComboBox>(this, IDC_DEVICE), &QComboBox::currentIndexChanged, this,
            &CPcieYkDebugDlg::OnReadAll);
}

// Takes two grid columns, the label in the given one and the edit field in the next. The label's
// text is looked up under the same id as the field.
QLineEdit* CPcieYkDebugDlg::AddField(QGridLayout* grid, int row, int column, int id) {
    auto* edit = ui::SetControlId(new QLineEdit(this), id);
    grid->addWidget(new QLabel(ui::DialogText(kDialog, id), this), row, column);
    grid->addWidget(edit, row, column + 1);
    return edit;
}

QWidget* CPcieYkDebugDlg::CreatePacketGroup() {
    auto* box = new QGroupBox(this);
    auto* grid = new QGridLayout(box);
    int row = 0;
    for (int id : {IDC_DST, IDC_SRC, IDC_ID, IDC_DLC, IDC_PARA})
        AddField(grid, row++, 0, id);
    grid->addWidget(AddButton(IDC_SEND, &CPcieYkDebugDlg::OnSendPacket), row++, 1);
    AddField(grid, row++, 0, IDC_SEND_INTERVAL);
    auto* loops = new QHBoxLayout;
    loops->addWidget(AddButton(IDC_LOOP_SEND, &CPcieYkDebugDlg::OnLoopSend));
    loops->addWidget(AddButton(IDC_INCVAL_CMD, &CPcieYkDebugDlg::OnIncValCmd));
    loops->addWidget(AddButton(IDC_STOP, &CPcieYkDebugDlg::OnStopLoop));
    grid->addLayout(loops, row++, 0, 1, 2);
    // Read-only because it shows the file whose packets are loaded; a typed path would not load
    // anything. LoadCommandFile sets the text.
    AddField(grid, row++, 0, IDC_COMMAND_FILE)->setReadOnly(true);
    auto* file = new QHBoxLayout;
    file->addWidget(AddButton(IDC_LOCATE, &CPcieYkDebugDlg::OnLocateCommandFile));
    file->addWidget(AddButton(IDC_SEND_FILE, &CPcieYkDebugDlg::OnSendFile));
    file->addWidget(AddButton(IDC_LOOP_FILE, &CPcieYkDebugDlg::OnLoopFile));
    file->addWidget(AddButton(IDC_STOP_FILE, &CPcieYkDebugDlg::OnStopFile));
    grid->addLayout(file, row++, 0, 1, 2);
    AddField(grid, row++, 0, IDC_FILE_INTERVAL);
    return box;
}

QWidget* CPcieYkDebugDlg::CreateRegisterGroup() {
    auto* box = new QGroupBox(this);
    auto* grid = new QGridLayout(box);
    grid->addWidget(AddButton(IDC_MSG_FIFO, &CPcieYkDebugDlg::OnReadMsgFifo), 0, 0);
    grid->addWidget(ui::SetControlId(new QLineEdit(this), IDC_MSG_FIFO_VALUE), 0, 1, 1, 3);
    grid->addWidget(AddButton(IDC_MSG_FIFO_DEPTH, &CPcieYkDebugDlg::OnReadMsgFifoDepth), 1, 0);
    grid->addWidget(ui::SetControlId(new QLineEdit(this), IDC_MSG_FIFO_DEPTH_VALUE), 1, 1);
    // The order fixes the rows, which start at 2: the entry at index 7 lands in row 9, index 8 in
    // row 10 and index 10 in row 12. The Set buttons below use these row numbers directly and must
    // be moved along when an entry is added or reordered.
    const int shown[] = {IDC_INT_ENABLE,    IDC_DBG_CTL,        IDC_HW_MARK,       IDC_LW_MARK,
                         IDC_CUR_MARK,      IDC_CARD_INDEX,     IDC_GRAY_INK_TYPE, IDC_GRAY_SCALE_SEL,
                         IDC_FIBER_CHANNEL, IDC_FIBER_LOOPBACK, IDC_CB_DATA_SIZE};
    int row = 2;
    for (int id : shown)
        AddField(grid, row++, 0, id);
    grid->addWidget(AddButton(IDC_SET_GRAY_SCALE_SEL, &CPcieYkDebugDlg::OnSetGrayScaleSel), 9, 2);
    grid->addWidget(AddButton(IDC_SET_FIBER_CHANNEL, &CPcieYkDebugDlg::OnSetFiberChannel), 10, 2);
    grid->addWidget(AddButton(IDC_SET_FIBER_REGISTERS, &CPcieYkDebugDlg::OnSetFiberRegisters), 12, 2);
    auto* actions = new QHBoxLayout;
    actions->addWidget(AddButton(IDC_READ_ALL, &CPcieYkDebugDlg::OnReadAll));
    actions->addWidget(AddButton(IDC_RESET_N, &CPcieYkDebugDlg::OnResetN));
    actions->addWidget(AddButton(IDC_DDR_LOOP, &CPcieYkDebugDlg::OnDdrLoop));
    actions->addWidget(AddButton(IDC_FIBER_LOOP, &CPcieYkDebugDlg::OnFiberLoop));
    // After the loop row is the first one below the fields, here 13.
    grid->addLayout(actions, row, 0, 1, 3);
    return box;
}

QWidget* CPcieYkDebugDlg::CreatePulseGroup() {
    auto* box = new QGroupBox(this);
    auto* grid = new QGridLayout(box);
    int i = 0;
    for (const auto& pulse : kPulseTiming) {
        // Two fields a row, each with its label: index 3 goes to row 1, columns 2 and 3.
        AddField(grid, i / 2, (i % 2) * 2, pulse.editId);
        ++i;
    }
    // This cell is free as long as the table has at most nine entries; a tenth, at index 9, would
    // put its edit field in the same place.
    grid->addWidget(AddButton(IDC_SET_PULSE_TIMING, &CPcieYkDebugDlg::OnSetPulseTiming), 4, 3);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    return box;
}

QWidget* CPcieYkDebugDlg::CreateTestGroup() {
    auto* box = new QGroupBox(this);
    auto* grid = new QGridLayout(box);
    auto* single = new QGroupBox(ui::StaticText(kDialog, kSingleTestGroup), box);
    auto* singleRow = new QHBoxLayout(single);
    singleRow->addWidget(AddButton(IDC_PRINT_START, &CPcieYkDebugDlg::OnPrintStart));
    singleRow->addWidget(AddButton(IDC_PRINT_END, &CPcieYkDebugDlg::OnPrintEnd));
    singleRow->addWidget(AddButton(IDC_SEND_INCVAL, &CPcieYkDebugDlg::OnSendIncVal));
    singleRow->addWidget(ui::MarkDataText(ui::SetControlId(new QLabel("0MB", this), IDC_STREAMED)));
    grid->addWidget(single, 0, 0, 1, 4);
    grid->addWidget(AddButton(IDC_DMA_DATA, &CPcieYkDebugDlg::OnDmaData), 1, 0);
    grid->addWidget(AddButton(IDC_DMA_FILE, &CPcieYkDebugDlg::OnDmaFile), 1, 1);
    grid->addWidget(AddButton(IDC_FIBER_DMA, &CPcieYkDebugDlg::OnFiberDma), 1, 2);
    // the transfer tests' readouts
    auto* progress = ui::MarkDataText(ui::SetControlId(new QLabel("0%", this), IDC_DMA_PROGRESS));
    // Room for three lines, the height of the loop-back test's report, so the layout does not jump
    // when it replaces the one-line start text.
    progress->setMinimumHeight(progress->fontMetrics().height() * 3);
    grid->addWidget(progress, 2, 0, 1, 4);
    AddField(grid, 3, 0, IDC_BLOCK_SIZE);
    grid->addWidget(new QLabel(ui::StaticText(kDialog, kKilobytes), this), 3, 2);
    AddField(grid, 4, 0, IDC_BLOCK_COUNT);
    grid->addWidget(new QLabel(ui::DialogText(kDialog, IDC_DATA_TYPE), this), 5, 0);
    auto* types = ui::SetControlId(new QComboBox(this), IDC_DATA_TYPE);
    // StartBlockTest casts the list index to BlockDataType, so the items must stay in the order of
    // that enum: Increase, Decrease, Random.
    for (int type : {kIncrease, kDecrease, kRandom})
        types->addItem(ui::StaticText(kDialog, type));
    grid->addWidget(types, 5, 1);
    grid->addWidget(AddButton(IDC_SEND_DATA, &CPcieYkDebugDlg::OnSendData), 6, 0);
    grid->addWidget(AddButton(IDC_READ_DATA, &CPcieYkDebugDlg::OnReadData), 6, 1);
    return box;
}

QWidget* CPcieYkDebugDlg::CreateSettingsGroup() {
    auto* box = new QGroupBox(this);
    auto* grid = new QGridLayout(box);
    grid->addWidget(
        ui::SetControlId(new QCheckBox(ui::DialogText(kDialog, IDC_LOOP_ENABLE), this), IDC_LOOP_ENABLE), 0,
        0);
    AddField(grid, 0, 1, IDC_LOOP_POINTS);
    grid->addWidget(ui::SetControlId(new QLineEdit(this), IDC_DEX_DATA), 1, 0, 1, 3);
    for (int id : {IDC_DUMP_DEX_DATA, IDC_AUTO_INC_DATA})
        grid->addWidget(ui::SetControlId(new QCheckBox(ui::DialogText(kDialog, id), this), id), 2,
                        id == IDC_DUMP_DEX_DATA ? 0 : 1);
    grid->addWidget(AddButton(IDC_SAVE, &CPcieYkDebugDlg::OnSaveSettings), 2, 2);
    return box;
}

QLineEdit* CPcieYkDebugDlg::Field(int id) const {
    return ui::FindControl<QLineEdit>(this, id);
}

// Looks the controls up as plain widgets, so ids of different kinds of control can be mixed in one
// call.
void CPcieYkDebugDlg::Enable(std::initializer_list<int> ids, bool enabled) {
    for (int id : ids)
        ui::FindControl<QWidget>(this, id)->setEnabled(enabled);
}

// --- start-up ------------------------------------------------------------------------------------------

bool CPcieYkDebugDlg::OnInitDialog() {
    if (cards_.GetDeviceCount() == 0) {
        ui::MessageBox(NoDeviceFoundText());
        // OnSendPacket passes primary_ on without testing it, so the button is off when no card
        // was found.
        Enable({IDC_SEND}, false);
    } else {
        BindCards();
        // The list's signal was blocked while the cards were bound, so the first reading of the
        // registers has to be asked for here.
        OnReadAll();
        for (int id : {IDC_DST, IDC_SRC, IDC_ID, IDC_DLC, IDC_PARA})
            Field(id)->setText("0");
    }
    // These settings come from the print parameters and not from a card, so they are shown in
    // either case.
    ShowTestSettings();
    Field(IDC_BLOCK_SIZE)->setText("4");
    Field(IDC_BLOCK_COUNT)->setText("1");
    ui::FindControl<QComboBox>(this, IDC_DATA_TYPE)->setCurrentIndex(0);
    Field(IDC_SEND_INTERVAL)->setText("10");
    Field(IDC_FILE_INTERVAL)->setText("10");
    ShowPulseTiming();
    return true;
}

void CPcieYkDebugDlg::BindCards() {
    auto* list = ui::FindControl<QComboBox>(this, IDC_DEVICE);
    // Adding the first item changes the current index and would call OnReadAll before primary_ is
    // set. The signals stay blocked until the function returns.
    QSignalBlocker quiet(list);
    for (int i = 0; i < cards_.GetDeviceCount(); ++i)
        list->addItem(ui::Format(res::DialogTextId(kDialog, res::kStaticTexts + kDeviceLine), i));
    list->setCurrentIndex(0);
    primary_ = cards_.GetDevice(0);
    // Null with a single card. The test handlers choose between the single and the dual procs by
    // this pointer.
    secondary_ = cards_.GetDeviceCount() >= 2 ? cards_.GetDevice(1) : nullptr;
    for (auto* card : {primary_, secondary_}) {
        if (!card)
            continue;
        // The same size is set for both values of the flag, on each card that is present.
        card->SetDmaTlpSize(kDebugTlpSize, true);
        card->SetDmaTlpSize(kDebugTlpSize, false);
    }
    platform::BarRecord bars;
    // The BAR list describes the first card; choosing another device does not refill it.
    primary_->GetBarInfo(bars);
    auto* barList = ui::FindControl<QComboBox>(this, IDC_BARS);
    for (std::size_t i = 0; i < 3; ++i)
        barList->addItem(ui::Format(res::DialogTextId(kDialog, res::kStaticTexts + kBarLine),
                                    static_cast<int>(i), static_cast<unsigned>(bars.base[i] & 0xFFFFFFFF),
                                    static_cast<unsigned>(bars.length[i])));
    barList->setCurrentIndex(0);
}

void CPcieYkDebugDlg::ShowTestSettings() {
    const auto& lists = GetPrintParam()->PrintModeLists;
    auto texts = TestDexDataTexts(lists.TestDexDataList);
    // Without usable texts the function leaves its controls as they are, the two check boxes at
    // the end included.
    if (!texts)
        return;
    Field(IDC_DEX_DATA)->setText(ui::ToQString(texts->data));
    ui::FindControl<QCheckBox>(this, IDC_LOOP_ENABLE)->setChecked(texts->loop);
    Field(IDC_LOOP_POINTS)->setText(ui::ToQString(texts->count));
    ui::FindControl<QCheckBox>(this, IDC_DUMP_DEX_DATA)->setChecked(lists.IfDumpDexData != 0);
    ui::FindControl<QCheckBox>(this, IDC_AUTO_INC_DATA)->setChecked(lists.IfAutoIncData != 0);
}

void CPcieYkDebugDlg::ShowPulseTiming() {
    if (!primary_)
        return;
    for (const auto& pulse : kPulseTiming) {
        // Each value is spread over two registers, which PulseTimingValue puts together again.
        std::uint32_t high = 0, low = 0;
        primary_->ReadRegister(pulse.high, high);
        primary_->ReadRegister(pulse.low, low);
        auto value = PulseTimingValue(high, low);
        // A pair that gives no value empties the field, and OnSetPulseTiming skips empty fields,
        // so such a pair is not written back by accident.
        Field(pulse.editId)->setText(value ? QString::number(*value) : QString());
    }
}

// Stores the block size and count within the limits PacketTestProc relies on for its buffer size
// and total. Callers must not go on when this returns false.
bool CPcieYkDebugDlg::DoDataExchange() {
    ui::StoreValues store;
    store.Int(Field(IDC_BLOCK_SIZE), blockSizeKb_, kBlockSizeKbMin, kBlockSizeKbMax)
        .Int(Field(IDC_BLOCK_COUNT), blockCount_, kBlockCountMin, kBlockCountMax);
    return store.Ok();
}

// --- register panel ------------------------------------------------------------------------------------

void CPcieYkDebugDlg::OnReadAll() {
    // An empty list has index -1 and is treated like index 0, so primary_ is used, which is then
    // tested for null.
    auto* card = ui::FindControl<QComboBox>(this, IDC_DEVICE)->currentIndex() > 0 ? secondary_ : primary_;
    if (!card)
        return;
    for (std::size_t i = 0; i < kReadAllRegisters.size(); ++i) {
        const auto& reg = kReadAllRegisters[i];
        // panelValues_ is indexed by the position in kReadAllRegisters and needs a place for each
        // entry of that table.
        card->ReadRegister(reg.offset, panelValues_[i]);
        // Entries with an edit id of 0 are read and kept without being shown.
        if (reg.editId)
            Field(reg.editId)->setText(ui::ToQString(Hex8(panelValues_[i])));
    }
}

void CPcieYkDebugDlg::OnResetN() {
    // Runs on the dialog's thread, so when StartDmaTest calls it, the reset has returned before
    // the test's worker is started.
    ResetCardPipes(primary_, secondary_, timing_);
}

void CPcieYkDebugDlg::OnDdrLoop() {
    SetDdrLoop(primary_, secondary_);
}

void CPcieYkDebugDlg::OnFiberLoop() {
    SetFiberLoop(primary_);
}

void CPcieYkDebugDlg::OnReadMsgFifo() {
    if (!primary_)
        return;
    auto words = fifos_.ReadMessage(primary_);
    QString text;
    // The test of words covers a read that gave no message: the loop is skipped and the field is
    // emptied, so an older message does not stay on display.
    for (std::size_t k = 0; words && k < words->size(); ++k)
        text += (k ? " " : "") + ui::ToQString(Hex8((*words)[k]));
    Field(IDC_MSG_FIFO_VALUE)->setText(text);
}

void CPcieYkDebugDlg::OnReadMsgFifoDepth() {
    if (!primary_)
        return;
    primary_->ReadRegister(VIRTEX5_MSG_FIFO_DEPTH, msgDepth_);
    Field(IDC_MSG_FIFO_DEPTH_VALUE)->setText(ui::ToQString(Hex8(msgDepth_)));
}

// Reads a field as hexadecimal. For other input it shows the message, moves the focus to the field
// and returns nothing, so callers just have to leave their register alone.
std::optional<std::uint32_t> CPcieYkDebugDlg::RegisterValue(int id) {
    bool valid = false;
    std::uint32_t value = HexToInt(S(Field(id)->text()), valid);
    if (valid)
        return value;
    ui::MessageBox(kNotHexadecimal);
    Field(id)->setFocus();
    return std::nullopt;
}

void CPcieYkDebugDlg::OnSetGrayScaleSel() {
    if (!primary_)
        return;
    if (auto value = RegisterValue(IDC_GRAY_SCALE_SEL))
        primary_->WriteRegister(GRAY_SCALE_SEL, *value);
}

void CPcieYkDebugDlg::OnSetFiberChannel() {
    if (!primary_)
        return;
    if (auto value = RegisterValue(IDC_FIBER_CHANNEL))
        primary_->WriteRegister(FIBER_CHANNEL, *value);
}

void CPcieYkDebugDlg::OnSetFiberRegisters() {
    if (!primary_)
        return;
    const std::pair<int, std::uint32_t> fields[] = {{IDC_FIBER_CHANNEL, FIBER_CHANNEL},
                                                    {IDC_FIBER_LOOPBACK, FIBER_LOOPBACK},
                                                    {IDC_CB_DATA_SIZE, CB_DATA_SIZE}};
    // Values are collected first and written in a second loop. A bad entry in the third field thus
    // leaves the first two registers unchanged as well.
    std::uint32_t values[3];
    for (std::size_t i = 0; i < 3; ++i) {
        auto value = RegisterValue(fields[i].first);
        if (!value)
            return;
        values[i] = *value;
    }
    for (std::size_t i = 0; i < 3; ++i)
        primary_->WriteRegister(fields[i].second, values[i]);
}

void CPcieYkDebugDlg::OnSetPulseTiming() {
    if (!primary_)
        return;
    for (const auto& pulse : kPulseTiming) {
        QString text = Field(pulse.editId)->text();
        // An empty field means that this pulse keeps what its registers hold.
        if (text.isEmpty())
            continue;
        auto value = ParsePulseTiming(S(text));
        if (!value) {
            ui::MessageBox(kOutOfRange);
            return;
        }
        // Splits the value into two halves of four bits: 90 is 0x5A, so 5 goes to the high
        // register and 10 to the low one.
        primary_->WriteRegister(pulse.high, static_cast<std::uint32_t>(*value >> 4) & 0xF);
        primary_->WriteRegister(pulse.low, static_cast<std::uint32_t>(*value) & 0xF);
    }
}

// --- packets -------------------------------------------------------------------------------------------

std::optional<device::PacketBytes> CPcieYkDebugDlg::HandBuiltPacket() {
    // The field texts are passed on unparsed, in the order destination field, source field, id,
    // DLC, parameter; BuildHandBuiltPacket does the conversion and gives nothing if it fails.
    PacketFields fields{S(Field(IDC_DST)->text()), S(Field(IDC_SRC)->text()), S(Field(IDC_ID)->text()),
                        S(Field(IDC_DLC)->text()), S(Field(IDC_PARA)->text())};
    auto packet = BuildHandBuiltPacket(fields);
    if (!packet)
        ui::MessageBox(kNotHexadecimal);
    return packet;
}

void CPcieYkDebugDlg::OnSendPacket() {
    if (auto packet = HandBuiltPacket())
        fifos_.WritePacket(primary_, *packet);
}

void CPcieYkDebugDlg::StartPacketLoop(int mode, std::chrono::milliseconds interval,
                                      const device::PacketBytes& packet) {
    // Both loops share one stop flag, so starting either of them disables both buttons until
    // OnStopLoop.
    Enable({IDC_LOOP_SEND, IDC_INCVAL_CMD}, false);
    // Must be cleared before the worker starts, or a new loop would find the stop left by the last
    // one and end at once.
    flags_.PacketLoopStop = false;
    PacketLoopRecord record{mode, interval, packet, &fifos_, primary_, &flags_.PacketLoopStop};
    // The record is captured by value because the local one is gone when this handler returns.
    workers_.Start([record] { PacketLoopProc(record); });
}

void CPcieYkDebugDlg::OnLoopSend() {
    if (auto packet = HandBuiltPacket())
        StartPacketLoop(0, IntervalFrom(S(Field(IDC_SEND_INTERVAL)->text())), *packet);
}

void CPcieYkDebugDlg::OnIncValCmd() {
    // The interval is reduced to the range below 256: 300 becomes 44. A negative number stays
    // negative under %, and the next line turns it into 0.
    int interval = ReadDecimal(S(Field(IDC_SEND_INTERVAL)->text())) % 256;
    StartPacketLoop(1, std::chrono::milliseconds(std::max(0, interval)), IncValCmdPacket());
}

void CPcieYkDebugDlg::OnStopLoop() {
    flags_.PacketLoopStop = true;
    Enable({IDC_LOOP_SEND, IDC_INCVAL_CMD}, true);
}

// Sends the packets in the order of the vector, to the first card and on the dialog's thread.
void CPcieYkDebugDlg::WritePackets(const std::vector<device::PacketBytes>& packets) {
    for (const auto& packet : packets)
        fifos_.WritePacket(primary_, packet);
}

void CPcieYkDebugDlg::OnPrintStart() {
    WritePackets(PrintStartPackets());
}

void CPcieYkDebugDlg::OnPrintEnd() {
    WritePackets(PrintEndPackets());
    // Print end is also what stops the counting stream, which has no stop button of its own, so
    // the button that starts it is enabled again here.
    flags_.IncValStreamStop = true;
    Enable({IDC_SEND_INCVAL}, true);
}

// --- command file --------------------------------------------------------------------------------------

void CPcieYkDebugDlg::OnLocateCommandFile() {
    LoadCommandFile();
}

void CPcieYkDebugDlg::LoadCommandFile() {
    auto* shown = Field(IDC_COMMAND_FILE);
    auto chosen = ui::GetOpenFileName(this, {"Txt Files(*.txt)", "*.txt"});
    // Cancelling keeps the packets loaded earlier, and the field shows their path again.
    if (!chosen) {
        shown->setText(ui::ToQString(CommandFilePath_));
        return;
    }
    CommandFilePath_ = *chosen;
    CommandPackets_.clear();
    std::ifstream in(CommandFilePath_);
    CommandFileContents contents;
    if (in)
        contents = ReadCommandFile(in);
    CommandPackets_ = std::move(contents.packets);
    // Asks is_open instead of testing the stream, because reading up to the end of a file can
    // leave the stream in a failed state although all went well.
    if (!in.is_open() || contents.readFailed) {
        CommandFilePath_.clear();
        shown->setText(QString());
        ui::MessageBox(LabelString(kCannotOpenCommandFile));
        return;
    }
    shown->setText(ui::ToQString(CommandFilePath_));
    // Lines that were too short are only reported; the packets that were read stay loaded.
    if (!contents.shortLines.empty())
        ui::MessageBox(ShortLinesMessage(contents.shortLines));
}

CommandFileRecord CPcieYkDebugDlg::CommandFileJob() const {
    // The intervals are taken from the fields once, when the job is made. Editing them during a
    // loop takes effect at the next start.
    return {CommandPackets_,
            IntervalFrom(S(Field(IDC_SEND_INTERVAL)->text())),
            IntervalFrom(S(Field(IDC_FILE_INTERVAL)->text())),
            &fifos_,
            primary_,
            &flags_.CommandFileStop};
}

bool CPcieYkDebugDlg::CommandPacketsLoaded() {
    if (CommandPackets_.empty())
        ui::MessageBox(LabelString(kNoCommandPackets));
    return !CommandPackets_.empty();
}

void CPcieYkDebugDlg::OnSendFile() {
    if (!CommandPacketsLoaded())
        return;
    flags_.CommandFileStop = false;
    // The job is built in the capture, thus still on the dialog's thread, where the edit fields
    // may be read. The worker itself does not touch any control.
    workers_.Start([job = CommandFileJob()] { CommandFileOnceProc(job); });
}

void CPcieYkDebugDlg::OnLoopFile() {
    if (!CommandPacketsLoaded())
        return;
    // Locate is disabled too, so that no other file replaces CommandPackets_ while the loop runs.
    Enable({IDC_LOCATE, IDC_LOOP_FILE, IDC_SEND_FILE}, false);
    flags_.CommandFileStop = false;
    workers_.Start([job = CommandFileJob()] { CommandFileLoopProc(job); });
}

void CPcieYkDebugDlg::OnStopFile() {
    flags_.CommandFileStop = true;
    Enable({IDC_LOCATE, IDC_LOOP_FILE, IDC_SEND_FILE}, true);
}

// --- settings ------------------------------------------------------------------------------------------

bool CPcieYkDebugDlg::OnSaveSettings() {
    TestDexTexts texts{ui::FindControl<QCheckBox>(this, IDC_LOOP_ENABLE)->isChecked(),
                       S(Field(IDC_LOOP_POINTS)->text()), S(Field(IDC_DEX_DATA)->text())};
    auto list = BuildTestDexDataList(texts);
    // Checked before anything is stored, so a bad data text leaves the print parameters and the
    // saved file unchanged.
    if (!list) {
        ui::MessageBox(kNotHexadecimal);
        Field(IDC_DEX_DATA)->setFocus();
        return false;
    }
    // A reference into the shared print parameters: the assignments below take effect at once, and
    // SaveMachineParam must come after them to store the new values.
    auto& lists = GetPrintParam()->PrintModeLists;
    lists.TestDexDataList = std::move(*list);
    lists.IfDumpDexData = ui::FindControl<QCheckBox>(this, IDC_DUMP_DEX_DATA)->isChecked() ? 1 : 0;
    lists.IfAutoIncData = ui::FindControl<QCheckBox>(this, IDC_AUTO_INC_DATA)->isChecked() ? 1 : 0;
    SaveMachineParam();
    return true;
}

void CPcieYkDebugDlg::OnOK() {
    // The settings are saved first. If the block size or count is then refused, the dialog stays
    // open with the settings already stored.
    if (OnSaveSettings() && DoDataExchange())
        accept();
}

// --- transfer tests ------------------------------------------------------------------------------------

void CPcieYkDebugDlg::OnSendIncVal() {
    if (!primary_)
        return;
    // Stays disabled until OnPrintEnd, which keeps a second stream from starting on the same stop
    // flag.
    Enable({IDC_SEND_INCVAL}, false);
    flags_.IncValStreamStop = false;
    IncValStreamRecord record{primary_, &flags_.IncValStreamStop, report_.get(), timing_.highWaterWait};
    workers_.Start([record] { IncValStreamProc(record); });
}

// Makes the test buttons work as switches: while a test is recorded, a press asks it to stop and
// returns true, so the caller starts nothing. The number goes back to 0 when the worker ends, not
// at the press.
bool CPcieYkDebugDlg::StopRunningDmaTest() {
    if (flags_.RunningDmaTest == 0)
        return false;
    flags_.DmaTestStop = true;
    return true;
}

void CPcieYkDebugDlg::StartDmaTest(void (*proc)(const DmaTestRecord&), std::filesystem::path file,
                                   bool resetFirst) {
    if (resetFirst)
        OnResetN();
    // Clears the request that ended an earlier test; otherwise the new one would stop before its
    // first block.
    flags_.DmaTestStop = false;
    // The new number lets EndRecorded tell this test from a later one.
    DmaTestRecord record{primary_, secondary_, std::move(file), &flags_, report_.get(), ++dmaTests_};
    // Has to be stored before the worker starts. A test that ended at once, for example because
    // its file cannot be opened, would otherwise clear the number first and then be recorded as
    // running for good.
    flags_.RunningDmaTest = record.testNumber;
    workers_.Start([proc, record] { proc(record); });
}

void CPcieYkDebugDlg::OnDmaData() {
    if (!primary_ || StopRunningDmaTest())
        return;
    // The loop-back test uses no file, hence the empty path.
    StartDmaTest(secondary_ ? DmaLoopbackDualProc : DmaLoopbackProc, {}, true);
}

void CPcieYkDebugDlg::OnDmaFile() {
    if (!primary_ || StopRunningDmaTest())
        return;
    auto chosen = ui::GetOpenFileName(this, {"All Files(*.*)", "*.*"});
    // The card is reset inside StartDmaTest, so cancelling the file dialog leaves it untouched.
    if (chosen)
        StartDmaTest(secondary_ ? DmaFileTestDualProc : DmaFileTestProc, *chosen, true);
}

// The single-card file test without the data path reset; recorded like DMA file, so either button stops
// it and a stop left over from an earlier test does not end it before its first block.
void CPcieYkDebugDlg::OnFiberDma() {
    if (!primary_ || StopRunningDmaTest())
        return;
    auto chosen = ui::GetOpenFileName(this, {"All Files(*.*)", "*.*"});
    if (chosen)
        StartDmaTest(DmaFileTestProc, *chosen, false);
}

void CPcieYkDebugDlg::StartBlockTest(BlockDirection direction) {
    if (!primary_ || !DoDataExchange())
        return;
    auto folder = platform::ProgramFolder() / "test";
    std::error_code ignored;
    // The error code overload does not throw, and a folder that already exists is no error.
    std::filesystem::create_directories(folder, ignored);
    // With no entry chosen the index is -1, which becomes 0, Increase; the type matters only for
    // writing. The stop flag is closing_, so the test runs through its blocks unless the dialog is
    // closed.
    PacketTestRecord record{primary_,
                            folder / (direction == BlockDirection::Write ? "DMA_Write.bin" : "DMA_Read.bin"),
                            blockSizeKb_,
                            blockCount_,
                            direction,
                            static_cast<BlockDataType>(
                                std::max(0, ui::FindControl<QComboBox>(this, IDC_DATA_TYPE)->currentIndex())),
                            report_.get(),
                            &closing_};
    // This test is not entered in RunningDmaTest, so the DMA data and file buttons neither notice
    // nor stop it.
    workers_.Start([record] { PacketTestProc(record); });
}

void CPcieYkDebugDlg::OnSendData() {
    StartBlockTest(BlockDirection::Write);
}

void CPcieYkDebugDlg::OnReadData() {
    StartBlockTest(BlockDirection::Read);
}

} // namespace devicewin
