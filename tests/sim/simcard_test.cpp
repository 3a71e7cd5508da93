// The simulated card's register file and data path, driven through the card driver interface only.

#include "platform/cardregisters.h"
#include "platform/events.h"
#include "platform/slicedwait.h"
#include "tests/sim/cardclient.h"
#include "tests/support/simcards_fixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using namespace platform::cardreg;
using simtest::CardClient;
using simtest::Pattern;

// `sim` must come before `card`, because the client fetches its driver while being constructed.
// Destruction runs the other way, so the handle is closed before the simulation goes.
class SimCardTest : public ::testing::Test {
protected:
    testsupport::SimulatedCards sim;
    CardClient card{0};
};

TEST_F(SimCardTest, PlainRegistersKeepWhatIsWrittenAndReadOnlyOnesDoNot) {
    for (std::uint32_t offset :
         {GRAY_SCALE_SEL, GRAY_INK_TYPE, REVERSE_BIT_SEL, FIBER_CHANNEL, 0x70u, 0x19Cu}) {
        // The value contains the register's own offset, so a value left from the previous register
        // cannot pass.
        ASSERT_TRUE(card.Write(offset, 0xA5000000 | offset));
        EXPECT_EQ(card.Read(offset), 0xA5000000 | offset) << std::hex << offset;
    }
    // Writing a read-only register succeeds but changes nothing; the index moves when the
    // simulation itself sets it.
    EXPECT_TRUE(card.Write(VIRTEX5_CARD_INDEX, 7));
    EXPECT_EQ(card.Read(VIRTEX5_CARD_INDEX), 0u);
    EXPECT_TRUE(sim->SetCardIndex(0, 1));
    EXPECT_EQ(card.Read(VIRTEX5_CARD_INDEX), 1u);

    EXPECT_FALSE(card.Read(0x42)) << "not on a word boundary";
    EXPECT_FALSE(card.Read(0x10000)) << "outside the register window";
    EXPECT_FALSE(card.Read(GRAY_SCALE_SEL, 0)) << "another address space";
}

TEST_F(SimCardTest, CommandWordsMakeOneFrameOfSixteenBytes) {
    auto bus = std::make_shared<sim::RecordingBoardBus>();
    sim->SetBoardBus(bus);
    const std::uint32_t words[] = {0x55112233, 0x44556677, 0x8899AABB, 0xCCDDEEFF};
    // Three of the four words are only held: the depth counts them and the bus has seen nothing
    // yet.
    for (int k = 0; k < 3; ++k)
        card.Write(VIRTEX5_CMD_FIFO, words[k]);
    EXPECT_EQ(card.Read(CMD_DEPTH), 3u);
    EXPECT_TRUE(bus->Frames().empty());

    // The fourth word completes the frame, which goes to the bus at once and empties the FIFO.
    card.Write(VIRTEX5_CMD_FIFO, words[3]);
    EXPECT_EQ(card.Read(CMD_DEPTH), 0u);
    auto frames = bus->Frames();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].deviceNumber, 0);
    EXPECT_EQ(frames[0].frame, (sim::Frame{0x55, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xAA,
                                           0xBB, 0xCC, 0xDD, 0xEE, 0xFF}));
}

