// The DMA tests of the debug dialog on simulated cards: through the dialog's buttons, and the workers on
// their own where every report they make matters.

#include "devicewin/pcieykdebugdlg.h"
#include "platform/cardregisters.h"
#include "tests/devicewin/servicedialog_fixture.h"
#include "ui/filedialog.h"

#include <QComboBox>
#include <gtest/gtest.h>

#include <memory>
#include <mutex>

namespace {

using namespace devicewin;
using Dlg = CPcieYkDebugDlg;
using devicewintest::ReadBytes;
using devicewintest::WritePatternFile;

// Every report of a worker, in order.
class RecordingReport : public TransferReport {
public:
    void ShowStreamed(std::string text) override { Add(streamed, std::move(text)); }
    void ShowProgress(std::string text) override { Add(progress, std::move(text)); }
    void Message(std::string_view text) override { Add(messages, std::string(text)); }
    // Kept among the messages, so a test sees the refresh in its place between them.
    void RefreshRegisters() override { Add(messages, "<Read all>"); }

    // Hands out a copy taken under the lock, so a test can look while the worker is still adding.
    std::vector<std::string> Progress() {
        std::lock_guard lock(mutex_);
        return progress;
    }
    std::size_t StreamedCount() {
        std::lock_guard lock(mutex_);
        return streamed.size();
    }

    // The three lists share one mutex. Reading them directly is for after the worker has returned;
    // until then use Progress and StreamedCount.
    std::vector<std::string> streamed, progress, messages;

private:
    void Add(std::vector<std::string>& to, std::string text) {
        std::lock_guard lock(mutex_);
        to.push_back(std::move(text));
    }
    std::mutex mutex_;
};

class TransferTest : public devicewintest::ServiceDialogTest {
protected:
    void SetUp() override { Load(); }

