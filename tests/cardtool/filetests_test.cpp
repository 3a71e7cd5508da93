// The file tests on a simulated card in a loop-back mode, reporting to a recorder instead of the dialog.

#include "cardtool/filetests.h"

#include "platform/cardregisters.h"
#include "tests/cardtool/cardtool_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>

namespace {

using namespace cardtool;
using namespace platform::cardreg;
using testsupport::ReadBytes;
using testsupport::WritePatternFile;

// Collects what a file test reports. The two text calls take the mutex, but Log(), the counter and
// direct reads of the vectors do not, so look at them once the file test has returned.
class RecordingHost : public FileTestHost {
public:
    explicit RecordingHost(device::CPcieCard* card) : card_(card) {}
    device::CPcieCard* CurrentCard() override { return card_; }
    void AppendLog(std::string text) override {
        std::lock_guard lock(mutex);
        log.push_back(std::move(text));
    }
    void SetProgress(std::string text) override {
        std::lock_guard lock(mutex);
        progress.push_back(std::move(text));
    }
    void ReadAll() override { ++readAlls; }

    std::string Log() {
        std::string all;
        for (const auto& entry : log)
            all += entry;
        return all;
    }

    std::mutex mutex;
    std::vector<std::string> log;
    std::vector<std::string> progress;
    int readAlls = 0;

private:
    device::CPcieCard* card_;
};

constexpr std::size_t kMb = 1u << 20;

class FileTestTest : public cardtooltest::CardToolTest {
protected:
    void SetUp() override { Open(testsupport::CardsAt({0})); }

    // May be called again for cards with other settings. The host is rebuilt as well because it
    // keeps the card pointer, so a record made earlier must not be used afterwards.
    void Open(sim::SimConfig config) {
        card = Cards(std::move(config)).GetDevice(0);
        host = std::make_unique<RecordingHost>(card);
        card->WriteRegister(INT_ENABLE, kFiberLoopIntEnable);
        // In this mode the card gives back what was written to it; with DBG_CTL at 0 the reads
        // would bring nothing.
        card->WriteRegister(DBG_CTL, kDdrLoopDbgCtl);
    }
    FileTestRecord Record(const std::filesystem::path& input) {
        // The record points to the fixture's state, so flags set before the run take effect. The
        // null is the stop flag, left out here. A limit of 3 lets three failures in a row pass and
        // ends the test at the fourth.
        return {input, host.get(), &state, nullptr, {3, std::chrono::milliseconds(1)}};
    }
    std::filesystem::path Input(std::size_t size, std::string_view name = "data.bin") {
        return WritePatternFile(folder / name, size);
    }