TEST_F(SimCardTest, AReplyArrivesAsFourWordsInPacketOrder) {
    EXPECT_EQ(card.Read(VIRTEX5_MSG_FIFO_DEPTH), 0u);
    sim::Frame reply{};
    for (std::size_t i = 0; i < reply.size(); ++i)
        reply[i] = static_cast<std::uint8_t>(0xA0 + i);
    ASSERT_TRUE(sim->PushReply(0, reply));
    EXPECT_EQ(card.Read(VIRTEX5_MSG_FIFO_DEPTH), 4u);
    // Reading this register takes the word off the FIFO, so every read here counts, and the depth
    // falls from 4 to 3.
    EXPECT_EQ(card.Read(VIRTEX5_MSG_FIFO), 0xA0A1A2A3u);
    EXPECT_EQ(card.Read(VIRTEX5_MSG_FIFO_DEPTH), 3u);
    EXPECT_EQ(card.Read(VIRTEX5_MSG_FIFO), 0xA4A5A6A7u);
    EXPECT_EQ(card.Read(VIRTEX5_MSG_FIFO), 0xA8A9AAABu);
    EXPECT_EQ(card.Read(VIRTEX5_MSG_FIFO), 0xACADAEAFu);
    EXPECT_EQ(card.Read(VIRTEX5_MSG_FIFO_DEPTH), 0u);

    // The depth counts words, not packets, so an incomplete packet of two words shows as 2.
    const std::uint32_t half[] = {1, 2};
    sim->PushMessageWords(0, half);
    EXPECT_EQ(card.Read(VIRTEX5_MSG_FIFO_DEPTH), 2u);
}

TEST_F(SimCardTest, InterruptStatusFollowsTheWaterMarks) {
    // The marks split the fill into three bands: below 256, between the two, and above 1024. The
    // empty card starts in the lowest.
    ASSERT_TRUE(card.Write(HW_MARK, 1024));
    ASSERT_TRUE(card.Write(LW_MARK, 256));
    EXPECT_EQ(card.Read(VIRTEX5_INT_PENDING), kIntStatusBelowLowWater);

    ASSERT_EQ(card.DmaWrite(Pattern(512, 0)), 512u);
    EXPECT_EQ(card.Read(VIRTEX5_INT_PENDING), 0u);
    EXPECT_EQ(card.Read(CUR_MARK), 512u);

    // 512 + 1024 = 1536 bytes, above the high mark.
    ASSERT_EQ(card.DmaWrite(Pattern(1024, 0)), 1024u);
    EXPECT_EQ(card.Read(VIRTEX5_INT_PENDING), kIntStatusAboveHighWater);
    EXPECT_EQ(card.Read(CUR_WR), 1536u);

    // 1536 - 1400 leaves 136 bytes, below the low mark again. CUR_WR and CUR_RD are running
    // totals; CUR_MARK is their difference.
    EXPECT_EQ(sim->TakeData(0, 1400).size(), 1400u); // the heads print
    EXPECT_EQ(card.Read(CUR_MARK), 136u);
    EXPECT_EQ(card.Read(CUR_RD), 1400u);
    EXPECT_EQ(card.Read(VIRTEX5_INT_PENDING), kIntStatusBelowLowWater);
}

TEST_F(SimCardTest, HeadsDrainAtTheSetRate) {
    ASSERT_EQ(card.DmaWrite(Pattern(4096, 0)), 4096u);
    EXPECT_EQ(card.Read(CUR_MARK), 4096u) << "held while the rate is 0";
    // The drain goes on with time, not within this call, so the fill is polled until it reaches 0.
    sim->SetDrainRate(1u << 30);
    EXPECT_TRUE(platform::SleepUnless(2000, 1, [&] { return card.Read(CUR_MARK) == 0u; }));
    EXPECT_EQ(card.Read(CUR_RD), 4096u);
}

TEST_F(SimCardTest, ResetEmptiesTheDataPath) {
    ASSERT_EQ(card.DmaWrite(Pattern(2048, 0)), 2048u);
    // Leaves one word of an unfinished frame, to show below that the reset does not touch it.
    card.Write(VIRTEX5_CMD_FIFO, 0x55000000);
    // Writing 0 does the reset by itself; the loop-back test goes on to transfer data without ever
    // writing a 1 back.
    ASSERT_TRUE(card.Write(RESET_n, 0));
    EXPECT_EQ(card.Read(CUR_MARK), 0u);
    EXPECT_EQ(card.Read(CUR_WR), 0u);
    EXPECT_EQ(card.Read(CUR_RD), 0u);
    EXPECT_EQ(card.Read(CMD_DEPTH), 1u) << "the command path is not the data path";
    EXPECT_TRUE(sim->TakeData(0, 4096).empty());
}