    std::unique_ptr<Dlg> Open(sim::SimConfig config = testsupport::CardsAt({0})) {
        auto& list = Cards(std::move(config));
        // With waits of 0 or 1 ms the tests do not spend their time in the pauses of the workers.
        DebugTiming fast{std::chrono::milliseconds(0), std::chrono::milliseconds(0),
                         std::chrono::milliseconds(1)};
        return std::make_unique<Dlg>(nullptr, nullptr, list, fast);
    }
    void ChooseFile(const std::filesystem::path& path) {
        // The handler answers in place of a file dialog. It holds its own copy of the path, since
        // it is called later, at the button click.
        ui::SetOpenFileHandler([path](ui::FileFilter) { return std::optional<std::string>(path.string()); });
    }
    // Runs a file test through DMA file on the loop-back and waits for its end.
    void RunFileTest(Dlg& dlg, const std::filesystem::path& input) {
        // The loop-back has to be on before the test starts; without it nothing comes back and the
        // file test keeps waiting.
        Click(&dlg, Dlg::IDC_DDR_LOOP);
        ChooseFile(input);
        Click(&dlg, Dlg::IDC_DMA_FILE);
        // The worker sets the flag back to 0 at its end. A failed ASSERT here leaves only this
        // helper, not the test that called it.
        ASSERT_TRUE(WaitFor([&] { return dlg.Flags().RunningDmaTest == 0; }, 20000));
    }
    // Opens a card's list entry for a worker run on its own.
    device::CPcieCard* Card(int index) {
        auto* card = list->GetDevice(static_cast<std::uint16_t>(index));
        card->SetDmaTlpSize(128, true);
        card->SetDmaTlpSize(128, false);
        return card;
    }
};

// 3,000,000 bytes need two blocks: 2,097,152 bytes, then 902,848 bytes with 1,194,304 zeros behind
// them. The second size fills exactly one block and must not cause an empty second one.
TEST_F(TransferTest, AFileComesBackThroughTheDdrLoopByteForByte) {
    for (std::size_t size : {std::size_t{3000000}, std::size_t{kDmaTestBlock}}) {
        auto input = folder / "in.v1" / "img.prn";
        WritePatternFile(input, size);
        auto dlg = Open();
        RunFileTest(*dlg, input);
        // Equal contents also mean equal length, so the zeros that filled up the last block are
        // cut off again in the output file.
        EXPECT_EQ(ReadBytes(folder / "in.v1" / "img_dmatest.prn"), ReadBytes(input)) << size;
        auto writes = OfKind(sim::TraceKind::DmaWrite);
        ASSERT_EQ(writes.size(), size == 3000000 ? 2u : 1u) << "blocks of 2,097,152 bytes";
        EXPECT_EQ(writes.back().length, kDmaTestBlock) << "the last block filled up with zeros";
        // The flag can fall before the dialog shows the last text, so the result is waited for and
        // not read at once.
        ASSERT_TRUE(
            WaitFor([&] { return Text(dlg.get(), Dlg::IDC_DMA_PROGRESS).startsWith("DMA to device: ("); }));
        QString result = Text(dlg.get(), Dlg::IDC_DMA_PROGRESS);
        EXPECT_TRUE(result.contains("\r\nDMA from device: (")) << result.toStdString();
    }
}

TEST_F(TransferTest, TwoCardsGiveTwoOutputsAndShowTheBytesOfBoth) {
    Cards(testsupport::CardsAt({0, 1}));
    auto* primary = Card(0);
    auto* secondary = Card(1);
    // No dialog takes part here, so the loop-back that IDC_DDR_LOOP would switch on is set through
    // the registers of each card.
    primary->WriteRegister(platform::cardreg::INT_ENABLE, platform::cardreg::kDdrLoopIntEnable);
    primary->WriteRegister(platform::cardreg::DBG_CTL, platform::cardreg::kDdrLoopDbgCtl);
    secondary->WriteRegister(platform::cardreg::INT_ENABLE, platform::cardreg::kDdrLoopIntEnable);
    secondary->WriteRegister(platform::cardreg::DBG_CTL, platform::cardreg::kDdrLoopDbgCtl);
    auto input = folder / "img";
    WritePatternFile(input, 3000000);
    PcieDebugFlags flags;
    // The caller marks the test as running before the worker starts; the worker only has to set it
    // back to 0.
    flags.RunningDmaTest = 5;
    RecordingReport report;
    // The worker runs in this thread and returns when the test is over, so everything after it can
    // be read without waiting.
    DmaFileTestDualProc({primary, secondary, input, &flags, &report, 5});
    EXPECT_EQ(ReadBytes(folder / "img_dmatest"), ReadBytes(input)) << "no extension: the tag at the end";
    EXPECT_EQ(ReadBytes(folder / "img_dmatest_vice"), ReadBytes(input));
    EXPECT_EQ(flags.RunningDmaTest, 0);
    auto progress = report.Progress();
    // Two blocks written and two read back make four steps of 25%. With the opening 0% and a
    // closing report that is at least six.
    ASSERT_GE(progress.size(), 6u);
    EXPECT_EQ(progress[0], "0%");
    // Each step moves a block of 2 MB on both cards, hence 4M after the first write and 8M after
    // the second.
    EXPECT_EQ(progress[1], "25% writing...\nwr:4M   rd:0M") << "both cards' megabytes";
    EXPECT_EQ(progress[2], "50% writing...\nwr:8M   rd:0M");
    EXPECT_EQ(progress[4], "100% reading...\nwr:8M   rd:8M");
    EXPECT_EQ(report.messages, std::vector<std::string>{"<Read all>"});
}

TEST_F(TransferTest, AFailedBlockWriteEndsTheFileTest) {
    auto input = folder / "img.prn";
    WritePatternFile(input, 3000000);
    auto dlg = Open();
    // The first number is how many writes still succeed from here on: one block passes and the
    // second of the two fails.
    Sim().InjectFault(0, {sim::FaultKind::DmaWrite, 1, 1});
    RunFileTest(*dlg, input);
    EXPECT_TRUE(WaitForMessage("WriteDMA error!"));
    EXPECT_EQ(OfKind(sim::TraceKind::DmaWrite).size(), 1u) << "nothing after the failed block";
}

TEST_F(TransferTest, DmaDataLoopsBackUntilPressedAgain) {
    sim::SimConfig config = testsupport::CardsAt({0});
    // With marks of 6 and 2 MiB the test turns to reading after a few blocks of 2 MiB; a mark as
    // high as 0x18000000 would mean writing 384 MiB first.
    config.cards[0].highWaterMark = 6u << 20;
    config.cards[0].lowWaterMark = 2u << 20;
    auto dlg = Open(config);
    Click(dlg.get(), Dlg::IDC_DDR_LOOP);
    Click(dlg.get(), Dlg::IDC_DMA_DATA);
    ASSERT_TRUE(WaitFor([&] { return OfKind(sim::TraceKind::DmaRead).size() >= 6; }));
    // The same button starts and stops: while a test runs, a click only asks it to end, and the
    // flag falls once the worker has seen the request.
    Click(dlg.get(), Dlg::IDC_DMA_DATA); // a stop request
    ASSERT_TRUE(WaitFor([&] { return dlg->Flags().RunningDmaTest == 0; }));
    ASSERT_TRUE(WaitFor([&] { return Text(dlg.get(), Dlg::IDC_DMA_PROGRESS).contains("err:0\n"); }));
    EXPECT_EQ(Writes(platform::cardreg::RESET_n), (std::vector<std::uint32_t>{0, 0}))
        << "reset before the start";
}

TEST_F(TransferTest, TheLoopBackLabelShowsRatesAndErrors) {
    Cards();
    auto* card = Card(0);
    PcieDebugFlags flags;
    RecordingReport report;
    // The worker below occupies this thread until it is stopped, so the request must come from
    // another one. Waiting for three reports makes sure that the ones checked afterwards exist.
    std::thread stopper([&] {
        while (report.Progress().size() < 3)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        flags.DmaTestStop = true;
    });
    DmaLoopbackProc({card, nullptr, {}, &flags, &report, 0});
    // The stopper uses flags and report by reference, so it has to end before they go out of
    // scope.
    stopper.join();
    auto progress = report.Progress();
    EXPECT_EQ(progress[0], "0%");
    EXPECT_TRUE(progress[1].starts_with("writing....   err:0\nwr:2M   rd:0M \nwr: (")) << progress[1];
    EXPECT_TRUE(progress[1].ends_with("rd: (0.0M/s)")) << "no read yet: rate 0";
}

// The flag that marks a running DMA test is common to both buttons, so the click must end the file
// test without starting a loop-back test behind it.
TEST_F(TransferTest, DmaDataDuringAFileTestOnlyStopsIt) {
    auto input = folder / "img.prn";
    WritePatternFile(input, 1000);
    auto dlg = Open();
    ChooseFile(input);
    Click(dlg.get(), Dlg::IDC_DMA_FILE); // no loop-back: nothing comes back, the test waits
    // A second read shows that the worker is asking again for data that does not come, which is
    // the state the stop has to break.
    ASSERT_TRUE(WaitFor([&] { return OfKind(sim::TraceKind::DmaRead).size() >= 2; }));
    Click(dlg.get(), Dlg::IDC_DMA_DATA);
    ASSERT_TRUE(WaitFor([&] { return dlg->Flags().RunningDmaTest == 0; }));
    // Closing ends the workers, so no write can be added to the trace after this. The one write
    // expected is the 1000-byte file, filled up to a single block.
    dlg.reset();
    EXPECT_EQ(OfKind(sim::TraceKind::DmaWrite).size(), 1u) << "no loop-back test started";
}

// The steps build on each other: the read takes back what the write left in the loop-back, and the
// second read finds it empty.
TEST_F(TransferTest, TheBlockTestSendsItsPatternAndReadsItBack) {
    auto dlg = Open();
    Click(dlg.get(), Dlg::IDC_DDR_LOOP);
    ui::FindControl<QComboBox>(dlg.get(), Dlg::IDC_DATA_TYPE)->setCurrentIndex(1); // Decrease
    Type(dlg.get(), Dlg::IDC_BLOCK_COUNT, "2");
    Click(dlg.get(), Dlg::IDC_SEND_DATA);
    // The block size is left at its opening value of 4, so two blocks are 8 KB, or 8192 bytes in
    // the file.
    ASSERT_TRUE(WaitForMessage("Write ok!\nPacket size = 4KB\nPacket num = 2\nTotal KB = 8"));
    auto written = ReadBytes(folder / "test" / "DMA_Write.bin");
    ASSERT_EQ(written.size(), 8192u);
    EXPECT_EQ((std::vector<std::uint8_t>(written.begin(), written.begin() + 3)),
              (std::vector<std::uint8_t>{0xFF, 0xFE, 0xFD}));

    Click(dlg.get(), Dlg::IDC_READ_DATA);
    ASSERT_TRUE(WaitForMessage("Read ok!\nPacket size = 4KB\nPacket num = 2\nTotal KB = 8"));
    EXPECT_EQ(ReadBytes(folder / "test" / "DMA_Read.bin"), written);

    Click(dlg.get(), Dlg::IDC_READ_DATA); // the loop-back is empty now
    ASSERT_TRUE(WaitForMessage("Read error!\nRead BYTE = 0\nPacket size = 4096\nIndex = 0"));

    // A count of 0 is valid: nothing is sent and the result is still a success, with 0 KB.
    Type(dlg.get(), Dlg::IDC_BLOCK_COUNT, "0");
    Click(dlg.get(), Dlg::IDC_SEND_DATA);
    ASSERT_TRUE(WaitForMessage("Write ok!\nPacket size = 4KB\nPacket num = 0\nTotal KB = 0"));

    // With no write let through first, the next one fails, whatever was sent before the fault was
    // set; the error names block 0.
    Sim().InjectFault(0, {sim::FaultKind::DmaWrite, 0, 1});
    Type(dlg.get(), Dlg::IDC_BLOCK_COUNT, "1");
    Click(dlg.get(), Dlg::IDC_SEND_DATA);
    ASSERT_TRUE(WaitForMessage("Write error!\nIndex = 0"));
}

TEST_F(TransferTest, BlockSizeAndCountAreCheckedBeforeAnything) {
    auto dlg = Open();
    Type(dlg.get(), Dlg::IDC_BLOCK_SIZE, "0");
    Click(dlg.get(), Dlg::IDC_SEND_DATA);
    Type(dlg.get(), Dlg::IDC_BLOCK_SIZE, "99999999");
    Click(dlg.get(), Dlg::IDC_READ_DATA);
    // The size is made valid again so that the check of the count is the one that fails.
    Type(dlg.get(), Dlg::IDC_BLOCK_SIZE, "4");
    Type(dlg.get(), Dlg::IDC_BLOCK_COUNT, "-1");
    Click(dlg.get(), Dlg::IDC_SEND_DATA);
    // The texts ask for a whole number from 1 to 65536 for the size, twice, and from 0 to 32767
    // for the count.
    EXPECT_EQ(Messages(), (std::vector<std::string>{"请输入一个在 1 和 65536 之间的整数。",
                                                    "请输入一个在 1 和 65536 之间的整数。",
                                                    "请输入一个在 0 和 32767 之间的整数。"}));
    dlg.reset();
    // Looked at after the dialog has gone, when no worker can still write. Refused input leaves
    // neither a transfer nor a file.
    EXPECT_TRUE(OfKind(sim::TraceKind::DmaWrite).empty());
    EXPECT_FALSE(folder.Exists("test/DMA_Write.bin"));
}

TEST_F(TransferTest, TheCountingStreamRunsUntilPrintEnd) {
    auto dlg = Open();
    Click(dlg.get(), Dlg::IDC_SEND_INCVAL);
    // The button stays disabled while the stream runs, so a second stream cannot be started beside
    // the first.
    EXPECT_FALSE(Enabled(dlg.get(), Dlg::IDC_SEND_INCVAL));
    ASSERT_TRUE(WaitFor([&] { return OfKind(sim::TraceKind::DmaWrite).size() >= 3; }));
    Click(dlg.get(), Dlg::IDC_PRINT_END);
    EXPECT_TRUE(Enabled(dlg.get(), Dlg::IDC_SEND_INCVAL));
    ASSERT_TRUE(WaitFor([&] { return Text(dlg.get(), Dlg::IDC_STREAMED) != "0MB"; }));
    dlg.reset(); // the stream has stopped: closing does not wait long
    auto writes = OfKind(sim::TraceKind::DmaWrite);
    const auto& first = writes.front().data;
    ASSERT_EQ(first.size(), kIncValBlock);
    // Bytes 1020 to 1023 are group 255 and bytes 1024 to 1027 group 256, which wraps to 0.
    EXPECT_EQ((std::vector<std::uint8_t>(first.begin() + 1020, first.begin() + 1028)),
              (std::vector<std::uint8_t>{255, 255, 255, 255, 0, 0, 0, 0}));
}

TEST_F(TransferTest, TheCountingStreamCountsOneMegabyteAWrite) {
    Cards();
    std::atomic<bool> stop{false};
    RecordingReport report;
    std::thread stopper([&] {
        // Waits for the four reports compared below; the stream itself has no end and runs until
        // the flag is set.
        while (report.StreamedCount() < 4)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        stop = true;
    });
    IncValStreamProc({Card(0), &stop, &report, std::chrono::milliseconds(1)});
    stopper.join();
    ASSERT_GE(report.streamed.size(), 4u);
    // Only the first four are compared, since the worker may report more before it sees the stop.
    // The count starts at 0MB and goes up by one each time.
    EXPECT_EQ((std::vector<std::string>(report.streamed.begin(), report.streamed.begin() + 4)),
              (std::vector<std::string>{"0MB", "1MB", "2MB", "3MB"}));
}

} // namespace
