// Data blocks, waveforms, voltage and lamp tables cut into packets, Xaar frames and the legacy data
// frames, as the simulated cards receive them.

#include "device/blocktransfers.h"

#include "tests/device/device_fixture.h"

#include <gtest/gtest.h>

namespace {

using namespace device;
using devicetest::DeviceTest;
using devicetest::Pattern;
using devicetest::TwoCards;
using Bytes = std::vector<std::uint8_t>;

// Dereferences e.frame unchecked, so it suits only entries that carry a decoded frame; the Xaar
// and legacy cases compare the raw data instead.
Bytes DataOf(const sim::TraceEntry& e) {
    return {e.frame->data.begin(), e.frame->data.end()};
}

// No bounds check: from + n must not exceed the size of v.
Bytes Slice(const Bytes& v, std::size_t from, std::size_t n) {
    return {v.begin() + static_cast<std::ptrdiff_t>(from), v.begin() + static_cast<std::ptrdiff_t>(from + n)};
}

// A frame as the command FIFO carries it: the bytes, then zeros up to 16.
Bytes AsFifoFrame(Bytes frame) {
    // A longer frame would be cut to 16 here, so frames that span several FIFO units need another
    // comparison.
    frame.resize(16, 0);
    return frame;
}

class BlockTransfers : public DeviceTest {};

TEST_F(BlockTransfers, DataBlockNumbersItsPacketsAfterTheBlockNumber) {
    auto& dev = Connect();
    auto block = Pattern(kDataBlockSize, 1);
    // The 256 data bytes are followed by the target board and the block number. Block 3 starts at
    // sequence 3 * 32 + 1 = 97, so the packets of successive blocks do not share numbers.
    block[256] = CB_2;
    block[257] = 3;
    block[258] = 0;
    EXPECT_EQ(dev.SendData(kDataBlockCommand, block), 16);
    auto frames = Frames();
    ASSERT_EQ(frames.size(), 32u);
    for (std::size_t i = 0; i < 32; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(frames[i].frame->destination, CB_2);
        // The top hex digit of the identifier word is the number of data bytes, 8 here; the
        // 0x4188, 0x218A and 0x3182 of the waveform cases follow the same rule.
        EXPECT_EQ(frames[i].frame->identifierWord, 0x8110);
        EXPECT_EQ(frames[i].frame->sequence, 97 + i);
        EXPECT_EQ(DataOf(frames[i]), Slice(block, 8 * i, 8));
    }
}

TEST_F(BlockTransfers, KyoceraWaveformGoesAsHeaderAnd28NumberedPackets) {
    auto& dev = Connect();
    auto block = Pattern(BoardReplyState::kKyoceraWaveBlock, 2);
    EXPECT_EQ(dev.SendData(kKyoceraWaveDownload, block), 16);
    auto frames = Frames();
    ASSERT_EQ(frames.size(), 29u);
    EXPECT_EQ(frames[0].frame->identifierWord, 0x4188);
    // The header repeats the block's first two bytes and announces 28 packets. The other 224 bytes
    // fill those packets, numbered from 0, so a block has 226 bytes.
    EXPECT_EQ(Slice(DataOf(frames[0]), 0, 4), (Bytes{block[0], block[1], 28, 0}));
    for (std::size_t k = 0; k < 28; ++k) {
        EXPECT_EQ(frames[1 + k].frame->destination, CB);
        EXPECT_EQ(frames[1 + k].frame->sequence, k);
        EXPECT_EQ(DataOf(frames[1 + k]), Slice(block, 2 + 8 * k, 8));
    }
    // The query needs only the two leading bytes, not a whole block.
    Bytes query{block[0], block[1]};
    EXPECT_EQ(dev.SendData(kKyoceraWaveQuery, query), 16);
    EXPECT_EQ(Frames().back().frame->identifierWord, 0x218A);
}

TEST_F(BlockTransfers, RicohWaveformLeavesOutBytes4And6AndInvertsTheLastEight) {
    auto& dev = Connect();
    auto block = Pattern(BoardReplyState::kRicohWaveBlock, 5);
    EXPECT_EQ(dev.SendWaveBlock(kRicohWaveDownload, block, 3, 1), 16);
    auto frames = Frames();
    // One header and 36 packets, so packet k is frames[k + 1]. Packet 0 carries five bytes, which
    // shifts the rest: packet 1 starts at byte 7 and packet 32 ends at byte 262. Bytes 263 to 270
    // go inverted in packet 33, and the last packet is all zeros.
    ASSERT_EQ(frames.size(), 37u);
    EXPECT_EQ(frames[0].frame->identifierWord, 0x4180);
    EXPECT_EQ(Slice(DataOf(frames[0]), 0, 4), (Bytes{3, 1, 36, 0}));
    EXPECT_EQ(DataOf(frames[1]), (Bytes{block[0], block[1], block[2], block[3], block[5], 0, 0, 0}));
    for (std::size_t k = 1; k <= 32; ++k)
        EXPECT_EQ(DataOf(frames[1 + k]), Slice(block, 8 * k - 1, 8)) << k;
    Bytes inverted;
    for (std::size_t i = 263; i < 271; ++i)
        inverted.push_back(static_cast<std::uint8_t>(~block[i]));
    EXPECT_EQ(DataOf(frames[34]), inverted);
    EXPECT_EQ(DataOf(frames[36]), Bytes(8, 0));
    for (std::size_t k = 0; k < 36; ++k)
        EXPECT_EQ(frames[1 + k].frame->sequence, k);

    // The query takes its third byte from block[2], so the buffer must hold at least three bytes.
    EXPECT_EQ(dev.SendWaveBlock(kRicohWaveQuery, block, 3, 1), 16);
    auto query = Frames().back();
    EXPECT_EQ(query.frame->identifierWord, 0x3182);
    EXPECT_EQ(Slice(DataOf(query), 0, 3), (Bytes{3, 1, block[2]}));
}

TEST_F(BlockTransfers, VoltageTableGoesToTheHeadBoardOfItsIndex) {
    struct Case {
        const char* type;
        int outputCards, moveCards;
        Bytes table;
        std::uint8_t board;
        int card;
        std::uint8_t index;
    } cases[] = {
        {"KM1024i", 1, 2, {20, 1, 2, 3, 4, 5, 6}, CB_2, 0, 4},
        {"Ricoh Gen5", 1, 2, {20, 1, 2, 3, 4, 5, 6}, CB_2, 0, 4}, // whatever the head type
        {"KM1024i", 2, 2, {40, 1, 2, 3, 4}, CB2_1, 1, 8},
        {"KM1024i", 2, 1, {20, 1, 2, 3, 4}, CB, 1, 4},
        {"KM1024i", 2, 2, {70, 1, 2, 3, 4}, CB, 0, 70},
        {"KM1024i", 1, 1, {5, 1, 2}, CB, 0, 5},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " head " + std::to_string(c.table[0]));
        Machine().CurrentPrinter.HeadManufacturer = c.type;
        Machine().OutputCardNum = c.outputCards;
        Machine().MoveCardNum = c.moveCards;
        auto& dev = Connect(c.outputCards == 2 ? TwoCards(1, 0) : testsupport::CardsAt({0}));
        // SendData writes the new index into the buffer it gets, so it works on a copy and c.table
        // keeps the original for the expected bytes.
        auto table = c.table;
        EXPECT_EQ(dev.SendData(kVoltageTableCommand, table), 16);
        EXPECT_EQ(table[0], c.index); // the caller's table names the head as its board counts it
        auto frames = Frames();
        ASSERT_EQ(frames.size(), 1u);
        const auto& f = *frames[0].frame;
        EXPECT_EQ(frames[0].deviceNumber, c.card);
        EXPECT_EQ(f.destination, c.board);
        EXPECT_EQ(f.identifierWord, c.table.size() * 0x1000 + 0x500);
        // Seven bytes go out with their two groups of three swapped, five bytes in their own
        // order. With another size, here three, the data is all zeros, the index included, though
        // the identifier word still counts three bytes.
        const auto& t = c.table;
        Bytes expected = t.size() == 7   ? Bytes{c.index, t[4], t[5], t[6], t[1], t[2], t[3], 0}
                         : t.size() == 5 ? Bytes{c.index, t[1], t[2], t[3], t[4], 0, 0, 0}
                                         : Bytes(8, 0);
        EXPECT_EQ(DataOf(frames[0]), expected);
    }
}

