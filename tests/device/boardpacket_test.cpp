// The board packet, its checksum, the FIFO word order, the head board rule and the version text.

#include "device/boardpacket.h"

#include "sim/framedecode.h"

#include <gtest/gtest.h>

#include <string_view>

namespace {

using namespace device;

TEST(Crc8, IsTheMaximChecksum) {
    std::string_view check = "123456789";
    // 0xA1 is the well-known check value of CRC-8/MAXIM for these nine digits, so this one
    // comparison pins the polynomial, the bit order and the start value.
    EXPECT_EQ(Crc8({reinterpret_cast<const std::uint8_t*>(check.data()), check.size()}), 0xA1);

    // the simulated boards compute it bit by bit; both must agree on every byte value
    PacketBytes bytes{};
    for (int v = 0; v < 256; ++v) {
        bytes[0] = static_cast<std::uint8_t>(v);
        bytes[7] = static_cast<std::uint8_t>(255 - v);
        ASSERT_EQ(Crc8(bytes), sim::BoardCrc8(bytes.data(), bytes.size())) << v;
    }
}

TEST(BoardPacket, CheckByteMakesTheWholePacketSumToZero) {
    BoardPacket p(MCB, 0x0100);
    const PacketBytes expected{0x55, 0x20, 0x00, 0x01, 0xF0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(p.Bytes(), expected) << "zeroed, with start byte, destination, identifier word and source";
    p.FillCheck();
    EXPECT_EQ(p.Check(), Crc8(std::span(expected).first(15)));
    EXPECT_TRUE(p.CheckOk());

    auto flipped = p.Bytes();
    flipped[15] ^= 0x01;
    EXPECT_FALSE(BoardPacket::FromBytes(flipped).CheckOk());
}

TEST(BoardPacket, FieldsAreLittleEndianAndNegativeValuesSignAndMagnitude) {
    // The top hex digit of 0x6313 is the data length, 6, and the other three are the identifier,
    // 0x313.
    BoardPacket p(MCB, 0x6313);
    EXPECT_EQ(p.Identifier(), 0x313);
    EXPECT_EQ(p.DataLength(), 6);
    p.SetData(0, 1);
    // Data byte n sits at packet byte 5 + n. 100000 is 0x000186A0, so from data byte 2 on the
    // packet holds A0 86 01 00 in bytes 7 to 10.
    p.SetData32(2, 100000);
    p.SetSequence(0x1234);
    EXPECT_EQ(p.Bytes()[5], 1);
    EXPECT_EQ(p.Bytes()[7], 0xA0);
    EXPECT_EQ(p.Bytes()[8], 0x86);
    EXPECT_EQ(p.Bytes()[9], 0x01);
    EXPECT_EQ(p.Bytes()[10], 0x00);
    EXPECT_EQ(p.Bytes()[13], 0x34);
    EXPECT_EQ(p.Bytes()[14], 0x12);

    BoardPacket s;
    // -5 is stored as the magnitude 05 00 with the sign in the top bit of the third byte, 80;
    // two's complement would give FB FF FF.
    s.SetSignMagnitude24(2, -5);
    s.SetSignMagnitude24(5, 0x012345);
    EXPECT_EQ(s.Data(2), 0x05);
    EXPECT_EQ(s.Data(3), 0x00);
    EXPECT_EQ(s.Data(4), 0x80);
    EXPECT_EQ(s.Data(5), 0x45);
    EXPECT_EQ(s.Data(6), 0x23);
    EXPECT_EQ(s.Data(7), 0x01);

    s.SetData32(6, 0xFFFFFFFF); // runs past D7: the rest of the frame stays as it was
    EXPECT_EQ(s.Check(), 0);
    // Data bytes 8 and 9 would be packet bytes 13 and 14, the sequence number, so this catches a
    // write that is not cut off after D7.
    EXPECT_EQ(s.Sequence(), 0);
}

TEST(BoardPacket, FifoWordsCarryTheFirstByteOfEachGroupMostSignificant) {
    BoardPacket p(MCB, 0x6313);
    auto words = ToFifoWords(p.Bytes());
    EXPECT_EQ(words[0], 0x55201363u);
    EXPECT_EQ(words[1], 0xF0000000u);
    EXPECT_EQ(FromFifoWords(words), p.Bytes());
}

TEST(HeadIndexedDestination, FindsBoardCardAndIndex) {
    // KM1024i heads count 16 to a board and Ricoh heads ricohGroup: KM1024i head 20 gives index 20
    // - 16 = 4, and Ricoh head 9 with groups of 8 gives 1. One card with one board keeps the
    // number as it is, as do the Kyocera row and head 70 on two cards.
    struct Case {
        int head;
        std::string_view type;
        int outputCards, moveCards, ricohGroup;
        HeadBoardTarget expected;
    } cases[] = {
        {20, kHeadKM1024i, 1, 2, 8, {CB_2, Card::Primary, 4}},
        {20, kHeadKM1024i, 2, 1, 8, {CB, Card::Secondary, 4}},
        {20, kHeadRicohGen5, 1, 1, 8, {CB, Card::Primary, 20}},
        {20, kHeadKM1024i, 1, 1, 8, {CB, Card::Primary, 20}},
        {70, kHeadKM1024i, 2, 2, 8, {CB, Card::Primary, 70}},
        {15, kHeadKM1024i, 2, 2, 8, {CB, Card::Primary, 15}},
        {31, kHeadKM1024i, 2, 2, 8, {CB_2, Card::Primary, 15}},
        {32, kHeadKM1024i, 2, 2, 8, {CB2_1, Card::Secondary, 0}},
        {63, kHeadKM1024i, 2, 2, 8, {CB2_2, Card::Secondary, 15}},
        {9, kHeadRicohGen6, 2, 2, 8, {CB, Card::Secondary, 1}},
        {9, kHeadRicohGen6, 1, 2, 8, {CB_2, Card::Primary, 1}},
        {40, kHeadRicohGen5, 1, 2, 32, {CB_2, Card::Primary, 8}},
        {20, kHeadRicohGen5, 1, 2, 32, {CB, Card::Primary, 20}},
        {40, kHeadKyoceraKJ4A, 2, 2, 8, {CB, Card::Primary, 40}},
        {20, "ricoh gen5", 1, 2, 8, {CB_2, Card::Primary, 4}}, // head types compare exactly
    };
    for (const auto& c : cases)
        EXPECT_EQ(HeadIndexedDestination(c.head, c.type, c.outputCards, c.moveCards, c.ricohGroup),
                  c.expected)
            << c.head << " " << c.type << " cards " << c.outputCards << " boards " << c.moveCards;
}

TEST(BoardVersionText, ShowsTheRevisionAsALetter) {
    EXPECT_EQ(BoardVersionText(1, 2, 0), "V1.02a");
    EXPECT_EQ(BoardVersionText(12, 34, 3), "V12.34d");
    // The letters count from a, so 3 is d; 200 is past them and shows as a question mark.
    EXPECT_EQ(BoardVersionText(2, 0, 200), "V2.00?");
}

} // namespace
