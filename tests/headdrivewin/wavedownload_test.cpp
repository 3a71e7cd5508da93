/*
 * Drives the Kyocera and Ricoh wave setup dialog, and the Ricoh block transfer beneath it, against
 * a simulated machine. The fixture opens a board device on that machine and hands it to the frame
 * recorder, which the dialog receives at construction. The dialog tests write wave files to a
 * temporary folder, fill in the edits, click a button and then check two places: the recorded
 * message boxes for what the user is told, and the board trace for what was really sent. The last
 * test leaves out the dialog and waits on the board replies directly.
 */
#include "headdrivewin/kyocerawavesetup.h"

#include "device/blocktransfers.h"
#include "device/devicefactory.h"
#include "headdrive/ricohwave.h"
#include "machine/replies.h"
#include "tests/support/machine_recorders.h"
#include "tests/support/messagebox_recorder.h"
#include "tests/support/params_fixture.h"
#include "tests/support/replypump.h"
#include "tests/support/simmachine_fixture.h"
#include "ui/controls.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>

namespace {

using namespace headdrivewin;

class WaveDownloadTest : public testsupport::ParamTest {
protected:
    // The parameters are loaded before the device is created, and the pump comes last because it
    // is built on the open device.
    void SetUp() override {
        ParamTest::SetUp();
        LoadWith({});
        device = device::CreateDevice(std::string(device::kBoardTypePcieV3));
        ASSERT_TRUE(device);
        ASSERT_EQ(device->ReconnectDevice(), 1);
        frame.device = device.get();
        pump = std::make_unique<testsupport::ReplyPump>(*device);
    }
    // Runs against the order of SetUp: the pump refers to the device, and the frame holds a bare
    // pointer to it, so both let go before the device is destroyed.
    void TearDown() override {
        pump.reset();
        frame.device = nullptr;
        device.reset();
        ParamTest::TearDown();
    }
    void Fill(CKyoceraWaveSetup& dialog, const std::string& file, int head, int channel) {
        ui::FindControl<QLineEdit>(&dialog, CKyoceraWaveSetup::IDC_FILE)
            ->setText(QString::fromStdString(file));
        ui::FindControl<QLineEdit>(&dialog, CKyoceraWaveSetup::IDC_HEAD)->setText(QString::number(head));
        ui::FindControl<QLineEdit>(&dialog, CKyoceraWaveSetup::IDC_CHANNEL)
            ->setText(QString::number(channel));
    }
    void Click(CKyoceraWaveSetup& dialog, int id) { ui::FindControl<QPushButton>(&dialog, id)->click(); }
    // Reads the whole trace, which these tests do not clear, so a count covers everything since
    // the test began.
    std::vector<sim::BoardTraceEntry> Commands(std::uint16_t identifier) {
        std::vector<sim::BoardTraceEntry> found;
        for (const auto& e : machine.Boards().Trace())
            if (e.kind == sim::BoardTraceKind::Command && e.identifier == identifier)
                found.push_back(e);
        return found;
    }
    // Gives the values 0 to count - 1, one per line; Lines(224) ends at 223, so each value still
    // fits a byte.
    static std::string Lines(int count) {
        std::string text;
        for (int n = 0; n < count; ++n)
            text += std::to_string(n) + "\n";
        return text;
    }

    // Declared first and so destroyed last: the simulated boards outlive the device opened on
    // them.
    testsupport::SimulatedMachine machine;
    testsupport::FrameLinkRecorder frame;
    std::unique_ptr<device::CZorVanDeviceInterface> device;
    std::unique_ptr<testsupport::ReplyPump> pump;
};

TEST_F(WaveDownloadTest, KyoceraFileGoesToTheHeadAndComesBackTheSame) {
    // The read-back box ends with a question whether to save; answering No declines it.
    testsupport::MessageBoxRecorder boxes(platform::MessageAnswer::No);
    folder.Write("wave.txt", Lines(224));
    folder.Write("short.txt", Lines(100));
    CKyoceraWaveSetup dialog(frame, nullptr);
    dialog.SetHeadType("Kyocera");
    Fill(dialog, (folder / "wave.txt").string(), 31, 2);
    Click(dialog, CKyoceraWaveSetup::IDC_SEND);
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text, "Head:31 Channel:2 Code:0 Success!");
    const auto headers = Commands(0x188);
    ASSERT_EQ(headers.size(), 1u);
    EXPECT_EQ(headers[0].data[0], 31);
    EXPECT_EQ(headers[0].data[1], 2);
    boxes.Clear();

