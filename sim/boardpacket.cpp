/*
 * Converts between Packet fields and the 16-byte frame, and between board addresses and their
 * text. Encode fills every field before the check byte, which covers them all; Decode only
 * unpacks, so a receiver calls IsIntact as well to learn whether the frame counts. Message
 * prepares a board's packet to the workstation for Encode. The functions keep no state, so they
 * can be called from several threads.
 */
#include "sim/boardpacket.h"

#include "platform/carddriver.h"
#include "platform/crc8.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace sim::packet {

namespace {

struct NamedBoard {
    std::uint8_t address;
    std::string_view name;
};

// Both lookups walk this table and take the first match. The loader addresses are not in it, so
// BoardName(0x2A) falls through to the text "0x2A".
constexpr NamedBoard kNames[] = {
    {MB_ROUTER, "MB_ROUTER"},
    {MB_FIRE, "MB_FIRE"},
    {MB_ROUTER2, "MB_ROUTER2"},
    {MCB, "MCB"},
    {EPC, "EPC"},
    {CB, "CB"},
    {CB_2, "CB_2"},
    {CB2_1, "CB2_1"},
    {CB2_2, "CB2_2"},
    {ISB, "ISB"},
    {KB, "KB"},
};

// The casts matter: toupper is undefined for a negative char, which a byte above 0x7F can be.
bool SameText(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::toupper(static_cast<unsigned char>(x)) ==
                      std::toupper(static_cast<unsigned char>(y));
           });
}

} // namespace

std::uint8_t Crc8(std::span<const std::uint8_t> bytes) {
    return platform::Crc8Maxim(bytes);
}

Frame Encode(const Packet& packet) {
    Frame f{};
    f[0] = kStart;
    f[1] = packet.destination;
    // Identifier 0x106 with length 1 gives 0x1106, stored low byte first as 06 11.
    platform::PutLe16(
        f, 2,
        static_cast<std::uint16_t>((packet.identifier & kIdentifierMask) | (packet.length & 0xF) << 12));
    f[4] = packet.source;
    std::copy(packet.data.begin(), packet.data.end(), f.begin() + 5);
    platform::PutLe16(f, 13, packet.sequence);
    f[15] = Crc8(std::span(f).first(15));
    return f;
}

Packet Decode(const Frame& frame) {
    Packet p;
    p.destination = frame[1];
    std::uint16_t word = platform::GetLe16(frame, 2);
    p.identifier = word & kIdentifierMask;
    p.length = static_cast<std::uint8_t>(word >> 12);
    p.source = frame[4];
    std::copy(frame.begin() + 5, frame.begin() + 13, p.data.begin());
    p.sequence = platform::GetLe16(frame, 13);
    return p;
}

// Running this CRC over bytes followed by their own check byte leaves 0, so byte 15 needs no
// separate comparison.
bool IsIntact(const Frame& frame) {
    return frame[0] == kStart && Crc8(frame) == 0;
}

Packet Message(std::uint8_t source, std::uint16_t identifier, std::span<const std::uint8_t> data,
               std::uint16_t sequence) {
    Packet p;
    p.destination = kWorkstation;
    p.identifier = identifier;
    p.source = source;
    p.sequence = sequence;
    // Longer data is cut to eight bytes, and the length code counts what was kept.
    auto n = std::min(data.size(), p.data.size());
    std::copy_n(data.begin(), n, p.data.begin());
    p.length = static_cast<std::uint8_t>(n);
    return p;
}

std::string BoardName(std::uint8_t address) {
    for (const auto& named : kNames)
        if (named.address == address)
            return std::string(named.name);
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", address);
    return text;
}

std::optional<std::uint8_t> BoardAddress(std::string_view name) {
    for (const auto& named : kNames)
        if (SameText(named.name, name))
            return named.address;
    // Exactly "0x" and two hex digits pass, so stoul below cannot throw and its result fits a
    // byte.
    if (name.size() != 4 || name[0] != '0' || (name[1] != 'x' && name[1] != 'X') ||
        !std::isxdigit(static_cast<unsigned char>(name[2])) ||
        !std::isxdigit(static_cast<unsigned char>(name[3])))
        return std::nullopt;
    return static_cast<std::uint8_t>(std::stoul(std::string(name.substr(2)), nullptr, 16));
}

} // namespace sim::packet