TEST_F(SimCardTest, LoopBackModesReturnWrittenBytesInOrder) {
    struct Mode {
        const char* name;
        std::uint32_t intEnable;
        std::uint32_t dbgCtl;
    } modes[] = {{"DDR", kDdrLoopIntEnable, kDdrLoopDbgCtl},
                 {"fibre", kFiberLoopIntEnable, kFiberLoopDbgCtl}};
    // With a fast drain set, any byte the heads took would be missing from the reads below.
    sim->SetDrainRate(1u << 30); // the heads stay away from loop-back data
    for (const auto& m : modes) {
        SCOPED_TRACE(m.name);
        // Empties what the previous mode left, so each mode starts from the same state.
        card.Write(RESET_n, 0);
        card.Write(INT_ENABLE, m.intEnable);
        card.Write(DBG_CTL, m.dbgCtl);
        auto a = Pattern(256, 1);
        auto b = Pattern(512, 100);
        ASSERT_EQ(card.DmaWrite(a), 256u);
        ASSERT_EQ(card.DmaWrite(b), 512u);
        a.insert(a.end(), b.begin(), b.end());
        // This read spans both writes: the 256 bytes of the first and 256 of the second.
        EXPECT_EQ(card.DmaRead(512), std::vector(a.begin(), a.begin() + 512));
        // Only 768 bytes were written, so this read asks for 512 and gets the last 256.
        EXPECT_EQ(card.DmaRead(512), std::vector(a.begin() + 512, a.end()));
        EXPECT_EQ(card.DmaRead(512)->size(), 0u);
    }
    // INT_ENABLE still has the last mode's value; clearing DBG_CTL alone is enough to end the
    // loop-back.
    card.Write(DBG_CTL, 0);
    ASSERT_EQ(card.DmaWrite(Pattern(128, 0)), 128u);
    EXPECT_EQ(card.DmaRead(128)->size(), 0u) << "no loop-back, nothing to read";
}

// The heads take and drop pieces that start and end inside a write, span writes, or are one whole write.
TEST_F(SimCardTest, TheHeadsTakeTheWrittenBytesInOrderAcrossWrites) {
    std::vector<std::uint8_t> written;
    // Different start values make each write's bytes distinct; the four writes add up to 2176
    // bytes.
    for (const auto& [size, start] : {std::pair{512, 1}, {1024, 40}, {256, 90}, {384, 7}}) {
        const auto bytes = Pattern(static_cast<std::size_t>(size), static_cast<std::uint8_t>(start));
        ASSERT_EQ(card.DmaWrite(bytes), bytes.size());
        written.insert(written.end(), bytes.begin(), bytes.end());
    }
    std::size_t at = 0;
    // Reads `at` when called, so `at` may be advanced only after the comparison.
    auto next = [&](std::size_t n) { return std::vector(written.begin() + at, written.begin() + at + n); };
    // The running position goes 100, 512 (end of the first write), 1536 (the whole second), 1592,
    // then 1892, which crosses from the third write into the fourth. The last drop asks for 1000
    // but finds 2176 - 1892 = 284.
    for (const auto& [take, drop] : {std::pair{100, 0}, {412, 0}, {1024, 0}, {0, 56}, {300, 0}, {0, 1000}}) {
        SCOPED_TRACE(testing::Message() << "at " << at);
        if (take > 0) {
            EXPECT_EQ(sim->TakeData(0, static_cast<std::size_t>(take)), next(static_cast<std::size_t>(take)));
            at += static_cast<std::size_t>(take);
        } else {
            const auto dropped = std::min(static_cast<std::size_t>(drop), written.size() - at);
            EXPECT_EQ(sim->DropData(0, static_cast<std::size_t>(drop)), dropped);
            at += dropped;
        }
        EXPECT_EQ(card.Read(CUR_RD), at);
        EXPECT_EQ(card.Read(CUR_MARK), written.size() - at);
    }
    EXPECT_TRUE(sim->TakeData(0, 4096).empty());
}

