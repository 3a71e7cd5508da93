#pragma once

// CRC-8/MAXIM, the check byte of the boards' 16-byte packets: polynomial 0x31 processed reflected
// (0x8C), initial value 0, no final XOR. The program's device layer and the simulated boards both
// compute it, from this one table.

#include <array>
#include <cstdint>
#include <span>

namespace platform {

inline constexpr std::array<std::uint8_t, 256> kCrc8MaximTable = [] {
    std::array<std::uint8_t, 256> table{};
    for (unsigned n = 0; n < 256; ++n) {
        unsigned crc = n;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? (crc >> 1) ^ 0x8C : crc >> 1;
        table[n] = static_cast<std::uint8_t>(crc);
    }
    return table;
}();

inline std::uint8_t Crc8Maxim(std::span<const std::uint8_t> bytes) {
    std::uint8_t crc = 0;
    for (std::uint8_t b : bytes)
        crc = kCrc8MaximTable[b ^ crc];
    return crc;
}

} // namespace platform
