/*
 * Turns clicks in the register window into register accesses and transfers on the current card,
 * then reads the registers back so the fields show the result. The constructor builds the
 * controls; OnInitDialog then finds them by id, takes the first card and allocates the transfer
 * buffer. Widgets and that buffer belong to the window's thread. File tests and notification
 * callbacks run on other threads, share the atomic card pointer and flags with it, and post their
 * log text. The destructor ends those threads while the members they use still exist.
 */
#include "cardtool/cardwrightdlg.h"

#include "platform/cardregisters.h"
#include "ui/controls.h"
#include "ui/filedialog.h"
#include "ui/messagebox.h"
#include "ui/text.h"
#include "ui/wait.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QTextCursor>
#include <QVBoxLayout>

namespace cardtool {

using namespace platform::cardreg;

namespace {

constexpr std::string_view kNoCard = "ZorVan 设备未找到.";
constexpr std::string_view kProgramName = "Cardwright";
constexpr std::uint32_t kPatternMark = 0x12345678;
constexpr std::uint32_t kReadPatternRegister = 0x414;  // WDMATLPP
constexpr std::uint32_t kWritePatternRegister = 0x418; // RDMATLPP

// The log shows line breaks only; the card's texts end their lines with "\r\n".
QString LogText(const std::string& text) {
    QString shown = ui::ToQString(text);
    shown.replace("\r\n", "\n");
    shown.remove('\r');
    return shown;
}

} // namespace

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle("关于 Cardwright");
    auto* layout = new QHBoxLayout(this);
    auto* icon = new QLabel(this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_ComputerIcon).pixmap(32, 32));
    layout->addWidget(icon);
    layout->addWidget(new QLabel("Cardwright，1.0 版", this));
    auto* ok = ui::SetControlId(new QPushButton("确定", this), IDOK);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(ok);
}

// The file tests' way into the window: log entries and Read All are queued to the window's thread, the
// progress text shows the latest value.
class CCardwrightDlg::TestHost : public FileTestHost {
public:
    explicit TestHost(CCardwrightDlg* dialog)
        : dialog_(dialog), progress_(dialog, [dialog](const QString& text) {
              ui::FindControl<QLabel>(dialog, IDC_PROGRESS)->setText(text);
          }) {}

    device::CPcieCard* CurrentCard() override { return dialog_->CurrentCard(); }
    void AppendLog(std::string text) override { dialog_->PostLog(std::move(text)); }
    void SetProgress(std::string text) override { progress_.Set(std::move(text)); }
    void ReadAll() override {
        ui::PostToGui(dialog_, [dialog = dialog_] { dialog->OnReadAll(); });
    }

private:
    CCardwrightDlg* dialog_;
    ui::LatestText progress_;
};

// The function given to workers_ raises the flag that running tests poll, so a join need not wait
// for a whole file. Controls come first because OnInitDialog finds them by id and starts
// notifications that can lead to log entries. OnInitDialog runs inside the constructor, so the
// no-card message appears before the window does.
CCardwrightDlg::CCardwrightDlg(QWidget* parent, device::CPcieDeviceList& cards, FileTestLimits limits,
                               device::NotifyTiming notifyTiming)
    : QDialog(parent), cards_(cards), limits_(limits), notifyTiming_(notifyTiming),
      workers_([this] { stopTests_ = true; }) {
    CreateControls();
    host_ = std::make_unique<TestHost>(this);
    OnInitDialog();
}

// The file tests are joined first, as they use the host, the state and the card. Each card in
// notified_ then has its thread stopped, because its callback holds this dialog as context and
// would otherwise reach a destroyed object.
CCardwrightDlg::~CCardwrightDlg() {
    workers_.StopAndJoin();
    for (auto* card : notified_)
        device::StopNotifyThread(*card);
}

// Clearing alone would keep the vector's capacity, so shrink_to_fit asks for the memory back. The
// empty buffer also makes OnDmaRead and OnDmaWrite return early; file tests are not affected,
// since they hold their own buffers.
void CCardwrightDlg::done(int result) {
    buffer_.clear();
    buffer_.shrink_to_fit();
    QDialog::done(result);
}

// --- layout --------------------------------------------------------------------------------------------

template <typename Handler>
QPushButton* CCardwrightDlg::AddButton(const char* text, int id, Handler handler) {
    auto* button = ui::SetControlId(new QPushButton(text, this), id);
    // Qt makes push buttons in a dialog auto-default, so pressing Enter in a register or text
    // field could otherwise click one of them and start a card access.
    button->setAutoDefault(false);
    connect(button, &QPushButton::clicked, this, handler);
    return button;
}

