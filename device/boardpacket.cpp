/*
 * Builds and reads the 16-byte board packet, turns it into the four words the card FIFOs carry and
 * back, and finds the board behind a head index. A packet is filled field by field; FillCheck has
 * to come after the last change, because the check covers bytes 0 to 14. The destination functions
 * work from their arguments alone and keep no state.
 */
#include "device/boardpacket.h"

#include "platform/crc8.h"

#include <cstdio>
#include <cstdlib>

namespace device {

namespace {

constexpr std::size_t kDataOffset = 5;

} // namespace

std::uint8_t Crc8(std::span<const std::uint8_t> bytes) {
    return platform::Crc8Maxim(bytes);
}

BoardPacket::BoardPacket() {
    bytes_[0] = kPacketStart;
    bytes_[4] = kWorkstation;
}

BoardPacket::BoardPacket(std::uint8_t destination, std::uint16_t identifierWord) : BoardPacket() {
    SetDestination(destination);
    SetIdentifierWord(identifierWord);
}

BoardPacket BoardPacket::FromBytes(const PacketBytes& bytes) {
    BoardPacket p;
    p.bytes_ = bytes;
    return p;
}

std::uint16_t BoardPacket::IdentifierWord() const {
    return static_cast<std::uint16_t>(bytes_[2] | bytes_[3] << 8);
}

void BoardPacket::SetIdentifierWord(std::uint16_t word) {
    bytes_[2] = static_cast<std::uint8_t>(word);
    bytes_[3] = static_cast<std::uint8_t>(word >> 8);
}

void BoardPacket::SetData(std::size_t i, std::uint8_t value) {
    // Without the bound a write past D7 would land in the sequence number at bytes 13 and 14.
    // SetData16 and SetData32 rely on it at the end of the data.
    if (i < kDataBytes)
        bytes_[kDataOffset + i] = value;
}

void BoardPacket::SetData16(std::size_t at, std::uint16_t value) {
    SetData(at, static_cast<std::uint8_t>(value));
    SetData(at + 1, static_cast<std::uint8_t>(value >> 8));
}

void BoardPacket::SetData32(std::size_t at, std::uint32_t value) {
    for (std::size_t i = 0; i < 4; ++i)
        SetData(at + i, static_cast<std::uint8_t>(value >> (8 * i)));
}

void BoardPacket::SetSignMagnitude24(std::size_t at, std::int32_t value) {
    // Widened first, because the magnitude of the lowest 32-bit value does not fit an int. -5
    // becomes 05 00 80; values must stay within 8388607 either way, as bit 23 is the sign's place.
    auto magnitude = static_cast<std::uint32_t>(std::llabs(static_cast<long long>(value)));
    SetData(at, static_cast<std::uint8_t>(magnitude));
    SetData(at + 1, static_cast<std::uint8_t>(magnitude >> 8));
    SetData(at + 2, static_cast<std::uint8_t>((magnitude >> 16) | (value < 0 ? 0x80 : 0)));
}

std::uint16_t BoardPacket::Sequence() const {
    return static_cast<std::uint16_t>(bytes_[13] | bytes_[14] << 8);
}

void BoardPacket::SetSequence(std::uint16_t number) {
    bytes_[13] = static_cast<std::uint8_t>(number);
    bytes_[14] = static_cast<std::uint8_t>(number >> 8);
}

void BoardPacket::FillCheck() {
    bytes_[15] = Crc8(std::span(bytes_).first(15));
}

bool BoardPacket::CheckOk() const {
    return Crc8(bytes_) == 0;
}

std::uint32_t FifoWord(std::span<const std::uint8_t, 16> bytes, std::size_t k) {
    // Cast before the shift, so that a byte of 0x80 or more does not shift into an int's sign bit.
    // Bytes 55 30 10 81 make 0x55301081.
    return static_cast<std::uint32_t>(bytes[4 * k]) << 24 |
           static_cast<std::uint32_t>(bytes[4 * k + 1]) << 16 |
           static_cast<std::uint32_t>(bytes[4 * k + 2]) << 8 | bytes[4 * k + 3];
}

std::array<std::uint32_t, 4> ToFifoWords(std::span<const std::uint8_t, 16> bytes) {
    return {FifoWord(bytes, 0), FifoWord(bytes, 1), FifoWord(bytes, 2), FifoWord(bytes, 3)};
}

PacketBytes FromFifoWords(std::span<const std::uint32_t, 4> words) {
    PacketBytes bytes{};
    for (std::size_t k = 0; k < 4; ++k)
        for (std::size_t b = 0; b < 4; ++b)
            bytes[4 * k + b] = static_cast<std::uint8_t>(words[k] >> (24 - 8 * b));
    return bytes;
}

HeadBoardTarget SixteenHeadDestination(int i, int outputCardNum, int moveCardNum) {
    // Four boards of 16 heads: 20 is index 4 on CB_2, 40 is index 8 on CB2_1. From 64 on, the
    // index goes unchanged to the first board.
    if (outputCardNum == 2 && moveCardNum == 2) {
        if (i < 16)
            return {CB, Card::Primary, i};
        if (i < 32)
            return {CB_2, Card::Primary, i - 16};
        if (i < 48)
            return {CB2_1, Card::Secondary, i - 32};
        if (i < 64)
            return {CB2_2, Card::Secondary, i - 48};
        return {CB, Card::Primary, i};
    }
    if (i < 16)
        return {CB, Card::Primary, i};
    // The second card is asked before the second board: with two output cards and `moveCardNum` 1,
    // head 20 is index 4 on the secondary card's CB.
    if (outputCardNum > 1)
        return {CB, Card::Secondary, i - 16};
    if (moveCardNum == 2)
        return {CB_2, Card::Primary, i - 16};
    return {CB, Card::Primary, i};
}

HeadBoardTarget HeadIndexedDestination(int i, std::string_view headType, int outputCardNum, int moveCardNum,
                                       int ricohGroupSize) {
    if (headType == kHeadKyoceraKJ4A)
        return {CB, Card::Primary, i};
    if (headType == kHeadRicohGen5 || headType == kHeadRicohGen6) {
        // Ricoh heads split into two groups at most, even with two cards and two boards: for a
        // group size of 8, head 10 is index 2 of the second group.
        const int g = ricohGroupSize;
        if (i < g)
            return {CB, Card::Primary, i};
        if (outputCardNum > 1)
            return {CB, Card::Secondary, i - g};
        if (moveCardNum == 2)
            return {CB_2, Card::Primary, i - g};
        return {CB, Card::Primary, i};
    }
    return SixteenHeadDestination(i, outputCardNum, moveCardNum);
}

std::string BoardVersionText(int major, int minor, int revision) {
    // a revision past 'z' is no letter; a plain mark keeps the text printable
    char letter = revision >= 0 && revision < 26 ? static_cast<char>('a' + revision) : '?';
    char text[32];
    // 1, 5 and 2 give "V1.05c".
    std::snprintf(text, sizeof text, "V%d.%02d%c", major, minor, letter);
    return text;
}

} // namespace device
