// The PCIe debug dialog on simulated cards, driven through its controls.

#include "device/vqpcie.h"
#include "devicewin/pcieykdebugdlg.h"
#include "params/printparam.h"
#include "platform/cardregisters.h"
#include "tests/devicewin/servicedialog_fixture.h"
#include "ui/filedialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <thread>

namespace {

using namespace devicewin;
using namespace platform::cardreg;
using Dlg = CPcieYkDebugDlg;
using device::PacketBytes;
using devicewintest::WithCheck;

// Keeps the waits at 0 or 1 ms, so that the pace of a test is set by the intervals it types into
// the dialog.
DebugTiming FastTiming() {
    return {std::chrono::milliseconds(0), std::chrono::milliseconds(0), std::chrono::milliseconds(1)};
}

class DebugDialogTest : public devicewintest::ServiceDialogTest {
protected:
    // The list means loop on, 100 points and the data 26 and 255, which the dialog shows as 1A FF.
    // There is no entry for dumping the data, so that box starts unchecked.
    void SetUp() override { LoadWith({}, {{"TestDexDataList", "1,100,26,255"}, {"IfAutoIncData", "1"}}); }

    std::unique_ptr<Dlg> Open(sim::SimConfig config = testsupport::CardsAt({0})) {
        // A device object of an earlier call is bound to the cards of that call, so it goes before
        // new ones are set up.
        device_.reset();
        return std::make_unique<Dlg>(nullptr, nullptr, Cards(std::move(config)), FastTiming());
    }
    // Opens the dialog with a device object bound to the same cards, as the program has it.
    std::unique_ptr<Dlg> OpenWithDevice(sim::SimConfig config = testsupport::CardsAt({0})) {
        device_.reset();
        auto& list = Cards(std::move(config));
        device_ = std::make_unique<device::CVqPCIE>(list);
        // Opened before the dialog is made, so the dialog gets a device that is already in use.
        device_->OpenDevice();
        return std::make_unique<Dlg>(nullptr, device_.get(), list, FastTiming());
    }

    // Gives the command frames of one card as whole packets. The trace keeps only its latest
    // entries, so in a long run the first element need not be the first packet sent.
    std::vector<PacketBytes> Frames(int deviceNumber = 0) {
        std::vector<PacketBytes> frames;
        for (const auto& e : OfKind(sim::TraceKind::CommandFrame, deviceNumber)) {
            PacketBytes p{};
            // Relies on a frame being no longer than a packet; a shorter one would leave zeros at
            // the end.
            std::copy(e.data.begin(), e.data.end(), p.begin());
            frames.push_back(p);
        }
        return frames;
    }
    void ChooseFile(const std::string& path) {
        ui::SetOpenFileHandler([path](ui::FileFilter) { return std::optional<std::string>(path); });
    }