TEST_F(BlockTransfers, LampSegmentsAndWaveSetGoToTheirBoards) {
    auto& dev = Connect();
    auto lamp = Pattern(8, 4);
    EXPECT_EQ(dev.SendData(kLampSegmentsCommand, lamp), 16);
    // The fourth byte only addresses the board. The frame has three data bytes, so the 0 expected
    // in that place is padding.
    Bytes waveSet{0xFF, 0xFF, 5, CB_2};
    EXPECT_EQ(dev.SendData(kWaveSetCommand, waveSet), 16);
    auto frames = Frames();
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0].frame->destination, MCB);
    EXPECT_EQ(frames[0].frame->identifierWord, 0x8599);
    EXPECT_EQ(DataOf(frames[0]), lamp);
    EXPECT_EQ(frames[1].frame->destination, CB_2);
    EXPECT_EQ(frames[1].frame->identifierWord, 0x318E);
    EXPECT_EQ(Slice(DataOf(frames[1]), 0, 4), (Bytes{0xFF, 0xFF, 5, 0}));
}

TEST_F(BlockTransfers, ABufferTooShortOrAnUnknownCodeSendsNothing) {
    auto& dev = Connect();
    struct Case {
        int code;
        // Most sizes miss the accepted one by a single byte. The lamp block must be exactly 8
        // bytes, and a voltage table must be neither empty nor longer than the 8 data bytes of one
        // frame.
        std::size_t size;
    } refused[] = {{kDataBlockCommand, kDataBlockSize - 1},
                   {kKyoceraWaveDownload, 225},
                   {kKyoceraWaveQuery, 1},
                   {kWaveSetCommand, 3},
                   {kVoltageTableCommand, 0},
                   {kVoltageTableCommand, 9},
                   {kLampSegmentsCommand, 7},
                   {kLampSegmentsCommand, 9},
                   {277, 8}};
    for (const auto& c : refused) {
        Bytes data(c.size, 1);
        EXPECT_EQ(dev.SendData(c.code, data), -1) << c.code << " with " << c.size;
    }
    EXPECT_EQ(dev.SendWaveBlock(kRicohWaveDownload, Bytes(270, 1), 0, 0), -1);
    EXPECT_EQ(dev.SendWaveBlock(kRicohWaveQuery, Bytes(2, 1), 0, 0), -1);
    // An unknown wave code gives 0, whereas SendData answers an unknown code with -1.
    EXPECT_EQ(dev.SendWaveBlock(385, Bytes(271, 1), 0, 0), 0);
    EXPECT_TRUE(Frames().empty());
}

