/*
 * Tests the Xaar 382 command dialog at two depths. With a recording device in place of the card,
 * the tests check the exact code and text behind each button, the refusal messages and the
 * progress of a wave file. On the simulated machine, the same dialog sends real queries and
 * frames, and the tests check the fields filled from the answers and the bytes that reached the
 * board. In both cases the dialog finds its device through the frame recorder, so frame.device has
 * to be set before a button is clicked.
 */
#include "headdrivewin/dlgxaar382.h"

#include "device/blocktransfers.h"
#include "device/devicefactory.h"
#include "tests/support/machine_recorders.h"
#include "tests/support/messagebox_recorder.h"
#include "tests/support/params_fixture.h"
#include "tests/support/recording_device.h"
#include "tests/support/replypump.h"
#include "tests/support/simmachine_fixture.h"
#include "ui/controls.h"
#include "ui/filedialog.h"

#include <QComboBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace {

using namespace headdrivewin;

// Records each Xaar command with its data; the data series goes through the real frame cutting, so the
// progress it reports is the one the card would report.
class XaarRecordingDevice : public testsupport::RecordingDevice {
public:
    struct Sent {
        int code;
        std::string data;
    };
    // The command is stored before the refusal is checked, so a refused one appears in sent as
    // well. Otherwise the frames are cut and written with no pause between them, and the result is
    // that of the frame cutting.
    int SendXaarCommand(int code, std::span<const std::uint8_t> data,
                        const device::ProgressNotifier& progress) override {
        sent.push_back({code, std::string(data.begin(), data.end())});
        if (refuse)
            return -1;
        // Returns the full frame size, as a write that took every byte would.
        auto write = [](std::span<const std::uint8_t> frame) { return static_cast<int>(frame.size()); };
        return device::SendXaarFrames(code, data, write, progress, std::chrono::milliseconds(0));
    }
    std::vector<Sent> sent;
    // Set by a test to make each later command fail with -1.
    bool refuse = false;
};

class Xaar382DialogTest : public testsupport::ParamTest {
protected:
    void SetUp() override {
        ParamTest::SetUp();
        // The device is a plain member of the fixture and lives as long as the frame's users in
        // the test body, so no TearDown is needed to release it.
        frame.device = &device;
    }
    void Click(CXaar382CommandDlg& dialog, int id) { ui::FindControl<QPushButton>(&dialog, id)->click(); }
    void Type(CXaar382CommandDlg& dialog, int id, const QString& text) {
        ui::FindControl<QLineEdit>(&dialog, id)->setText(text);
    }

    testsupport::FrameLinkRecorder frame;
    XaarRecordingDevice device;
};