    // The dialog gets only a plain pointer to this object. As a member of the fixture it outlives
    // the dialog, which is a local of the test.
    std::unique_ptr<device::CVqPCIE> device_;
};

// The message on opening says that the device was not found. The dialog still opens and shows its
// defaults, and the clicks on the absent card must add no second message.
TEST_F(DebugDialogTest, WithoutACardTheDialogSaysSoAndSendIsDisabled) {
    auto dlg = Open(testsupport::CardsAt({}));
    EXPECT_EQ(Messages(), std::vector<std::string>{"ZorVan 设备未找到"});
    EXPECT_FALSE(Enabled(dlg.get(), Dlg::IDC_SEND));
    EXPECT_EQ(Text(dlg.get(), Dlg::IDC_BLOCK_SIZE), "4");
    Click(dlg.get(), Dlg::IDC_SET_PULSE_TIMING);
    Click(dlg.get(), Dlg::IDC_PRINT_START);
    Click(dlg.get(), Dlg::IDC_DMA_DATA);
    EXPECT_EQ(Messages().size(), 1u) << "operations on an absent card do nothing";
}

TEST_F(DebugDialogTest, OpeningShowsTheCardsRegistersAndSettings) {
    sim::SimConfig config = testsupport::CardsAt({0, 1});
    // Only the second card gets its own mark, so the value shown after the change of device proves
    // that the panel has followed the choice.
    config.cards[1].highWaterMark = 0x123456;
    auto dlg = Open(config);
    auto* devices = ui::FindControl<QComboBox>(dlg.get(), Dlg::IDC_DEVICE);
    ASSERT_EQ(devices->count(), 2);
    EXPECT_EQ(devices->itemText(1), "Device 1");
    auto* bars = ui::FindControl<QComboBox>(dlg.get(), Dlg::IDC_BARS);
    EXPECT_EQ(bars->itemText(0), "Bars 0: f7c00000(1000)");
    EXPECT_EQ(bars->itemText(1), "Bars 1: f7800000(400000)");
    // Marks are shown as eight hexadecimal digits with zeros in front; the later 0x123456 becomes
    // 00123456.
    EXPECT_EQ(Text(dlg.get(), Dlg::IDC_HW_MARK), "18000000");
    EXPECT_EQ(Text(dlg.get(), Dlg::IDC_LW_MARK), "08000000");
    for (int id : {Dlg::IDC_DST, Dlg::IDC_SRC, Dlg::IDC_ID, Dlg::IDC_DLC, Dlg::IDC_PARA})
        EXPECT_EQ(Text(dlg.get(), id), "0");
    EXPECT_EQ(Text(dlg.get(), Dlg::IDC_SEND_INTERVAL), "10");
    EXPECT_EQ(Text(dlg.get(), 1820), "0");
    EXPECT_EQ(Text(dlg.get(), Dlg::IDC_DEX_DATA), "1A FF");
    EXPECT_EQ(Text(dlg.get(), Dlg::IDC_LOOP_POINTS), "100");
    EXPECT_TRUE(ui::FindControl<QCheckBox>(dlg.get(), Dlg::IDC_LOOP_ENABLE)->isChecked());
    EXPECT_TRUE(ui::FindControl<QCheckBox>(dlg.get(), Dlg::IDC_AUTO_INC_DATA)->isChecked());
    EXPECT_FALSE(ui::FindControl<QCheckBox>(dlg.get(), Dlg::IDC_DUMP_DEX_DATA)->isChecked());

    // Choosing another entry is enough to show that card's registers; no button has to be pressed.
    devices->setCurrentIndex(1); // the second card's panel
    EXPECT_EQ(Text(dlg.get(), Dlg::IDC_HW_MARK), "00123456");
}

TEST_F(DebugDialogTest, AHandBuiltPacketReachesTheCardWhole) {
    auto dlg = Open();
    Type(dlg.get(), Dlg::IDC_DST, "20");
    Type(dlg.get(), Dlg::IDC_SRC, "F0");
    Type(dlg.get(), Dlg::IDC_ID, "313");
    Type(dlg.get(), Dlg::IDC_DLC, "6");
    Type(dlg.get(), Dlg::IDC_PARA, "1 e8 3 0 0 0");
    Click(dlg.get(), Dlg::IDC_SEND);
    // The typed fields land as 20 in byte 1, 313 with DLC 6 as 13 63, and F0 in byte 4. The
    // trailing 0 is the place of the check byte.
    auto expected = WithCheck({0x55, 0x20, 0x13, 0x63, 0xF0, 0x01, 0xE8, 0x03, 0, 0, 0, 0, 0, 0, 0, 0});
    EXPECT_EQ(Frames(), std::vector<PacketBytes>{expected});
    // The packet goes to the FIFO in words of four bytes, first byte on top: 55 20 13 63 becomes
    // 0x55201363.
    EXPECT_EQ(Writes(VIRTEX5_CMD_FIFO).front(), 0x55201363u) << "55 is the first word's top byte";

    Type(dlg.get(), Dlg::IDC_PARA, "1 zz 3 0 0 0");
    Click(dlg.get(), Dlg::IDC_SEND);
    EXPECT_EQ(Messages(), std::vector<std::string>{"Please enter a hexadecimal number."});
    // The refused text must not send a shortened packet, so the count stays at the one frame from
    // before.
    EXPECT_EQ(Frames().size(), 1u);
}

// The loop worker and the device object write to the same command FIFO from two threads. Words of
// one packet between those of another would break both, which shows as a bad check byte or start.
TEST_F(DebugDialogTest, PacketsDoNotInterleaveWithTheDevicesOwn) {
    auto dlg = OpenWithDevice();
    // Without a pause the worker sends as fast as it can, which gives the two senders the most
    // chances to meet.
    Type(dlg.get(), Dlg::IDC_SEND_INTERVAL, "0");
    Click(dlg.get(), Dlg::IDC_INCVAL_CMD);
    EXPECT_FALSE(Enabled(dlg.get(), Dlg::IDC_LOOP_SEND));
    EXPECT_FALSE(Enabled(dlg.get(), Dlg::IDC_INCVAL_CMD));
    device::BoardPacket own(device::MCB, 0x1234);
    for (int i = 0; i < 300; ++i)
        device_->OutCom(own.Bytes());
    // Only 300 of the frames can be the device's own, so more than 400 means that over 100 come
    // from the loop.
    ASSERT_TRUE(WaitFor([&] { return Frames().size() > 400; }));
    Click(dlg.get(), Dlg::IDC_STOP);
    EXPECT_TRUE(Enabled(dlg.get(), Dlg::IDC_LOOP_SEND));
    // the trace keeps the latest entries only: count on from the first loop packet it still holds
    int loopPackets = 0;
    std::optional<int> first;
    for (const auto& e : OfKind(sim::TraceKind::CommandFrame)) {
        ASSERT_TRUE(e.frame->crcOk && e.frame->startOk) << "a frame mixed from two packets";
        // The device's own packets go to another board and carry no running number, so they are
        // checked for wholeness only.
        if (e.frame->destination != device::MB_ROUTER)
            continue;
        if (!first)
            first = e.frame->sequence;
        // The number has 16 bits, hence the mask: 0xFFFF is followed by 0. A gap would mean a lost
        // packet, a repeat one sent twice.
        int expected = (*first + loopPackets++) & 0xFFFF;
        EXPECT_EQ(e.frame->sequence, expected) << "running number";
        // The 8-bit counter starts and steps together with the running number, so it equals its
        // low byte: at 0x0123 the data is 0x23.
        EXPECT_EQ(e.frame->data[0], static_cast<std::uint8_t>(expected)) << "counter";
    }
    EXPECT_GT(loopPackets, 100);
}

// The source, DLC and data fields keep their opening value of 0. Empty or zero fields do not stop
// a loop, and only bytes 13 and 14 are of interest besides the destination.
TEST_F(DebugDialogTest, LoopSendRepeatsTheHandBuiltPacketWithARunningNumber) {
    auto dlg = Open();
    Type(dlg.get(), Dlg::IDC_DST, "20");
    Type(dlg.get(), Dlg::IDC_ID, "313");
    Type(dlg.get(), Dlg::IDC_SEND_INTERVAL, "1");
    Click(dlg.get(), Dlg::IDC_LOOP_SEND);
    ASSERT_TRUE(WaitFor([&] { return Frames().size() >= 3; }));
    Click(dlg.get(), Dlg::IDC_STOP);
    auto frames = Frames();
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(frames[i][1], 0x20);
        // The running number begins at 0 for the first packet sent, so packet i carries i in its
        // low byte and 0 in the high one.
        EXPECT_EQ(frames[i][13], i);
        EXPECT_EQ(frames[i][14], 0);
    }
}

