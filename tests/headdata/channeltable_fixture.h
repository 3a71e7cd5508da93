#pragma once

// The channel table of one output card, sized for a set-up's slots, width and row bytes, and the card's
// output buffer.

#include "headdata/channeltable.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace testsupport {

struct ChannelTableCard {
    std::vector<std::uint8_t> table;
    std::vector<std::uint8_t> out;
    PassChannelTable view;

    ChannelTableCard(std::int64_t slots, int bitWidth, std::int64_t rowBytes, std::int64_t outBytes)
        : table(static_cast<std::size_t>(slots * bitWidth * rowBytes)),
          out(static_cast<std::size_t>(outBytes)), view{table.data(),
                                                        static_cast<std::int64_t>(table.size())} {}
    ChannelTableCard(const ChannelTableCard&) = delete;
    ChannelTableCard& operator=(const ChannelTableCard&) = delete;

    bool Dot(int slot, int channel, int column, int bitWidth, std::int64_t rowBytes) const {
        return table[static_cast<std::size_t>((slot * bitWidth + channel) * rowBytes + column / 8)] &
               (0x80 >> (column % 8));
    }
    int InkedBits() const {
        int bits = 0;
        for (auto b : table)
            bits += __builtin_popcount(b);
        return bits;
    }
};

} // namespace testsupport
