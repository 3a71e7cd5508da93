/*
 * Sends a wave file to one head and channel, and can read a wave back, compare it with a file and
 * save it as text. headType_ picks the download path and the file filter, so SetHeadType has to
 * run before Browse or Send does anything. Both downloads take the same steps: check the numbers,
 * load the file, parse it into a block, send it inside SendAndWaitFor and report the answer.
 * Nothing goes to the board until the parsing has succeeded. Pump runs during the waits to keep
 * the window painted.
 */
#include "headdrivewin/kyocerawavesetup.h"

#include "device/blocktransfers.h"
#include "device/deviceinterface.h"
#include "headdrive/wavedownload.h"
#include "headdrive/wavefiles.h"
#include "headdrive/xaar382.h"
#include "machine/framelink.h"
#include "platform/messagebox.h"
#include "res/strings.h"
#include "ui/controls.h"
#include "ui/exchange.h"
#include "ui/filedialog.h"
#include "ui/messagebox.h"
#include "ui/text.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <fstream>

namespace headdrivewin {

namespace hd = headdrive;

namespace {

// Offsets into the dialog's static texts; the order must match the string table. Several texts
// hold %s or %d, filled by WithPath, WithNumber or OnReadBack.
enum KyoceraStaticText {
    kWrongValue,
    kKyoceraOpenFileError,
    kWrongWaveFile,
    kTimeOut,
    kWaveSetTimeout,
    kNoReceive,
    kDifferent,
    kSame,
    kSaveQuestion,
    kBadLine,
    kBadRecord,
    kShortDat,
    kTooLarge,
};

QString KyoceraText(int control) {
    return ui::DialogText(CKyoceraWaveSetup::IDD, control);
}

// Returns std::string because these texts go to ui::MessageBox, while KyoceraText serves the
// widgets.
std::string KyoceraStaticText(int index) {
    return ui::DialogText(CKyoceraWaveSetup::IDD, res::kStaticTexts + index).toStdString();
}

// Only the first %s is replaced, and a text without one comes back unchanged. The path is inserted
// as plain text, so a percent sign in it has no effect.
std::string WithPath(int index, const std::string& path) {
    std::string text = KyoceraStaticText(index);
    if (const auto at = text.find("%s"); at != std::string::npos)
        text.replace(at, 2, path);
    return text;
}

// Works like WithPath for the first %d: with 12 the placeholder becomes "12". The callers pass the
// line or record at which parsing stopped.
std::string WithNumber(int index, int number) {
    std::string text = KyoceraStaticText(index);
    if (const auto at = text.find("%d"); at != std::string::npos)
        text.replace(at, 2, std::to_string(number));
    return text;
}

constexpr ui::FileFilter kTextFilter{"KyoceraText Files (*.txt)", "*.txt"};
constexpr ui::FileFilter kDatFilter{"DAT Files (*.dat)", "*.dat"};

// Both ends count: 0 and 255 pass, while -1 and 256 fail. Narrowed to a byte, 256 would turn into
// 0 and name another head.
bool IsByte(int value) {
    return value >= 0 && value <= 255;
}

} // namespace

// The edits must exist before the closing UpdateData(false) fills them. OK and Cancel only close
// the dialog; sending is left to its own button.
CKyoceraWaveSetup::CKyoceraWaveSetup(machine::FrameLink& frame, QWidget* parent)
    : QDialog(parent), frame_(frame) {
    ui::SetControlId(this, IDD);
    setWindowTitle(KyoceraText(0));
    auto* grid = new QGridLayout;
    fileEdit_ = ui::SetControlId(new QLineEdit(this), IDC_FILE);
    fileEdit_->setMinimumWidth(280);
    auto* browse = ui::SetControlId(new QPushButton(KyoceraText(IDC_BROWSE), this), IDC_BROWSE);
    headEdit_ = ui::SetControlId(new QLineEdit(this), IDC_HEAD);
    channelEdit_ = ui::SetControlId(new QLineEdit(this), IDC_CHANNEL);
    auto* send = ui::SetControlId(new QPushButton(KyoceraText(IDC_SEND), this), IDC_SEND);
    readBack_ = ui::SetControlId(new QPushButton(KyoceraText(IDC_READ_BACK), this), IDC_READ_BACK);
    compare_ = ui::SetControlId(new QCheckBox(KyoceraText(IDC_COMPARE), this), IDC_COMPARE);
    grid->addWidget(ui::SetControlId(new QLabel(KyoceraText(IDC_FILE_LABEL), this), IDC_FILE_LABEL), 0, 0);
    grid->addWidget(fileEdit_, 0, 1, 1, 2);
    grid->addWidget(browse, 0, 3);
    grid->addWidget(ui::SetControlId(new QLabel(KyoceraText(IDC_HEAD_LABEL), this), IDC_HEAD_LABEL), 1, 0);
    grid->addWidget(headEdit_, 1, 1);
    grid->addWidget(send, 1, 3);
    grid->addWidget(ui::SetControlId(new QLabel(KyoceraText(IDC_CHANNEL_LABEL), this), IDC_CHANNEL_LABEL), 2,
                    0);
    grid->addWidget(channelEdit_, 2, 1);
    grid->addWidget(readBack_, 2, 3);
    grid->addWidget(compare_, 3, 1);
    auto* buttons = new QDialogButtonBox(this);
    ui::SetControlId(buttons->addButton(KyoceraText(ui::IDOK), QDialogButtonBox::AcceptRole), ui::IDOK)
        ->setDefault(true);
    ui::SetControlId(buttons->addButton(KyoceraText(ui::IDCANCEL), QDialogButtonBox::RejectRole),
                     ui::IDCANCEL);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(buttons);
    connect(browse, &QPushButton::clicked, this, &CKyoceraWaveSetup::OnBrowse);
    connect(send, &QPushButton::clicked, this, &CKyoceraWaveSetup::OnSend);
    connect(readBack_, &QPushButton::clicked, this, &CKyoceraWaveSetup::OnReadBack);
    UpdateData(false);
}

// The comparison is exact, including case. Only "Ricoh" hides the read-back button and the compare
// box, and a later call with another type shows them again.
void CKyoceraWaveSetup::SetHeadType(const std::string& headType) {
    headType_ = headType;
    const bool ricoh = headType_ == "Ricoh";
    readBack_->setVisible(!ricoh);
    compare_->setVisible(!ricoh);
}

// True reads the edits into file_, head_ and channel_, false writes them back. OnSend gives up
// when the exchange fails.
bool CKyoceraWaveSetup::UpdateData(bool store) {
    return ui::UpdateData(store, [this](ui::DataExchange& dx) {
        dx.Text(fileEdit_, file_).Int(headEdit_, head_).Int(channelEdit_, channel_);
    });
}

// Clicks and keys are held back while painting and other events go on, so a second Send cannot
// start in the middle of a wait. Held input is delivered later, not lost.
void CKyoceraWaveSetup::Pump() {
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

// The edits are stored first so that the write-back after a choice does not undo typed numbers. A
// head type other than the two known ones opens no file dialog.
void CKyoceraWaveSetup::OnBrowse() {
    UpdateData(true);
    if (headType_ != "Kyocera" && headType_ != "Ricoh")
        return;
    if (auto path = ui::GetOpenFileName(this, headType_ == "Kyocera" ? kTextFilter : kDatFilter, file_)) {
        file_ = *path;
        UpdateData(false);
    }
}

// With any other head type the button does nothing and shows no message.
void CKyoceraWaveSetup::OnSend() {
    if (!UpdateData(true))
        return;
    if (headType_ == "Kyocera")
        KyoceraDownload();
    else if (headType_ == "Ricoh")
        RicohDownload();
}

// Head and channel are checked first because ReadKyoceraWave takes them along with the file's
// text.
void CKyoceraWaveSetup::KyoceraDownload() {
    if (!hd::KyoceraHeadAndChannelValid(head_, channel_)) {
        ui::MessageBox(KyoceraStaticText(kWrongValue));
        return;
    }
    // Despite its name the reader serves here as a general loader that returns the raw bytes and
    // refuses files that are too large.
    const auto file = hd::ReadXaarWaveFile(file_);
    if (file.status == hd::XaarWaveFile::Status::TooLarge) {
        ui::MessageBox(KyoceraStaticText(kTooLarge));
        return;
    }
    if (file.status != hd::XaarWaveFile::Status::Ok) {
        ui::MessageBox(WithPath(kKyoceraOpenFileError, file_));
        return;
    }
    // The parser gets a view of the loaded bytes as text, so `file` must outlive the call.
    auto read = hd::ReadKyoceraWave({reinterpret_cast<const char*>(file.bytes.data()), file.bytes.size()},
                                    head_, channel_);
    if (read.status == hd::KyoceraWaveRead::Status::TooShort) {
        ui::MessageBox(WithPath(kWrongWaveFile, file_));
        return;
    }
    // A bad value is reported with its line, so the user can find it in the file.
    if (read.status == hd::KyoceraWaveRead::Status::BadValue) {
        ui::MessageBox(WithNumber(kBadLine, read.line));
        return;
    }
    // Without a device the send step returns 0. When no reply comes back, the message is the
    // timeout text; otherwise the text is made from the reply.
    auto* device = frame_.Device();
    const auto reply = hd::SendAndWaitFor(
        [&] { return device ? device->SendDataPackets(device::kKyoceraWaveDownload, read.block) : 0; },
        hd::kKyoceraSetReply, hd::kKyoceraSetWaitMs, [this] { Pump(); });
    ui::MessageBox(reply ? hd::KyoceraSetResultText(*reply) : KyoceraStaticText(kTimeOut));
}

// Unlike in KyoceraDownload, the parser does not see head and channel: they travel beside the
// block in SendWaveBlock and are needed again for the result text.
void CKyoceraWaveSetup::RicohDownload() {
    // the board takes head and sub index as one byte each
    if (!IsByte(head_) || !IsByte(channel_)) {
        ui::MessageBox(KyoceraStaticText(kWrongValue));
        return;
    }
    const auto file = hd::ReadXaarWaveFile(file_);
    if (file.status == hd::XaarWaveFile::Status::TooLarge) {
        ui::MessageBox(KyoceraStaticText(kTooLarge));
        return;
    }
    if (file.status != hd::XaarWaveFile::Status::Ok) {
        ui::MessageBox(WithPath(kKyoceraOpenFileError, file_));
        return;
    }
    // The file is parsed as bytes, not text, so a bad value is reported by record instead of by
    // line.
    const auto read = hd::ReadRicohDat(file.bytes);
    if (read.status == hd::RicohDatRead::Status::TooShort) {
        ui::MessageBox(WithPath(kShortDat, file_));
        return;
    }
    if (read.status == hd::RicohDatRead::Status::BadValue) {
        ui::MessageBox(WithNumber(kBadRecord, read.record));
        return;
    }
    auto* device = frame_.Device();
    const auto reply = hd::SendAndWaitFor(
        [&] {
            return device ? device->SendWaveBlock(device::kRicohWaveDownload, read.block, head_, channel_)
                          : 0;
        },
        hd::kRicohSetReply, hd::kWaveReplyWaitMs, [this] { Pump(); });
    ui::MessageBox(reply ? hd::RicohSetResultText(*reply, head_, channel_)
                         : KyoceraStaticText(kWaveSetTimeout));
}

// Works in three stages: fetch the wave from the board, compare it with the file if asked, then
// offer to save it. A failure or a refusal ends it at that stage.
void CKyoceraWaveSetup::OnReadBack() {
    UpdateData(true);
    if (!hd::KyoceraHeadAndChannelValid(head_, channel_)) {
        ui::MessageBox(KyoceraStaticText(kWrongValue));
        return;
    }
    // The check above comes before the narrowing to bytes. The send step captures `request` by
    // reference, so it must live until SendAndWaitFor returns.
    std::array<std::uint8_t, 2> request{static_cast<std::uint8_t>(head_),
                                        static_cast<std::uint8_t>(channel_)};
    auto* device = frame_.Device();
    const auto reply = hd::SendAndWaitFor(
        [&] { return device ? device->SendDataPackets(device::kKyoceraWaveQuery, request) : 0; },
        hd::kKyoceraReadbackReply, hd::kWaveReplyWaitMs, [this] { Pump(); });
    if (!reply) {
        ui::MessageBox(KyoceraStaticText(kNoReceive));
        return;
    }
    // The wave values start at index 2, after the two bytes shown in the save question. Both
    // `block` and `values` point into `reply` and are valid only as long as it is.
    const auto& block = reply->KyoceraWaveReadback;
    const std::span<const std::uint8_t> values(block.data() + 2, hd::kKyoceraWaveValues);
    std::string question;
    // The file named in the edit is read anew, so the comparison is with its present content and
    // not with what was last sent. If it cannot be loaded, saving is not offered either.
    if (compare_->isChecked()) {
        const auto file = hd::ReadXaarWaveFile(file_);
        if (file.status != hd::XaarWaveFile::Status::Ok) {
            ui::MessageBox(WithPath(kKyoceraOpenFileError, file_));
            return;
        }
        const std::string_view text(reinterpret_cast<const char*>(file.bytes.data()), file.bytes.size());
        question = KyoceraStaticText(hd::KyoceraWaveSame(text, values) ? kSame : kDifferent);
    }
    // Each pass replaces the first %d still left: with bytes 3 and 1, the first becomes 3 and the
    // second 1.
    std::string received = KyoceraStaticText(kSaveQuestion);
    for (int number : {int(block[0]), int(block[1])})
        if (const auto at = received.find("%d"); at != std::string::npos)
            received.replace(at, 2, std::to_string(number));
    // The comparison result, empty when the box is not checked, and the save question share one
    // message.
    if (ui::MessageBox(question + received, {}, platform::MessageButtons::YesNo) !=
        platform::MessageAnswer::Yes)
        return;
    const QString chosen =
        QFileDialog::getSaveFileName(this, {}, {}, "KyoceraText Files (*.txt);;All Files (*.*)");
    if (chosen.isEmpty())
        return;
    // A path without any dot gets the ending: "wave" becomes "wave.txt", while "wave.dat" stays as
    // typed.
    std::string path = chosen.toStdString();
    if (!path.ends_with(".txt") && path.find('.') == std::string::npos)
        path += ".txt";
    // Binary mode keeps the line ends as KyoceraReadbackText wrote them, and an existing file is
    // replaced. The flush belongs to the check: a full disk may show up only when the buffer is
    // written out.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out || !(out << hd::KyoceraReadbackText(values)) || !out.flush()) {
        ui::MessageBox(WithPath(kKyoceraOpenFileError, path));
        return;
    }
    // The chosen path is not put into file_, so the edit goes on naming the wave file.
    UpdateData(false);
}

} // namespace headdrivewin