TEST_F(DebugDialogTest, PrintStartAndEndSendTheirFixedPackets) {
    auto dlg = Open();
    Click(dlg.get(), Dlg::IDC_PRINT_START);
    Click(dlg.get(), Dlg::IDC_PRINT_END);
    std::vector<std::pair<int, int>> seen;
    for (const auto& e : OfKind(sim::TraceKind::CommandFrame)) {
        EXPECT_TRUE(e.frame->crcOk);
        // These packets carry no data; the identifier alone tells the boards what to do.
        EXPECT_EQ(e.frame->length, 0);
        EXPECT_EQ(e.frame->source, 0xF0);
        seen.emplace_back(e.frame->identifier, e.frame->destination);
    }
    // Pairs of identifier and destination in the order sent. The order is part of the check: 0x11
    // comes first for 0x390 but after 0x20 for 0x391 and 0x392.
    EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{{0x390, 0x11},
                                                      {0x390, 0x20},
                                                      {0x390, 0x30},
                                                      {0x391, 0x20},
                                                      {0x391, 0x11},
                                                      {0x392, 0x20},
                                                      {0x392, 0x11}}));
}

// The edits are handled one after the other and written at once, so a bad value ends the run but
// does not take back what is already on the card.
TEST_F(DebugDialogTest, PulseTimingGoesOutAsNibblesUntilAValueIsOutOfRange) {
    auto dlg = Open();
    Type(dlg.get(), 1820, "171");
    Type(dlg.get(), 1335, "");
    Type(dlg.get(), 838, "256");
    Type(dlg.get(), 1905, "1");
    Click(dlg.get(), Dlg::IDC_SET_PULSE_TIMING);
    // 171 is 0xAB: the high nibble goes to the first register of the pair and the low nibble to
    // the second, four bytes further on.
    EXPECT_EQ(Writes(0x160), std::vector<std::uint32_t>{0xA});
    EXPECT_EQ(Writes(0x164), std::vector<std::uint32_t>{0xB});
    EXPECT_TRUE(Writes(0x168).empty()) << "an empty edit is skipped";
    EXPECT_TRUE(Writes(0x170).empty());
    // The value 1 is valid in itself; it is missing only because the edit with 256 comes before
    // it.
    EXPECT_TRUE(Writes(0x178).empty()) << "nothing after the value out of range";
    EXPECT_EQ(Messages(), std::vector<std::string>{"Out of range!"});

    auto again = Open(); // shows what the card holds
    EXPECT_EQ(Text(again.get(), 1820), "0");
}