TEST_F(Xaar382DialogTest, SettingsGoOutAsTheirTextsAndBadValuesAreRefused) {
    testsupport::MessageBoxRecorder boxes;
    CXaar382CommandDlg dialog(frame, nullptr);
    struct Case {
        int edit;
        const char* typed;
        int button;
        int code; // 0: refused
        // For an accepted value this is the data sent; where code is 0 it is the text of the
        // message box.
        const char* data;
    };
    // Values are typed in decimal and sent as hexadecimal text. Channel 10 becomes the single
    // digit A, while Vtrim goes out as a two-digit signed byte: -1 is 256 - 1 = 255, FF, and -128
    // is 256 - 128 = 128, 80. The values 16 and -129 lie one step outside their ranges.
    const Case cases[] = {
        {CXaar382CommandDlg::IDC_CHANNEL, "10", CXaar382CommandDlg::IDC_SEND_CHANNEL, 3210, "A"},
        {CXaar382CommandDlg::IDC_CHANNEL, "16", CXaar382CommandDlg::IDC_SEND_CHANNEL, 0,
         "Value error\nRange 0 to 15"},
        {CXaar382CommandDlg::IDC_VTRIM, "-1", CXaar382CommandDlg::IDC_SEND_VTRIM, 3203, "FF"},
        {CXaar382CommandDlg::IDC_VTRIM, "127", CXaar382CommandDlg::IDC_SEND_VTRIM, 3203, "7F"},
        {CXaar382CommandDlg::IDC_VTRIM, "-128", CXaar382CommandDlg::IDC_SEND_VTRIM, 3203, "80"},
        {CXaar382CommandDlg::IDC_VTRIM, "-129", CXaar382CommandDlg::IDC_SEND_VTRIM, 0,
         "Vtrim value error\nVtrim range -128 to 127"},
    };
    for (const Case& c : cases) {
        // Dialog and device are shared by all the cases, so each starts with an empty record.
        device.sent.clear();
        Type(dialog, c.edit, c.typed);
        Click(dialog, c.button);
        if (c.code == 0) {
            EXPECT_TRUE(device.sent.empty()) << c.typed;
            const auto shown = boxes.Shown();
            ASSERT_FALSE(shown.empty());
            // Accepted cases do not check for boxes, so the newest box is the one that belongs to
            // this refusal.
            EXPECT_EQ(shown.back().text, c.data);
            boxes.Clear();
        } else {
            ASSERT_EQ(device.sent.size(), 1u) << c.typed;
            EXPECT_EQ(device.sent[0].code, c.code);
            EXPECT_EQ(device.sent[0].data, c.data);
        }
    }
    device.sent.clear();
    // Bank and waveform send the index of the chosen entry as two digits: index 1 gives 01 and
    // index 3 gives 03.
    ui::FindControl<QComboBox>(&dialog, CXaar382CommandDlg::IDC_BANK)->setCurrentIndex(1);
    Click(dialog, CXaar382CommandDlg::IDC_SEND_BANK);
    ui::FindControl<QComboBox>(&dialog, CXaar382CommandDlg::IDC_WAVEFORM)->setCurrentIndex(3);
    Click(dialog, CXaar382CommandDlg::IDC_SEND_WAVEFORM);
    Click(dialog, CXaar382CommandDlg::IDC_RESET);
    ASSERT_EQ(device.sent.size(), 3u);
    EXPECT_EQ(device.sent[0].code, 3206);
    EXPECT_EQ(device.sent[0].data, "01");
    EXPECT_EQ(device.sent[1].code, 3200);
    EXPECT_EQ(device.sent[1].data, "03");
    EXPECT_EQ(device.sent[2].code, 3204);
}

TEST_F(Xaar382DialogTest, AWaveFileGoesWholeWithItsProgressOrFailsWithAMessage) {
    testsupport::MessageBoxRecorder boxes;
    CXaar382CommandDlg dialog(frame, nullptr);
    auto* bar = ui::FindControl<QProgressBar>(&dialog, CXaar382CommandDlg::IDC_PROGRESS);
    std::vector<int> seen;
    // Connected before the transfer, because the bar is hidden again by the time Apply returns and
    // the values on the way would be lost.
    QObject::connect(bar, &QProgressBar::valueChanged, [&seen](int value) { seen.push_back(value); });
    folder.Write("wave.txt", std::string(100, 'w'));
    // Answers the file dialog with a fixed path, so Browse needs no user.
    ui::SetOpenFileHandler(
        [&](ui::FileFilter) { return std::optional<std::string>((folder / "wave.txt").string()); });
    Click(dialog, CXaar382CommandDlg::IDC_BROWSE);
    // The handler captures the test's surroundings by reference, so it is removed as soon as
    // Browse has used it.
    ui::SetOpenFileHandler({});
    EXPECT_EQ(ui::FindControl<QLineEdit>(&dialog, CXaar382CommandDlg::IDC_WAVE_FILE)->text().toStdString(),
              (folder / "wave.txt").string());
    Click(dialog, CXaar382CommandDlg::IDC_APPLY);
    // One command carries the whole file; cutting it into frames happens below the dialog, in the
    // device.
    ASSERT_EQ(device.sent.size(), 1u);
    EXPECT_EQ(device.sent[0].code, 3207);
    EXPECT_EQ(device.sent[0].data, std::string(100, 'w'));
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back(), 100);
    EXPECT_TRUE(boxes.Shown().empty());
    EXPECT_TRUE(bar->isHidden());

    // the card refuses the frames: reported, not taken as sent
    device.refuse = true;
    Click(dialog, CXaar382CommandDlg::IDC_APPLY);
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text, "Wave file transfer error!");
    boxes.Clear();

    // The refused transfer was recorded too; without this clear, the check that a missing file
    // sends nothing would fail.
    device.sent.clear();
    Type(dialog, CXaar382CommandDlg::IDC_WAVE_FILE,
         QString::fromStdString((folder / "missing.txt").string()));
    Click(dialog, CXaar382CommandDlg::IDC_APPLY);
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text, "Open file error: " + (folder / "missing.txt").string() + "!");
    EXPECT_TRUE(device.sent.empty());
}

