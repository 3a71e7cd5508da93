#pragma once

// How the simulated boards read a command frame off the bus: the packet's fields, and whether its check
// byte is right. The boards compute the check on their own (bit by bit, as the board firmware does) so
// that a fault in the programs' table-driven checksum shows up against it.

#include "sim/boardbus.h"

#include <array>
#include <cstdint>

namespace sim {

struct DecodedFrame {
    bool crcOk = false;   // CRC-8/MAXIM over all 16 bytes is 0
    bool startOk = false; // byte 0 is the start byte 0x55
    std::uint8_t destination = 0;
    std::uint16_t identifierWord = 0; // bytes 2-3, little-endian
    std::uint16_t identifier = 0;     // bits 0-10 of the identifier word
    std::uint8_t length = 0;          // bits 12-15 of the identifier word
    std::uint8_t source = 0;
    std::array<std::uint8_t, 8> data{};
    std::uint16_t sequence = 0; // bytes 13-14, little-endian

    bool operator==(const DecodedFrame&) const = default;
};

// CRC-8/MAXIM (reflected polynomial 0x8C, initial value 0, no final XOR).
std::uint8_t BoardCrc8(const std::uint8_t* bytes, std::size_t length);

DecodedFrame DecodeFrame(const Frame& frame);

} // namespace sim