TEST_F(DebugDialogTest, RegisterFieldsAreWrittenAsHexadecimalAndBadTextIsRefused) {
    auto dlg = Open();
    // Upper case, lower case and a 0x prefix are the same number, so the register gets 0x1A three
    // times.
    for (const char* text : {"1A", "1a", "0x1A"}) {
        Type(dlg.get(), Dlg::IDC_GRAY_SCALE_SEL, text);
        Click(dlg.get(), Dlg::IDC_SET_GRAY_SCALE_SEL);
    }
    EXPECT_EQ(Writes(GRAY_SCALE_SEL), (std::vector<std::uint32_t>{0x1A, 0x1A, 0x1A}));
    Type(dlg.get(), Dlg::IDC_FIBER_CHANNEL, "3");
    Type(dlg.get(), Dlg::IDC_FIBER_LOOPBACK, "1");
    // The bad text is put in one of three fields that share a button. The other two hold valid
    // values, which shows that all three are read before the first is written.
    Type(dlg.get(), Dlg::IDC_CB_DATA_SIZE, "8G");
    Click(dlg.get(), Dlg::IDC_SET_FIBER_REGISTERS);
    EXPECT_EQ(Messages(), std::vector<std::string>{"Please enter a hexadecimal number."});
    EXPECT_TRUE(Writes(FIBER_CHANNEL).empty()) << "none of the three is written";
    Type(dlg.get(), Dlg::IDC_CB_DATA_SIZE, "800");
    Click(dlg.get(), Dlg::IDC_SET_FIBER_REGISTERS);
    // Each list has a single entry, so the refused click before has left no trace on the card.
    EXPECT_EQ(Writes(FIBER_CHANNEL), std::vector<std::uint32_t>{3});
    EXPECT_EQ(Writes(FIBER_LOOPBACK), std::vector<std::uint32_t>{1});
    EXPECT_EQ(Writes(CB_DATA_SIZE), std::vector<std::uint32_t>{0x800});
}