void CCardwrightDlg::CreateControls() {
    setWindowTitle(ui::ToQString(kProgramName));
    setWindowIcon(style()->standardIcon(QStyle::SP_ComputerIcon));
    setSizeGripEnabled(true);
    auto* about = new QAction("关于 Cardwright(&A)...", this);
    connect(about, &QAction::triggered, this, [this] { OnSysCommand(IDM_ABOUTBOX); });
    addAction(about);
    setContextMenuPolicy(Qt::ActionsContextMenu);

    auto* top = new QHBoxLayout(this);
    // the log's group ends 16 pixels above the bottom, the log itself 28
    top->setContentsMargins(11, 11, 11, 16);
    auto* left = new QVBoxLayout;
    left->addWidget(CreateDeviceGroup());
    left->addWidget(CreateFileGroup());
    left->addWidget(CreateReadWriteGroup(), 1);
    auto* right = new QVBoxLayout;
    // Splits kCardRegisters: entries 0 to 13 get a W button each, and the remaining 18 of the 32
    // are shown without one. It must match the number of FPGA registers at the table's front.
    constexpr std::size_t kFpgaRegisters = 14;
    right->addWidget(CreateRegisterGroup("Virtex Registers", 0, kFpgaRegisters, true));
    right->addWidget(CreateRegisterGroup("DMA Registers", kFpgaRegisters, kCardRegisters.size(), false));
    right->addWidget(CreateOpsGroup());
    right->addStretch();
    top->addLayout(left, 1);
    top->addLayout(right);
    resize(1100, 640);
}

QWidget* CCardwrightDlg::CreateDeviceGroup() {
    auto* box = new QGroupBox("Device", this);
    auto* row = new QHBoxLayout(box);
    row->addWidget(new QLabel("Current:", this));
    auto* current = ui::SetControlId(new QComboBox(this), IDC_CURRENT);
    row->addWidget(current, 1);
    row->addWidget(ui::SetControlId(new QComboBox(this), IDC_BARS), 2);
    connect(current, &QComboBox::currentIndexChanged, this, &CCardwrightDlg::OnSelectDevice);
    return box;
}

QWidget* CCardwrightDlg::CreateFileGroup() {
    auto* box = new QGroupBox("File Write", this);
    auto* row = new QHBoxLayout(box);
    row->addWidget(AddButton("PIO File", IDC_PIO_FILE, &CCardwrightDlg::OnPioFile));
    row->addWidget(AddButton("DDR File", IDC_DDR_FILE, &CCardwrightDlg::OnDdrFile));
    auto* writeOnly = ui::SetControlId(new QCheckBox("DMA Write Only ", this), IDC_DMA_WRITE_ONLY);
    auto* verbose = ui::SetControlId(new QCheckBox("Show Verbose Log", this), IDC_VERBOSE_LOG);
    // The boxes copy their state into atomics because the file tests read it on worker threads,
    // where widgets must not be touched.
    connect(writeOnly, &QCheckBox::toggled, this, [this](bool on) { state_.DmaWriteOnly = on; });
    connect(verbose, &QCheckBox::toggled, this, [this](bool on) { state_.VerboseLog = on; });
    row->addWidget(writeOnly);
    row->addWidget(verbose);
    row->addWidget(ui::SetControlId(new QLabel("0%", this), IDC_PROGRESS));
    row->addStretch();
    return box;
}

QWidget* CCardwrightDlg::CreateReadWriteGroup() {
    auto* box = ui::SetControlId(new QGroupBox("Read/Write", this), IDC_READ_WRITE_GROUP);
    auto* column = new QVBoxLayout(box);
    auto* settings = new QHBoxLayout;
    settings->addWidget(new QLabel("Format:", this));
    settings->addWidget(ui::SetControlId(new QComboBox(this), IDC_FORMAT));
    settings->addWidget(new QLabel("Text:", this));
    settings->addWidget(ui::SetControlId(new QLineEdit(this), IDC_TEXT), 1);
    settings->addWidget(ui::SetControlId(new QCheckBox("Auto 123", this), IDC_AUTO_123));
    column->addLayout(settings);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(AddButton("PIO Read", IDC_PIO_READ, &CCardwrightDlg::OnPioRead));
    buttons->addWidget(AddButton("PIO Write", IDC_PIO_WRITE, &CCardwrightDlg::OnPioWrite));
    buttons->addWidget(AddButton("DMA Read", IDC_DMA_READ, &CCardwrightDlg::OnDmaRead));
    buttons->addWidget(AddButton("DMA Write", IDC_DMA_WRITE, &CCardwrightDlg::OnDmaWrite));
    buttons->addWidget(AddButton("Clear Log Wnd", IDC_CLEAR_LOG, &CCardwrightDlg::OnClearLog));
    column->addLayout(buttons);
    log_ = ui::SetControlId(new QPlainTextEdit(this), IDC_LOG);
    log_->setReadOnly(true);
    log_->setLineWrapMode(QPlainTextEdit::NoWrap);
    log_->setFont(QFont("monospace"));
    column->addWidget(log_, 1);
    column->addSpacing(12);
    return box;
}

