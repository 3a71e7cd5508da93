#pragma once

// Values taken from the front of a fuzz input, four bytes at a time (fewer at its end, zero past it).

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace fuzzing {

// The next value of the input: four bytes at a time, fewer at its end, zero past it.
inline std::int32_t Take(const std::uint8_t*& data, std::size_t& size) {
    std::int32_t value = 0;
    const std::size_t n = size < 4 ? size : 4;
    std::memcpy(&value, data, n);
    data += n;
    size -= n;
    return value;
}

struct Input {
    const std::uint8_t* data;
    std::size_t size;

    std::int32_t Int() { return Take(data, size); }
    // Small counts of either sign, so that layouts stay within memory while every edge is reached.
    std::int32_t Small() { return static_cast<std::int8_t>(Int()); }
    std::int32_t Medium() { return static_cast<std::int16_t>(Int()); }
    // Mostly plain lengths in thousandths, sometimes any bit pattern (infinities and NaN too).
    double Real() {
        const std::int32_t raw = Int();
        if ((raw & 7) == 7) {
            const std::uint64_t bits = static_cast<std::uint64_t>(static_cast<std::uint32_t>(raw)) << 32 |
                                       static_cast<std::uint32_t>(Int());
            return std::bit_cast<double>(bits);
        }
        return raw / 1000.0;
    }
};

} // namespace fuzzing