// The count of the host memory the cards take stays right as writes are read, dropped, reused after a
// reset and freed: a benchmark takes it off the process's memory to find the program's own.
TEST_F(SimCardTest, TheCardsCountTheHostMemoryTheirWritesTake) {
    constexpr std::size_t MB = 1 << 20;
    // A reference, so every Held() below sees the current count.
    const sim::CardDataMemory& memory = sim->DataMemory();
    ASSERT_TRUE(sim->AddCard({.deviceNumber = 1, .bufferSize = 8 * MB}));
    auto second = std::make_unique<CardClient>(1);
    // The steps build on one another and cannot be reordered. `held` is the memory kept, spares
    // included, not the bytes unread: the drop to empty still leaves 512 + 1024 + 2048 = 3584. On
    // the second card, 3 MB takes 4 MB, and later blocks of 4, 4 and 1 MB make 9 MB. As spares
    // they would exceed the card's 8 MB, so one block of 4 MB is freed and 5 MB stay.
    struct Step {
        const char* what;
        std::function<void()> act;
        std::size_t held;
    } steps[] = {
        {"two writes",
         [&] {
             card.DmaWrite(Pattern(512, 0));
             card.DmaWrite(Pattern(1024, 0));
         },
         1536},
        {"part of the first read", [&] { sim->TakeData(0, 100); }, 1536},
        {"the first read to its end stays as a spare", [&] { sim->TakeData(0, 412); }, 1536},
        {"a shorter write takes the spare", [&] { card.DmaWrite(Pattern(256, 0)); }, 1536},
        {"a longer one takes new memory", [&] { card.DmaWrite(Pattern(2048, 0)); }, 3584},
        {"all dropped", [&] { sim->DropData(0, 1 << 20); }, 3584},
        {"a reset keeps the spares", [&] { card.Write(RESET_n, 0); }, 3584},
        {"writes after it take them",
         [&] {
             // The data of these two writes stays unread on the first card until the final check
             // of the test.
             card.DmaWrite(Pattern(2048, 0));
             card.DmaWrite(Pattern(384, 7));
         },
         3584},
        {"a large write takes whole huge pages", [&] { second->DmaWrite(Pattern(3 * MB, 0)); },
         3584 + 4 * MB},
        {"the next takes the large spare",
         [&] {
             // The 3 MB write left a block of 4 MB, so the next write of 4 MB fits it exactly and
             // the count does not move.
             sim->DropData(1, 3 * MB);
             second->DmaWrite(Pattern(4 * MB, 0));
         },
         3584 + 4 * MB},
        {"a second one in the card's 8 MB", [&] { second->DmaWrite(Pattern(4 * MB, 0)); }, 3584 + 8 * MB},
        {"a third one beyond them", [&] { second->DmaWrite(Pattern(MB, 0)); }, 3584 + 9 * MB},
        {"spares beyond the card's size are freed", [&] { sim->DropData(1, 9 * MB); }, 3584 + 5 * MB},
        {"a removed card frees all once let go",
         [&] {
             // The client is held by pointer so that this step can close its handle; the count is
             // checked after both calls.
             sim->RemoveCard(1);
             second.reset();
         },
         3584},
    };
    for (const auto& step : steps) {
        step.act();
        EXPECT_EQ(memory.Held(), step.held) << step.what;
    }
    // The peak keeps the highest count, reached with all three large blocks held, though the count
    // has since fallen.
    EXPECT_EQ(memory.Peak(), 3584 + 9 * MB);
    auto written = Pattern(2048, 0);
    const auto last = Pattern(384, 7);
    written.insert(written.end(), last.begin(), last.end());
    // Asks for more than the 2432 bytes waiting. The 384-byte write sits in a larger block, so the
    // length written, not the block's size, must decide what comes out.
    EXPECT_EQ(sim->TakeData(0, 4096), written) << "a write in a larger spare gives back its own bytes only";
}