QWidget* CCardwrightDlg::CreateRegisterGroup(const char* title, std::size_t first, std::size_t last,
                                             bool writable) {
    auto* box = new QGroupBox(title, this);
    auto* grid = new QGridLayout(box);
    constexpr std::size_t kRowsPerColumn = 7;
    const int columns = writable ? 3 : 2;
    // Fills downwards, seven registers to a column. In the writable group index 9 lands in row 2,
    // grid column 3, since each register takes three grid columns. The other group starts at 14,
    // so index 22 is its ninth entry and lands in row 1, grid column 2.
    for (std::size_t i = first; i < last; ++i) {
        const auto& reg = kCardRegisters[i];
        int row = static_cast<int>((i - first) % kRowsPerColumn);
        int column = static_cast<int>((i - first) / kRowsPerColumn) * columns;
        grid->addWidget(new QLabel(ui::ToQString(reg.label), this), row, column);
        auto* edit = ui::SetControlId(new QLineEdit(this), reg.editId);
        // Ten characters hold eight hexadecimal digits with a leading 0x.
        edit->setMaxLength(10);
        grid->addWidget(edit, row, column + 1);
        if (writable) {
            int id = reg.writeId;
            auto* button = AddButton("W", id, [this, id] { OnWriteRegister(id); });
            button->setMaximumWidth(28);
            grid->addWidget(button, row, column + 2);
        }
    }
    return box;
}

QWidget* CCardwrightDlg::CreateOpsGroup() {
    auto* box = new QGroupBox("Ops", this);
    auto* row = new QHBoxLayout(box);
    row->addWidget(AddButton("Fiber Loop", IDC_FIBER_LOOP, &CCardwrightDlg::OnFiberLoop));
    row->addWidget(AddButton("DDR Loop", IDC_DDR_LOOP, &CCardwrightDlg::OnDdrLoop));
    row->addWidget(AddButton("Read All", IDC_READ_ALL, &CCardwrightDlg::OnReadAll));
    return box;
}

// --- start and cards -----------------------------------------------------------------------------------

bool CCardwrightDlg::OnInitDialog() {
    auto* format = ui::FindControl<QComboBox>(this, IDC_FORMAT);
    for (auto name : kFormats)
        format->addItem(ui::ToQString(name));
    format->setCurrentIndex(0);
    int count = cards_.GetDeviceCount();
    // card_ stays null and the buffer empty, so the read, write and loop buttons then do nothing.
    if (count == 0) {
        ui::MessageBox(kNoCard, kProgramName);
        return true;
    }
    auto* current = ui::FindControl<QComboBox>(this, IDC_CURRENT);
    {
        // Adding the first item selects it and would call OnSelectDevice, which takes the card
        // without the read-size step. The blocker leaves the card to the TakeCard call below.
        QSignalBlocker block(current);
        for (int i = 0; i < count; ++i)
            current->addItem(QString("Device %1").arg(i));
        current->setCurrentIndex(0);
    }
    // Only here is the read size set up as well; a card selected later gets the write-size step
    // alone.
    TakeCard(cards_.GetDevice(0), true);
    buffer_.assign(kTransferBuffer, 0);
    OnReadAll();
    return true;
}

void CCardwrightDlg::TakeCard(device::CPcieCard* card, bool readSize) {
    // Stored before the notification thread starts, because the callback uses CurrentCard().
    card_ = card;
    if (!card)
        return;
    SetUpTransferSizes(*card, readSize);
    // StartNotifyThread is called on each pass, also for a card taken before; the search keeps
    // notified_ free of duplicates, so the destructor stops each card once. A card whose start
    // returned false is not added.
    if (device::StartNotifyThread(card, &CCardwrightDlg::OnInterruptNotify, this, notifyTiming_) &&
        std::find(notified_.begin(), notified_.end(), card) == notified_.end())
        notified_.push_back(card);
    FillBars();
}