// The dialog on the simulated machine: the head's answers fill the fields.
class Xaar382OnMachineTest : public testsupport::ParamTest {
protected:
    // The pump goes before the device it refers to, and the frame's bare pointer is cleared in
    // between. If the test stopped before creating either, the resets do nothing.
    void TearDown() override {
        pump.reset();
        frame.device = nullptr;
        device.reset();
        ParamTest::TearDown();
    }
    testsupport::SimulatedMachine machine;
    testsupport::FrameLinkRecorder frame;
    std::unique_ptr<device::CZorVanDeviceInterface> device;
    std::unique_ptr<testsupport::ReplyPump> pump;
};

TEST_F(Xaar382OnMachineTest, QueryShowsTheHeadsAnswersAndTheChannelItsEcho) {
    LoadWith({});
    device = device::CreateDevice(std::string(device::kBoardTypePcieV3));
    ASSERT_TRUE(device);
    ASSERT_EQ(device->ReconnectDevice(), 1);
    frame.device = device.get();
    pump = std::make_unique<testsupport::ReplyPump>(*device);
    CXaar382CommandDlg dialog(frame, nullptr);
    // The fields are read straight after the click, so the answers must have been shown by the
    // time it returns.
    ui::FindControl<QPushButton>(&dialog, CXaar382CommandDlg::IDC_QUERY)->click();
    auto field = [&](int id) { return ui::FindControl<QLineEdit>(&dialog, id)->text().toStdString(); };
    EXPECT_EQ(field(1237), "123456");
    EXPECT_EQ(field(1238), "0107");
    EXPECT_EQ(field(1243), "0004");
    EXPECT_EQ(field(1221), "35");
    // One byte shown twice, in hexadecimal and as a signed decimal: f6 is 246, and 246 - 256 =
    // -10.
    EXPECT_EQ(field(1224), "f6  -10");
    EXPECT_EQ(field(1227), "77");
    EXPECT_EQ(field(CXaar382CommandDlg::IDC_STATUS_BANK), "Dual-bank");

    testsupport::MessageBoxRecorder boxes;
    // a wave file of 100 bytes reaches the head board whole, in frames longer than the FIFO's 16 bytes
    folder.Write("wave.txt", std::string(100, 'w'));
    // Drops the entries left by the query, so that only the wave transfer is examined.
    machine.Boards().ClearTrace();
    ui::FindControl<QLineEdit>(&dialog, CXaar382CommandDlg::IDC_WAVE_FILE)
        ->setText(QString::fromStdString((folder / "wave.txt").string()));
    ui::FindControl<QPushButton>(&dialog, CXaar382CommandDlg::IDC_APPLY)->click();
    EXPECT_TRUE(boxes.Shown().empty());
    // The boards may still be taking frames when Apply returns; reading the trace earlier could
    // miss the last ones.
    ASSERT_TRUE(machine.Boards().WaitIdle(2000));
    std::vector<std::vector<std::uint8_t>> joined;
    for (const auto& entry : machine.Boards().Trace())
        if (!entry.data.empty() && entry.data[0] == 0xEE)
            joined.push_back(entry.data);
    // The expected frames come from the device's own cutting of the same 100 bytes, so the test
    // holds no frame layout of its own.
    auto expected = device::XaarDataFrames(std::vector<std::uint8_t>(100, 'w'));
    // resize fills the short last frame with zero bytes up to 16; the longer frames before it are
    // compared as they were cut.
    expected.back().resize(16); // a frame that fits the FIFO is taken as it crossed it
    EXPECT_EQ(joined, expected);

    ui::FindControl<QLineEdit>(&dialog, CXaar382CommandDlg::IDC_CHANNEL)->setText("12");
    ui::FindControl<QPushButton>(&dialog, CXaar382CommandDlg::IDC_SEND_CHANNEL)->click();
    ASSERT_EQ(boxes.Shown().size(), 1u);
    // The box shows the head's echo of the channel, 12 in hexadecimal. It is the only box, since
    // the wave transfer left none.
    EXPECT_EQ(boxes.Shown()[0].text, "C");
}

} // namespace
