/*
 * Turns the dialog's inputs into head commands and shows what the head answers. UpdateData moves
 * the edits into channel_, vtrim_ and waveFile_, headdrive helpers check or format the values, and
 * Send passes the text to the device. Queries run through Ask, which clears the shared reply event
 * before sending; ReplyText then reads the latest reply, so it has to be called before another
 * command goes out. The wave file bypasses Send because its transfer reports progress. The combo
 * boxes are read by index, which makes the order of their items part of what is sent.
 */
#include "headdrivewin/dlgxaar382.h"

#include "device/deviceinterface.h"
#include "headdrive/xaar382.h"
#include "machine/events.h"
#include "machine/framelink.h"
#include "machine/replies.h"
#include "res/strings.h"
#include "ui/controls.h"
#include "ui/exchange.h"
#include "ui/filedialog.h"
#include "ui/messagebox.h"
#include "ui/spinedit.h"
#include "ui/text.h"
#include "ui/wait.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <cstring>

namespace headdrivewin {

namespace hd = headdrive;

namespace {

// Texts of the template without an identifier of their own, and the dialog's messages.
enum XaarStaticText {
    // These values are offsets into the dialog's static texts, so their order must match the
    // string table. A text inserted before kInfoLabels shifts both label runs: kInfoLabels is 15
    // and covers 15 to 22, kStatusLabels is 23 and covers 23 to 30.
    kWaveFileGroup,
    kSettingsGroup,
    kInfoGroup,
    kChannelLabel,
    kVtrimLabel,
    kWaveformLabel,
    kBankLabel,
    kSendButton,
    kDualBank,
    kSingleBank,
    kChannelError,
    kVtrimError,
    kOpenFileError,
    kTransferError,
    kFileTooLarge,
    kInfoLabels,                     // eight: head address to WaveformID4
    kStatusLabels = kInfoLabels + 8, // eight: Temp to BANK mode
};

// Control 0 gives the window title.
QString XaarText(int control) {
    return ui::DialogText(CXaar382CommandDlg::IDD, control);
}

QString XaarStaticText(int index) {
    return ui::DialogText(CXaar382CommandDlg::IDD, res::kStaticTexts + index);
}

constexpr ui::FileFilter kWaveFilter{"XaarText Files (*.txt)", "*.txt"};

QLineEdit* ReadOnlyField(int id, QWidget* parent) {
    auto* edit = ui::SetControlId(new QLineEdit(parent), id);
    edit->setReadOnly(true);
    edit->setMinimumWidth(90);
    return edit;
}

QPushButton* Button(int id, const QString& text, QWidget* parent) {
    return ui::SetControlId(new QPushButton(text, parent), id);
}

} // namespace

// The widgets are owned by their Qt parents, so the member pointers are never deleted here.
// UpdateData(false) must stay last: it writes to channelEdit_ and vtrimEdit_, which are null until
// BuildSettingsGroup has run.
CXaar382CommandDlg::CXaar382CommandDlg(machine::FrameLink& frame, QWidget* parent)
    : QDialog(parent), frame_(frame) {
    ui::SetControlId(this, IDD);
    setWindowTitle(XaarText(0));
    auto* fileGroup = new QGroupBox(XaarStaticText(kWaveFileGroup), this);
    auto* fileRow = new QHBoxLayout(fileGroup);
    waveFileEdit_ = ui::SetControlId(new QLineEdit(fileGroup), IDC_WAVE_FILE);
    waveFileEdit_->setMinimumWidth(260);
    auto* browse = Button(IDC_BROWSE, XaarText(IDC_BROWSE), fileGroup);
    auto* apply = Button(IDC_APPLY, XaarText(IDC_APPLY), fileGroup);
    fileRow->addWidget(waveFileEdit_, 1);
    fileRow->addWidget(browse);
    fileRow->addWidget(apply);
    // The bar is shown just for the length of a wave transfer.
    progress_ = ui::SetControlId(new QProgressBar(this), IDC_PROGRESS);
    progress_->setRange(0, 100);
    progress_->setValue(0);
    progress_->hide();

    auto* groups = new QHBoxLayout;
    groups->addWidget(BuildSettingsGroup());
    groups->addWidget(BuildInfoGroup(), 1);

    auto* buttons = new QDialogButtonBox(this);
    // OK only closes the dialog. Values typed but not sent with their own button are dropped.
    auto* ok =
        ui::SetControlId(buttons->addButton(XaarText(ui::IDOK), QDialogButtonBox::AcceptRole), ui::IDOK);
    ok->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(fileGroup);
    layout->addWidget(progress_);
    layout->addLayout(groups);
    layout->addWidget(buttons);

    connect(browse, &QPushButton::clicked, this, &CXaar382CommandDlg::OnBrowse);
    connect(apply, &QPushButton::clicked, this, &CXaar382CommandDlg::OnApplyWaveFile);
    UpdateData(false);
}

// The rows are built from a table that ties a label and an input to the button id and the handler
// that sends it. A new setting needs one more row and its handler.
QWidget* CXaar382CommandDlg::BuildSettingsGroup() {
    auto* group = new QGroupBox(XaarStaticText(kSettingsGroup), this);
    auto* grid = new QGridLayout(group);
    auto* channel = new ui::SpinEdit(IDC_CHANNEL, IDC_CHANNEL_SPIN, group);
    channel->SetRange(0, 127);
    channelEdit_ = channel->Edit();
    auto* vtrim = new ui::SpinEdit(IDC_VTRIM, IDC_VTRIM_SPIN, group);
    vtrim->SetRange(hd::kXaarMinVtrim, hd::kXaarMaxVtrim);
    vtrimEdit_ = vtrim->Edit();
    waveforms_ = ui::SetControlId(new QComboBox(group), IDC_WAVEFORM);
    // The index goes to the head as the waveform number, so item n must read n.
    waveforms_->addItems({"0", "1", "2", "3"});
    banks_ = ui::SetControlId(new QComboBox(group), IDC_BANK);
    // Item 0 is dual and item 1 single. OnSendBank sends this index and OnQuery picks its text by
    // the same order.
    banks_->addItems({XaarStaticText(kDualBank), XaarStaticText(kSingleBank)});
    struct Row {
        int label;
        QWidget* field;
        int send;
        void (CXaar382CommandDlg::*handler)();
    };
    const Row rows[] = {{kChannelLabel, channel, IDC_SEND_CHANNEL, &CXaar382CommandDlg::OnSendChannel},
                        {kVtrimLabel, vtrim, IDC_SEND_VTRIM, &CXaar382CommandDlg::OnSendVtrim},
                        {kWaveformLabel, waveforms_, IDC_SEND_WAVEFORM, &CXaar382CommandDlg::OnSendWaveform},
                        {kBankLabel, banks_, IDC_SEND_BANK, &CXaar382CommandDlg::OnSendBank}};
    int line = 0;
    for (const Row& row : rows) {
        grid->addWidget(new QLabel(XaarStaticText(row.label), group), line, 0);
        grid->addWidget(row.field, line, 1);
        auto* send = Button(row.send, XaarStaticText(kSendButton), group);
        connect(send, &QPushButton::clicked, this, row.handler);
        grid->addWidget(send, line, 2);
        ++line;
    }
    // After the four rows line is 4, so Reset lands in row 4 and the empty row 5 takes the spare
    // height.
    auto* reset = Button(IDC_RESET, XaarText(IDC_RESET), group);
    connect(reset, &QPushButton::clicked, this, &CXaar382CommandDlg::OnReset);
    grid->addWidget(reset, line, 2);
    grid->setRowStretch(line + 1, 1);
    return group;
}

QWidget* CXaar382CommandDlg::BuildInfoGroup() {
    auto* group = new QGroupBox(XaarStaticText(kInfoGroup), this);
    auto* grid = new QGridLayout(group);
    for (int i = 0; i < 8; ++i) {
        info_[static_cast<std::size_t>(i)] = ReadOnlyField(IDC_INFO_FIRST + i, group);
        grid->addWidget(new QLabel(XaarStaticText(kInfoLabels + i), group), i, 0);
        grid->addWidget(info_[static_cast<std::size_t>(i)], i, 1);
    }
    // This field stays hidden and out of the grid, yet it must exist: OnQuery writes the first
    // status value into status_[0], and without it that write would go through a null pointer.
    status_[0] = ReadOnlyField(IDC_STATUS_ADDRESS, group);
    status_[0]->hide();
    for (int i = 0; i < 8; ++i) {
        QLineEdit* field =
            i < 7 ? ReadOnlyField(IDC_STATUS_FIRST + i, group) : ReadOnlyField(IDC_STATUS_BANK, group);
        // The visible fields are shifted by one behind the hidden one: i = 0 fills status_[1] with
        // id 1221, i = 6 fills status_[7] with id 1227, and i = 7 becomes bank_, which has its own
        // query.
        if (i < 7)
            status_[static_cast<std::size_t>(i + 1)] = field;
        else
            bank_ = field;
        grid->addWidget(new QLabel(XaarStaticText(kStatusLabels + i), group), i, 2);
        grid->addWidget(field, i, 3);
    }
    auto* query = Button(IDC_QUERY, XaarText(IDC_QUERY), group);
    connect(query, &QPushButton::clicked, this, &CXaar382CommandDlg::OnQuery);
    grid->addWidget(query, 8, 3);
    return group;
}

// True moves the edits into the members, false writes the members back. The combo boxes are not
// part of it; their handlers read them directly.
bool CXaar382CommandDlg::UpdateData(bool store) {
    return ui::UpdateData(store, [this](ui::DataExchange& dx) {
        dx.Text(waveFileEdit_, waveFile_).Int(channelEdit_, channel_).Int(vtrimEdit_, vtrim_);
    });
}

// The device is looked up at each call, so none has to exist when the dialog opens. The bytes are
// passed as a view, so `data` must stay alive until the call returns. A result of 0 or less counts
// as not sent in Ask.
int CXaar382CommandDlg::Send(int code, std::string_view data) {
    auto* device = frame_.Device();
    if (!device)
        return 0;
    return device->SendXaarCommand(code, {reinterpret_cast<const std::uint8_t*>(data.data()), data.size()},
                                   {});
}

// The text ends at the first zero byte, or at the end of the buffer when there is none; strnlen
// keeps the read inside it. The result is a copy, so later replies do not change it.
std::string CXaar382CommandDlg::ReplyText() const {
    const auto state = machine::BoardReplies().Latest();
    const auto& text = state.XaarReplyText;
    return {text.data(), strnlen(text.data(), text.size())};
}

// The reset comes before the send: without it an earlier answer would end the wait at once, and
// done afterwards it could wipe out a quick answer. A timeout still returns true, with `answered`
// false.
bool CXaar382CommandDlg::Ask(int code, bool& answered) {
    machine::XaarReplyEvent.Reset();
    if (Send(code, {}) <= 0)
        return false;
    answered = ui::WaitPumping(machine::XaarReplyEvent, kReplyWaitMs);
    return true;
}

// Storing first gives the file dialog the typed path to start from and keeps typed numbers from
// being overwritten by the later write-back. On cancel the fields stay as they are.
void CXaar382CommandDlg::OnBrowse() {
    UpdateData(true);
    if (auto path = ui::GetOpenFileName(this, kWaveFilter, waveFile_)) {
        waveFile_ = *path;
        UpdateData(false);
    }
}

// The three queries run one after another, and each reply is read before the next is sent. A
// command that does not go out ends the query; one that gets no answer leaves its old texts and
// the next one still runs. With three timeouts the waits add up to about 3 seconds.
void CXaar382CommandDlg::OnQuery() {
    bool answered = false;
    if (!Ask(hd::kXaarQueryInfo, answered))
        return;
    if (answered) {
        // The loop follows the size of the parsed result, which must not exceed the eight entries
        // of info_.
        const auto fields = hd::XaarHeadInfo(ReplyText());
        for (std::size_t i = 0; i < fields.size(); ++i)
            info_[i]->setText(ui::ToQString(fields[i]));
    }
    if (!Ask(hd::kXaarQueryStatus, answered))
        return;
    if (answered) {
        const auto fields = hd::XaarHeadStatus(ReplyText());
        for (std::size_t i = 0; i < fields.size(); ++i)
            status_[i]->setText(ui::ToQString(fields[i]));
    }
    if (!Ask(hd::kXaarQueryBank, answered))
        return;
    // The text is borrowed from the combo box, but its selection, the value to send, stays
    // unchanged.
    if (answered)
        bank_->setText(banks_->itemText(hd::XaarBankIsDual(ReplyText()) ? 0 : 1));
}

void CXaar382CommandDlg::OnSendChannel() {
    if (!UpdateData(true))
        return;
    // No text comes back for a channel that is not accepted; the user then gets a message and
    // nothing is sent.
    const auto text = hd::XaarChannelText(channel_);
    if (!text) {
        ui::MessageBox(XaarStaticText(kChannelError).toStdString());
        return;
    }
    Send(hd::kXaarSelectChannel, *text);
    // The condition is never true, so this is a plain pause of 500 ms. The wait for the answer
    // follows with up to 1000 ms more, and silence brings no message.
    ui::WaitPumpingUntil([] { return false; }, kChannelPauseMs);
    if (ui::WaitPumping(machine::XaarReplyEvent, kReplyWaitMs))
        ui::MessageBox(hd::XaarChannelAnswer(ReplyText()));
}

// Same check as for the channel, but the handler does not wait for an answer.
void CXaar382CommandDlg::OnSendVtrim() {
    if (!UpdateData(true))
        return;
    const auto text = hd::XaarVtrimText(vtrim_);
    if (!text) {
        ui::MessageBox(XaarStaticText(kVtrimError).toStdString());
        return;
    }
    Send(hd::kXaarSetVtrim, *text);
}

// The bank comes from the combo box, yet a failed exchange of the edits stops this command too.
void CXaar382CommandDlg::OnSendBank() {
    if (!UpdateData(true))
        return;
    Send(hd::kXaarSetBank, hd::XaarIndexText(banks_->currentIndex()));
}

void CXaar382CommandDlg::OnSendWaveform() {
    if (!UpdateData(true))
        return;
    Send(hd::kXaarSelectWaveform, hd::XaarIndexText(waveforms_->currentIndex()));
}

// Reset carries no data and uses no input, so the edits are not read and keep their texts.
void CXaar382CommandDlg::OnReset() {
    Send(hd::kXaarResetHead, {});
}

void CXaar382CommandDlg::OnApplyWaveFile() {
    if (!UpdateData(true))
        return;
    // The file is read and checked in full before the device is touched, so a bad file never
    // starts a transfer.
    const auto file = hd::ReadXaarWaveFile(waveFile_);
    if (file.status == hd::XaarWaveFile::Status::TooLarge) {
        ui::MessageBox(XaarStaticText(kFileTooLarge).toStdString());
        return;
    }
    if (file.status != hd::XaarWaveFile::Status::Ok) {
        ui::MessageBox(XaarStaticText(kOpenFileError).replace("%s", ui::ToQString(waveFile_)).toStdString());
        return;
    }
    // The bar still holds the last percentage of an earlier transfer, so it goes back to 0 before
    // it is shown.
    progress_->setValue(0);
    progress_->show();
    auto* device = frame_.Device();
    // a frame the card refuses (-1) is a failed transfer as much as no card (0)
    const int sent = device ? device->SendXaarCommand(hd::kXaarWaveTransfer, file.bytes,
                                                      [this](int percent) { progress_->setValue(percent); })
                            : 0;
    if (sent <= 0)
        ui::MessageBox(XaarStaticText(kTransferError).toStdString());
    progress_->hide();
}

} // namespace headdrivewin