void CCardwrightDlg::OnSelectDevice(int index) {
    if (index < 0)
        return;
    auto* card = cards_.GetDevice(static_cast<std::uint16_t>(index));
    if (!card || card == CurrentCard())
        return;
    // OnReadAll works on CurrentCard(), so the pointer must change first. The former card's
    // notification thread is not stopped here but in the destructor.
    card_ = card;
    OnReadAll();
    TakeCard(card, false);
}

void CCardwrightDlg::FillBars() {
    auto* bars = ui::FindControl<QComboBox>(this, IDC_BARS);
    platform::BarRecord record;
    auto* card = CurrentCard();
    if (!card || !card->GetBarInfo(record))
        return;
    bars->clear();
    for (const auto& entry : BarEntries(record))
        bars->addItem(ui::ToQString(entry));
    // ButtonRequest passes on the position in this list, not the entry's text, as the BAR index.
    bars->setCurrentIndex(0);
}

// --- registers -----------------------------------------------------------------------------------------

void CCardwrightDlg::OnReadAll() {
    // Overwrites the register fields with what the card holds, so text typed but not yet written
    // is lost, also when another button caused the call.
    auto* card = CurrentCard();
    if (!card)
        return;
    for (const auto& reg : kCardRegisters) {
        std::uint32_t value = 0;
        // a field whose register could not be read stays empty rather than show an old value
        bool read = card->ReadRegister(reg.offset, value);
        // The eight digits, such as 0000001F for 31, are in the form WriteButtonValue accepts, so
        // a field can be written back unedited.
        ui::FindControl<QLineEdit>(this, reg.editId)->setText(read ? QString::asprintf("%.8X", value) : "");
    }
}

void CCardwrightDlg::OnWriteRegister(int buttonId) {
    auto* card = CurrentCard();
    auto offset = WriteButtonOffset(buttonId);
    if (!card || !offset)
        return;
    // Dividing by four turns a byte offset into a table index, for example 0x1C into 7. This holds
    // only while the writable registers stand at the table's front in offset order, one per 32-bit
    // word from offset 0.
    const auto& reg = kCardRegisters[*offset / 4];
    auto text = ui::FindControl<QLineEdit>(this, reg.editId)->text().toStdString();
    auto value = WriteButtonValue(text);
    if (!value) {
        // The label goes to %s through data(), so it must be a terminated string such as a
        // literal; a string_view alone does not promise that.
        AppendLog(Format("\r\n %s: not a hexadecimal number, nothing written!\r\n", reg.label.data()));
        return;
    }
    card->WriteRegister(*offset, *value);
    OnReadAll();
}

void CCardwrightDlg::OnFiberLoop() {
    if (auto* card = CurrentCard()) {
        card->WriteRegister(INT_ENABLE, kFiberLoopIntEnable);
        card->WriteRegister(DBG_CTL, kFiberLoopDbgCtl);
        OnReadAll();
    }
}

void CCardwrightDlg::OnDdrLoop() {
    if (auto* card = CurrentCard()) {
        // this tool enables every interrupt in either loop mode
        card->WriteRegister(INT_ENABLE, kFiberLoopIntEnable);
        card->WriteRegister(DBG_CTL, kDdrLoopDbgCtl);
        OnReadAll();
    }
}

// --- transfers -----------------------------------------------------------------------------------------

int CCardwrightDlg::FormatIndex() const {
    // A combo box without a selection gives -1, which becomes 0, the 8-bit width.
    return std::max(ui::FindControl<QComboBox>(this, IDC_FORMAT)->currentIndex(), 0);
}

platform::PioRequest CCardwrightDlg::ButtonRequest() const {
    return ButtonPioRequest(FormatIndex(), ui::FindControl<QComboBox>(this, IDC_BARS)->currentIndex());
}

void CCardwrightDlg::OnPioRead() {
    auto* card = CurrentCard();
    if (!card)
        return;
    std::array<std::uint8_t, kPioBlock> answer{};
    std::uint32_t count = 0;
    if (card->PioRead(ButtonRequest(), answer, count)) {
        AppendLog("\r\n Read content:\r\n");
        DumpHex(answer);
    } else {
        AppendLog("\r\n Read Failed!\r\n");
    }
    OnReadAll();
}

void CCardwrightDlg::OnPioWrite() {
    auto* card = CurrentCard();
    if (!card)
        return;
    bool pattern = ui::FindControl<QCheckBox>(this, IDC_AUTO_123)->isChecked();
    auto text = ui::FindControl<QLineEdit>(this, IDC_TEXT)->text().toStdU16String();
    // The counter advances when the block is built, before the outcome is known. The first pattern
    // block holds 1 to 512, and the next starts at 513 even if the first write failed.
    auto block = PioWriteBlock(pattern, text, state_.PioPatternCounter);
    if (card->PioWrite(ButtonRequest(), block)) {
        AppendLog("\r\n Write Success!\r\n");
        DumpHex(block);
    } else {
        AppendLog("\r\n Write Failed!\r\n");
    }
    OnReadAll();
}

