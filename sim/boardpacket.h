#pragma once

// The boards' own side of the 16-byte board packet: they build their messages and check the commands
// they receive with this, independently of the programs' packet code.
//
// Layout: byte 0 = 0x55, 1 = destination, 2-3 = identifier word (little-endian; bits 0-10 identifier,
// bits 12-15 data length), 4 = source, 5-12 = data, 13-14 = sequence (little-endian, data packets only),
// 15 = CRC-8/MAXIM over bytes 0-14.

#include "sim/boardbus.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace sim::packet {

inline constexpr std::uint8_t kStart = 0x55;
inline constexpr std::uint8_t kWorkstation = 0xF0;
inline constexpr std::uint16_t kIdentifierMask = 0x7FF;

// Board addresses.
inline constexpr std::uint8_t MB_ROUTER = 0x10;
inline constexpr std::uint8_t MB_FIRE = 0x11;
inline constexpr std::uint8_t MB_ROUTER2 = 0x1A;
inline constexpr std::uint8_t MCB = 0x20;
inline constexpr std::uint8_t EPC = 0x22;
inline constexpr std::uint8_t kLoader1 = 0x2A;
inline constexpr std::uint8_t kLoader2 = 0x2B;
inline constexpr std::uint8_t CB = 0x30;
inline constexpr std::uint8_t CB_2 = 0x3A;
inline constexpr std::uint8_t CB2_1 = 0x3B;
inline constexpr std::uint8_t CB2_2 = 0x3C;
inline constexpr std::uint8_t ISB = 0x40;
inline constexpr std::uint8_t KB = 0x70;

struct Packet {
    std::uint8_t destination = 0;
    std::uint16_t identifier = 0; // 0x000-0x7FF
    std::uint8_t length = 0;      // data length code, 0-15 as it stands in the frame
    std::uint8_t source = 0;
    std::array<std::uint8_t, 8> data{};
    std::uint16_t sequence = 0;
};

// CRC-8/MAXIM: polynomial 0x31 reflected (0x8C), initial value 0, no final XOR.
std::uint8_t Crc8(std::span<const std::uint8_t> bytes);

// The frame with start byte, fields and check byte filled in.
Frame Encode(const Packet& packet);
Packet Decode(const Frame& frame);
// A frame the boards accept: start byte 0x55 and a CRC over all 16 bytes of 0.
bool IsIntact(const Frame& frame);

// A packet of the boards, with `data` as its data bytes (at most eight; the length code is their count).
Packet Message(std::uint8_t source, std::uint16_t identifier, std::span<const std::uint8_t> data,
               std::uint16_t sequence = 0);

// The board's name ("MCB", "CB_2" ...) or its address in hexadecimal ("0x2A"); and back, accepting
// either form without regard to case.
std::string BoardName(std::uint8_t address);
std::optional<std::uint8_t> BoardAddress(std::string_view name);

} // namespace sim::packet