TEST_F(BlockTransfers, WithoutACardNothingIsSent) {
    auto& dev = MakeDevice();
    auto block = Pattern(kDataBlockSize, 1);
    // The block has the right size, so the 0 comes from the absent card and not from the size
    // check, which gives -1.
    EXPECT_EQ(dev.SendData(kDataBlockCommand, block), 0);
    EXPECT_EQ(dev.SendWaveBlock(kRicohWaveDownload, Pattern(271, 1), 0, 0), 0);
    EXPECT_TRUE(Frames().empty());
}

// --- Xaar frames -------------------------------------------------------------------------------------

TEST_F(BlockTransfers, XaarCommandsAreShortTextFrames) {
    auto& dev = Connect();
    const Bytes data{0x12, 0x34};
    struct Case {
        int code;
        Bytes frame;
    } cases[] = {
        {3200, {0xEE, 1, 9, '0', '0', 'F', 'F', '0', '0', 0x12, 0x34, 0x0D}},
        {3201, {0xEE, 1, 7, '0', '0', 'F', 'F', '0', '1', 0x0D}},
        {3202, {0xEE, 1, 7, '0', '0', 'F', 'F', '0', '3', 0x0D}},
        {3204, {0xEE, 1, 7, '0', '0', 'F', 'F', '8', '8', 0x0D}},
        {3205, {0xEE, 1, 7, '0', '0', 'F', 'F', '0', 'E', 0x0D}},
        {3206, {0xEE, 1, 9, '0', '0', 'F', 'F', '8', 'E', 0x12, 0x34, 0x0D}},
        {3207, {0xEE, 2, 5, 0, 0, 0x12, 0x34, 0xAA}},
        {3210, {0xEE, 3, 0x12}},
    };
    for (const auto& c : cases) {
        Sim().ClearTrace();
        EXPECT_EQ(dev.SendXaarCommand(c.code, data, {}), static_cast<int>(c.frame.size())) << c.code;
        auto frames = Frames();
        ASSERT_EQ(frames.size(), 1u) << c.code;
        EXPECT_EQ(frames[0].data, AsFifoFrame(c.frame)) << c.code;
    }
    // This frame is checked as built, not through the FIFO. Its count 0x0D is 13: 4 + 2 + 2 data
    // bytes + 4 zeros in text + the end.
    auto frame3203 = XaarFrame(3203, data);
    ASSERT_TRUE(frame3203);
    EXPECT_EQ(*frame3203,
              (Bytes{0xEE, 1, 0x0D, '0', '0', 'F', 'F', '8', '2', 0x12, 0x34, '0', '0', '0', '0', 0x0D}));
    EXPECT_EQ(dev.SendXaarCommand(3208, data, {}), 0);
    EXPECT_EQ(dev.SendXaarCommand(3200, Bytes{1}, {}), -1); // too short for its two data bytes
}