void CCardwrightDlg::OnDmaWrite() {
    auto* card = CurrentCard();
    if (!card || buffer_.empty())
        return;
    // The pattern fills all 524288 words and moves the counter on by as many. Without it the
    // buffer goes out as it is: zeros at first, later the data of the last pattern or DMA Read.
    if (ui::FindControl<QCheckBox>(this, IDC_AUTO_123)->isChecked())
        FillCountingWords(buffer_, state_.DmaPatternCounter);
    else
        card->WriteRegister(kWritePatternRegister, kPatternMark);
    card->WriteRegister(INT_ENABLE, kFiberLoopIntEnable);
    std::uint32_t n = 0;
    if (card->WriteDMA(buffer_, n) > 0)
        DumpHex(buffer_);
    else
        AppendLog("\r\n DMA Write Failed!\r\n");
    OnReadAll();
}

void CCardwrightDlg::OnDmaRead() {
    auto* card = CurrentCard();
    if (!card || buffer_.empty())
        return;
    card->WriteRegister(INT_ENABLE, kFiberLoopIntEnable);
    card->WriteRegister(kReadPatternRegister, kPatternMark);
    std::uint32_t n = 0;
    // The answer replaces the shared buffer's content, so the next DMA Write with Auto 123 off
    // sends this data back to the card.
    if (card->ReadDMA(buffer_, n) > 0)
        DumpHex(buffer_);
    else
        AppendLog("\r\n DMA Read Failed!\r\n");
    OnReadAll();
}

void CCardwrightDlg::StartFileTest(void (*test)(const FileTestRecord&)) {
    auto path = ui::GetOpenFileName(this, {"All Files(*.*)", "*.*"});
    if (!path)
        return;
    // The record is copied into the worker's function, but its host, state and stop flag are
    // pointers into this window. They stay valid because the destructor joins the workers first.
    FileTestRecord record{*path, host_.get(), &state_, &stopTests_, limits_};
    workers_.Start([test, record] { test(record); });
    log_->setFocus();
}

void CCardwrightDlg::OnPioFile() {
    StartFileTest(&PioFileTest);
}

void CCardwrightDlg::OnDdrFile() {
    StartFileTest(&DmaFileTest);
}

// --- log and notifications -----------------------------------------------------------------------------

void CCardwrightDlg::AppendLog(const std::string& text) {
    // A separate cursor inserts at the document's end, wherever the user has clicked or selected
    // text.
    QTextCursor end(log_->document());
    end.movePosition(QTextCursor::End);
    end.insertText(LogText(text) + " ");
    log_->setTextCursor(end);
    log_->ensureCursorVisible();
}

void CCardwrightDlg::DumpHex(std::span<const std::uint8_t> data) {
    QTextCursor end(log_->document());
    end.movePosition(QTextCursor::End);
    // The qualifier is needed because this method hides the free function of the same name.
    // Nothing here scrolls the log.
    end.insertText(LogText(cardtool::DumpHex(data, FormatIndex())));
}

void CCardwrightDlg::OnClearLog() {
    log_->clear();
}

void CCardwrightDlg::PostLog(std::string text) {
    // The text is moved into the queued call because the caller's string may be gone by the time
    // the window's thread runs it.
    ui::PostToGui(this, [this, text = std::move(text)] { AppendLog(text); });
}

// The context is the pointer TakeCard passed in. This runs off the window's thread, so it hands on
// atomics, sends log entries through PostLog and touches no widget.
void CCardwrightDlg::OnInterruptNotify(void* context, std::uint32_t enable, std::uint32_t pending,
                                       std::uint32_t depth) {
    auto* dialog = static_cast<CCardwrightDlg*>(context);
    HandleInterruptNotify(dialog->state_, dialog->CurrentCard(), enable, pending, depth,
                          [dialog](std::string text) { dialog->PostLog(std::move(text)); });
}

void CCardwrightDlg::OnSysCommand(int id) {
    // Windows reserves the low four bits of a system command, so 16 to 31 count as one command;
    // the menu action passes exactly 16.
    if (id < IDM_ABOUTBOX || id > IDM_ABOUTBOX + 15)
        return;
    CAboutDlg about(this);
    about.exec();
}

} // namespace cardtool
