#pragma once

// Packets as the boards must receive them, compared byte for byte with the command frames that reached
// the simulated cards.

#include "sim/framedecode.h"
#include "sim/simdriver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace devicetest {

struct Golden {
    int deviceNumber; // 0 the primary card, 1 the secondary card
    std::uint8_t destination;
    std::uint16_t identifierWord;
    std::vector<std::uint8_t> data; // D0 onwards; the rest are zero
};

// The whole frame, check byte included.
inline std::vector<std::uint8_t> Expected(const Golden& g) {
    std::vector<std::uint8_t> bytes(16, 0);
    bytes[0] = 0x55;
    bytes[1] = g.destination;
    bytes[2] = static_cast<std::uint8_t>(g.identifierWord);
    bytes[3] = static_cast<std::uint8_t>(g.identifierWord >> 8);
    bytes[4] = 0xF0;
    std::copy(g.data.begin(), g.data.end(), bytes.begin() + 5);
    bytes[15] = sim::BoardCrc8(bytes.data(), 15);
    return bytes;
}

inline void ExpectPackets(const std::vector<sim::TraceEntry>& frames, const std::vector<Golden>& packets) {
    ASSERT_EQ(frames.size(), packets.size());
    for (std::size_t i = 0; i < frames.size(); ++i) {
        SCOPED_TRACE("packet " + std::to_string(i));
        EXPECT_EQ(frames[i].deviceNumber, packets[i].deviceNumber);
        EXPECT_EQ(frames[i].data, Expected(packets[i]));
        ASSERT_TRUE(frames[i].frame.has_value());
        EXPECT_TRUE(frames[i].frame->crcOk);
    }
}

} // namespace devicetest