TEST_F(BlockTransfers, XaarDataIsCutInto32ByteFramesNumberedFrom0) {
    auto frames = XaarDataFrames(Pattern(70, 1));
    ASSERT_EQ(frames.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        // 70 bytes split into 32, 32 and 6. The length byte is n + 3 because it also counts the
        // frame number, the 0 after it and the closing 0xAA: 35 for a full frame.
        std::size_t n = i < 2 ? 32 : 6;
        EXPECT_EQ(frames[i].size(), n + 6);
        EXPECT_EQ(Slice(frames[i], 0, 5),
                  (Bytes{0xEE, 2, static_cast<std::uint8_t>(n + 3), std::uint8_t(i), 0}));
        EXPECT_EQ(Slice(frames[i], 5, n), Slice(Pattern(70, 1), 32 * i, n));
        EXPECT_EQ(frames[i].back(), 0xAA);
    }
    // Empty data still makes one frame.
    EXPECT_EQ(XaarDataFrames({}).size(), 1u);
}

TEST_F(BlockTransfers, XaarProgressStopsAt100) {
    auto& dev = MakeDevice(); // no card: every frame reports 0 bytes and the series goes on
    std::vector<int> progress;
    EXPECT_EQ(dev.SendXaarCommand(kXaarData, Pattern(70, 1), [&](int p) { progress.push_back(p); }), 0);
    // The share is rounded to the nearest percent: 32 of 70 is 45.7, so 46, and 64 of 70 is 91.4,
    // so 91.
    EXPECT_EQ(progress, (std::vector<int>{46, 91, 100}));
    EXPECT_EQ(XaarProgress(64, 2), 100);
}

TEST_F(BlockTransfers, XaarFramesLongerThanTheFifoFrameReachTheHeadBoardWhole) {
    auto& dev = Connect();
    std::vector<int> progress;
    auto notify = [&](int p) { progress.push_back(p); };
    // 100 bytes: frames of 32, 32, 32 and 4 data bytes (38, 38, 38 and 10 bytes with their framing)
    const Bytes data = Pattern(100, 1);
    // The result counts the framed bytes, 124, without the zeros that fill up the FIFO units.
    EXPECT_EQ(dev.SendXaarCommand(kXaarData, data, notify), 3 * 38 + 10);
    EXPECT_EQ(progress, (std::vector<int>{32, 64, 96, 100}));
    // each frame crosses the FIFO in units of 15 bytes (no check byte put in), the last what is left; the
    // short last frame as it is
    Bytes carried;
    const auto frames = Frames();
    ASSERT_EQ(frames.size(), 3u * 3 + 1);
    for (std::size_t i = 0; i < frames.size(); ++i) {
        // A frame of 38 bytes needs units of 15, 15 and 8, so three long frames make nine entries,
        // and the short one of 10 adds a tenth. The bytes after the used part must be zero; the
        // used parts joined together must give the frames back unchanged.
        const std::size_t used = i == frames.size() - 1 ? 10 : (i % 3 == 2 ? 8 : 15);
        EXPECT_EQ(Slice(frames[i].data, used, 16 - used), Bytes(16 - used, 0)) << "unit " << i;
        const auto unit = Slice(frames[i].data, 0, used);
        carried.insert(carried.end(), unit.begin(), unit.end());
    }
    Bytes expected;
    for (const auto& frame : XaarDataFrames(data))
        expected.insert(expected.end(), frame.begin(), frame.end());
    EXPECT_EQ(carried, expected);
}

// --- legacy data frames ------------------------------------------------------------------------------

TEST_F(BlockTransfers, LegacyDataFramesCarryTheirOpcodeBeforeTheBuffer) {
    Machine().OutputInterface = "UV_USB";
    auto& dev = Connect();
    Bytes data{1, 2, 3};
    // The result counts the opcode with the three data bytes but not the zero fill. 1002 puts no
    // opcode in front and so returns 3.
    EXPECT_EQ(dev.SendData(2005, data), 4);
    EXPECT_EQ(dev.SendData(1002, data), 3);
    EXPECT_EQ(dev.SendData(5012, data), 4);
    auto frames = Frames();
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(frames[0].data, AsFifoFrame({0x5C, 1, 2, 3}));
    EXPECT_EQ(frames[1].data, AsFifoFrame({1, 2, 3}));
    EXPECT_EQ(frames[2].data, AsFifoFrame({0xFD, 1, 2, 3}));

    Bytes long16(16, 1);
    EXPECT_EQ(dev.SendData(2006, long16), -1); // 17 bytes do not fit the FIFO frame
    EXPECT_EQ(dev.SendData(4000, data), -1);
    // The two refused calls must leave no trace, so the count stays at the three frames sent
    // before.
    EXPECT_EQ(Frames().size(), 3u);
}

} // namespace