    device::CPcieCard* card = nullptr;
    std::unique_ptr<RecordingHost> host;
    CardwrightState state;
};

TEST_F(FileTestTest, ADmaTestOfFiveMegabytesSendsThreeBlocksAndWritesTheFileBack) {
    auto input = Input(5 * kMb);
    DmaFileTest(Record(input));
    // Blocks of 2 MB: 2 + 2 + 1.
    EXPECT_EQ(OfKind(sim::TraceKind::DmaWrite).size(), 3u);
    auto output = folder / "data_dmatest.bin";
    EXPECT_EQ(ReadBytes(output), ReadBytes(input));
    // Sending and reading back count for half each, and every block counts as a full 2 MB. One
    // block is 2/5 of 50%, or 20%: sending gives 20, 40, 60, reading starts from 50 and gives 70,
    // 90, 110, and the end sets 100%.
    EXPECT_EQ(host->progress,
              (std::vector<std::string>{"0%", "20%", "40%", "60%", "70%", "90%", "110%", "100%"}));
    auto log = host->Log();
    EXPECT_TRUE(log.starts_with("Begin DDR loop"));
    EXPECT_NE(log.find("DMA to device: ("), std::string::npos);
    EXPECT_NE(log.find("DMA from device: ("), std::string::npos);
    EXPECT_EQ(log.find("Failed"), std::string::npos);
    EXPECT_EQ(host->readAlls, 1);
}

TEST_F(FileTestTest, WriteOnlySendsWithoutLookingAtTheMarksAndReadsNothingBack) {
    state.DmaWriteOnly = true;
    auto input = Input(3 * kMb);
    DmaFileTest(Record(input));
    EXPECT_EQ(OfKind(sim::TraceKind::DmaWrite).size(), 2u);
    // Nothing is read from the card, so the 3 MB sent stay there and the output file is created
    // empty.
    EXPECT_TRUE(OfKind(sim::TraceKind::DmaRead).empty());
    EXPECT_TRUE(std::filesystem::exists(folder / "data_dmatest.bin"));
    EXPECT_EQ(std::filesystem::file_size(folder / "data_dmatest.bin"), 0u);
    auto log = host->Log();
    EXPECT_NE(log.find("DMA to device"), std::string::npos);
    EXPECT_EQ(log.find("DMA from device"), std::string::npos);
}

TEST_F(FileTestTest, AboveHighWaterTheDmaTestDrainsFirstAndKeepsTheDrainedData) {
    sim::SimConfig config = testsupport::CardsAt({0});
    // With 2 MB blocks the second one passes the 3 MB mark, so the test has to read back in the
    // middle of sending.
    config.cards[0].highWaterMark = 3 * kMb;
    config.cards[0].lowWaterMark = 1 * kMb + 1;
    Open(config);
    state.VerboseLog = true;
    // The extra 100 bytes make the last block a partial one.
    auto input = Input(9 * kMb + 100);
    DmaFileTest(Record(input));
    auto log = host->Log();
    EXPECT_NE(log.find(">>>>>>>>>>>> Meet high water mark in DDR loop"), std::string::npos);
    EXPECT_NE(log.find("<<<<<<<<<<<<<<< Exit high water!!"), std::string::npos);
    EXPECT_NE(log.find("("), std::string::npos) << "verbose lines show the pointers";
    // Data read during the drain must come first in the file, followed by the rest, with nothing
    // lost or doubled between the two phases.
    EXPECT_EQ(ReadBytes(folder / "data_dmatest.bin"), ReadBytes(input));
}

TEST_F(FileTestTest, APioTestOf5000BytesSendsThreeBlocksAndEndsAtTheInputsLength) {
    auto input = Input(5000);
    PioFileTest(Record(input));
    // 2048 + 2048 + 904 bytes. The output must end at 5000 and not at the 6144 of three full
    // blocks.
    EXPECT_EQ(OfKind(sim::TraceKind::PioWrite).size(), 3u);
    EXPECT_EQ(ReadBytes(folder / "data.bin_piotest"), ReadBytes(input));
    auto log = host->Log();
    EXPECT_LT(log.find("PIO to device: ("), log.find("PIO from device: ("));
    EXPECT_EQ(host->progress.back(), "100%");
}

TEST_F(FileTestTest, APioDrainEndsWhenAllThatWasSentIsBackEvenWithoutLowWater) {
    // With the flag stuck, the drain can end only by comparing what came back with what was sent.
    state.HighWaterFlag = true; // and no notification will ever clear it
    auto input = Input(3 * 2048 + 5);
    PioFileTest(Record(input));
    EXPECT_EQ(ReadBytes(folder / "data.bin_piotest"), ReadBytes(input));
}

TEST_F(FileTestTest, FailedTransfersAreRetriedCountedAndReported) {
    // The numbers are transfers to let through and transfers to fail. The second block fails twice
    // and the first read once: 3 in all, and never more than two in a row, so the test goes on.
    Sim().InjectFault(0, {sim::FaultKind::DmaWrite, 1, 2});
    Sim().InjectFault(0, {sim::FaultKind::DmaRead, 0, 1});
    auto input = Input(4 * kMb);
    DmaFileTest(Record(input));
    EXPECT_EQ(ReadBytes(folder / "data_dmatest.bin"), ReadBytes(input)) << "the same block went again";
    auto log = host->Log();
    EXPECT_NE(log.find("Write Error: 0x0!!!\r\n"), std::string::npos);
    EXPECT_NE(log.find("Failed transfers: 3\r\n"), std::string::npos);

    Sim().InjectFault(0, {sim::FaultKind::PioWrite, 1, 1});
    Sim().InjectFault(0, {sim::FaultKind::PioRead, 1, 1});
    input = Input(3 * 2048, "pio.bin");
    PioFileTest(Record(input));
    EXPECT_EQ(ReadBytes(folder / "pio.bin_piotest"), ReadBytes(input));
    // Again 2 and not 5: each test counts its own failures.
    EXPECT_NE(host->Log().find("Failed transfers: 2\r\n"), std::string::npos);
}

TEST_F(FileTestTest, ATestGivesUpOnACardThatNeverTakesOrGivesData) {
    Sim().InjectFault(0, {sim::FaultKind::DmaWrite, 0, sim::Fault::kForever});
    DmaFileTest(Record(Input(2 * kMb)));
    // Refused transfers leave no entry in the trace.
    EXPECT_EQ(OfKind(sim::TraceKind::DmaWrite).size(), 0u);
    EXPECT_NE(host->Log().find("Test stopped after 4 failed transfers in a row."), std::string::npos);
    // The registers are read once more after a test that gave up, as after one that succeeded.
    EXPECT_EQ(host->readAlls, 1);

    // Writes succeed again from here, so the second stop comes from the reading side.
    Sim().ClearFaults();
    card->WriteRegister(DBG_CTL, 0); // no loop-back: reads give nothing
    DmaFileTest(Record(Input(2 * kMb, "quiet.bin")));
    EXPECT_NE(host->Log().find("Test stopped after"), std::string::npos);
    EXPECT_EQ(std::filesystem::file_size(folder / "quiet_dmatest.bin"), 0u);
}

TEST_F(FileTestTest, AnEmptyFileStillGivesItsResultLinesWithARateOfZero) {
    // Both runs use the same empty input, while their outputs have different names.
    DmaFileTest(Record(Input(0)));
    PioFileTest(Record(Input(0)));
    auto log = host->Log();
    // No bytes in no time would be 0/0; the rate has to be given as 0.
    for (auto line :
         {"DMA to device: (0.00000000s  0.0000M/s)\r\n", "DMA from device: (0.00000000s  0.0000M/s)\r\n",
          "PIO to device: (0.00000000s  0.0000M/s)\r\n", "PIO from device: (0.00000000s  0.0000M/s)\r\n"})
        EXPECT_NE(log.find(line), std::string::npos) << line;
    EXPECT_TRUE(OfKind(sim::TraceKind::DmaWrite).empty());
}

TEST_F(FileTestTest, AnInputThatCannotBeOpenedEndsTheTestWithoutTouchingTheCard) {
    // SetUp has already written two registers, which would hide whether the tests touched the
    // card.
    Sim().ClearTrace();
    DmaFileTest(Record(folder / "missing.bin"));
    PioFileTest(Record(folder / "missing.bin"));
    // Not even the opening line is logged, so the file is opened before anything is reported.
    EXPECT_TRUE(host->log.empty());
    EXPECT_TRUE(Sim().Trace().empty());
}

TEST_F(FileTestTest, ARaisedStopEndsATestAtItsNextStep) {
    // Raised before the start, so the test must look at it before its first block. It has to
    // outlive the record, which holds only its address.
    std::atomic<bool> stop{true};
    auto record = Record(Input(4 * kMb));
    record.stop = &stop;
    DmaFileTest(record);
    EXPECT_TRUE(OfKind(sim::TraceKind::DmaWrite).empty());
    // A stopped test skips the final register read, unlike one that gave up after failures.
    EXPECT_EQ(host->readAlls, 0);
}

TEST(FileTestOutput, TheDmaTagGoesBeforeTheFileNamesExtensionOnly) {
    // The dot in the folder d.x must not be taken for an extension, a.b.c is split at its last
    // dot, and .hidden counts as a name without an extension. The PIO tag goes at the very end in
    // every case.
    const struct {
        const char* input;
        const char* dma;
        const char* pio;
    } cases[] = {
        {"/d/data.bin", "/d/data_dmatest.bin", "/d/data.bin_piotest"},
        {"/d.x/data", "/d.x/data_dmatest", "/d.x/data_piotest"},
        {"/d/a.b.c", "/d/a.b_dmatest.c", "/d/a.b.c_piotest"},
        {"rel/.hidden", "rel/.hidden_dmatest", "rel/.hidden_piotest"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DmaFileTestOutput(c.input), std::filesystem::path(c.dma)) << c.input;
        EXPECT_EQ(PioFileTestOutput(c.input), std::filesystem::path(c.pio)) << c.input;
    }
}

} // namespace