    ui::FindControl<QCheckBox>(&dialog, CKyoceraWaveSetup::IDC_COMPARE)->setChecked(true);
    Click(dialog, CKyoceraWaveSetup::IDC_READ_BACK);
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text, "Waves are the same!\nHead:31 Channel:2 recevie! \nSave it?");
    boxes.Clear();
    // The compare box is still ticked, so the 100 values of this file are held against the wave
    // sent above.
    Fill(dialog, (folder / "short.txt").string(), 31, 2);
    Click(dialog, CKyoceraWaveSetup::IDC_READ_BACK);
    ASSERT_EQ(boxes.Shown().size(), 1u);
    // rfind from position 0 finds the text only at the very start, so this checks the prefix and
    // leaves the rest of the message open.
    EXPECT_EQ(boxes.Shown()[0].text.rfind("Waves are different!\n", 0), 0u);
    boxes.Clear();

    // refused before anything goes out: a short file, a bad value with its line, a head out of range
    folder.Write("bad.txt", Lines(50) + "256\n" + Lines(200));
    const std::pair<std::string, std::string> refusals[] = {
        {"short.txt", "Wrong wave file: " + (folder / "short.txt").string() + "!"},
        {"bad.txt", "Wrong File! 第51行的值超出0至255，未发送。"},
    };
    for (const auto& [file, message] : refusals) {
        Fill(dialog, (folder / file).string(), 0, 1);
        Click(dialog, CKyoceraWaveSetup::IDC_SEND);
        ASSERT_EQ(boxes.Shown().size(), 1u) << file;
        EXPECT_EQ(boxes.Shown()[0].text, message);
        boxes.Clear();
    }
    // Head 31 was accepted above, so 32 is the first value past the limit.
    Fill(dialog, (folder / "wave.txt").string(), 32, 1);
    Click(dialog, CKyoceraWaveSetup::IDC_SEND);
    EXPECT_EQ(boxes.Shown().at(0).text, "Wrong value!");
    // Still the one header from the first send: no refused attempt reached the board.
    EXPECT_EQ(Commands(0x188).size(), 1u);
}

TEST_F(WaveDownloadTest, RicohDatFileIsSetOnTheBoard) {
    testsupport::MessageBoxRecorder boxes;
    std::vector<char> dat(1304);
    const std::int32_t words[6] = {170, 0, 25, 3, 0, 0};
    // Six 4-byte words fill bytes 0 to 23, so the doubles start at 24 and 32; the remaining bytes
    // stay zero.
    std::memcpy(dat.data(), words, sizeof words);
    const double t = 1.0, v = 12.5;
    std::memcpy(dat.data() + 24, &t, 8);
    std::memcpy(dat.data() + 32, &v, 8);
    folder.Write("wave.dat", std::string(dat.begin(), dat.end()));
    CKyoceraWaveSetup dialog(frame, nullptr);
    dialog.SetHeadType("Ricoh");
    // The test does not show the dialog, so isVisible would be false for all its children;
    // isHidden tells whether this button itself was hidden.
    EXPECT_TRUE(ui::FindControl<QPushButton>(&dialog, CKyoceraWaveSetup::IDC_READ_BACK)->isHidden());
    Fill(dialog, (folder / "wave.dat").string(), 2, 1);
    Click(dialog, CKyoceraWaveSetup::IDC_SEND);
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text, "Wave set success!");
    Fill(dialog, (folder / "wave.dat").string(), 256, 1);
    Click(dialog, CKyoceraWaveSetup::IDC_SEND);
    // The boxes were not cleared after the success, so the refusal is the second one.
    EXPECT_EQ(boxes.Shown().at(1).text, "Wrong value!");
}

// The editor's block, set on the simulated board and queried back: equal but for bytes 4 and 6.
TEST_F(WaveDownloadTest, ARicohBlockComesBackAsItWasSet) {
    headdrive::RicohWaveTable table;
    for (std::size_t e = 0; e < headdrive::kRicohWaveEntries; ++e) {
        // The three patterns repeat after 20, 50 and 3 entries, so misplaced entries tend to show.
        // Entry 47 gets T = 7 / 2 = 3.5, V = 47 / 2 = 23.5 and NM false; halves are exact in
        // binary.
        table.T[e] = static_cast<double>(e % 20) / 2;
        table.V[e] = static_cast<double>(e % 50) / 2;
        table.NM[e] = e % 3 == 0;
    }
    auto block = headdrive::MakeRicohWaveBlock(
        table, {.formal = true, .greyLevel = 2, .platformVoltage = 17, .startTime = 2.5});
    auto& replies = machine::BoardReplies();
    // Taken before the send, so that a quick reply is not missed and an older one is not mistaken
    // for it. The query below needs a fresh number for the same reason.
    auto before = replies.LastSequence();
    ASSERT_GT(device->SendWaveBlock(device::kRicohWaveDownload, block, 4, 1), 0);
    ASSERT_TRUE(replies.WaitFor(385, before, std::chrono::seconds(2)));
    before = replies.LastSequence();
    ASSERT_GT(device->SendWaveBlock(device::kRicohWaveQuery, block, 4, 1), 0);
    const auto back = replies.WaitFor(387, before, std::chrono::seconds(2));
    ASSERT_TRUE(back);
    auto returned = back->state.RicohWaveReadback;
    // Copying over the two bytes that may differ lets one comparison cover the whole block, so a
    // change in any other byte fails.
    returned[4] = block[4];
    returned[6] = block[6];
    EXPECT_EQ(returned, block);
}

} // namespace