TEST_F(SimCardTest, TransferSizesBoundDmaLengths) {
    // The fields are the write size, its maximum, the read size and its maximum.
    EXPECT_EQ(card.Tlp(), (platform::TlpSizeWord{128, 256, 128, 256}));
    EXPECT_FALSE(card.DmaWrite(Pattern(1000, 0))) << "not a multiple of 128";
    EXPECT_FALSE(card.DmaRead(100));
    EXPECT_EQ(card.Read(CUR_MARK), 0u);

    // Refused: 512 is above the maximum of 256. The next one is refused for its size of 0.
    EXPECT_FALSE(card.SetTlp({512, 0, 128, 0}));
    EXPECT_FALSE(card.SetTlp({0, 0, 128, 0}));
    // The zeros in the maximum fields are ignored: the maxima still read 256.
    ASSERT_TRUE(card.SetTlp({256, 0, 64, 0}));
    EXPECT_EQ(card.Tlp(), (platform::TlpSizeWord{256, 256, 64, 256}));
    // 128 bytes was a valid length before, but is not a multiple of the new write size of 256.
    EXPECT_FALSE(card.DmaWrite(Pattern(128, 0)));
    EXPECT_EQ(card.DmaWrite(Pattern(512, 0)), 512u);

    // Lowering the maxima pulls the sizes in use down with them: 256 to 64 and 64 to 32.
    sim->SetTlpMaxima(0, 64, 32);
    EXPECT_EQ(card.Tlp(), (platform::TlpSizeWord{64, 64, 32, 32}));
}

struct FpgaLoadCase {
    const char* name;
    std::uint32_t clearResult;
    std::uint32_t loadResult;
    std::vector<std::uint32_t> expected; // DBG_CTL after the start: two busy reads, the result, after a word
};

class SimFpgaLoad : public ::testing::TestWithParam<FpgaLoadCase> {};

TEST_P(SimFpgaLoad, ClearReadsBusyThenItsResultAndAnImageIsAcceptedAfterItsWords) {
    const auto& c = GetParam();
    sim::SimConfig config;
    // The results are part of the configuration, so they must be set before the simulated cards
    // are built from it.
    config.cards[0].fpgaClearResult = c.clearResult;
    config.cards[0].fpgaLoadResult = c.loadResult;
    testsupport::SimulatedCards sim(config);
    CardClient card(0);
    ASSERT_TRUE(card.Write(DBG_CTL, kFpgaClearStart));
    std::vector<std::uint32_t> seen;
    // Each read moves the clear on: two reads give the busy value 2, the third gives the clear's
    // result.
    for (int i = 0; i < 3; ++i)
        seen.push_back(*card.Read(DBG_CTL));
    EXPECT_EQ(*card.Read(DBG_CTL), seen.back()) << "the result holds";
    // One image word is enough to bring up the load result, but only after a good clear: in
    // ClearFails the value stays 201 and the 6 never shows.
    card.Write(FPGA_IMAGE_DATA, 0x12345678);
    seen.push_back(*card.Read(DBG_CTL));
    EXPECT_EQ(seen, c.expected);

    card.Write(DBG_CTL, kDdrLoopDbgCtl);
    EXPECT_EQ(*card.Read(DBG_CTL), kDdrLoopDbgCtl) << "another control word ends the load";
}

// For NotAccepted the clear succeeds with 4 and the load ends in 5, so the reads are 2, 2, 4, 5.
// The names become part of the test names, where gtest wants unique ones without spaces.
INSTANTIATE_TEST_SUITE_P(Results, SimFpgaLoad,
                         ::testing::Values(FpgaLoadCase{"Accepted", 4, 6, {2, 2, 4, 6}},
                                           FpgaLoadCase{"ClearFails", 201, 6, {2, 2, 201, 201}},
                                           FpgaLoadCase{"NotAccepted", 4, 5, {2, 2, 4, 5}}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