TEST_F(DebugDialogTest, MsgFifoTakesWholeMessagesOnly) {
    PacketBytes reply{0x55, 0xF0, 0x20, 0x63, 0x20, 1, 2, 3};
    // The check byte covers the 15 bytes before it and has to be set before the packet is cut into
    // words.
    reply[15] = device::Crc8(std::span(reply).first(15));
    auto words = device::ToFifoWords(reply);
    QString whole;
    // Builds the text expected in the dialog: four words of eight hexadecimal digits with a blank
    // between them.
    for (auto w : words)
        whole += QString::fromStdString(Hex8(w)) + " ";
    whole.chop(1);
    // The rule must hold with and without a device object bound to the card.
    for (bool withDevice : {false, true}) {
        auto dlg = withDevice ? OpenWithDevice() : Open();
        // Two of the four words are half a message. The click must show nothing and must leave
        // both words where they are, or the rest would later be read as the start of a message.
        Sim().PushMessageWords(0, std::span(words).first(2));
        Click(dlg.get(), Dlg::IDC_MSG_FIFO);
        EXPECT_EQ(Text(dlg.get(), Dlg::IDC_MSG_FIFO_VALUE), "") << withDevice;
        Sim().PushMessageWords(0, std::span(words).subspan(2));
        Click(dlg.get(), Dlg::IDC_MSG_FIFO_DEPTH);
        // The depth counts words: two from before and two new ones make 4, so the first click took
        // nothing.
        EXPECT_EQ(Text(dlg.get(), Dlg::IDC_MSG_FIFO_DEPTH_VALUE), "00000004")
            << "no word of the half message was taken apart from its message";
        Click(dlg.get(), Dlg::IDC_MSG_FIFO);
        EXPECT_EQ(Text(dlg.get(), Dlg::IDC_MSG_FIFO_VALUE), whole) << withDevice;
    }
}

TEST_F(DebugDialogTest, ACommandFileIsLoadedAndSentOnceOrInALoop) {
    auto file = folder / "cmd.txt";
    testsupport::WriteFile(file, "55 20 13 63 f0 1 0 0 0 0 0 0 0 0 0\n"
                                 "55 20 13 f0\n"
                                 "55 20 13 63 f0 2 0 0 0 0 0 0 0\n"
                                 "55 11 90 03 f0 0 0 0 0 0 0 0 0 0 0\n");
    auto dlg = Open();
    Click(dlg.get(), Dlg::IDC_SEND_FILE);
    // Sending without a loaded file only asks the user to check the command file.
    EXPECT_EQ(Messages(), std::vector<std::string>{"请检查命令文件是否正确!"});
    ChooseFile(file.string());
    Click(dlg.get(), Dlg::IDC_LOCATE);
    EXPECT_EQ(Text(dlg.get(), Dlg::IDC_COMMAND_FILE).toStdString(), file.string());
    ASSERT_EQ(dlg->CommandPackets().size(), 2u);
    EXPECT_EQ(Messages().back(), "Lines skipped, fewer than 15 numbers: 3");

    Type(dlg.get(), Dlg::IDC_SEND_INTERVAL, "0");
    Click(dlg.get(), Dlg::IDC_SEND_FILE);
    ASSERT_TRUE(WaitFor([&] { return Frames().size() == 2; }));
    // A single pass sends the packets in file order and then stops by itself.
    EXPECT_EQ(Frames(), dlg->CommandPackets());

    Type(dlg.get(), Dlg::IDC_SEND_INTERVAL, "1");
    Type(dlg.get(), Dlg::IDC_FILE_INTERVAL, "1");
    Click(dlg.get(), Dlg::IDC_LOOP_FILE);
    // While the loop runs the file cannot be changed or sent a second time, since the worker is
    // still going through its packets.
    EXPECT_FALSE(Enabled(dlg.get(), Dlg::IDC_LOCATE));
    EXPECT_FALSE(Enabled(dlg.get(), Dlg::IDC_SEND_FILE));
    ASSERT_TRUE(WaitFor([&] { return Frames().size() >= 8; }));
    Click(dlg.get(), Dlg::IDC_STOP_FILE);
    EXPECT_TRUE(Enabled(dlg.get(), Dlg::IDC_LOCATE));
    auto frames = Frames();
    // The first two frames are from the single pass, the other six from three loop passes. Each
    // pass starts at the first packet, so i modulo 2 gives the packet: frame 5 is packet 1.
    for (std::size_t i = 0; i < 8; ++i)
        EXPECT_EQ(frames[i], dlg->CommandPackets()[i % 2]) << i << ": whole passes, in file order";

    ChooseFile((folder / "missing.txt").string());
    Click(dlg.get(), Dlg::IDC_LOCATE);
    // The message says that the file cannot be opened. The old path is cleared with it, so the
    // dialog no longer names the file loaded before.
    EXPECT_EQ(Messages().back(), "无法打开请检查文件是否正确!");
    EXPECT_EQ(dlg->CommandFilePath(), "");
    EXPECT_EQ(Text(dlg.get(), Dlg::IDC_COMMAND_FILE), "");
}

