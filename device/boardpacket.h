#pragma once

// The 16-byte packet exchanged with the control boards, its checksum, the board addresses, the order of
// the packet's words in the card's FIFOs and the rule that finds the head board of a head index.
//
// Layout: 0 start (0x55), 1 destination, 2-3 identifier word (little-endian: bits 0-10 identifier, bit 11
// always 0 when sent, bits 12-15 data length), 4 source (0xF0 from the workstation), 5-12 data D0-D7,
// 13-14 sequence number of block transfers (little-endian), 15 CRC-8 over bytes 0-14. Values inside the
// data are little-endian.

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

namespace device {

// Board addresses.
inline constexpr std::uint8_t MB_ROUTER = 0x10;
inline constexpr std::uint8_t MB_FIRE = 0x11;
inline constexpr std::uint8_t MB_ROUTER2 = 0x1A; // router behind the second card
inline constexpr std::uint8_t MCB = 0x20;        // motion board: every command that names no other board
inline constexpr std::uint8_t EPC = 0x22;
inline constexpr std::uint8_t AUTO_LOADER_1 = 0x2A;
inline constexpr std::uint8_t AUTO_LOADER_2 = 0x2B;
inline constexpr std::uint8_t CB = 0x30;    // first head board of a card
inline constexpr std::uint8_t CB_2 = 0x3A;  // second head board of the first card
inline constexpr std::uint8_t CB2_1 = 0x3B; // first head board behind the second card
inline constexpr std::uint8_t CB2_2 = 0x3C; // second head board behind the second card
inline constexpr std::uint8_t ISB = 0x40;
inline constexpr std::uint8_t KB = 0x70;
inline constexpr std::uint8_t kWorkstation = 0xF0;

inline constexpr std::uint8_t kPacketStart = 0x55;

// The low byte of a value, as a packet's data byte carries it.
inline std::uint8_t Byte(std::int64_t v) {
    return static_cast<std::uint8_t>(v);
}

// Head types as the HeadManufacturer setting names them (compared exactly).
inline constexpr std::string_view kHeadRicohGen5 = "Ricoh Gen5";
inline constexpr std::string_view kHeadRicohGen6 = "Ricoh Gen6";
inline constexpr std::string_view kHeadKyoceraKJ4A = "Kyocera-KJ4A";
inline constexpr std::string_view kHeadKM1024i = "KM1024i";
inline constexpr std::string_view kHeadKM1024a = "KM1024a";
inline constexpr std::string_view kHeadKM512i = "KM512i";

// Which PCIe card a packet goes through.
enum class Card { Primary, Secondary };

using PacketBytes = std::array<std::uint8_t, 16>;

// CRC-8/MAXIM: polynomial 0x31 processed reflected, initial value 0, no final XOR. Over 15 bytes it gives
// the check byte; over a whole intact packet it gives 0.
std::uint8_t Crc8(std::span<const std::uint8_t> bytes);

class BoardPacket {
public:
    static constexpr std::size_t kSize = 16;
    static constexpr std::size_t kDataBytes = 8;

    // A zeroed packet with the start byte and the workstation as source; the check byte stays 0 until
    // the packet is written.
    BoardPacket();
    BoardPacket(std::uint8_t destination, std::uint16_t identifierWord);
    static BoardPacket FromBytes(const PacketBytes& bytes);

    std::uint8_t Destination() const { return bytes_[1]; }
    void SetDestination(std::uint8_t board) { bytes_[1] = board; }
    std::uint16_t IdentifierWord() const;
    void SetIdentifierWord(std::uint16_t word);
    std::uint16_t Identifier() const { return IdentifierWord() & 0x7FF; }
    int DataLength() const { return IdentifierWord() >> 12; }
    std::uint8_t Source() const { return bytes_[4]; }

    // Data bytes D0-D7; writes past D7 are dropped.
    std::uint8_t Data(std::size_t i) const { return i < kDataBytes ? bytes_[5 + i] : 0; }
    void SetData(std::size_t i, std::uint8_t value);
    void SetData16(std::size_t at, std::uint16_t value);
    void SetData32(std::size_t at, std::uint32_t value);
    // Sign and magnitude in three bytes: the magnitude's low three bytes, low first, bit 7 of the third
    // set for a negative value.
    void SetSignMagnitude24(std::size_t at, std::int32_t value);

    std::uint16_t Sequence() const;
    void SetSequence(std::uint16_t number);

    std::uint8_t Check() const { return bytes_[15]; }
    void FillCheck();
    bool CheckOk() const;

    const PacketBytes& Bytes() const { return bytes_; }
    PacketBytes& Bytes() { return bytes_; }

private:
    PacketBytes bytes_{};
};

// A packet to `board` with identifier word `word` whose first data bytes are the low bytes of `data`.
inline BoardPacket WithData(std::uint8_t board, std::uint16_t word,
                            std::initializer_list<std::int32_t> data) {
    BoardPacket p(board, word);
    std::size_t i = 0;
    for (auto v : data)
        p.SetData(i++, Byte(v));
    return p;
}

// The four 32-bit FIFO words of a packet: word k = byte 4k << 24 | byte 4k+1 << 16 | byte 4k+2 << 8 |
// byte 4k+3, written and read in the order 0 to 3.
std::uint32_t FifoWord(std::span<const std::uint8_t, 16> bytes, std::size_t k);
std::array<std::uint32_t, 4> ToFifoWords(std::span<const std::uint8_t, 16> bytes);
PacketBytes FromFifoWords(std::span<const std::uint32_t, 4> words);

// A head board as the head-indexed commands find it: the board, the card it hangs behind and the head
// index as that board counts its heads.
struct HeadBoardTarget {
    std::uint8_t board;
    Card card;
    int index;
    bool operator==(const HeadBoardTarget&) const = default;
};

// The head board of head `headIndex`. Ricoh heads count in groups of `ricohGroupSize` (8 or 32 by
// command), Kyocera-KJ4A heads all hang on the first board, every other type in groups of 16.
HeadBoardTarget HeadIndexedDestination(int headIndex, std::string_view headType, int outputCardNum,
                                       int moveCardNum, int ricohGroupSize);
// The rule for groups of 16 heads, whatever the head type.
HeadBoardTarget SixteenHeadDestination(int headIndex, int outputCardNum, int moveCardNum);

// A board's firmware version as shown after its name, "V%d.%02d%c", the revision as a letter from 'a'.
std::string BoardVersionText(int major, int minor, int revision);

} // namespace device