TEST_F(DebugDialogTest, SettingsAreStoredInThePrinterFile) {
    auto dlg = Open();
    // One bad token refuses the whole data text, although 1a and 2 are valid.
    Type(dlg.get(), Dlg::IDC_DEX_DATA, "1a 2 zz");
    Click(dlg.get(), Dlg::IDC_SAVE);
    EXPECT_EQ(Messages(), std::vector<std::string>{"Please enter a hexadecimal number."});
    Type(dlg.get(), Dlg::IDC_DEX_DATA, "1a 2");
    Type(dlg.get(), Dlg::IDC_LOOP_POINTS, "64");
    ui::FindControl<QCheckBox>(dlg.get(), Dlg::IDC_LOOP_ENABLE)->setChecked(false);
    ui::FindControl<QCheckBox>(dlg.get(), Dlg::IDC_DUMP_DEX_DATA)->setChecked(true);
    // Text that is no number makes OK refuse to close, with a request for a whole number. The
    // other settings must reach the printer file all the same.
    Type(dlg.get(), Dlg::IDC_BLOCK_COUNT, "x");
    Click(dlg.get(), Dlg::IDOK);
    EXPECT_EQ(Messages().back(), "请输入一个整数。");
    EXPECT_EQ(dlg->result(), QDialog::Rejected) << "stays open";
    dlg.reset();
    auto& lists = Load().PrintModeLists; // read back from the file
    // Loop off is 0, the points are decimal 64, and the data text 1a 2 is stored as the numbers 26
    // and 2.
    EXPECT_EQ(lists.TestDexDataList, (IntList{0, 64, 0x1A, 2}));
    EXPECT_EQ(lists.IfDumpDexData, 1);
    // Its box was not touched, so the 1 from the start must survive the saving.
    EXPECT_EQ(lists.IfAutoIncData, 1);
}

TEST_F(DebugDialogTest, ClosingStopsEveryRunningWorker) {
    auto file = folder / "cmd.txt";
    testsupport::WriteFile(file, "55 20 13 63 f0 1 0 0 0 0 0 0 0 0 0\n");
    // a card of 8 MiB, whose loop-back test reads back after a few blocks: the wait below copies the
    // trace, data and all, at every look, so a larger card made it slow enough to miss its bound
    sim::SimConfig small;
    small.cards[0].bufferSize = 8u << 20;
    small.cards[0].highWaterMark = 6u << 20;
    // The high mark stays below the 8 MiB buffer, so the switch to reading comes before the card
    // is full.
    small.cards[0].lowWaterMark = 2u << 20;
    auto dlg = Open(small);
    ChooseFile(file.string());
    Click(dlg.get(), Dlg::IDC_LOCATE);
    // Waits of ten seconds leave the sending workers asleep when the dialog closes. They have to
    // be woken, since sitting out one interval would already break the bound of two seconds.
    Type(dlg.get(), Dlg::IDC_SEND_INTERVAL, "10000");
    Type(dlg.get(), Dlg::IDC_FILE_INTERVAL, "10000");
    // The loop-back is switched on before the DMA test starts, or no data would come back and the
    // wait below would prove nothing.
    for (int id : {Dlg::IDC_LOOP_SEND, Dlg::IDC_LOOP_FILE, Dlg::IDC_SEND_FILE, Dlg::IDC_SEND_INCVAL,
                   Dlg::IDC_DDR_LOOP, Dlg::IDC_DMA_DATA})
        Click(dlg.get(), id);
    // the loop-back test is reading back: every worker is under way (the bound only ends a failed run)
    ASSERT_TRUE(WaitFor([&] { return !OfKind(sim::TraceKind::DmaRead).empty(); }, 30000));
    // Started only now, so the time for getting all the workers going is not counted.
    QElapsedTimer clock;
    clock.start();
    dlg->reject();
    // Destroying the dialog is timed too, since a worker that still uses it has to be finished by
    // then.
    dlg.reset();
    EXPECT_LT(clock.elapsed(), 2000);
}

} // namespace
